// labels: unit
// The shell's window delegate fed as the window layer feeds it: pixel positions become UI units of the
// current legacy window, wheel steps and keys reach `mnw` and the key bindings, and a size change goes to
// the other window of a set and to the live resize. The application delegate's notices set their flags.
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_delegate.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/wins.h"
#include "external/WIN/WIN_events.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every call that reaches the key hook, in order, as "key character virtual_key flags".
static std::vector<std::string> s_calls;

// Only handle_key is set; the other hooks stay value-initialised. The lambda runs once, at static
// initialisation.
static const hl_frame_hooks s_hooks = []
{
    hl_frame_hooks h{};
    h.handle_key = [](int character, int virtual_key, int flags)
    {
        s_calls.push_back("key " + std::to_string(character) + " " + std::to_string(virtual_key) + " " +
                          std::to_string(flags));
    };
    return h;
}();

class WindowDelegate : public testing::Test
{
protected:
    // The null platform opens no real window. Slot 0 of the window set points at this fixture's
    // window, mnw is reset, and the legacy window state gets a 1024 x 768 screen with ui_scale 0
    // and no offset.
    void SetUp() override
    {
        WIN_use_null_platform();
        MACIBM_set_frame_hooks(&s_hooks);
        cons.windows[0] = &window;
        s_calls.clear();
        mnw = mnw_class();
        wins.start_win(WIN_MAIN);
        wins.scr_w = 1024;
        wins.scr_h = 768;
        wins.ui_scale = 0;
        wins.win_x = wins.win_y = 0;
    }

    // Both slots are cleared so neither points at this fixture's windows once it is destroyed, and
    // the hooks are removed before wins is reset.
    void TearDown() override
    {
        cons.windows[0] = cons.windows[1] = nullptr;
        MACIBM_set_frame_hooks(nullptr);
        wins = wins_class();
        wins.start_win(WIN_MAIN);
    }

    // Two GL windows open, or one.
    void gl_windows(int count) { cons.windows[1] = count == 2 ? &other_window : nullptr; }

    // Both delegates wrap the same window; only the index, 0 or 1, tells them apart.
    WIN_ogl_window window, other_window;
    nimbrel_window_delegate first{&window, 0};
    nimbrel_window_delegate second{&window, 1};
};

// One pixel position, with the units and mouse_win expected for it.
struct position_case
{
    const char* name;
    float scale;
    float win_x, win_y; // the current legacy window's offsets
    int gl_windows;
    bool second_window;
    int x, y;               // window pixels, y down
    float mouse_x, mouse_y; // UI units
    int mouse_win;
};

TEST_F(WindowDelegate, PositionUpdateGivesUnitsRelativeToTheCurrentWindow)
{
    // Traced with a 768-pixel screen: y flips to 768 - 68 = 700 and both axes are divided by the
    // scale, so scale 2 gives 50 and 350. The current window's offsets are then subtracted: 200 -
    // 162 = 38 and 468 - 281 = 187. The second window of a two-window set instead adds the
    // 1024-pixel width before scaling, (100 + 1024) / 2 = 562, keeps 350 without offsets and sets
    // mouse_win to 0. With one window open, the index-1 delegate acts like the first.
    const position_case cases[] = {
        {"before the pixel layout a pixel is a unit", 0, 0, 0, 1, false, 100, 68, 100, 700, WIN_SAY_ABORT},
        {"scaled", 2, 0, 0, 1, false, 100, 68, 50, 350, WIN_SAY_ABORT},
        {"offset window", 1, 162, 281, 1, false, 200, 300, 38, 187, WIN_SAY_ABORT},
        {"second window of a set continues to the right", 2, 162, 281, 2, true, 100, 68, 562, 350, 0},
        {"first window of a set", 2, 162, 281, 2, false, 100, 68, -112, 69, WIN_SAY_ABORT},
        {"second window alone", 1, 10, 20, 1, true, 100, 68, 90, 680, WIN_SAY_ABORT},
    };
    for (const position_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts the same current window, so mouse_win can be compared with
        // WIN_SAY_ABORT.
        wins.start_win(WIN_SAY_ABORT);
        wins.ui_scale = c.scale;
        wins.win_x = c.win_x;
        wins.win_y = c.win_y;
        // -5 is not a window id, so if it is still there, load_mxy did not write mouse_win.
        wins.mouse_win = -5;
        gl_windows(c.gl_windows);
        (c.second_window ? second : first).load_mxy(c.x, c.y);
        EXPECT_FLOAT_EQ(mnw.mouse_x, c.mouse_x);
        EXPECT_FLOAT_EQ(mnw.mouse_y, c.mouse_y);
        EXPECT_EQ(wins.mouse_win, c.mouse_win);
    }
    wins.mouse_win = -5;
    // `window` has no delegate at this point.
    MACIBM_load_mxy(&window, 1, 2);
    EXPECT_EQ(wins.mouse_win, -5) << "a window without the shell's delegate is left alone";
    // Once the window calls the second delegate with two windows open, mouse_win becomes 0, as for
    // the set's second window.
    window.delegate = &second.delegate;
    gl_windows(2);
    MACIBM_load_mxy(&window, 1, 2);
    EXPECT_EQ(wins.mouse_win, 0) << "the second window's delegate";
}

