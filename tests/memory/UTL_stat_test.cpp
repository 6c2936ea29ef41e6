// labels: unit
#include "core/memory/UTL_stat.h"

#include "core/files/UTL_cmdline.h"

#include <gtest/gtest.h>

#include <vector>

// Global statistics, as the program registers them: built before start-up calls init_stats.
static int g_pointed_count = 42;
static UTL_stat g_frame_count("test/frame_count", STAT_PER_FRAME, 7.0f);
static UTL_stat g_frame_pointer(&g_pointed_count, "test/frame_pointer", STAT_PER_FRAME);
static UTL_stat g_setting("test/setting", STAT_SETTING, 100.0f);
// Initializers in one file run in definition order, so this runs after the three statistics above
// are built and records that none of them was registered yet.
static const bool g_waiting_before_init = UTL_stat::registered(STAT_PER_FRAME).count(&g_frame_count) == 0 &&
                                          UTL_stat::registered(STAT_SETTING).count(&g_setting) == 0;

TEST(Statistics, ConstructorsPointAtTheReportedNumber)
{
    static float outside = 3.0f;
    static UTL_stat own("test/own", STAT_CURRENT, 2.5f);
    static UTL_stat on_float(&outside, "test/on_float", STAT_ACCUMULATED);
    // A statistic built with a value reports its own value field. One built on an outside variable
    // points at that variable instead, leaving the other pointer null and value at 0.
    EXPECT_EQ(own.float_ptr, &own.value);
    EXPECT_EQ(own.int_ptr, nullptr);
    EXPECT_EQ(own.value, 2.5f);
    EXPECT_EQ(on_float.float_ptr, &outside);
    EXPECT_EQ(on_float.int_ptr, nullptr);
    EXPECT_EQ(g_frame_pointer.int_ptr, &g_pointed_count);
    EXPECT_EQ(g_frame_pointer.float_ptr, nullptr);
    EXPECT_EQ(g_frame_pointer.value, 0.0f);
}

TEST(Statistics, WaitingStatisticsRegisterAtInitAndLaterOnesAtOnce)
{
    EXPECT_TRUE(g_waiting_before_init);
    // init_stats registers each waiting statistic under its own kind only.
    UTL_stat::init_stats();
    EXPECT_EQ(UTL_stat::registered(STAT_PER_FRAME).count(&g_frame_count), 1u);
    EXPECT_EQ(UTL_stat::registered(STAT_PER_FRAME).count(&g_frame_pointer), 1u);
    EXPECT_EQ(UTL_stat::registered(STAT_SETTING).count(&g_setting), 1u);
    EXPECT_EQ(UTL_stat::registered(STAT_SETTING).count(&g_frame_count), 0u);

    // Built after init_stats, this statistic registers at once, and publishing it again adds no
    // second entry.
    static UTL_stat late("test/late", STAT_ACCUMULATED, 1.0f);
    EXPECT_EQ(UTL_stat::registered(STAT_ACCUMULATED).count(&late), 1u);
    const size_t before = UTL_stat::registered(STAT_ACCUMULATED).size();
    late.publish();
    EXPECT_EQ(UTL_stat::registered(STAT_ACCUMULATED).size(), before);
}

TEST(Statistics, ResetClearsOwnValuesOfOneKindOnly)
{
    UTL_stat::init_stats();
    g_frame_count.value = 9.0f;
    g_frame_pointer.value = 4.0f;
    // Resetting a kind zeroes the value field of its statistics, but not a variable a statistic
    // points at, and leaves other kinds alone.
    UTL_stat::reset_stats(STAT_PER_FRAME);
    EXPECT_EQ(g_frame_count.value, 0.0f);
    EXPECT_EQ(g_frame_pointer.value, 0.0f);
    EXPECT_EQ(g_pointed_count, 42);
    EXPECT_EQ(g_setting.value, 100.0f);
    UTL_stat::reset_stats(STAT_CURRENT);
    EXPECT_EQ(g_setting.value, 100.0f);
}

