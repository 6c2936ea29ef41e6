// labels: unit tsan
// The frame clock on an injected microsecond source: each test steps a fresh clock through frames whose
// times it chooses.
#include "core/thread/qtim.h"

#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

// The fake microsecond source reads this; the tests advance it by hand.
static int64_t s_now_us = 0;

static int64_t fake_microseconds()
{
    return s_now_us;
}

// Bounds the tests expect the raw frame time to be clamped to: 1/999.9 s and 1/19.9 s.
static const float MIN_FRAME = 1.0f / 999.9f;
static const float MAX_FRAME = 1.0f / 19.9f;

class FrameClock : public testing::Test
{
protected:
    void SetUp() override
    {
        // Starting at 5 s keeps the tests from depending on the source beginning at zero.
        s_now_us = 5000000; // the source's zero is arbitrary
        xtim_set_microsecond_source(fake_microseconds);
        mnw = mnw_class();
        wins.start_win(WIN_MAIN);
    }

    void TearDown() override
    {
        // Restores the default microsecond source and hooks, and the pointer state and window, for
        // the next test.
        xtim_set_microsecond_source(nullptr);
        xtim_set_hooks(nullptr);
        mnw = mnw_class();
        wins.start_win(WIN_MAIN);
    }

    // Lets `seconds` pass on the source, then runs one update.
    void frame_after(double seconds)
    {
        // Rounded to the nearest microsecond, so 0.125 s adds exactly 125000.
        s_now_us += static_cast<int64_t>(seconds * 1e6 + 0.5);
        clock.xtim_update();
    }

    static void clear_buttons()
    {
        for (int b = 0; b < 2; ++b)
            mnw.clicked[b] = mnw.released[b] = 0;
    }

    // One frame in which the pointer state `flag` is set, as the event pass leaves it.
    void frame_with(int* flag, double seconds)
    {
        // Cleared before and after so the flag is set for exactly one update.
        clear_buttons();
        *flag = 1;
        frame_after(seconds);
        clear_buttons();
    }

    xtim_class clock;
};

TEST_F(FrameClock, FirstUpdateStartsAtZeroWithOneSmoothedMinimumFrame)
{
    clock.xtim_update();
    EXPECT_EQ(clock.elapsed.load(), 0.0f);
    // The first raw frame of 0 s is raised to MIN_FRAME and blended a quarter into 0.02: 0.015 +
    // 0.25/999.9 ≈ 0.01525.
    EXPECT_FLOAT_EQ(clock.frame_time, 0.75f * 0.02f + 0.25f * MIN_FRAME);
    EXPECT_FLOAT_EQ(clock.sim_step, clock.frame_time);
    frame_after(1.5);
    EXPECT_FLOAT_EQ(clock.elapsed.load(), 1.5f);
}

TEST_F(FrameClock, ALongFrameIsClampedInTheFrameTimeButNotInThePeriod)
{
    // Fifty 0.02 s frames bring the smoothed frame time to about 0.02.
    for (int i = 0; i < 50; ++i)
        frame_after(0.02);
    const float frame_time = clock.frame_time, period = clock.frame_period;
    EXPECT_NEAR(frame_time, 0.02f, 1e-4f);
    frame_after(2.0);
    // The 2 s frame enters the frame time only as MAX_FRAME, about 0.0503.
    EXPECT_FLOAT_EQ(clock.frame_time, 0.75f * frame_time + 0.25f * MAX_FRAME);
    EXPECT_FLOAT_EQ(clock.sim_step, clock.frame_time);
    // The period blends the raw 2 s: 0.875 × period + 0.125 × 2.0.
    EXPECT_NEAR(clock.frame_period, 0.875f * period + 0.25f, 1e-5f);
}

// The frame times by the current legacy window.
TEST_F(FrameClock, ModalWindowsHoldTheStepAndOtherWindowsTakeTheRawFrameTime)
{
    for (int i = 0; i < 10; ++i)
        frame_after(0.03);
    const float frame_time = clock.frame_time, step = clock.sim_step;

    // Under WIN_ALERT the frame time and step are held, yet the simulated time advances by the
    // held step each frame.
    wins.start_win(WIN_ALERT);
    const float sim_before = clock.sim_elapsed;
    frame_after(0.01);
    frame_after(0.04);
    EXPECT_EQ(clock.frame_time, frame_time);
    EXPECT_EQ(clock.sim_step, step);
    EXPECT_FLOAT_EQ(clock.sim_elapsed, sim_before + 2 * step) << "the simulated time still runs";

    // Window 5 takes the raw 0.01 s unsmoothed, and a raw 0.5 s is still clamped to MAX_FRAME.
    wins.start_win(5);
    frame_after(0.01);
    EXPECT_NEAR(clock.frame_time, 0.01f, 1e-6f) << "no smoothing outside window 0";
    EXPECT_EQ(clock.sim_step, clock.frame_time);
    frame_after(0.5);
    EXPECT_FLOAT_EQ(clock.frame_time, MAX_FRAME);
}