TEST_F(WindowDelegate, PressAndReleaseSetTheButtonFlagsWithThePressPosition)
{
    // With scale 0 and a 768-pixel screen, y 700 becomes 768 - 700 = 68.
    nimbrel_window_delegate::mouse_down(&first, 30, 700, 1);
    EXPECT_EQ(mnw.clicked[1], 1);
    EXPECT_EQ(mnw.clicked[0], 0);
    EXPECT_EQ(mnw.press_x[1], 30);
    EXPECT_EQ(mnw.press_y[1], 68);
    nimbrel_window_delegate::mouse_up(&first, 40, 690, 1);
    EXPECT_EQ(mnw.released[1], 1) << "pressed in this frame, released in it";
    EXPECT_EQ(mnw.mouse_x, 40);
    EXPECT_EQ(mnw.mouse_y, 78);
    // Button 0 was never pressed, so its release is not flagged.
    nimbrel_window_delegate::mouse_up(&first, 40, 690, 0);
    EXPECT_EQ(mnw.released[0], 0) << "no press of that button";
}

TEST_F(WindowDelegate, WheelStepsAddUpAndMotionOnlyMovesThePointer)
{
    // Two steps up and one down add up to 1; y 758 becomes 10.
    nimbrel_window_delegate::mouse_wheel(&first, 10, 758, 0, 1);
    nimbrel_window_delegate::mouse_wheel(&first, 10, 758, 0, 1);
    nimbrel_window_delegate::mouse_wheel(&first, 10, 758, 0, -1);
    EXPECT_EQ(mnw.wheel_clicks, 1);
    EXPECT_EQ(mnw.mouse_y, 10);
    nimbrel_window_delegate::mouse_move(&first, 500, 368);
    EXPECT_EQ(mnw.mouse_x, 500);
    EXPECT_EQ(mnw.mouse_y, 400);
    // Neither the wheel nor motion touches the button flags.
    EXPECT_EQ(mnw.clicked[0] + mnw.clicked[1] + mnw.released[0] + mnw.released[1], 0);
}

TEST_F(WindowDelegate, MoveMouseSetsUnscaledUnitsAndTheSecondWindowContinuesToTheRight)
{
    struct move_case
    {
        const char* name;
        int gl_windows;
        int window_index;
        float mouse_x, mouse_y;
    } const cases[] = {
        {"one window", 1, 0, 120, 45},
        {"a set of two adds the window width", 2, 1, 120 + 1024, 45},
        {"an index outside the set still sets the position", 1, 7, 120, 45},
    };
    for (const move_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scale is 2, yet the position is expected exactly as given, unscaled.
        wins.ui_scale = 2;
        gl_windows(c.gl_windows);
        MACIBM_movemouse(120, 45, c.window_index);
        EXPECT_FLOAT_EQ(mnw.mouse_x, c.mouse_x);
        EXPECT_FLOAT_EQ(mnw.mouse_y, c.mouse_y);
    }
    // FetchAdvertMessages must leave the pointer and button 0's flags as they were.
    const mnw_class before = mnw;
    FetchAdvertMessages();
    EXPECT_EQ(mnw.mouse_x, before.mouse_x);
    EXPECT_EQ(mnw.clicked[0] + mnw.released[0], before.clicked[0] + before.released[0]);
}

TEST_F(WindowDelegate, InternalMotionMovesThePointerLikeTheHandler)
{
    for (bool replaying : {false, true})
    {
        SCOPED_TRACE(replaying ? "replay" : "live");
        // The x value differs by the replaying flag, 300 and then 301, so the second pass shows a
        // fresh write.
        nimbrel_window_delegate::mouse_move_internal(&first, 300 + replaying, 368, replaying);
        EXPECT_EQ(mnw.mouse_x, 300 + replaying);
        EXPECT_EQ(mnw.mouse_y, 400);
    }
}

