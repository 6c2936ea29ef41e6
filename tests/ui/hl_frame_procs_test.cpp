// labels: unit
// The frame procedures with every hook installed as a recorder: what runs in which order in each kind of
// legacy window, and the click, release and close-box logic, on an injected clock.
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/colr.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_frame.h"
#include "core/legacy_widgets/wins.h"
#include "external/WIN/WIN_window.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Each recording hook appends its name here, so the vector holds the hooks in the order the frame
// called them; frame() empties it before each frame.
static std::vector<std::string> s_calls;
// What the menu bar's "in any menu" and the close check return to the frame; SetUp sets both back
// to 0, so the menu is closed and no window can be closed.
static int s_in_any_menu = 0;
static int s_can_zap = 0;
// The injected clock in microseconds; only frame() moves it, and SetUp never resets it, so it
// keeps counting across the tests of this file.
static int64_t s_now_us = 0;

static int64_t fake_microseconds()
{
    return s_now_us;
}

static void record(const char* name)
{
    s_calls.emplace_back(name);
}

// Built once by an immediately run lambda: each hook only records its own name, except
// mbar_in_any_menu and can_zap, which report the two switches above so a test can steer the
// frame's choices.
static const hl_frame_hooks s_recording_hooks = []
{
    hl_frame_hooks h{};
    h.run_repeat_keys = [] { record("repeat_keys"); };
    h.mbar_in_any_menu = [] { return s_in_any_menu; };
    h.mbar_select_an_item_click = [] { record("menu_click"); };
    h.mbar_select_an_item_release = [] { record("menu_release"); };
    h.mbar_draw_menu_bar = [] { record("menu_bar"); };
    h.mbar_draw_menus = [] { record("menus"); };
    h.mouse_help_per_wind = [] { record("help"); };
    h.begin_focus_ring = [] { record("focus_ring"); };
    h.can_zap = [] { return s_can_zap; };
    h.zap_boxes = [](int) { record("zap_boxes"); };
    h.delete_some_texes = [] { record("delete_texes"); };
    h.load_language_sheet = [](int) { record("language"); };
    return h;
}();

// The window set's swap, which ends every frame, on a window record of the test's own.
static const OGL_window_hooks s_window_hooks = []
{
    OGL_window_hooks h{};
    h.swap = [](WIN_ogl_window*) { record("swap"); };
    return h;
}();

class FrameProcs : public testing::Test
{
protected:
    // The window hooks and a window record in slot 0 go in before any frame runs, because every
    // frame ends with a swap on the current window.
    void SetUp() override
    {
        OGL_set_window_hooks(&s_window_hooks);
        cons.windows[0] = &m_window;
        cons.current = 0;
        xtim_set_microsecond_source(fake_microseconds);
        mnw = mnw_class();
        wins.start_win(WIN_MAIN);
        MACIBM_event_proc_once(); // the first frame's one-time work is done
        // Installed only after that first frame, so its one-time window start and language load
        // never appear in a recorded list.
        MACIBM_set_frame_hooks(&s_recording_hooks);
        s_calls.clear();
        s_in_any_menu = 0;
        s_can_zap = 0;
    }

    // Removes every hook and procedure, then runs one frame in the main window, so the next test
    // starts without this test's per-frame flags or window.
    void TearDown() override
    {
        cons.windows[0] = nullptr;
        OGL_set_window_hooks(nullptr);
        MACIBM_set_frame_hooks(nullptr);
        MACIBM_set_frame_proc(nullptr);
        xtim_set_microsecond_source(nullptr);
        wins.start_win(WIN_MAIN);
        MACIBM_event_proc_once();
    }

    // One frame, `seconds` after the last one; returns what it called.
    std::vector<std::string> frame(double seconds = 0.02)
    {
        // The default 0.02 s adds 20000 µs; frame(5.0) adds 5000000.
        s_now_us += static_cast<int64_t>(seconds * 1e6);
        s_calls.clear();
        MACIBM_event_proc_once();
        return s_calls;
    }

    WIN_ogl_window m_window;
};

using calls = std::vector<std::string>;

struct order_case
{
    const char* name;
    int window;
    int window_after_app; // the window the application's procedure switches to; -1: none
    // The exact list of recorded calls, in order, for one frame.
    calls expected;
};

class FrameProcOrder : public FrameProcs, public testing::WithParamInterface<order_case>
{
};

TEST_P(FrameProcOrder, PostEventWorkRunsInItsOrderAndSkipsWhatModalWindowsLeaveOut)
{
    const order_case& c = GetParam();
    // The procedure reads its target window through this static, which each case sets anew.
    static int s_switch_to;
    s_switch_to = c.window_after_app;
    MACIBM_set_frame_proc(
        []
        {
            record("app");
            if (s_switch_to >= 0)
                wins.start_win(s_switch_to);
        });
    // The queued task records after the swap whenever the frame runs its queued tasks, so its
    // absence shows a frame that held them back.
    run_in_next_frame([] { record("run_loop_task"); });
    // Started after the procedure is set, so the recorded frame runs in the case's window.
    wins.start_win(c.window);
    EXPECT_EQ(frame(), c.expected);
}

