// labels: xvfb
// The toolkit's frame pass in a real window. The gallery program draws its swatches screen into the
// shell's window and saves it; the expected pixels come from the screen's own table of boxes and colours.
// In-process on the Mesa window, a slide between two screens at half time shows both at the offsets the
// slide's rule gives.
#include "core/GUI/GUI_decorator.h"
#include "core/GUI/GUI_transition.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/thread/qtim.h"
#include "core/types/hl_wins.h"
#include "tests/gui/gallery_colours_fixture.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_screens.h"
#include "tools/gallery/gallery_widgets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An RGB picture with rows from the bottom, so that (x, y) are window pixels with y up.
struct rgb_picture : gallery_rgb_picture
{
    unsigned at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFFu;
        const unsigned char* p = pixel(x, y);
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
};

unsigned packed(const float rgb[3])
{
    return unsigned(rgb[0] * 255) << 16 | unsigned(rgb[1] * 255) << 8 | unsigned(rgb[2] * 255);
}

// What the screen should show at (x, y): the front-most visible swatch whose box holds the pixel's
// centre, or the black of the cleared window. The table lists the swatches front first.
unsigned expected_swatch_pixel(int x, int y, int dx = 0)
{
    for (int i = 0; i < gallery_swatch_count; ++i)
    {
        const gallery_swatch_layout& s = gallery_swatches[i];
        if (s.opacity > 0 && x >= s.box[0] + dx && x < s.box[2] + dx && y >= s.box[1] && y < s.box[3])
            return packed(s.rgb);
    }
    return 0;
}

// The pixels worth checking on a swatch: its centre, its four corners just inside, and just outside.
std::vector<std::pair<int, int>> probe_points()
{
    std::vector<std::pair<int, int>> points = {{5, 5}, {795, 595}, {400, 300}};
    for (int i = 0; i < gallery_swatch_count; ++i)
    {
        const int* b = gallery_swatches[i].box;
        points.push_back({(b[0] + b[2]) / 2, (b[1] + b[3]) / 2});
        for (int x : {b[0] - 1, b[0], b[2] - 1, b[2]})
            for (int y : {b[1] - 1, b[1], b[3] - 1, b[3]})
                points.push_back({x, y});
    }
    return points;
}

} // namespace

