// labels: xvfb tsan
// The screen-saver thread under a real X server, with an XScreenSaver daemon of ours that answers: its
// rounds are 30 s apart (the cap while the daemon answers), yet WIN_enable_screensaver wakes it and has
// it finished within a second.
#include "external/WIN/WIN_screensaver.h"

#include "tests/support/test_wait.h"
#include "tests/win/screensaver_x_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
class ScreensaverStop : public screensaver_x_fixture
{
};

TEST_F(ScreensaverStop, EndsTheThreadWithinASecondOfALongWait)
{
    prepare(600, 0, 0);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(inhibit_screensaver());
    // The first round is done once the daemon was asked: the thread is in its wait.
    ASSERT_TRUE(test_eventually([this] { return count(daemon_calls(), "-deactivate\n") == 1; })) << out();

    const auto before = std::chrono::steady_clock::now();
    WIN_enable_screensaver();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(1));

    const std::string text = out();
    EXPECT_EQ(count(text, "XS inhibitor thread (timeout 30 seconds).\n"), 1) << text;
    EXPECT_EQ(count(text, "Sending inhibit command to xorg screenSaver.\n"), 1) << text;
    EXPECT_EQ(count(text, "Finishing the inhibitor thread.\n"), 1) << text;
    EXPECT_EQ(count(text, "Inhibitor thread finished.\n"), 1) << text;
    EXPECT_EQ(count(daemon_calls(), "-deactivate\n"), 1);
}
} // namespace