TEST_F(FrameClock, FrozenClockStepsZeroAndThawUnlessPausable)
{
    clock.freeze();
    EXPECT_TRUE(clock.is_frozen());
    EXPECT_FALSE(clock.is_paused());
    frame_after(0.02);
    // A frozen clock steps exactly 0 instead of MIN_FRAME.
    EXPECT_EQ(clock.sim_step, 0.0f) << "not raised to the lower clamp";
    EXPECT_EQ(clock.sim_elapsed, 0.0f);

    clock.pause_enabled = true;
    EXPECT_TRUE(clock.is_paused());
    // While pausing is enabled, thaw leaves the clock frozen; it thaws only once pause_enabled is
    // false.
    clock.thaw();
    EXPECT_TRUE(clock.is_frozen());
    clock.pause_enabled = false;
    clock.thaw();
    EXPECT_FALSE(clock.is_frozen());
}

TEST_F(FrameClock, TickFlagsLastOneFrameAndCountFromTheirLastTick)
{
    clock.xtim_update();
    const int real_1s = 1 + XTIM_TICK_PERIODS + 3;
    const int real_10s = 1 + XTIM_TICK_PERIODS;
    std::vector<float> tick_times;
    for (int i = 1; i <= 100; ++i)
    {
        frame_after(0.125);
        EXPECT_EQ(clock.ticks[0], 1);
        if (clock.ticks[real_1s])
            tick_times.push_back(clock.elapsed.load());
        // The 10 s flag needs more than 10 s: 80 frames make exactly 10.0 s, 81 make 10.125 s, and
        // the next would come only at frame 162.
        EXPECT_EQ(clock.ticks[real_10s], i == 81 ? 1 : 0) << "frame " << i;
    }
    // Set when more than 1 s has passed since the last tick: every 9th frame of 0.125 s.
    ASSERT_EQ(tick_times.size(), 11u);
    for (size_t i = 0; i < tick_times.size(); ++i)
        EXPECT_EQ(tick_times[i], 1.125f * static_cast<float>(i + 1));
}

TEST_F(FrameClock, TheSwapAccountingRestartsOnTheRealSecondTick)
{
    clock.xtim_update();
    clock.swap_time = 0.3f;
    frame_after(0.5);
    // After 0.5 s the 1 s tick has not fired, so swap_time keeps 0.3.
    EXPECT_EQ(clock.swap_time, 0.3f);
    frame_after(0.6);
    // At 1.1 s the tick fires and swap_time restarts at 0.
    EXPECT_EQ(clock.swap_time, 0.0f);
}

struct click_case
{
    const char* name;
    double second_press_after; // seconds from the first press to the second; < 0: none
    double release_after;      // seconds from the last press to the release; 0: the same frame
    int double_click, quick_click;
};

class FrameClockClicks : public FrameClock, public testing::WithParamInterface<click_case>
{
};

TEST_P(FrameClockClicks, PressTimingGivesDoubleAndQuickClicks)
{
    const click_case& c = GetParam();
    // Moves the clock to 5 s first.
    frame_after(5.0); // far from the press times' start value
    frame_with(&mnw.clicked[0], 0.05);
    EXPECT_EQ(mnw.held[0], 1);
    EXPECT_EQ(mnw.press_time[0], clock.elapsed.load());
    EXPECT_EQ(mnw.activity_time, clock.elapsed.load());
    int double_click = 0;
    if (c.second_press_after >= 0)
    {
        // A release after half the gap and a second press after the other half, so the second
        // press falls `second_press_after` seconds after the first.
        frame_with(&mnw.released[0], c.second_press_after / 2);
        mnw.clicked[0] = 1;
        frame_after(c.second_press_after / 2);
        double_click = mnw.double_click[0];
        // With a release in the same frame, clicked stays set so the branch below presses and
        // releases in one update.
        if (c.release_after > 0)
            mnw.clicked[0] = 0;
    }
    if (c.release_after > 0)
    {
        frame_with(&mnw.released[0], c.release_after);
    }
    else
    {
        mnw.clicked[0] = 1;
        mnw.released[0] = 1;
        frame_after(0.02);
    }
    EXPECT_EQ(double_click, c.double_click);
    EXPECT_EQ(mnw.quick_click[0], c.quick_click);
    EXPECT_EQ(mnw.held[0], 0);
    EXPECT_EQ(mnw.held_quarter[0], 0);
    EXPECT_EQ(mnw.quick_click[1], 0) << "the other button is untouched";
}