// Windows 990 and 1007 run like the main window; 991 and 1006 drop the procedure, help and menu
// bar; the alert box also holds back queued tasks. When the procedure opens a modal window, help
// and menu bar are skipped in that same frame, so they are chosen after the procedure runs.
INSTANTIATE_TEST_SUITE_P(
    Windows, FrameProcOrder,
    testing::Values(
        order_case{"main_window",
                   WIN_MAIN,
                   -1,
                   {"repeat_keys", "focus_ring", "app", "help", "menu_bar", "menus", "swap", "run_loop_task",
                    "delete_texes"}},
        order_case{"window_990",
                   990,
                   -1,
                   {"repeat_keys", "focus_ring", "app", "help", "menu_bar", "menus", "swap", "run_loop_task",
                    "delete_texes"}},
        order_case{"first_modal_window",
                   991,
                   -1,
                   {"repeat_keys", "focus_ring", "menus", "swap", "run_loop_task", "delete_texes"}},
        order_case{"alert_box_holds_the_run_loop",
                   WIN_ALERT,
                   -1,
                   {"repeat_keys", "focus_ring", "menus", "swap", "delete_texes"}},
        order_case{"last_modal_window",
                   1006,
                   -1,
                   {"repeat_keys", "focus_ring", "menus", "swap", "run_loop_task", "delete_texes"}},
        order_case{"window_1007",
                   1007,
                   -1,
                   {"repeat_keys", "focus_ring", "app", "help", "menu_bar", "menus", "swap", "run_loop_task",
                    "delete_texes"}},
        order_case{"app_opens_a_modal_window",
                   WIN_MAIN,
                   WIN_SAY_SELECT,
                   {"repeat_keys", "focus_ring", "app", "menus", "swap", "run_loop_task", "delete_texes"}}),
    [](const testing::TestParamInfo<order_case>& param) { return std::string(param.param.name); });

// An open menu gets its click hook right after repeat keys, even with no press queued.
TEST_F(FrameProcs, AnOpenMenuFollowsThePointerBeforeTheFocusRing)
{
    s_in_any_menu = 1;
    EXPECT_EQ(frame(), (calls{"repeat_keys", "menu_click", "focus_ring", "help", "menu_bar", "menus", "swap",
                              "delete_texes"}));
}

// The sheet loads when the language differs from the previous frame's, not from a fixed one: a
// change loads it, the next frame does not, and the change back loads it again, each time after
// the textures are deleted.
TEST_F(FrameProcs, TheLanguageSheetLoadsOnlyWhenTheLanguageChanged)
{
    const int lang = mnw.lang;
    EXPECT_EQ(frame().back(), "delete_texes");
    mnw.lang = lang == 2 ? 3 : 2;
    EXPECT_EQ(frame().back(), "language");
    EXPECT_EQ(frame().back(), "delete_texes");
    mnw.lang = lang;
    EXPECT_EQ(frame().back(), "language");
}

struct close_case
{
    const char* name;
    int can_zap;
    float x, y; // in units of the 700 x 206 window
    bool closes;
};

class FrameCloseBoxes : public FrameProcs, public testing::WithParamInterface<close_case>
{
};

// The cases put the close band from y 186 up to the top at 206 (185 stays open), and the right box
// from x 675 to 700 (674 stays open).
TEST_P(FrameCloseBoxes, APressInATopCornerClosesAClosableWindow)
{
    const close_case& c = GetParam();
    s_can_zap = c.can_zap;
    return_hit = 1;
    wins.start_win(WIN_SAY_ABORT);
    ASSERT_EQ(wins.width(), 700);
    ASSERT_EQ(wins.height(), 206);
    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, c.x, c.y);
    const calls called = frame();
    ASSERT_FALSE(called.empty());
    // The menu bar's click comes first whether or not the window closes.
    EXPECT_EQ(called[0], "menu_click") << "the menu bar sees every press first";
    EXPECT_EQ(wins.current_id(), c.closes ? WIN_MAIN : WIN_SAY_ABORT);
    if (c.closes)
    {
        // A close runs the same calls as MACIBM_close_win: zap_boxes, then a swap.
        EXPECT_EQ(called[1], "zap_boxes");
        EXPECT_EQ(called[2], "swap");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameCloseBoxes,
                         testing::Values(close_case{"left_box", 1, 10, 200, true},
                                         close_case{"left_box_corners", 1, 0, 186, true},
                                         close_case{"right_box", 1, 690, 190, true},
                                         close_case{"right_box_edge", 1, 675, 206, true},
                                         close_case{"between_the_boxes", 1, 350, 200, false},
                                         close_case{"below_the_top", 1, 10, 185, false},
                                         close_case{"left_of_the_right_box", 1, 674, 200, false},
                                         close_case{"window_not_closable", 0, 10, 200, false}),
                         [](const testing::TestParamInfo<close_case>& param)
                         { return std::string(param.param.name); });

