// labels: unit
// The screen-saver inhibition's decision: what the X server and the XScreenSaver daemon answered, fed to
// the function that decides the thread's interval, whether the thread starts and what it resets, with the
// preparation's lines.
#include "external/WIN/WIN_screensaver.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One row of the decision table: the facts fed in, whether a display is passed, and what the
// decision must return, leave in data.interval and data.display, and print.
struct decide_case
{
    const char* name;
    WIN_screensaver_facts facts;
    bool has_display;
    bool starts;
    int interval;
    bool keeps_display;
    const char* out;
};

// Both queries count as successful here, and the DPMS timeouts count as read exactly when DPMS is
// enabled, so rows with dpms_enabled false leave standby, suspend and off out of play.
WIN_screensaver_facts facts(bool xscreensaver, int saver, bool dpms_enabled, int standby = 0, int suspend = 0,
                            int off = 0)
{
    WIN_screensaver_facts f;
    f.xscreensaver = xscreensaver;
    f.saver_timeout = saver;
    f.dpms_query_ok = true;
    f.dpms_enabled = dpms_enabled;
    f.dpms_timeouts_ok = dpms_enabled;
    f.standby = standby;
    f.suspend = suspend;
    f.off = off;
    return f;
}

// DPMS enabled but its timeouts unread: the rows expect the 60 second default to be halved to 30,
// or a 10 second saver timeout to win and give 5.
WIN_screensaver_facts without_dpms_timeouts(int saver)
{
    WIN_screensaver_facts f = facts(false, saver, true);
    f.dpms_timeouts_ok = false;
    return f;
}

// Both queries fail; the row expects no thread and a cleared display despite the 600 second saver
// timeout.
WIN_screensaver_facts failed_queries(int saver)
{
    WIN_screensaver_facts f = facts(false, saver, false);
    f.saver_query_ok = false;
    f.dpms_query_ok = false;
    return f;
}

class ScreensaverDecision : public testing::TestWithParam<decide_case>
{
};

TEST_P(ScreensaverDecision, HalvesTheShortestTimeOut)
{
    const decide_case& c = GetParam();
    int display_stand_in = 0;
    // The decision gets either this non-null pointer or null, and must keep that exact pointer in
    // data.display or clear it; stdout is captured so the printed lines are compared whole.
    void* display = c.has_display ? &display_stand_in : nullptr;
    xscr_data data;
    testing::internal::CaptureStdout();
    EXPECT_EQ(WIN_screensaver_decide(c.facts, display, &data), c.starts);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(data.interval, c.interval);
    EXPECT_EQ(data.display, c.keeps_display ? display : nullptr);
    EXPECT_EQ(data.use_xscreensaver, c.facts.xscreensaver);
}

// Worked rows: 600 s of saver with DPMS 600/600/900 gives 300; a zero DPMS timeout is skipped, so
// 0/0/90 gives 45; 2 and 3 s both give 1; with XScreenSaver the interval is capped at 30 (600
// gives 30, 20 gives 10) and XScreenSaver alone starts with 30 but drops the display; with nothing
// set or no display the interval stays -1 unless XScreenSaver was found.
INSTANTIATE_TEST_SUITE_P(
    Rule, ScreensaverDecision,
    testing::Values(
        decide_case{"SaverAndDpms", facts(false, 600, true, 600, 600, 900), true, true, 300, true,
                    "Xorg screensaver active with timeout 600 seconds.\nDPMS active.\n"
                    "DPMS timeouts: 600 standby, 600 suspend, 900 off.\n"},
        decide_case{"StandbyOfOneSecond", facts(false, 0, true, 1, 0, 0), true, true, 1, true,
                    "DPMS active.\nDPMS timeouts: 1 standby, 0 suspend, 0 off.\n"},
        decide_case{"ShortestDpmsTimeOut", facts(false, 600, true, 0, 0, 90), true, true, 45, true,
                    "Xorg screensaver active with timeout 600 seconds.\nDPMS active.\n"
                    "DPMS timeouts: 0 standby, 0 suspend, 90 off.\n"},
        decide_case{"TwoSecondsGiveOne", facts(false, 2, false), true, true, 1, true,
                    "Xorg screensaver active with timeout 2 seconds.\n"},
        decide_case{"ThreeSecondsGiveOne", facts(false, 3, false), true, true, 1, true,
                    "Xorg screensaver active with timeout 3 seconds.\n"},
        decide_case{"Nothing", facts(false, 0, false), true, false, -1, false, ""},
        decide_case{"DpmsEnabledWithoutTimeOuts", facts(false, 0, true, 0, 0, 0), true, false, -1, true,
                    "DPMS active.\nDPMS timeouts: 0 standby, 0 suspend, 0 off.\n"},
        decide_case{"XScreenSaverCapsAtThirty", facts(true, 600, false), true, true, 30, true,
                    "XscreenSaver found!\nXorg screensaver active with timeout 600 seconds.\n"},
        decide_case{"XScreenSaverWithAShorterSaver", facts(true, 20, false), true, true, 10, true,
                    "XscreenSaver found!\nXorg screensaver active with timeout 20 seconds.\n"},
        decide_case{"XScreenSaverAlone", facts(true, 0, false), true, true, 30, false,
                    "XscreenSaver found!\n"},
        decide_case{"XScreenSaverWithoutADisplay", facts(true, 600, true, 10, 10, 10), false, false, 30,
                    false, "XscreenSaver found!\nCan't open display!\n"},
        decide_case{"NoDisplay", facts(false, 600, false), false, false, -1, false, "Can't open display!\n"},
        decide_case{"DpmsTimeOutsUnread", without_dpms_timeouts(0), true, true, 30, true,
                    "DPMS active.\nCan't query DPMS timeouts, using 60 seconds default.\n"},
        decide_case{"DpmsTimeOutsUnreadWithAShortSaver", without_dpms_timeouts(10), true, true, 5, true,
                    "Xorg screensaver active with timeout 10 seconds.\nDPMS active.\n"
                    "Can't query DPMS timeouts, using 60 seconds default.\n"},
        decide_case{"QueriesFailed", failed_queries(600), true, false, -1, false,
                    "Xorg screensaver query failed.\nCan't query DPMS info.\n"}),
    [](const testing::TestParamInfo<decide_case>& row) { return std::string(row.param.name); });
} // namespace
