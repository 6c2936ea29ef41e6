// labels: xvfb
// The gallery's switcher screen behind the shell's real window, driven with real X input (XTest): a quick
// swipe of 80 pixels to the left, each step more than 4 pixels, turns the 600-pixel switcher to the next
// page, which then glides into place; a press that does not move leaves the page alone.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_switcher.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_content_screens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{

// Runs frames for at least `ms` milliseconds.
void frames_for(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MACIBM_event_proc_once();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool frames_until(const std::function<bool()>& condition)
{
    return test_eventually(
        [&]
        {
            MACIBM_event_proc_once();
            return condition();
        });
}

class switcher_window : public testing::Test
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
        // Each frame lays the screen out and draws it, as the gallery program's frame does.
        MACIBM_set_frame_proc(gui_widget_controller::do_widgets_per_frame);
        g_vbo.init(131072, 32768);
        g_draw_context.init(1048576, 16384);
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        MACIBM_set_frame_proc(nullptr);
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
        gui_event_dispatcher::set_links(gui_dispatcher_default_links());
        gui_event_dispatcher::reset_state();
        m_screen = gallery_make_content_screen("switcher");
        ASSERT_NE(m_screen, nullptr);
        gui_widget_controller::push_widget_controller(m_screen, nullptr, nullptr);
        m_switcher = dynamic_cast<gui_switcher*>(m_screen->get_root_widget()->findByID(gallery_switcher_id));
        ASSERT_NE(m_switcher, nullptr);
        m_input.aim_at(WIN_ogl_window_get_native_handle(cons.windows[0]));
        m_input.move(400, 300);
        frames_for(50);
    }
    void TearDown() override
    {
        m_input.button(false);
        frames_for(30);
        if (m_screen)
        {
            gui_widget_controller::pop_widget_controller(m_screen, gui_no_transition);
            delete m_screen;
        }
        gui_event_dispatcher::reset_state();
    }

    float value() { return m_screen->get_control_value(gallery_switcher_id); }

    static bool s_made;
    x_input m_input;
    gui_widget_controller* m_screen = nullptr;
    gui_switcher* m_switcher = nullptr;
};

bool switcher_window::s_made = false;

TEST_F(switcher_window, AQuickSwipeTurnsToTheNextPage)
{
    ASSERT_EQ(value(), 2.0f);
    m_input.move(500, 300);
    m_input.button(true);
    ASSERT_TRUE(frames_until([&] { return m_switcher->tracking != 0; })) << "the switcher took the press";
    for (int step = 1; step <= 8; ++step)
    {
        m_input.move(500.0f - 10.0f * float(step), 300);
        frames_for(15);
    }
    frames_for(40);
    m_input.button(false);
    ASSERT_TRUE(frames_until([&] { return m_switcher->tracking == 0; }));
    EXPECT_EQ(value(), 3.0f) << "80 px of 600 at over 4 px a step is a fling";
    ASSERT_TRUE(frames_until([&] { return m_switcher->position == 2.0f; })) << "glides onto the third page";
    EXPECT_EQ(m_switcher->get_nth_child(2)->bounds[0], gallery_switcher_box[0]);
}

TEST_F(switcher_window, APressThatDoesNotMoveKeepsThePage)
{
    m_input.move(300, 200);
    m_input.button(true);
    ASSERT_TRUE(frames_until([&] { return m_switcher->tracking != 0; }));
    frames_for(110);
    m_input.button(false);
    ASSERT_TRUE(frames_until([&] { return m_switcher->tracking == 0; }));
    frames_for(50);
    EXPECT_EQ(value(), 2.0f);
    EXPECT_EQ(m_switcher->position, 1.0f);
}

} // namespace
