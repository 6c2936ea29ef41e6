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
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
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
    gallery_rgba_picture picture;
    ASSERT_TRUE(gallery_read_png(png, picture));
    ASSERT_EQ(picture.width, 800);
    for (int i = 0; i < gallery_button_count; ++i)
    {
        const gallery_button_layout& b = gallery_buttons[i];
        const button_probe p = probe_for(b);
        gallery_rgba_picture sheet;
        ASSERT_TRUE(gallery_read_png(gallery_sheet_path(p.sheet), sheet)) << p.sheet;
        const unsigned char* shown = picture.at(p.x, p.y);
        EXPECT_TRUE(gallery_shows_texel(shown, sheet.at(p.tex_x, p.tex_y)))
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
    gallery_rgba_picture picture;
    ASSERT_TRUE(gallery_read_png(png, picture));
    const int* box = gallery_scroller_box;
    gallery_rgba_picture bar_track, button_sheet;
    ASSERT_TRUE(gallery_read_png(gallery_sheet_path("scrollbar_v.png"), bar_track));
    ASSERT_TRUE(gallery_read_png(gallery_sheet_path("scroll_btn_v.png"), button_sheet));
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

class controls_window : public gallery_window_suite<gallery_controls_screen>
{
protected:
    gallery_controls_screen* push(const std::string& name)
    {
        show(static_cast<gallery_controls_screen*>(gallery_make_controls_screen(name)));
        rest_pointer(790, 590, 60);
        return m_screen.get();
    }
};

TEST_F(controls_window, APressAndReleaseFlipsAToggleOnce)
{
    gallery_controls_screen* screen = push("buttons");
    const gallery_button_layout& off = gallery_buttons[0];
    ASSERT_EQ(off.kind, gallery_toggle_kind);
    ASSERT_EQ(off.phase, 0);
    const button_probe p = probe_for(off);
    for (float expected : {1.0f, 0.0f})
    {
        press_at(float(p.x), float(p.y));
        gallery_frames_for(120);
        EXPECT_NE(screen->values[off.id], expected) << "a press alone changes nothing";
        m_input.button(false);
        ASSERT_TRUE(gallery_frames_until([&] { return screen->values[off.id] == expected; }));
        gallery_frames_for(60);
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
    gallery_frames_for(30);
    // Button 5 is a wheel click down: the content moves up.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (int click = 1; click <= 3; ++click)
    {
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
        XFlush(display);
        ASSERT_TRUE(gallery_frames_until([&] { return scroller->scroll_y == 10.0f * float(click); }))
            << click;
        gallery_frames_for(20);
        int now[4];
        content->get_bounds(now);
        EXPECT_EQ(now[3], before[3] + 10 * click);
    }
    XCloseDisplay(display);
}

} // namespace