struct release_case
{
    const char* name;
    double release_after; // seconds from the press frame to the release frame; 0: the same frame
    float distance;       // of the release from the menu click, in both directions
    bool chooses;         // the menu bar chooses the item under the pointer
};

class FrameMenuRelease : public FrameProcs, public testing::WithParamInterface<release_case>
{
};

TEST_P(FrameMenuRelease, TheQuickClickThatOpenedAMenuDoesNotChooseFromIt)
{
    const release_case& c = GetParam();
    // A long gap first, so the press frame is well past the clock's start.
    frame(5.0);
    // The stored menu click sits at the press point, so the release's distance is measured from
    // it.
    mnw.menu_click_x = 100;
    mnw.menu_click_y = 50;
    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 100, 50);
    if (c.release_after > 0)
    {
        frame();
        // The press was taken in its own frame and is still held when the release comes.
        EXPECT_EQ(mnw.held[0], 1);
        frame(c.release_after); // the event pass sees the clock of the frame before
    }
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 100 + c.distance, 50 + c.distance);
    const calls called = frame();
    // Every case ends with a release; only whether the menu bar chooses an item changes.
    EXPECT_EQ(mnw.released[0], 1);
    bool chose = false;
    for (const std::string& call : called)
        chose = chose || call == "menu_release";
    EXPECT_EQ(chose, c.chooses);
}

// Traced from the cases: a release chooses when it comes 1.2 s later or at least 3.0 units away in
// both directions; 0.5 s with 2.9 units, or the same frame at the same point, does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameMenuRelease,
    testing::Values(release_case{"same_frame", 0, 0, false}, release_case{"soon_and_near", 0.5, 2.9f, false},
                    release_case{"later", 1.2, 0, true}, release_case{"farther", 0.5, 3.0f, true},
                    release_case{"same_frame_but_far", 0, 5.0f, true}),
    [](const testing::TestParamInfo<release_case>& param) { return std::string(param.param.name); });

// A lone release neither marks a release nor calls the menu bar: the first call is still
// repeat_keys.
TEST_F(FrameProcs, AReleaseWithoutItsPressIsNoRelease)
{
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 300, 300);
    const calls called = frame();
    EXPECT_EQ(mnw.released[0], 0);
    EXPECT_EQ(called[0], "repeat_keys") << "the menu bar sees nothing";
}

// Return and escape are dropped, but delete_hit stays 1.
TEST_F(FrameProcs, ClosingAWindowStartsTheMainWindowAndDropsItsKeys)
{
    wins.start_win(WIN_SAY_SELECT);
    return_hit = escape_hit = delete_hit = 1;
    MACIBM_close_win();
    EXPECT_EQ(s_calls, (calls{"zap_boxes", "swap"}));
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    EXPECT_EQ(return_hit, 0);
    EXPECT_EQ(escape_hit, 0);
    EXPECT_EQ(delete_hit, 1);
}

// With the clock hooks installed, each frame sets the highlight colours from elapsed time t as v =
// 0.8 + 0.2·sin(15t); for example, t = 0.1 gives 15t = 1.5, sin ≈ 0.997 and v ≈ 0.999.
TEST_F(FrameProcs, TheClockPulsesTheHighlightColoursEachFrame)
{
    MACIBM_install_clock_hooks();
    frame(0.1);
    const float t = xtim.elapsed.load();
    const float v = 0.8f + 0.2f * std::sin(15.0f * t);
    ASSERT_NE(v, 0.8f) << "a time whose pulse is not the rest level";
    // Each of the colours 93 to 98 scales its channels by v, so all six pulse together.
    const struct
    {
        int index;
        float r, g, b;
    } colours[] = {{93, v, v, v},
                   {94, v, 0.5f * v, 0},
                   {95, v, 0.3f * v, 0.3f * v},
                   {96, 0.3f * v, 0.3f * v, v},
                   {97, 0.2f * v, 0.8f * v, 0.2f * v},
                   {98, 0.7f * v, 0.7f * v, 0.2f * v}};
    for (const auto& c : colours)
    {
        EXPECT_FLOAT_EQ(colr.rgb[c.index][0], c.r) << c.index;
        EXPECT_FLOAT_EQ(colr.rgb[c.index][1], c.g) << c.index;
        EXPECT_FLOAT_EQ(colr.rgb[c.index][2], c.b) << c.index;
    }
    EXPECT_EQ(colr.blink_level, v);
    // Removes the clock hooks so that later tests' frames leave the colours alone.
    xtim_set_hooks(nullptr);
}
