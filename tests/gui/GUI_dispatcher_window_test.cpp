// labels: xvfb
// The dispatcher behind the shell's real window under an X server: with a toolkit screen pushed, a press
// and release made with real X input (XTest) reach the toolkit widget under the pointer and never the
// legacy UI, while a press in the legacy menu bar's strip along the top goes on to the legacy UI.
#include "dispatcher_support.h"

#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using D = gui_event_dispatcher;

namespace
{

bool logged(const call_log& log, const std::string& prefix)
{
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

class dispatcher_window : public gallery_window_suite<>
{
protected:
    static void SetUpTestSuite()
    {
        gallery_window_options options;
        // Frames only pump the shell's events, and the suite starts no texture manager.
        options.draw_each_frame = false;
        options.textures = false;
        open_window(options);
    }

    void set_up_screen() override
    {
        auto* screen = new gui_widget_controller("screen");
        m_target = new probe_widget(&m_log, "target", nullptr, 0, 0, wins.scr_w, wins.scr_h);
        screen->set_this_as_my_root_widget(m_target);
        show(screen);
        rest_pointer(400, 300, 50);
        m_log.clear();
    }

    call_log m_log;
    probe_widget* m_target = nullptr;
};

TEST_F(dispatcher_window, a_real_press_and_release_reach_the_toolkit_widget_and_not_the_legacy_ui)
{
    m_input.move(300, 200);
    m_input.button(true);
    ASSERT_TRUE(gallery_frames_until([&] { return logged(m_log, "target down"); }))
        << "the press reached the widget";
    gallery_frames_for(110);
    EXPECT_EQ(m_target, D::mouse_focus[0]);
    EXPECT_EQ(0, mnw.held[0]) << "the legacy UI never saw the press";
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return logged(m_log, "target up"); }))
        << "the release reached the widget";
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
    // The widget heard the press where the shell saw the pointer: in window pixels, y from the bottom (one
    // pixel is one UI unit here), within a pixel of where the test aimed.
    EXPECT_FLOAT_EQ(D::orig_x[0], (mnw.mouse_x + wins.win_x) * wins.ui_scale);
    EXPECT_FLOAT_EQ(D::orig_y[0], (mnw.mouse_y + wins.win_y) * wins.ui_scale);
    EXPECT_NEAR(D::orig_x[0], 300, 1);
    EXPECT_NEAR(D::orig_y[0], 200, 1);
}

TEST_F(dispatcher_window, a_press_in_the_menu_bar_strip_goes_to_the_legacy_ui)
{
    m_input.move(300, float(wins.scr_h) - 5);
    m_input.button(true);
    ASSERT_TRUE(gallery_frames_until([] { return mnw.held[0] != 0; })) << "the legacy UI took the press";
    gallery_frames_for(110);
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([] { return mnw.held[0] == 0; }));
    EXPECT_FALSE(logged(m_log, "target down")) << testing::PrintToString(m_log);
}

} // namespace