// A second press 0.2 s after the first is a double click and 0.3 s is not; a release 0.2 s after
// the last press is quick and 0.3 s is not.
INSTANTIATE_TEST_SUITE_P(Cases, FrameClockClicks,
                         testing::Values(click_case{"second_press_0_2s_is_double", 0.2, 0.1, 1, 1},
                                         click_case{"second_press_0_3s_is_not", 0.3, 0.1, 0, 1},
                                         click_case{"release_0_2s_is_quick", -1, 0.2, 0, 1},
                                         click_case{"release_0_3s_is_not_quick", -1, 0.3, 0, 0},
                                         click_case{"press_and_release_in_one_frame_is_quick", -1, 0, 0, 1}),
                         [](const testing::TestParamInfo<click_case>& param) { return param.param.name; });

TEST_F(FrameClock, HeldButtonCountsQuarterAndWholeSeconds)
{
    frame_after(1.0);
    frame_with(&mnw.clicked[1], 0.05);
    const struct
    {
        double after;
        int quarter, second;
    } steps[] = {{0.2, 0, 0}, {0.1, 1, 0}, {0.5, 1, 0}, {0.3, 1, 1}};
    for (const auto& step : steps)
    {
        frame_after(step.after);
        EXPECT_EQ(mnw.held_quarter[1], step.quarter) << clock.elapsed.load();
        EXPECT_EQ(mnw.held_second[1], step.second) << clock.elapsed.load();
    }
    EXPECT_EQ(mnw.held[0], 0);
}

static int s_unfocused = 0;
static float s_pulse = 0;

TEST_F(FrameClock, PressDropsTheFocusAndThePulseFollowsTheClock)
{
    // Hooks by position: the second counts focus drops and the third receives the pulse value.
    static const xtim_hooks hooks{nullptr, [] { ++s_unfocused; }, [](float v) { s_pulse = v; }, nullptr};
    xtim_set_hooks(&hooks);
    s_unfocused = 0;
    frame_after(0.1);
    EXPECT_EQ(s_unfocused, 0);
    // The first update here starts at elapsed 0, so the pulse is 0.8 + 0.2 × sin 0 = 0.8.
    EXPECT_FLOAT_EQ(s_pulse, 0.8f);
    frame_with(&mnw.clicked[0], 0.1);
    EXPECT_EQ(s_unfocused, 1);
    // One frame of 0.1 s later, the pulse is 0.8 + 0.2 × sin(15 × 0.1).
    EXPECT_FLOAT_EQ(s_pulse, 0.8f + 0.2f * std::sin(15.0f * 0.1f));

    // Pointer motion of more than half a unit is activity; less is not.
    frame_after(1.0);
    mnw.mouse_x += 0.4f;
    frame_after(1.0);
    // A 0.4 move in x leaves the activity time at the press, 0.1 s.
    EXPECT_FLOAT_EQ(mnw.activity_time, 0.1f);
    mnw.mouse_y += 0.6f;
    frame_after(1.0);
    // A 0.6 move in y counts, so the activity time moves to now.
    EXPECT_FLOAT_EQ(mnw.activity_time, clock.elapsed.load());
}

TEST_F(FrameClock, TwoGlWindowsSmoothTheFrameTimeInAnyWindow)
{
    // The first hook reports two GL windows, which brings smoothing into window 5 as well.
    static const xtim_hooks hooks{[] { return 2; }, nullptr, nullptr, nullptr};
    xtim_set_hooks(&hooks);
    wins.start_win(5);
    clock.xtim_update();
    EXPECT_FLOAT_EQ(clock.frame_time, 0.75f * 0.02f + 0.25f * MIN_FRAME);
}

