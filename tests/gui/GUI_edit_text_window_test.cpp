// labels: xvfb
// The gallery's "fields" screen in a real window. The program draws each edit field's well from the
// committed "fill_box.png" with the grow field's text on it in dark glyphs. In-process behind the shell's
// window, real X input (XTest) clicks into the one-line field, types "abc" and BackSpace and ends the editing
// with Return: the screen's provider receives "ab" once, at that commit.
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/tman.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_window.h"
#include "core/ui/legacy/butn_frame.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_xd_screens.h"

#include <gtest/gtest.h>
#include <png.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// An RGBA picture with rows from the bottom, so that (x, y) are pixels with y up.
struct rgba_picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool read_png(const std::string& path, rgba_picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgba.data(), -int(PNG_IMAGE_ROW_STRIDE(image)),
                                 nullptr) != 0;
}

std::string sheet_path(const std::string& name)
{
    const char* dir = std::getenv("NIM_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/resources/bitmaps/interface/" + name;
}

int brightness(const unsigned char* p)
{
    return int(p[0]) + int(p[1]) + int(p[2]);
}

// Pixels of the box (inset by `inset`) darker than half the well's brightness.
int dark_pixels(const rgba_picture& picture, const int* box, int inset, int well)
{
    int dark = 0;
    for (int y = box[1] + inset; y < box[3] - inset; ++y)
        for (int x = box[0] + inset; x < box[2] - inset; ++x)
            dark += brightness(picture.at(x, y)) * 2 < well;
    return dark;
}

TEST(FieldsProgram, EachWellShowsTheFillBoxAndOnlyTheGrowFieldHoldsText)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    test_temp_dir dir("fields");
    const std::string png = dir + "fields.png";
    program_run run({"--lang=en", "--screen", "fields", "--png", png}, {}, program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    rgba_picture picture, sheet;
    ASSERT_TRUE(read_png(png, picture));
    ASSERT_TRUE(read_png(sheet_path("fill_box.png"), sheet));
    // Row 0 of the two rows, its middle texel: what the stretched middle of every well shows.
    const unsigned char* texel = sheet.at(sheet.width / 2, sheet.height / 4);
    const int well = brightness(texel);
    for (const gallery_field_layout* field : {&gallery_line_field, &gallery_grow_field})
    {
        const int* box = field->box;
        const unsigned char* shown = picture.at(box[2] - 8, box[1] + 8);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[c], texel[c], 3) << "field " << field->id << " channel " << c;
        EXPECT_EQ(brightness(picture.at(box[2] + 5, box[1] + 8)), 0) << "the window is bare beside it";
    }
    EXPECT_EQ(dark_pixels(picture, gallery_line_field.box, 3, well), 0) << "the empty field shows no glyph";
    EXPECT_GT(dark_pixels(picture, gallery_grow_field.box, 3, well), 50) << "the grow field's text is drawn";
}

void frames_for(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MACIBM_event_proc_once();
        gui_widget_controller::do_widgets_per_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool frames_until(const std::function<bool()>& condition)
{
    return test_eventually(
        [&]
        {
            MACIBM_event_proc_once();
            gui_widget_controller::do_widgets_per_frame();
            return condition();
        });
}

class fields_window : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        UTL_runloop_init();
        MACIBM_install_shell_hooks();
        wins.x_res_wind = 800;
        wins.y_res_wind = 600;
        MACIBM_open_display();
        s_made = MACIBM_make_first_window();
        if (!s_made)
            return;
        wins.start_win(WIN_MAIN);
        g_vbo.init(131072, 32768);
        g_draw_context.init(1048576, 16384);
        tman.TEX_init();
        tman.load_texture(tex_fail_alert, BTN_SHEET_INTERFACE, 0x200482, 2, "RESOURCE:interface.png");
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        gui_mark_frame();
        gui_purge_unused();
        for (int ref : {1, 2, 3, 5, BTN_SHEET_INTERFACE})
            tman.unload_texture(ref);
        g_draw_context.kill();
        g_vbo.kill();
        MACIBM_close_windows();
        UTL_runloop_shutdown();
    }
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        ASSERT_TRUE(m_input.ok());
        m_input.aim_at(WIN_ogl_window_get_native_handle(cons.windows[0]));
    }
    void TearDown() override
    {
        if (!s_made)
            return;
        m_input.button(false);
        frames_for(30);
        if (m_screen)
            gui_widget_controller::pop_widget_controller(m_screen.get(), gui_no_transition);
        frames_for(10);
    }
    gallery_fields_screen* push()
    {
        m_screen.reset(static_cast<gallery_fields_screen*>(gallery_make_xd_screen("fields")));
        gui_widget_controller::push_widget_controller(m_screen.get(), nullptr, nullptr);
        m_input.move(790, 590);
        frames_for(60);
        return m_screen.get();
    }
    // A press held for 120 ms, then its release, with frames running throughout.
    void press(unsigned long keysym)
    {
        m_input.key(keysym, true);
        frames_for(120);
        m_input.key(keysym, false);
        frames_for(60);
    }

    static bool s_made;
    x_input m_input;
    std::unique_ptr<gallery_fields_screen> m_screen;
};

bool fields_window::s_made = false;

TEST_F(fields_window, TypingAndBackspaceReachTheProviderAtTheCommit)
{
    gallery_fields_screen* screen = push();
    const int* box = gallery_line_field.box;
    m_input.move(float(box[0] + box[2]) / 2, float(box[1] + box[3]) / 2);
    frames_for(30);
    m_input.button(true);
    frames_for(120);
    m_input.button(false);
    frames_for(60);
    for (unsigned long keysym : {XK_a, XK_b, XK_c, XK_BackSpace})
        press(keysym);
    EXPECT_TRUE(screen->writes.empty()) << "a field that is not live writes nothing while it is edited";
    press(XK_Return);
    ASSERT_TRUE(frames_until([&] { return !screen->writes.empty(); }));
    frames_for(60);
    using write = std::pair<int, std::string>;
    EXPECT_EQ(screen->writes, std::vector<write>{write(gallery_line_field.id, "ab")});
    EXPECT_EQ(screen->texts[gallery_line_field.id], "ab");
}

} // namespace
