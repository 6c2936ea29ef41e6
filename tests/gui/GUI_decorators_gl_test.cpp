// labels: xvfb
// Decorators and interface images on a real driver (Mesa under Xvfb), read back with glReadPixels where the
// layout puts them: solid, translucent, rounded and textured backgrounds, a nine-slice picture whose caps
// keep their size, a palette rectangle, the depth frame's mask and overlay, and styled text with its
// underlay; and the gallery's decorators screen pushed in-process, read back where its layout table puts each
// widget.
#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_font_table.h"
#include "core/TEX/TEX_load_any.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/colr.h"
#include "core/files/FILE_ops.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "external/WIN/WIN_window.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"
#include "tests/support/test_support.h"
#include "tools/art/nim_art_layout.h"
#include "tools/gallery/gallery_screens.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int TINT = 62, RED = 70, GREEN = 71, BLUE = 72;

struct rgb8
{
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const rgb8& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class frame
{
public:
    frame() : m_rgba(mesa_window_read()) {}
    rgb8 at(int x, int y) const
    {
        const unsigned char* p = &m_rgba[(size_t(y) * MESA_W + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

private:
    std::vector<unsigned char> m_rgba;
};

::testing::AssertionResult near(const rgb8& got, const rgb8& want, int tolerance = 3)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// The nine parts of the test picture "nine.png" (30 x 30, 10 x 10 texels each), by column and row from the
// bottom left: each a colour of its own.
const rgb8 k_nine[3][3] = {{{250, 0, 0}, {0, 250, 0}, {0, 0, 250}},
                           {{250, 250, 0}, {0, 250, 250}, {250, 0, 250}},
                           {{250, 130, 0}, {130, 0, 250}, {250, 250, 250}}};

using pixel_fn = std::function<void(int x, int y, unsigned char* rgba)>;

// A colour-table entry as drawn, in bytes.
rgb8 table_colour(int entry)
{
    float rgba[4];
    colr.drawn_colour(entry, 1.0f, rgba);
    return {int(rgba[0] * 255 + 0.5f), int(rgba[1] * 255 + 0.5f), int(rgba[2] * 255 + 0.5f)};
}

// The middle texel of a built-in picture, blended over black by its alpha (the tint, entry 62, is white).
rgb8 picture_middle_over_black(const std::string& name)
{
    unsigned char* pixels = nullptr;
    TEX_image_desc desc;
    EXPECT_NE(TEX_load_any("RESOURCE:" + name, pixels, TEX_GL_RGBA, 0, png_alpha_exact, 1, desc), 0) << name;
    if (pixels == nullptr)
        return {-1, -1, -1};
    const size_t stride = size_t(desc.width) * 4 + size_t(desc.pad);
    const unsigned char* p = pixels + stride * size_t(desc.height / 2) + size_t(desc.width / 2) * 4;
    const rgb8 out{p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255};
    std::free(pixels);
    return out;
}

const gallery_decorated_layout& entry(int id)
{
    for (int i = 0; i < gallery_decorated_count; ++i)
        if (gallery_decorated[i].id == id)
            return gallery_decorated[i];
    ADD_FAILURE() << "no entry " << id;
    return gallery_decorated[0];
}

class decorators_on_mesa : public testing::Test
{
protected:
    // One draw context for the whole run, as the program has (start-up's size).
    static void SetUpTestSuite() { s_open = mesa_window_open(true, true, true); }
    static void TearDownTestSuite()
    {
        if (!s_open)
            return;
        gui_mark_frame();
        gui_purge_unused();
        mesa_window_close();
    }

    void SetUp() override
    {
        if (!s_open)
            GTEST_SKIP() << "no X server";
        m_saved_app_path = app_path;
        app_path = m_app.path();
        ASSERT_EQ(make_folder(m_app + "Resources"), 0);
        ASSERT_EQ(make_folder(m_app + "Resources/bitmaps"), 0);
        ASSERT_EQ(make_folder(m_app + "Resources/bitmaps/interface"), 0);
        m_colr = colr;
        colr.col_assign(TINT, 1, 1, 1);
        colr.col_assign(RED, 0.8f, 0.2f, 0.2f);
        colr.col_assign(GREEN, 0.2f, 0.8f, 0.2f);
        colr.col_assign(BLUE, 0.2f, 0.2f, 0.8f);
        colr.red_shift = 0;
        colr.mono_green = 0;
        mesa_window_2d();
        clear_colour_and_depth();
        m_dc.start_using_ctx();
    }
    void TearDown() override
    {
        if (!s_open)
            return;
        m_dc.stop_using_ctx();
        gui_mark_frame();
        gui_purge_unused();
        colr = m_colr;
        app_path = m_saved_app_path;
    }

    static void clear_colour_and_depth()
    {
        mesa_window_clear(0);
        // The depth clear obeys the depth write mask, which the drawing state leaves off.
        OGL_set_depth_write(true);
        using clear_fn = void(GLAPIENTRY*)(GLbitfield);
        reinterpret_cast<clear_fn>(WIN_gl_get_proc("glClear"))(GL_DEPTH_BUFFER_BIT);
    }

    void picture(const std::string& name, int width, int height, const pixel_fn& paint)
    {
        std::vector<unsigned char> pixels(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                paint(x, y, &pixels[(size_t(y) * width + x) * 4]);
        ASSERT_TRUE(write_png_to_disk(m_app + "Resources/bitmaps/interface/" + name, width, height, 4,
                                      pixels.data()));
    }
    void nine_picture()
    {
        picture("nine.png", 30, 30,
                [](int x, int y, unsigned char* p)
                {
                    const rgb8& c = k_nine[x / 10][y / 10];
                    p[0] = static_cast<unsigned char>(c.r);
                    p[1] = static_cast<unsigned char>(c.g);
                    p[2] = static_cast<unsigned char>(c.b);
                    p[3] = 255;
                });
    }

    static bool s_open;
    test_temp_dir m_app{"gui_gl_images"};
    std::string m_saved_app_path;
    colr_class m_colr;
    OGL_draw_context& m_dc = g_draw_context;
};

bool decorators_on_mesa::s_open = false;

TEST_F(decorators_on_mesa, SolidTranslucentAndRoundedFills)
{
    const int solid[4] = {20, 20, 120, 80}, faint[4] = {140, 20, 240, 80}, rounded[4] = {260, 20, 360, 80};
    gui_decorator_solid_bkgnd red(RED, 1.0f);
    red.draw_before(&m_dc, 1.0f, solid, solid);
    gui_decorator_solid_bkgnd faint_red(RED, 0.8f);
    faint_red.draw_before(&m_dc, 0.5f, faint, faint);
    gui_decorator_rounded_solid_bkgnd blue(15, BLUE, 1.0f);
    blue.draw_before(&m_dc, 1.0f, rounded, rounded);
    m_dc.stop_using_ctx();

    const frame f;
    EXPECT_TRUE(near(f.at(70, 50), {204, 51, 51}));
    EXPECT_TRUE(near(f.at(21, 21), {204, 51, 51})) << "to the corner";
    EXPECT_TRUE(near(f.at(19, 50), {0, 0, 0})) << "not beyond the box";
    // Opacity 0.5 times alpha 0.8 over black: 0.4 of the colour.
    EXPECT_TRUE(near(f.at(190, 50), {82, 20, 20}));
    EXPECT_TRUE(near(f.at(310, 50), {51, 51, 204}));
    EXPECT_TRUE(near(f.at(310, 21), {51, 51, 204})) << "the straight bottom edge";
    EXPECT_TRUE(near(f.at(261, 21), {0, 0, 0})) << "the corner is rounded off";
}

TEST_F(decorators_on_mesa, NineSliceCapsKeepTheirSizeAndTheMiddleStretches)
{
    nine_picture();
    const int box[4] = {100, 300, 300, 400};
    gui_decorator_tex_bkgnd stretched("nine.png", 1.0f, pos_stretch, pos_stretch);
    stretched.draw_before(&m_dc, 1.0f, box, box);
    m_dc.stop_using_ctx();

    const frame f;
    // Caps of 10 pixels at each edge; the middle covers the rest.
    const int xs[3] = {105, 200, 295}, ys[3] = {305, 350, 395};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(near(f.at(xs[i], ys[j]), k_nine[i][j], 6)) << "part " << i << "," << j;
    EXPECT_TRUE(near(f.at(125, 350), k_nine[1][1], 6)) << "the middle starts right after the left cap";
    EXPECT_TRUE(near(f.at(99, 350), {0, 0, 0}));
}

TEST_F(decorators_on_mesa, CentredPictureSitsAtItsNaturalSizeInTheWidget)
{
    nine_picture();
    gui_widget widget(nullptr, gui_flag_none);
    widget.set_bounds(400, 300, 500, 400);
    widget.add_decorator(new gui_decorator_solid_bkgnd(GREEN, 1.0f));
    widget.add_decorator(new gui_decorator_tex_bkgnd("nine.png", 1.0f, pos_center, pos_center));
    const int box[4] = {0, 0, MESA_W, MESA_H};
    gui_draw_loop_recursive(&m_dc, &widget, 1.0f, box, box);
    m_dc.stop_using_ctx();

    const frame f;
    // 30 x 30 centred in 100 x 100: from (435, 335) to (465, 365); the green fill drawn first shows around
    // it.
    EXPECT_TRUE(near(f.at(450, 350), k_nine[1][1], 6));
    EXPECT_TRUE(near(f.at(437, 337), k_nine[0][0], 6));
    EXPECT_TRUE(near(f.at(463, 363), k_nine[2][2], 6));
    EXPECT_TRUE(near(f.at(430, 350), {51, 204, 51}));
    EXPECT_TRUE(near(f.at(470, 350), {51, 204, 51}));
}

TEST_F(decorators_on_mesa, PaletteRectangleAndColourComeFromTheBuiltInPalette)
{
    // No palette in the application folder: the program's own copy is used.
    for (int index = 0; index < 8; ++index)
    {
        const int left = 20 + 60 * index;
        gui_color_rect(&m_dc, index, left, 500, left + 50, 550);
    }
    m_dc.stop_using_ctx();
    const frame f;
    for (int index = 0; index < 8; ++index)
    {
        const unsigned c = nim_art::k_palette_colours[index];
        const rgb8 want{int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255};
        EXPECT_TRUE(near(f.at(45 + 60 * index, 525), want, 4)) << "palette colour " << index;
        gui_set_color(index);
        EXPECT_NEAR(colr.rgb[113][0] * 255, want.r, 2) << index;
        EXPECT_NEAR(colr.rgb[113][1] * 255, want.g, 2) << index;
        EXPECT_NEAR(colr.rgb[113][2] * 255, want.b, 2) << index;
    }
}

TEST_F(decorators_on_mesa, DepthFrameMasksTheContentAndLaysItsOverlayOnTop)
{
    // The mask: opaque on its left half, clear on its right. The overlay: a 4-texel blue border.
    picture("mask.png", 32, 32,
            [](int x, int, unsigned char* p)
            {
                p[0] = p[1] = p[2] = 255;
                p[3] = x < 16 ? 255 : 0;
            });
    picture("ring.png", 32, 32,
            [](int x, int y, unsigned char* p)
            {
                const bool border = x < 4 || y < 4 || x >= 28 || y >= 28;
                p[0] = 0, p[1] = 0, p[2] = 255;
                p[3] = border ? 255 : 0;
            });
    const int box[4] = {100, 100, 228, 228};
    gui_decorator_depth_frame depth_frame("mask.png", "ring.png");
    gui_decorator_solid_bkgnd content(GREEN, 1.0f);

    depth_frame.draw_before(&m_dc, 1.0f, box, box);
    m_dc.flush_layers_if_needed();
    {
        const frame f;
        for (int x : {110, 130, 200, 220})
            EXPECT_TRUE(near(f.at(x, 164), {0, 0, 0})) << "the mask writes no colour, x " << x;
    }
    content.draw_before(&m_dc, 1.0f, box, box);
    depth_frame.draw_after(&m_dc, 1.0f, box, box);
    m_dc.stop_using_ctx();

    const frame f;
    // The stretched mask's edge lies at 100 + 11 + (16 - 11) / 10 x 106, near x 164. The mask's depth wins
    // over the content's where the mask is opaque (this projection maps z 1.0 in front of z 0), so the
    // content shows only over the clear half.
    EXPECT_TRUE(near(f.at(130, 164), {0, 0, 0})) << "content held back by the mask";
    EXPECT_TRUE(near(f.at(200, 164), {51, 204, 51})) << "content where the mask is clear";
    // The overlay is drawn in full with depth testing off, over masked and clear parts alike.
    EXPECT_TRUE(near(f.at(101, 164), {0, 0, 255})) << "left border";
    EXPECT_TRUE(near(f.at(226, 164), {0, 0, 255})) << "right border";
    EXPECT_TRUE(near(f.at(164, 101), {0, 0, 255})) << "bottom border";

    // Drawing after the frame is back to no depth test: a fill over the masked half shows.
    content.draw_before(&m_dc, 1.0f, box, box);
    m_dc.stop_using_ctx();
    EXPECT_TRUE(near(frame().at(130, 164), {51, 204, 51}));
}

TEST_F(decorators_on_mesa, StyledTextDrawsItsUnderlayFirstAtItsOffset)
{
    const char text[] = "MMMMMMMMMM";
    gui_font_style_info plain(0, GREEN);
    gui_draw_styled_text(&m_dc, plain, 50, 450, text, text + 10, 0, 0, 0, 0.5f);
    ASSERT_EQ(m_dc.layers().size(), 2u);
    EXPECT_TRUE(m_dc.layers()[0].empty()) << "no underlay";
    ASSERT_EQ(m_dc.layers()[1].size(), 1u);
    EXPECT_EQ(m_dc.layers()[1].begin()->first.alpha, 0.5f);
    m_dc.stop_using_ctx();
    clear_colour_and_depth();
    m_dc.start_using_ctx();

    gui_font_style_info shadowed(0, GREEN, GREEN, 1.0f, 0, RED, RED, 1.0f, 40, 0);
    gui_draw_styled_text(&m_dc, shadowed, 50, 450, text, text + 10, 0, 0, 0, 1.0f);
    ASSERT_EQ(m_dc.layers().size(), 2u);
    ASSERT_EQ(m_dc.layers()[0].size(), 1u);
    const auto& under = *m_dc.layers()[0].begin();
    EXPECT_EQ(under.first.colour, RED);
    EXPECT_EQ(under.second[0].x, 90.0f);
    EXPECT_EQ(under.second[0].y, 450.0f);
    m_dc.stop_using_ctx();

    // The underlay (red, 40 to the right) is drawn beneath the main text (green): where they overlap green
    // is on top; red shows to the right of the main text.
    const frame f;
    const float width = font_from_enum(0)->measure_string(text);
    ASSERT_GT(width, 40.0f);
    int green = 0, red = 0;
    for (int x = 50; x < int(50 + width); ++x)
        for (int y = 450; y < 462; ++y)
            green += f.at(x, y).g > 150 && f.at(x, y).r < 100;
    for (int x = int(52 + width); x < int(88 + width); ++x)
        for (int y = 450; y < 462; ++y)
            red += f.at(x, y).r > 150 && f.at(x, y).g < 100;
    EXPECT_GT(green, 20);
    EXPECT_GT(red, 20);
}

TEST_F(decorators_on_mesa, AnImageLoadedMidBatchLeavesEarlierDrawsTheirTexture)
{
    nine_picture();
    picture("plain_blue.png", 16, 16,
            [](int, int, unsigned char* p)
            {
                p[0] = p[1] = 0;
                p[2] = p[3] = 255;
            });
    gui_get_resource_tex_obj("nine.png");
    // The first draw of the nine-part picture is flushed by a change of scissor; the second relies on the
    // binding that flush left; then a picture is loaded for the first time.
    gui_plot_resource(&m_dc, "nine.png", 100, 100, 130, 130, 0, 0, 1, 1, pos_start, pos_start, false);
    m_dc.set_scissors_mv(0, 0, MESA_W - 1, MESA_H);
    gui_plot_resource(&m_dc, "nine.png", 200, 100, 230, 130, 0, 0, 1, 1, pos_start, pos_start, false);
    gui_plot_resource(&m_dc, "plain_blue.png", 300, 100, 316, 116, 0, 0, 1, 1, pos_start, pos_start, false);
    m_dc.set_scissors_none();
    m_dc.stop_using_ctx();

    const frame f;
    for (int left : {100, 200})
    {
        EXPECT_TRUE(near(f.at(left + 5, 105), k_nine[0][0], 6)) << "draw at " << left;
        EXPECT_TRUE(near(f.at(left + 15, 115), k_nine[1][1], 6)) << "draw at " << left;
    }
    EXPECT_TRUE(near(f.at(308, 108), {0, 0, 255}));
}

TEST_F(decorators_on_mesa, GalleryScreenShowsEachDecoratorWhereTheLayoutPutsIt)
{
    std::unique_ptr<gui_widget_controller> screen(gallery_make_screen("decorators"));
    ASSERT_NE(screen, nullptr);
    m_dc.stop_using_ctx();
    const float saved_w = wins.win_w, saved_h = wins.win_h;
    wins.win_w = 800;
    wins.win_h = 600;
    gui_widget_controller::push_widget_controller(screen.get(), nullptr, nullptr);
    gui_widget_controller::do_widgets_per_frame();
    const std::vector<unsigned char> rgba = mesa_window_read();
    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    gui_widget_controller::do_widgets_per_frame();
    wins.win_w = saved_w, wins.win_h = saved_h;
    m_dc.start_using_ctx();
    auto at = [&](int x, int y)
    {
        const unsigned char* p = &rgba[(size_t(y) * MESA_W + size_t(x)) * 4];
        return rgb8{p[0], p[1], p[2]};
    };
    auto middle = [](const gallery_decorated_layout& e) {
        return std::pair<int, int>{(e.box[0] + e.box[2]) / 2, (e.box[1] + e.box[3]) / 2};
    };
    const rgb8 black{0, 0, 0};

    const auto& solid = entry(21);
    EXPECT_TRUE(near(at(middle(solid).first, middle(solid).second), table_colour(solid.colour)));
    EXPECT_TRUE(near(at(solid.box[0], solid.box[1]), table_colour(solid.colour))) << "to its corner";

    const auto& rounded = entry(22);
    EXPECT_TRUE(near(at(middle(rounded).first, middle(rounded).second), table_colour(rounded.colour)));
    EXPECT_TRUE(near(at(rounded.box[0] + 1, rounded.box[1] + 1), black)) << "the corner is rounded off";

    // The 16 x 16 corner piece centred: natural size, black around it.
    const auto& centred = entry(23);
    const auto [cx, cy] = middle(centred);
    const rgb8 piece = picture_middle_over_black(centred.image);
    EXPECT_TRUE(near(at(cx, cy), piece));
    EXPECT_TRUE(near(at(cx - 6, cy + 6), piece));
    EXPECT_TRUE(near(at(cx - 12, cy), black)) << "no wider than its 16 pixels";
    EXPECT_TRUE(near(at(cx, cy + 12), black));

    // The bar stretched over a tall box: its fill in the middle, its rounded corner still clear at the box's
    // corner, and its rim along the side.
    const auto& bar = entry(24);
    const rgb8 fill = picture_middle_over_black(bar.image);
    EXPECT_TRUE(near(at(middle(bar).first, middle(bar).second), fill));
    EXPECT_TRUE(near(at(bar.box[0], bar.box[1]), black)) << "the cap keeps its rounded corner";
    EXPECT_TRUE(near(at(bar.box[2] - 1, bar.box[3] - 1), black));
    EXPECT_FALSE(near(at(bar.box[0], middle(bar).second), black, 2)) << "the rim runs along the side";

    // The depth frame: the fill is held back where the bar is opaque and shows at the clear corners; the
    // bar is laid over it.
    const auto& framed = entry(25);
    EXPECT_TRUE(near(at(middle(framed).first, middle(framed).second), fill)) << "the bar, not the fill";
    EXPECT_TRUE(near(at(framed.box[0], framed.box[1]), table_colour(framed.colour))) << "fill at the corner";
    EXPECT_TRUE(near(at(framed.box[2] - 1, framed.box[3] - 1), table_colour(framed.colour)));
}

} // namespace
