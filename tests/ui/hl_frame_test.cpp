// labels: unit
#include "core/ui/hl_frame.h"

#include "core/thread/qtim.h"
#include "core/ui/hl_init.h"
#include "core/legacy_widgets/wins.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

// TearDown runs one main-window frame after removing the procedure, so no per-frame flag or window
// leaks into the next test.
class Frame : public testing::Test
{
protected:
    void TearDown() override
    {
        MACIBM_set_frame_proc(nullptr);
        wins.start_win(WIN_MAIN);
        MACIBM_event_proc_once();
    }
};

// Elapsed time is read only when a frame runs: the 20 ms sleep shows up only after the next frame,
// as at least 0.02.
TEST_F(Frame, ClockStartsAtZeroAndAdvancesOncePerFrame)
{
    xtim.restart();
    EXPECT_EQ(xtim.elapsed.load(), 0.0f);
    usleep(20000);
    EXPECT_EQ(xtim.elapsed.load(), 0.0f) << "the clock only moves when a frame runs";
    MACIBM_event_proc_once();
    const float first = xtim.elapsed.load();
    EXPECT_GE(first, 0.02f);
    usleep(5000);
    MACIBM_event_proc_once();
    EXPECT_GT(xtim.elapsed.load(), first);
}

// A press and release queued together land in one frame: clicked and released are both set, held
// is not, the press point comes from the down event and the pointer from the up event.
TEST_F(Frame, PressAndReleaseReachTheMouseStateForOneFrame)
{
    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 10, 20);
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 30, 40);
    EXPECT_EQ(mnw.released[0], 0) << "queued events wait for the next frame's event pass";
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.clicked[0], 1);
    EXPECT_EQ(mnw.released[0], 1);
    EXPECT_EQ(mnw.held[0], 0);
    EXPECT_EQ(mnw.press_x[0], 10);
    EXPECT_EQ(mnw.press_y[0], 20);
    EXPECT_EQ(mnw.mouse_x, 30);
    EXPECT_EQ(mnw.mouse_y, 40);
    EXPECT_EQ(mnw.released[1], 0) << "the secondary button is untouched";
    EXPECT_EQ(mnw.clicked[1], 0);

    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.clicked[0], 0);
    EXPECT_EQ(mnw.released[0], 0);

    // A release with no press before it is no click.
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 5, 5);
    // The pointer still moves to the lone release's point.
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.released[0], 0);
    EXPECT_EQ(mnw.mouse_x, 5);
}

// held[0] stays set through frames with no events until the release clears it.
TEST_F(Frame, APressStaysHeldAcrossFramesUntilItsRelease)
{
    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 1, 2);
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.clicked[0], 1);
    EXPECT_EQ(mnw.held[0], 1);
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.clicked[0], 0) << "the press belongs to one frame";
    EXPECT_EQ(mnw.held[0], 1);
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 1, 2);
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.held[0], 0);
    EXPECT_EQ(mnw.released[0], 1);
}

// A per-frame flag, where its frame clears it, and whether a flag set before a frame survives it.
struct frame_flag_case
{
    const char* name;
    int* flag;
    bool survives_frame;
};

// Each flag is set to 7, one frame runs, and then it goes back to 0, so one case never affects the
// next.
TEST_F(Frame, FrameFlagsAreClearedAndLastingStateIsKept)
{
    const frame_flag_case cases[] = {
        {"return_hit", &return_hit, false},       {"escape_hit", &escape_hit, false},
        {"delete_hit", &delete_hit, false},       {"clicked[0]", &mnw.clicked[0], false},
        {"clicked[1]", &mnw.clicked[1], false},   {"released[0]", &mnw.released[0], false},
        {"released[1]", &mnw.released[1], false}, {"key_hit", &mnw.key_hit, false},
        {"cursor_kind", &mnw.cursor_kind, false}, {"key_held", &mnw.key_held, true},
        {"last_char", &mnw.last_char, true},      {"wheel_clicks", &mnw.wheel_clicks, true},
        {"new_dvd", &mnw.new_dvd, true},          {"held[1]", &mnw.held[1], true},
    };
    for (const frame_flag_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        *c.flag = 7;
        MACIBM_event_proc_once();
        EXPECT_EQ(*c.flag, c.survives_frame ? 7 : 0);
        *c.flag = 0;
    }
}

TEST_F(Frame, FlagsSetDuringTheFrameProcedureLastUntilTheNextFrame)
{
    // What a widget or key binding sets while the frame runs is seen by the rest of that frame; the
    // pointer shape alone is cleared before the application's procedure runs.
    MACIBM_set_frame_proc(
        []
        {
            EXPECT_EQ(mnw.cursor_kind, 0);
            mnw.cursor_kind = 3;
            return_hit = 1;
        });
    // The 2 set here is cleared before the procedure runs, as its check of 0 shows.
    mnw.cursor_kind = 2;
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.cursor_kind, 3);
    EXPECT_EQ(return_hit, 1);
    MACIBM_set_frame_proc(nullptr);
    // With no procedure, the next frame clears both values again.
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.cursor_kind, 0);
    EXPECT_EQ(return_hit, 0);
}

struct window_case
{
    int window;
    bool wizard_runs;
};

class FrameProcByWindow : public Frame, public testing::WithParamInterface<window_case>
{
};

// Over two frames the procedure runs either twice or not at all.
TEST_P(FrameProcByWindow, WizardStandsStillBehindModalScreens)
{
    int calls = 0;
    MACIBM_set_frame_proc([&] { ++calls; });
    wins.start_win(GetParam().window);
    MACIBM_event_proc_once();
    MACIBM_event_proc_once();
    EXPECT_EQ(calls, GetParam().wizard_runs ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, FrameProcByWindow,
                         testing::Values(window_case{WIN_MAIN, true}, window_case{990, true},
                                         window_case{991, false}, window_case{WIN_SAY_SELECT, false},
                                         window_case{1006, false}, window_case{1007, true}));

// Twelve tasks are queued; the alert's frame runs none and keeps them, the next frame runs ten,
// and the one after runs the last two.
TEST_F(Frame, RunLoopRunsTenTasksAFrameAndNoneWhileTheAlertIsCurrent)
{
    int ran = 0;
    for (int i = 0; i < 12; ++i)
        run_in_next_frame([&] { ++ran; });

    wins.start_win(WIN_ALERT);
    MACIBM_event_proc_once();
    EXPECT_EQ(ran, 0);

    wins.start_win(WIN_SAY_SELECT);
    MACIBM_event_proc_once();
    EXPECT_EQ(ran, 10);
    MACIBM_event_proc_once();
    EXPECT_EQ(ran, 12);
}
