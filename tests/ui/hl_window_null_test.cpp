// labels: unit
// The program's first window on the window layer's null platform: its size follows the screen, and the
// clicks its delegate receives reach the frame's mouse state in UI units (y up from the window's bottom).
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_events.h"
#include "external/WIN/WIN_window.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

// Builds a button event for the window with button 1 at (x, y). The other fields stay as the
// event's default constructor leaves them.
static WIN_event button(WIN_ogl_window* window, WIN_event_type type, int x, int y)
{
    WIN_event event;
    event.type = type;
    event.window = WIN_ogl_window_get_native_handle(window);
    event.button = 1;
    event.x = x;
    event.y = y;
    return event;
}

// A 640 by 400 screen cannot hold the 800 by 600 window, so the window is clamped to the screen
// with style 0. Clicks turn y into the window's height minus y. The press at (100, 50) gives
// press_y 400 - 50 = 350, and the release at (120, 60) leaves the mouse at (120, 400 - 60 = 340).
TEST(MainWindowOnNullPlatform, SmallScreenClampsTheWindowAndClicksReachTheFrame)
{
    WIN_use_null_platform();
    WIN_null_set_screen_size(640, 400);
    MACIBM_open_display();
    WIN_ogl_window* window = MACIBM_open_main_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(MACIBM_main_window(), window);
    EXPECT_EQ(window->min_width, 640) << "800 wide does not fit";
    EXPECT_EQ(window->min_height, 400);
    EXPECT_EQ(window->style, 0) << "the size is fixed";

    WIN_null_post_event(button(window, WIN_event_type::button_press, 100, 50));
    WIN_null_post_event(button(window, WIN_event_type::button_release, 120, 60));
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.released[0], 1) << "a press and release in one frame are a click";
    EXPECT_EQ(mnw.press_x[0], 100);
    EXPECT_EQ(mnw.press_y[0], 350);
    EXPECT_EQ(mnw.mouse_x, 120);
    EXPECT_EQ(mnw.mouse_y, 340);
}

// The first test leaves its main window open, so this one reuses it when it exists. A configure
// notice of 700 by 500 then reaches wins and the pixel layout.
TEST(MainWindowOnNullPlatform, ResizeNoticeReachesTheLegacyStateAndTheSetIsClosed)
{
    WIN_use_null_platform();
    WIN_null_set_screen_size(1024, 768);
    MACIBM_open_display();
    WIN_ogl_window* window = MACIBM_main_window();
    if (window == nullptr)
        window = MACIBM_open_main_window();
    ASSERT_NE(window, nullptr);
    WIN_event resize;
    resize.type = WIN_event_type::configure;
    resize.window = WIN_ogl_window_get_native_handle(window);
    resize.width = 700;
    resize.height = 500;
    WIN_null_post_event(resize);
    MACIBM_event_proc_once();
    EXPECT_EQ(wins.scr_w, 700);
    EXPECT_EQ(wins.scr_h, 500);
    EXPECT_EQ(wins.x_res_wind, 700) << "windowed: the windowed size follows";
    EXPECT_EQ(wins.ortho_r, 700.0f) << "the pixel layout was computed again";

    // Closing empties the window set and clears the main window. The second close runs with no
    // windows left.
    MACIBM_close_windows();
    EXPECT_EQ(cons.get_num_cons(), 0);
    EXPECT_EQ(MACIBM_main_window(), nullptr);
    MACIBM_close_windows();
}
