// labels: xvfb
// The gallery's control screens in a real window. The program draws every kind of button in every phase
// it can show, each with the row of its sheet that the phase names, and the scroller with both bars; the
// expected pixels come from the committed sheets and the screens' own tables. In-process behind the
// shell's window, real X input (XTest) flips a toggle once per press and release, and each wheel click
// scrolls the content by 10 pixels.
#include "core/GUI/GUI_button.h"
#include "core/GUI/GUI_scroller.h"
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
#include "tools/gallery/gallery_controls.h"

#include <gtest/gtest.h>
#include <png.h>

#include <X11/extensions/XTest.h>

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

// The texel blended over the window's black, as the screen shows it.
bool shows_texel(const unsigned char* shown, const unsigned char* texel)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(shown[c]) - int(texel[c]) * int(texel[3]) / 255) > 3)
            return false;
    return true;
}

// Where the screen shows the middle of a button's row and which texel of its sheet that is.
struct button_probe
{
    const char* sheet;
    int x, y;         // window pixel
    int tex_x, tex_y; // sheet texel
};

button_probe probe_for(const gallery_button_layout& b)
{
    const int* stack = b.kind == gallery_action_kind ? dg_button_action_stack : dg_button_value_stack;
    const int row = stack[b.phase];
    const int mid_y = (b.box[1] + b.box[3]) / 2;
    switch (b.kind)
    {
    case gallery_toggle_kind:
    case gallery_radio_kind:
        // 16 x 16 rows drawn at their natural size at the left edge, centred up and down.
        return {b.kind == gallery_toggle_kind ? "dg_checkbox.png" : "dg_radiobutton.png", b.box[0] + 8,
                b.box[1] + (b.box[3] - b.box[1] - 16) / 2 + 8, 8, row * 16 + 8};
    default:
        // 48 x 24 rows nine-sliced over the box: its middle shows the row's middle.
        return {"dg_pushbutton.png", (b.box[0] + b.box[2]) / 2, mid_y, 24, row * 24 + 12};
    }
}

