// labels: xvfb tsan
// The screen-saver thread under a real X server, with an XScreenSaver daemon of ours that answers
// "-version" but fails every "-deactivate": after four failures in a row the thread leaves the daemon
// alone and goes on resetting the X server's screen saver, round after round, until it is stopped.
#include "external/WIN/WIN_screensaver.h"

#include "tests/support/test_wait.h"
#include "tests/win/screensaver_x_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string k_reset = "Sending inhibit command to xorg screenSaver.\n";
const std::string k_deactivate = "Sending inhibit to XScreenSaver.\n";

class ScreensaverThread : public screensaver_x_fixture
{
};

TEST_F(ScreensaverThread, LeavesAFailingDaemonAloneAndGoesOnResettingTheServer)
{
    // Two seconds of screen saver: one-second rounds.
    prepare(2, 0, 1);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(inhibit_screensaver());

    ASSERT_TRUE(test_eventually([this] { return count(daemon_calls(), "-deactivate\n") >= 4; }))
        << daemon_calls() << out();
    const int resets_then = count(out(), k_reset);
    ASSERT_TRUE(test_eventually([this, resets_then] { return count(out(), k_reset) >= resets_then + 2; }))
        << out();
    const std::string calls = daemon_calls();
    const std::string text = out();
    WIN_enable_screensaver();
    const std::string all = out();

    EXPECT_EQ(calls.rfind("-version\n", 0), 0u) << calls;
    EXPECT_EQ(count(calls, "-version\n"), 1) << calls;
    EXPECT_EQ(count(calls, "-deactivate\n"), 4) << "the daemon is left alone after four failures: " << calls;
    EXPECT_EQ(count(text, k_deactivate), 4) << text;
    EXPECT_EQ(count(text, "Failure count too high, stop trying.\n"), 1) << text;
    EXPECT_EQ(count(text, "XscreenSaver found!\n"), 1) << text;
    EXPECT_EQ(count(text, "Xorg screensaver active with timeout 2 seconds.\n"), 1) << text;
    EXPECT_EQ(count(text, "XS inhibitor thread (timeout 1 seconds).\n"), 1) << text;
    EXPECT_EQ(count(text, "Xorg screensaver inhibited\n"), 1) << text;
    // The line after the fourth failure comes before the resets that follow it.
    const size_t gave_up = text.find("Failure count too high");
    ASSERT_NE(gave_up, std::string::npos);
    EXPECT_GE(count(text.substr(gave_up), k_reset), 2) << text;
    EXPECT_EQ(count(all, "Signaled the inhibitor thread to stop.\n"), 1) << all;
    EXPECT_EQ(count(all, "Finishing the inhibitor thread.\n"), 1) << all;
    EXPECT_EQ(count(all, "Inhibitor thread finished.\n"), 1) << all;
    EXPECT_LT(all.find("Finishing the inhibitor thread."), all.find("Inhibitor thread finished.")) << all;
}
} // namespace