TEST(GalleryProgram, DrawsTheSwatchesScreenWhereItsLayoutPutsThem)
{
    test_temp_dir dir("gallery");
    const std::string png = dir + "swatches.png";
    program_run run({"--lang=en", "--screen", "swatches", "--png", png}, {}, program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    rgb_picture picture;
    ASSERT_TRUE(gallery_read_rgb_png(png, picture));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    for (const auto& [x, y] : probe_points())
        EXPECT_EQ(picture.at(x, y), expected_swatch_pixel(x, y)) << "at " << x << "," << y;
}

// Whether each channel of the packed colour is within 2 of the wanted one (colours of 0.25 or 0.75 land on
// either side of a half step).
bool near_colour(unsigned got, const float rgb[3])
{
    for (int c = 0; c < 3; ++c)
    {
        const int channel = int(got >> (16 - 8 * c) & 0xFF);
        if (std::abs(channel - int(rgb[c] * 255.0f)) > 2)
            return false;
    }
    return true;
}

// The containers screen laid out in-process gives each block its box; the program must draw each block's
// colour there, and the flexi frame's panel only over the band of its content, not its whole box.
TEST(GalleryProgram, DrawsTheContainersScreenWhereItsLayoutPutsThem)
{
    test_temp_dir dir("gallery");
    const std::string png = dir + "containers.png";
    program_run run({"--lang=en", "--screen", "containers", "--png", png}, {},
                    program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    rgb_picture picture;
    ASSERT_TRUE(gallery_read_rgb_png(png, picture));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);

    std::unique_ptr<gui_widget_controller> screen(gallery_make_screen("containers"));
    gui_widget* root = screen->get_root_widget();
    const int window[4] = {0, 0, 800, 600};
    gui_repack_recursive(root, window, window);
    gui_repack_recursive(root, window, window);
    for (int i = 0; i < gallery_container_block_count; ++i)
    {
        const gallery_block_layout& block = gallery_container_blocks[i];
        int b[4];
        gui_widget* widget = root->findByID(block.id);
        ASSERT_NE(widget, nullptr) << block.id;
        widget->get_bounds(b);
        EXPECT_GE(b[2] - b[0], block.min_w) << block.id;
        for (const auto& [x, y] :
             {std::pair<int, int>{(b[0] + b[2]) / 2, (b[1] + b[3]) / 2}, {b[0], b[1]}, {b[2] - 1, b[3] - 1}})
            EXPECT_TRUE(near_colour(picture.at(x, y), block.rgb))
                << "block " << block.id << " at " << x << "," << y << ": " << std::hex << picture.at(x, y);
    }
    int flexi[4], band[4];
    root->findByID(gallery_containers_flexi)->get_bounds(flexi);
    root->findByID(gallery_containers_row)->get_bounds(band);
    EXPECT_EQ(band[3], flexi[3] - 15);
    EXPECT_NE(picture.at(flexi[0] + 7, band[3] + 7), 0u) << "the panel's margin above the band";
    EXPECT_NE(picture.at((flexi[0] + flexi[2]) / 2, band[1] - 7), 0u) << "the panel's margin below the band";
    EXPECT_EQ(picture.at((flexi[0] + flexi[2]) / 2, band[1] - 40), 0u)
        << "below the panel the window is bare";
    EXPECT_EQ(picture.at((flexi[0] + flexi[2]) / 2, flexi[1] + 5), 0u);
}

TEST(GalleryProgram, PrintsTheLaidOutTreeAndRefusesUnknownScreens)
{
    program_run run({"--lang=en", "--screen", "swatches", "--tree"}, {}, program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    const std::string out = run.out();
    EXPECT_NE(out.find("gallery_panel:100-"), std::string::npos) << out;
    EXPECT_NE(out.find("(0,0 to 800,600) vis=1.0, 4 children."), std::string::npos) << out;
    for (int i = 0; i < gallery_swatch_count; ++i)
    {
        const gallery_swatch_layout& s = gallery_swatches[i];
        char line[128];
        std::snprintf(line, sizeof line, "gallery_swatch:%d-", s.id);
        size_t at = out.find(line);
        ASSERT_NE(at, std::string::npos) << out;
        std::snprintf(line, sizeof line, "(%d,%d to %d,%d) vis=%.1f, 0 children.", s.box[0], s.box[1],
                      s.box[2], s.box[3], double(s.opacity));
        EXPECT_EQ(out.find(line, at), out.find('(', at)) << out;
    }

    program_run unknown({"--lang=en", "--screen", "no such screen"}, {}, program_path("nim_gui_gallery"));
    EXPECT_EQ(unknown.wait(), 2);
    EXPECT_NE(unknown.err().find("swatches"), std::string::npos);
}

// One full-window swatch, as a second screen to slide over the first.
static gui_widget_controller* make_cover_screen(float r, float g, float b)
{
    auto* controller = new gui_widget_controller("cover");
    auto* root = new gallery_panel(200, nullptr);
    root->place(new gallery_swatch(201, root, r, g, b), 0, 0, 800, 600);
    controller->set_this_as_my_root_widget(root);
    return controller;
}

class GalleryInProcess : public ::testing::Test
{
protected:
    // One window for the whole program, as the Mesa fixture allows.
    static void SetUpTestSuite() { s_open = mesa_window_open(true, true, true); }
    static void TearDownTestSuite() { mesa_window_close(); }
    void SetUp() override
    {
        if (!s_open)
            GTEST_SKIP() << "no X display";
        mesa_window_2d();
        wins.win_w = 800;
        wins.win_h = 600;
        xtim.elapsed = 50.0f;
    }
    void TearDown() override
    {
        while (gui_widget_controller::get_top())
            gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
        gui_widget_controller::do_widgets_per_frame();
    }
    static bool s_open;
    rgb_picture frame()
    {
        gui_widget_controller::do_widgets_per_frame();
        std::vector<unsigned char> rgba = mesa_window_read();
        rgb_picture out;
        out.width = MESA_W;
        out.height = MESA_H;
        for (size_t i = 0; i < rgba.size(); i += 4)
            out.rgb.insert(out.rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        return out;
    }
};

bool GalleryInProcess::s_open = false;

TEST_F(GalleryInProcess, SlideAtHalfTimeShowsBothScreensAtTheComputedOffsets)
{
    std::unique_ptr<gui_widget_controller> swatches(gallery_make_screen("swatches"));
    std::unique_ptr<gui_widget_controller> cover(make_cover_screen(1, 0, 1));
    gui_widget_controller::push_widget_controller(swatches.get(), nullptr, nullptr);
    rgb_picture still = frame();
    for (const auto& [x, y] : probe_points())
        EXPECT_EQ(still.at(x, y), expected_swatch_pixel(x, y)) << "still at " << x << "," << y;

    struct
    {
        gui_slide_transition::mode_t mode;
        gui_slide_transition::direction_t edge;
        // The cover screen's left edge and the swatches' shift at half of a 2 s slide over 800 pixels.
        int cover_left, swatches_shift;
    } cases[] = {{gui_slide_transition::slide_cover, gui_slide_transition::edge_right, 400, 0},
                 {gui_slide_transition::slide_push, gui_slide_transition::edge_right, 400, -400},
                 {gui_slide_transition::slide_push, gui_slide_transition::edge_left, -400, 400}};
    for (const auto& c : cases)
    {
        gui_widget_controller::push_widget_controller(
            cover.get(), new gui_slide_transition(2.0f, c.mode, c.edge), nullptr);
        xtim.elapsed = 51.0f;
        rgb_picture half = frame();
        for (int y : {5, 175, 300, 595})
            for (int x = 5; x < 800; x += 15)
            {
                bool in_cover = x >= c.cover_left && x < c.cover_left + 800;
                unsigned want = in_cover ? 0xFF00FFu : expected_swatch_pixel(x, y, c.swatches_shift);
                EXPECT_EQ(half.at(x, y), want)
                    << "mode " << c.mode << " edge " << c.edge << " at " << x << "," << y;
            }
        gui_widget_controller::pop_widget_controller(cover.get(), gui_no_transition);
        xtim.elapsed = 50.0f;
    }
    gui_widget_controller::pop_widget_controller(swatches.get(), gui_no_transition);
}

namespace
{

std::vector<std::string> s_draw_log;

// Logs its calls with the opacity it is handed.
class logging_decorator : public gui_decorator
{
public:
    explicit logging_decorator(std::string decorator_name) : m_name(std::move(decorator_name)) {}
    void draw_before(OGL_draw_context*, float opacity, int const*, int const* visible) override
    {
        char line[96];
        std::snprintf(line, sizeof line, "%s before %.2f %d,%d,%d,%d", m_name.c_str(), double(opacity),
                      visible[0], visible[1], visible[2], visible[3]);
        s_draw_log.push_back(line);
    }
    void draw_after(OGL_draw_context*, float opacity, int const*, int const*) override
    {
        char line[64];
        std::snprintf(line, sizeof line, "%s after %.2f", m_name.c_str(), double(opacity));
        s_draw_log.push_back(line);
    }
    std::string m_name;
};

class logging_swatch : public gallery_swatch
{
public:
    logging_swatch(int new_id, gui_widget* owner, float r, float g, float b)
        : gallery_swatch(new_id, owner, r, g, b)
    {
    }
    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override
    {
        s_draw_log.push_back("draw " + std::to_string(id));
        gallery_swatch::draw(ctx, box, visible);
    }
};

} // namespace

TEST_F(GalleryInProcess, DrawPassOrderOpacityAndClipping)
{
    s_draw_log.clear();
    auto* controller = new gui_widget_controller("draw pass");
    // A clipping parent at 100..300 with a child that spills out to 400, and beside it a plain parent at
    // 400..600 whose child spills out to 700 and is drawn in full.
    auto* root = new gallery_panel(1, nullptr);
    auto* clipping = new gui_widget(2, root, gui_flag_clip_children);
    auto* spilling = new logging_swatch(3, clipping, 1, 0, 0);
    auto* open = new gui_widget(4, root, gui_flag_none);
    auto* spilling_open = new logging_swatch(5, open, 0, 1, 0);
    auto* hidden = new logging_swatch(6, open, 0, 0, 1);
    root->place(clipping, 100, 100, 300, 300);
    root->place(open, 400, 100, 600, 300);
    clipping->set_opacity(0.5f);
    clipping->add_decorator(new logging_decorator("first"));
    clipping->add_decorator(new logging_decorator("second"));
    spilling->add_decorator(new logging_decorator("inner"));
    hidden->set_opacity(0);
    controller->set_this_as_my_root_widget(root);
    // The children are placed by hand once the panel has placed their parents.
    gui_widget_controller::push_widget_controller(controller, nullptr, nullptr);
    frame();
    spilling->set_bounds(150, 150, 400, 250);
    spilling->set_opacity(0.8f);
    spilling_open->set_bounds(450, 150, 700, 250);
    hidden->set_bounds(400, 100, 800, 600);
    s_draw_log.clear();
    rgb_picture picture = frame();

    // The back child (index 1) first. Decorators before the widget, the children, then the decorators
    // after; opacity multiplies down; a child's visible box is clipped by its parent's box; hidden widgets
    // are not drawn.
    EXPECT_EQ(s_draw_log, (std::vector<std::string>{
                              "draw 5", "first before 0.50 100,100,300,300",
                              "second before 0.50 100,100,300,300", "inner before 0.40 150,150,300,250",
                              "draw 3", "inner after 0.40", "first after 0.50", "second after 0.50"}));
    // Clipped at the parent's right edge; red at 0.4 over black.
    const unsigned red_at_40 = unsigned(0.4f * 255 + 0.5f) << 16;
    EXPECT_NEAR(double(picture.at(200, 200) >> 16), double(red_at_40 >> 16), 2.0);
    EXPECT_EQ(picture.at(299, 200) & 0xFFFF, 0u);
    EXPECT_NE(picture.at(299, 200), 0u);
    EXPECT_EQ(picture.at(300, 200), 0u);
    EXPECT_EQ(picture.at(350, 200), 0u);
    // Not clipped: drawn beyond its parent's box.
    EXPECT_EQ(picture.at(650, 200), 0x00FF00u);
    EXPECT_EQ(picture.at(750, 400), 0u);
    gui_widget_controller::pop_widget_controller(controller, gui_no_transition);
    delete controller;
}

TEST_F(GalleryInProcess, FlipShowsTheFromScreenFlatAtItsStartAndTheToScreenNearItsEnd)
{
    std::unique_ptr<gui_widget_controller> swatches(gallery_make_screen("swatches"));
    std::unique_ptr<gui_widget_controller> cover(make_cover_screen(1, 0, 1));
    gui_widget_controller::push_widget_controller(swatches.get(), nullptr, nullptr);
    gui_widget_controller::push_widget_controller(cover.get(), new gui_flip_transition(2.0f, true), nullptr);
    float x = 10, y = 10;
    EXPECT_FALSE(gui_widget_controller::translate_click(&x, &y));

    // At angle 0 the card fills the window exactly: the old screen as it was, with the flip's coloured
    // backdrop wherever the screen paints nothing (the hidden swatch).
    rgb_picture start = frame();
    for (int i = 0; i < gallery_swatch_count; ++i)
    {
        const gallery_swatch_layout& s = gallery_swatches[i];
        const int cx = (s.box[0] + s.box[2]) / 2, cy = (s.box[1] + s.box[3]) / 2;
        if (s.opacity > 0)
            EXPECT_EQ(start.at(cx, cy), packed(s.rgb)) << "swatch " << s.id;
        else
            EXPECT_NE(start.at(cx, cy), 0u) << "swatch " << s.id;
    }
    // Near the end the new screen faces the viewer again, a little smaller and turned.
    xtim.elapsed = 51.9f;
    rgb_picture late = frame();
    EXPECT_EQ(late.at(400, 300), 0xFF00FFu);
    EXPECT_EQ(late.at(200, 175), 0xFF00FFu);
    // Once the time has passed the flip ends and the new screen is drawn directly.
    xtim.elapsed = 52.5f;
    frame();
    EXPECT_EQ(gui_widget_controller::running_transition(), nullptr);
    x = 10, y = 10;
    EXPECT_TRUE(gui_widget_controller::translate_click(&x, &y));
    rgb_picture after = frame();
    EXPECT_EQ(after.at(1, 1), 0xFF00FFu);
    EXPECT_EQ(after.at(798, 598), 0xFF00FFu);
}
