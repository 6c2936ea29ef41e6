// labels: unit
#include "core/ui/hl_frame.h"

#include "core/ui/hl_init.h"
#include "core/thread/qtim.h"
#include "core/ui/wins.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

TEST_F(Frame, PressAndReleaseReachTheMouseStateForOneFrame)
{
    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 10, 20);
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 30, 40);
    const mnw_mouse& mouse = mnw.mouse;
    EXPECT_EQ(mouse.released, 0) << "queued events wait for the next frame's event pass";
    MACIBM_event_proc_once();
    EXPECT_EQ(mouse.released, 1);
    EXPECT_EQ(mouse.down, 0);
    EXPECT_EQ(mouse.press_x, 10);
    EXPECT_EQ(mouse.press_y, 20);
    EXPECT_EQ(mouse.x, 30);
    EXPECT_EQ(mouse.y, 40);

    MACIBM_event_proc_once();
    EXPECT_EQ(mouse.released, 0);

    // A release with no press before it is no click.
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 5, 5);
    MACIBM_event_proc_once();
    EXPECT_EQ(mouse.released, 0);
    EXPECT_EQ(mouse.x, 5);
}

struct window_case
{
    int window;
    bool wizard_runs;
};

class FrameProcByWindow : public Frame, public testing::WithParamInterface<window_case>
{
};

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