TEST_F(WindowDelegate, KeysReachTheKeyBindingsAndTheKeyState)
{
    // The flags 1 | 8 = 9, and later 1 | 16 = 17, reach the hook unchanged.
    nimbrel_window_delegate::key_press_down(&first, 'a', 65, 1 | 8);
    EXPECT_EQ(mnw.key_hit, 1);
    EXPECT_EQ(mnw.key_held, 1);
    nimbrel_window_delegate::key_press_up(&first, 'a', 65, 1 | 16);
    EXPECT_EQ(mnw.key_held, 0);
    EXPECT_EQ(mnw.key_hit, 1) << "the frame still saw a key";
    EXPECT_EQ(s_calls, (std::vector<std::string>{"key 97 65 9", "key 97 65 17"}));
}

TEST_F(WindowDelegate, RepaintStartsTheCurrentWindowAgain)
{
    // A window other than the one SetUp started, with wheel steps pending.
    wins.start_win(WIN_SAY_SELECT);
    mnw.wheel_clicks = 3;
    nimbrel_window_delegate::repaint(&first);
    EXPECT_EQ(wins.current_id(), WIN_SAY_SELECT);
    EXPECT_EQ(mnw.wheel_clicks, 0);
}

TEST_F(WindowDelegate, TheHandlersAreTheWindowLayersCallbacks)
{
    // user points back at the wrapping delegate, which lets the window layer's callbacks find it.
    EXPECT_EQ(first.delegate.user, &first);
    EXPECT_EQ(second.window_index, 1);
    EXPECT_EQ(first.gl_window, &window);
    // Called through the callback table, as the window layer would call it: y 763 becomes 768 -
    // 763 = 5.
    first.delegate.mouse_down(first.delegate.user, 5, 763, 0);
    EXPECT_EQ(mnw.clicked[0], 1);
    EXPECT_EQ(mnw.mouse_y, 5);
}

// On the null platform's window set, with the GL state records the live resize draws with.
TEST(WindowDelegateOfTheSet, ASizeChangeIsTakenOverByTheLiveResize)
{
    WIN_use_null_platform();
    // Opening the display and the main window builds the delegate and window in slot 0 that the
    // test drives.
    MACIBM_open_display();
    ASSERT_NE(MACIBM_open_main_window(), nullptr);
    nimbrel_window_delegate* first = cons.delegates[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gl_window, cons.windows[0]);
    EXPECT_EQ(cons.windows[0]->delegate, &first->delegate) << "the window calls this delegate";
    const int width = wins.scr_w, height = wins.scr_h;
    // 1 is no real width, so if the value stays 1, the first resize changed nothing.
    wins.x_res_wind = 1;
    nimbrel_window_delegate::resized(first, width, height);
    EXPECT_EQ(wins.x_res_wind, 1) << "the same size is no change";
    // A new size updates the screen and the remembered windowed width.
    nimbrel_window_delegate::resized(first, 700, 500);
    EXPECT_EQ(wins.scr_w, 700);
    EXPECT_EQ(wins.scr_h, 500);
    EXPECT_EQ(wins.x_res_wind, 700);

    // A second window of the set (a record only: the null platform draws nothing).
    WIN_ogl_window other;
    // A local window in slot 1, cleared before closing because it does not outlive this test.
    cons.windows[1] = &other;
    nimbrel_window_delegate second(&other, 1);
    nimbrel_window_delegate::resized(&second, 640, 480);
    EXPECT_EQ(wins.scr_w, 640) << "either window of a set";
    cons.windows[1] = nullptr;
    MACIBM_close_windows();
}

TEST(AppDelegate, NoticesSetTheirFlagsAndTheLogSinkReturnsTheLength)
{
    nimbrel_app_delegate* app = MACIBM_app_delegate();
    ASSERT_EQ(app->self, app);
    mnw.new_dvd = mnw.new_joy = 0;
    // Each notice sets only its own flag.
    app->got_new_dvd(app->self);
    EXPECT_EQ(mnw.new_dvd, 1);
    EXPECT_EQ(mnw.new_joy, 0);
    app->got_new_joy(app->self);
    EXPECT_EQ(mnw.new_joy, 1);
    const std::string longer(300, 'x');
    // The returned length is that of the formatted text: 300 x's, a hyphen and "42" make 303, and
    // an empty string gives 0.
    EXPECT_EQ(app->log_func(app->self, "%s-%d", longer.c_str(), 42), 303);
    EXPECT_EQ(app->log_func(app->self, "%s", ""), 0);
}