TEST(ControlsProgram, EveryButtonShowsTheRowOfItsPhase)
{
    test_temp_dir dir("controls");
    const std::string png = dir + "buttons.png";
    program_run run({"--lang=en", "--screen", "buttons", "--png", png}, {}, program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    rgba_picture picture;
    ASSERT_TRUE(read_png(png, picture));
    ASSERT_EQ(picture.width, 800);
    for (int i = 0; i < gallery_button_count; ++i)
    {
        const gallery_button_layout& b = gallery_buttons[i];
        const button_probe p = probe_for(b);
        rgba_picture sheet;
        ASSERT_TRUE(read_png(sheet_path(p.sheet), sheet)) << p.sheet;
        const unsigned char* shown = picture.at(p.x, p.y);
        EXPECT_TRUE(shows_texel(shown, sheet.at(p.tex_x, p.tex_y)))
            << "button " << b.id << " phase " << b.phase << " shows " << int(shown[0]) << "," << int(shown[1])
            << "," << int(shown[2]);
        // Outside its box the window is bare.
        EXPECT_EQ(picture.at(b.box[2] + 5, p.y)[0] + picture.at(b.box[2] + 5, p.y)[1], 0) << b.id;
    }
}

TEST(ControlsProgram, TheScrollerShowsTheContentsTopAndItsThumbAtTheTop)
{
    test_temp_dir dir("controls");
    const std::string png = dir + "scroller.png";
    program_run run({"--lang=en", "--screen", "scroller", "--png", png}, {}, program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    rgba_picture picture;
    ASSERT_TRUE(read_png(png, picture));
    const int* box = gallery_scroller_box;
    rgba_picture bar_track, button_sheet;
    ASSERT_TRUE(read_png(sheet_path("scrollbar_v.png"), bar_track));
    ASSERT_TRUE(read_png(sheet_path("scroll_btn_v.png"), button_sheet));
    const int bar_w = bar_track.width, bar_h = button_sheet.height / 2;
    const int view_right = box[2] - bar_w, view_bottom = box[1] + bar_h;
    // Bands from the view's top edge, alternating, clipped at the view's edges.
    for (int band = 0; band < 4; ++band)
    {
        const float* rgb = gallery_stripe_colours[band % 2];
        const int y = box[3] - gallery_stripe_height * band - gallery_stripe_height / 2;
        for (int x : {box[0] + 2, (box[0] + view_right) / 2, view_right - 2})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(picture.at(x, y)[c], rgb[c] * 255, 2)
                    << "band " << band << " at " << x << "," << y;
    }
    EXPECT_EQ(picture.at(box[0] - 2, box[3] - 10)[0], 0);
    EXPECT_EQ(picture.at(box[0] + 10, box[3] + 2)[0], 0);
    // At the top the vertical thumb touches the high button; the track shows below it down to the low one.
    const unsigned char* thumb = picture.at(view_right + bar_w / 2, box[3] - bar_h - 20);
    const unsigned char* track = picture.at(view_right + bar_w / 2, (view_bottom + box[3]) / 2);
    EXPECT_GT(int(thumb[0]), int(track[0]) + 60) << int(thumb[0]) << " over " << int(track[0]);
    EXPECT_GT(int(track[0]) + int(track[1]) + int(track[2]), 0) << "the track is drawn";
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

class controls_window : public testing::Test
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
        // The shell draws its own pointer shape over an enabled button from the legacy interface sheet.
        tman.load_texture(tex_fail_alert, BTN_SHEET_INTERFACE, 0x200482, 2, "RESOURCE:interface.png");
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        // A frame without fetches hands the interface pictures back; then the textures the suite made.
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
        m_input.button(false);
        frames_for(30);
        if (m_screen)
            gui_widget_controller::pop_widget_controller(m_screen.get(), gui_no_transition);
        frames_for(10);
    }
    gallery_controls_screen* push(const std::string& name)
    {
        m_screen.reset(static_cast<gallery_controls_screen*>(gallery_make_controls_screen(name)));
        gui_widget_controller::push_widget_controller(m_screen.get(), nullptr, nullptr);
        m_input.move(790, 590);
        frames_for(60);
        return m_screen.get();
    }

    static bool s_made;
    x_input m_input;
    std::unique_ptr<gallery_controls_screen> m_screen;
};

bool controls_window::s_made = false;

TEST_F(controls_window, APressAndReleaseFlipsAToggleOnce)
{
    gallery_controls_screen* screen = push("buttons");
    const gallery_button_layout& off = gallery_buttons[0];
    ASSERT_EQ(off.kind, gallery_toggle_kind);
    ASSERT_EQ(off.phase, 0);
    const button_probe p = probe_for(off);
    for (float expected : {1.0f, 0.0f})
    {
        m_input.move(float(p.x), float(p.y));
        frames_for(30);
        m_input.button(true);
        frames_for(120);
        EXPECT_NE(screen->values[off.id], expected) << "a press alone changes nothing";
        m_input.button(false);
        ASSERT_TRUE(frames_until([&] { return screen->values[off.id] == expected; }));
        frames_for(60);
        EXPECT_EQ(screen->values[off.id], expected) << "flipped exactly once";
    }
}

TEST_F(controls_window, EachWheelClickScrollsTenPixels)
{
    gallery_controls_screen* screen = push("scroller");
    auto* controller =
        static_cast<gui_scroll_controller*>(screen->get_root_widget()->findByID(gallery_scroller_id));
    ASSERT_NE(controller, nullptr);
    gui_scroller* scroller = controller->get_content_area();
    gui_widget* content = scroller->get_nth_child(0);
    int before[4];
    content->get_bounds(before);
    m_input.move(300, 300);
    frames_for(30);
    // Button 5 is a wheel click down: the content moves up.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (int click = 1; click <= 3; ++click)
    {
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
        XFlush(display);
        ASSERT_TRUE(frames_until([&] { return scroller->scroll_y == 10.0f * float(click); })) << click;
        frames_for(20);
        int now[4];
        content->get_bounds(now);
        EXPECT_EQ(now[3], before[3] + 10 * click);
    }
    XCloseDisplay(display);
}

} // namespace