static int64_t s_fake_now_us = 0;

static int64_t fake_clock()
{
    return s_fake_now_us;
}

TEST(TimerStatistic, StopAccumulatesIntervalsAndStartsTheNext)
{
    // The fake clock counts microseconds. Starting at 10 s and stopping 1.5 s later gives 1.5. The
    // next stop measures 0.25 s from the previous stop, because stop also starts the next
    // interval, and value adds up to 1.75.
    UTL_stat_set_clock(fake_clock);
    static UTL_timer_stat timer("test/timer", STAT_ACCUMULATED);
    s_fake_now_us = 10000000;
    timer.start();
    s_fake_now_us += 1500000;
    timer.stop();
    EXPECT_FLOAT_EQ(timer.last_seconds, 1.5f);
    EXPECT_FLOAT_EQ(timer.value, 1.5f);
    s_fake_now_us += 250000;
    timer.stop();
    EXPECT_FLOAT_EQ(timer.last_seconds, 0.25f);
    EXPECT_FLOAT_EQ(timer.value, 1.75f);
    EXPECT_EQ(timer.start_us, s_fake_now_us);
    // Restores the real clock for the tests that follow.
    UTL_stat_set_clock(nullptr);
}

static int s_calls_a = 0;
static int s_calls_b = 0;
// Both are built at static initialization in this order, and ids are handed out by
// init_remote_cmds.
static UTL_remote_cmd g_cmd_a("Test Command A", [] { ++s_calls_a; });
static UTL_remote_cmd g_cmd_b("Test Command B", [] { ++s_calls_b; });

TEST(RemoteCommands, IdsFollowConstructionAndInvokeRunsByNumber)
{
    UTL_remote_cmd::init_remote_cmds();
    // The later command gets the next id and heads the list, with next pointing at the earlier
    // one. free_id is above every id handed out.
    EXPECT_EQ(g_cmd_b.id, g_cmd_a.id + 1);
    EXPECT_GE(g_cmd_a.id, 1);
    EXPECT_GT(UTL_remote_cmd::free_id, g_cmd_b.id);
    EXPECT_EQ(g_cmd_b.next, &g_cmd_a);

    UTL_remote_cmd::invoke(nullptr, g_cmd_b.id);
    EXPECT_EQ(s_calls_a, 0);
    EXPECT_EQ(s_calls_b, 1);
    UTL_remote_cmd::invoke(nullptr, g_cmd_a.id);
    EXPECT_EQ(s_calls_a, 1);
    // free_id and 0 name no command, so neither call runs anything and the total stays 2.
    UTL_remote_cmd::invoke(nullptr, UTL_remote_cmd::free_id);
    UTL_remote_cmd::invoke(nullptr, 0);
    EXPECT_EQ(s_calls_a + s_calls_b, 2);
}

TEST(CrashHooks, SwitchesReadTheCommandLine)
{
    // --send_report or --report_crash, with or without a value, marks a crash-reporter run.
    // --no_crash_reporter only disables Breakpad.
    struct
    {
        std::vector<const char*> args;
        bool reporter;
        bool breakpad_disabled;
    } const cases[] = {
        {{"p"}, false, false},
        {{"p", "--send_report"}, true, false},
        {{"p", "--report_crash=/tmp/x"}, true, false},
        {{"p", "--report_crash", "--send_report", "--no_crash_reporter"}, true, true},
        {{"p", "--no_crash_reporter"}, false, true},
    };
    // cmdline is global, so it is saved and restored around the cases.
    const UTL_cmdline saved = cmdline;
    for (const auto& c : cases)
    {
        cmdline = UTL_cmdline();
        cmdline.parse_unix(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(IsSimACrashReporter(), c.reporter) << c.args.size();
        EXPECT_EQ(IsBreakpadDisabled(), c.breakpad_disabled) << c.args.size();
    }
    cmdline = saved;
}