TEST_F(FrameClock, SimulatedTimeWrapsTheDayAndChangesTheDate)
{
    clock.xtim_update();
    clock.local_time = 86300.0f;
    clock.day_of_year = 364.5f;
    frame_after(0.05);
    // Well before midnight the day stays 364.5, and zulu time matches local time.
    EXPECT_FLOAT_EQ(clock.zulu_time, clock.local_time);
    EXPECT_EQ(clock.day_of_year, 364.5f);
    clock.local_time = 86399.99f;
    // 86399.99 + 0.05 passes 86400, so local time wraps to near 0 and the day wraps from 364.5 to
    // 0.
    frame_after(0.05);
    EXPECT_LT(clock.local_time, 240.0f);
    EXPECT_EQ(clock.day_of_year, 0.0f) << "the whole day plus one, wrapped";

    // And backwards over midnight.
    clock.local_time = 1.0f;
    clock.day_of_year = 0;
    frame_after(0.05);
    clock.local_time = 86300.0f;
    // Jumping from 1 s to 86300 s is read as going back over midnight, so day 0 becomes 364.
    frame_after(0.05);
    EXPECT_EQ(clock.day_of_year, 364.0f);

    clock.hour_timer_on = 1;
    clock.hour_timer = 3599.99f;
    // The hour timer passes 3600 s and wraps to under one second.
    frame_after(0.05);
    EXPECT_LT(clock.hour_timer, 1.0f);
}

TEST_F(FrameClock, DeadlinesRunOnSimulatedTime)
{
    clock.xtim_update();
    // Right after the first update these results fix the starting point.
    EXPECT_FALSE(clock.turned_off(1, 1, 0.1f));
    EXPECT_TRUE(clock.turned_off(1, 0, 0));
    EXPECT_FALSE(clock.turned_off(0, 0, 0));
    for (int i = 0; i < 10; ++i)
        frame_after(0.02);
    // The same call that was true at the start is false after 0.2 s of frames, so its result
    // follows the clock's simulated time.
    EXPECT_FALSE(clock.turned_off(1, 0, 0));
}

TEST(FrameClockCalendar, HoursMinutesSecondsMonthsAndZones)
{
    const struct
    {
        float t, h, m, s;
    } times[] = {{0, 0, 0, 0}, {59.5f, 0, 0, 59.5f}, {3725.25f, 1, 2, 5.25f}, {86399, 23, 59, 59}};
    for (const auto& c : times)
    {
        float h = -1, m = -1, s = -1;
        xtim_class::xtim_hrs_min_sec(c.t, &h, &m, &s);
        EXPECT_EQ(h, c.h) << c.t;
        EXPECT_EQ(m, c.m) << c.t;
        EXPECT_FLOAT_EQ(s, c.s) << c.t;
    }

    const struct
    {
        int day_of_year, month, day;
    } days[] = {{0, 0, 1}, {30, 0, 31}, {31, 1, 1}, {58, 1, 28}, {59, 2, 1}, {90, 3, 1}, {364, 11, 31}};
    for (const auto& c : days)
    {
        int month = -1, day = -1;
        xtim_class::calculate_month_day(c.day_of_year, &month, &day);
        EXPECT_EQ(month, c.month) << c.day_of_year;
        EXPECT_EQ(day, c.day) << c.day_of_year;
    }
    xtim_class clock;
    int month = -1, day = -1;
    // A clock built fresh reports day 90, 1 April.
    clock.current_month_day(&month, &day);
    EXPECT_EQ(month, 3) << "day 90 is 1 April";
    EXPECT_EQ(day, 1);

    // 22.5 degrees over 15 degrees per hour is 1.5 hours, rounded to 2, and to -2 for -22.5.
    EXPECT_EQ(clock.get_time_zone_hrs_offset_from_gmt(0, 22.5f), 2) << "1.5 rounds away from zero";
    EXPECT_EQ(clock.get_time_zone_hrs_offset_from_gmt(0, -22.5f), -2);
    clock.tz_offset = 1;
    // With tz_offset set, the result is 1 even at 0 degrees.
    EXPECT_EQ(clock.get_time_zone_hrs_offset_from_gmt(0, 0), 1);
    EXPECT_GE(xtim_class::real_days_since_jan_1(), 0);
    EXPECT_LE(xtim_class::real_days_since_jan_1(), 364);
}

// Workers read `elapsed` while the main thread updates the clock (a race here fails the TSan build).
TEST(FrameClockThreads, WorkersReadElapsedWhileTheMainThreadUpdates)
{
    // Not the fixture: this clock reads the default microsecond source, which the test expects
    // never to go back.
    xtim_class clock;
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<int> backwards{0};
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(
            [&]
            {
                float last = 0;
                while (!done.load())
                {
                    const float now = clock.elapsed.load();
                    if (now < last)
                        ++backwards;
                    last = now;
                }
            });
    // 2000 updates while three readers load `elapsed` and count any value lower than the one
    // before.
    for (int i = 0; i < 2000; ++i)
        clock.xtim_update();
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(backwards.load(), 0) << "the monotonic clock never goes back";
}
