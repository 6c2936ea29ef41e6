// labels: xvfb net
// Leaving the demo installer's wizard in the real program's window, driven with XTest against the local
// demo's servers on 127.0.0.1: Quit during the install asks the leave question (Continue finishes the
// install, Cancel ends the program and deletes only the copy folder the run made); a lookup server that
// refuses connections ends on the finish screen with its error; "Fly Nimbrel 10 Now" starts the installed
// simulator and ends the installer, or, when the simulator cannot be run, says so and shows the finish
// step again; "Buy Now" opens the lookup host's buy page with the "xdg-open" found on PATH.
#include "tests/app/e2e_fixture.h"
#include "tests/app/window_wizard.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Window pixels, from the top left of the 800 by 600 window: the bottom row's Quit and Buy Now, and the
// finish screen's first choice ("Fly Nimbrel 10 Now") after a successful install.
constexpr int QUIT_X = 58, BUY_X = 400, BUTTON_ROW = 577;
constexpr int FLY_X = 500, FLY_Y = 250;
// The finish screen of a failed run offers "Contact Support" as its third choice.
constexpr int SUPPORT_X = 500, SUPPORT_Y = 300;

// The leave question: a 700 by 206 window centred in the main one, its title bar blue, its two buttons
// at the left, "Cancel" above "Continue".
constexpr unsigned QUESTION_BAR = 0x3474ce;
constexpr int QUESTION_LEFT = 60, QUESTION_RIGHT = 740, QUESTION_BAR_TOP = 200, QUESTION_BAR_BOTTOM = 216;
constexpr int CANCEL_X = 146, CANCEL_Y = 347, CONTINUE_X = 146, CONTINUE_Y = 372;

// The alert box: 420 by 260 centred; its frame (from pixel (190, 170)) is drawn over the wizard.
constexpr unsigned ALERT_BAR = QUESTION_BAR;
constexpr int ALERT_LEFT = 200, ALERT_RIGHT = 600, ALERT_BAR_TOP = 172, ALERT_BAR_BOTTOM = 188;

// The payload the slow server holds back.
const std::string HELD = "/demo_10_local/Airfoils/airfoil_001.afl.zip";

bool has_bar(const x_picture& picture, int left, int top, int right, int bottom, unsigned colour)
{
    return picture.count(left, top, right, bottom, colour, 12) > (right - left) * (bottom - top) * 3 / 4;
}

bool exists(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0;
}

// PATH with a folder of the test's own first, for stand-ins of the programs the installer starts.
std::map<std::string, std::string> path_first(std::string folder)
{
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const char* path = std::getenv("PATH");
    return {{"PATH", folder + ":" + (path ? path : "/usr/bin:/bin")}};
}

class WindowLeave : public WindowWizardTest
{
};

// ---- Quit during the install ---------------------------------------------------------------------------

struct leave_case
{
    const char* name;
    bool cancel;          // the answer: Cancel, else Continue
    const char* hold_for; // how long the slow server holds the payload back, in seconds
};

void PrintTo(const leave_case& c, std::ostream* out)
{
    *out << c.name;
}

class WindowLeaveQuestion : public WindowLeave, public testing::WithParamInterface<leave_case>
{
protected:
    // The release's files come from a fault server of the test's own that holds one payload back, so the
    // install is still running when Quit is pressed; the lookup pages stay with nginx.
    void serve_slowly(FaultServer& slow, const char* seconds)
    {
        ASSERT_TRUE(slow.start()) << slow.error();
        ASSERT_TRUE(slow.set_rule(HELD, {"/stall/" + std::string(seconds) + HELD}));
        const std::string list_rel = "webroot/_lookup_10_/server_list_10.txt";
        std::string list = test_read_file(servers.work + list_rel);
        const std::string nginx_line = "SERVER " + servers.lookup_host + "\n";
        const size_t at = list.find(nginx_line);
        ASSERT_NE(at, std::string::npos) << list;
        list.replace(at, nginx_line.size(), "SERVER 127.0.0.1:" + std::to_string(slow.port()) + "\n");
        test_put_file(servers.work.path(), list_rel, list);
    }

    static bool asked(const FaultServer& server, const std::string& path)
    {
        for (const FaultRequest& request : server.requests())
            if (request.target == path)
                return true;
        return false;
    }
};

TEST_P(WindowLeaveQuestion, QuitAsksAndTheAnswerIsKept)
{
    const leave_case& c = GetParam();
    FaultServer slow(servers.work + "webroot/");
    ASSERT_NO_FATAL_FAILURE(serve_slowly(slow, c.hold_for));
    // What HOME held before the run: the parent of the new copy, with a file and a folder of the user's.
    test_put_file(home.path(), "notes.txt", "the user's own\n");
    test_put_file(home.path(), "Flights/plan.txt", "KSEA KPDX\n");

    installer_window window(x, servers, home_path());
    ASSERT_NO_FATAL_FAILURE(start_install(window));
    ASSERT_TRUE(window.wait_for_step(ROW_INSTALL)) << window.keep_picture("leave_install");
    ASSERT_TRUE(test_eventually([&] { return asked(slow, HELD); })) << "the held payload was never asked for";
    ASSERT_TRUE(exists(copy())) << "no copy folder while installing";

    x.click(x.find_window(), QUIT_X, BUTTON_ROW);
    ASSERT_TRUE(test_eventually(
        [&]
        {
            return has_bar(window.picture(), QUESTION_LEFT, QUESTION_BAR_TOP, QUESTION_RIGHT,
                           QUESTION_BAR_BOTTOM, QUESTION_BAR);
        }))
        << "no leave question " << window.keep_picture("leave_question");
    EXPECT_EQ(window.step(), -1) << "the question covers the wizard";
    EXPECT_TRUE(window.run.running());

    if (c.cancel)
    {
        x.click(x.find_window(), CANCEL_X, CANCEL_Y);
        EXPECT_EQ(window.run.wait(), 0) << window.run.err();
        EXPECT_FALSE(exists(copy())) << "the copy folder this run made is still there";
        EXPECT_EQ(test_read_file(home + "notes.txt"), "the user's own\n");
        EXPECT_EQ(test_read_file(home + "Flights/plan.txt"), "KSEA KPDX\n");
        EXPECT_TRUE(exists(home + ".nim-brel/"));
        EXPECT_TRUE(contains(window.run.out(), "Complete: no\n")) << window.run.out();
        return;
    }

    // Staying goes back to the running install, which finishes once the payload arrives.
    x.click(x.find_window(), CONTINUE_X, CONTINUE_Y);
    ASSERT_TRUE(test_eventually([&] { return window.step() == ROW_INSTALL || window.step() == ROW_FINISH; }))
        << window.keep_picture("leave_continue");
    ASSERT_TRUE(window.wait_for_step(ROW_FINISH))
        << window.keep_picture("leave_continued") << window.run.out();
    EXPECT_TRUE(window.run.running());
    EXPECT_TRUE(contains(window.run.out(), "Complete: yes\n")) << window.run.out();
    ASSERT_EQ(std::remove((copy() + "Output/preferences/Nimbrel Analytics.prf").c_str()), 0);
    e2e_expect_same_tree(servers.tree(), copy(), 022);
    EXPECT_EQ(test_read_file(home + "notes.txt"), "the user's own\n");
    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
}

// Cancel's payload is held for longer than the test runs; Continue's arrives a few seconds after it was
// asked for, long after Quit was pressed.
INSTANTIATE_TEST_SUITE_P(Answers, WindowLeaveQuestion,
                         testing::Values(leave_case{"Cancel", true, "60"},
                                         leave_case{"Continue", false, "5"}),
                         [](const testing::TestParamInfo<leave_case>& p) { return p.param.name; });

// ---- A refused lookup server ---------------------------------------------------------------------------

// The program writes the failure nowhere but on the screen; what shows it from outside is the finish step
// reached from Check Servers without an install, and its "Contact Support" choice, which the finish
// screen of a successful install does not offer.
TEST_F(WindowLeave, ARefusedLookupServerEndsOnTheFinishScreenWithItsError)
{
    RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    const std::string lookup = "127.0.0.1:" + std::to_string(refused.port());
    const test_temp_dir bin("bin");
    const test_temp_dir records("records");
    const std::string record = records + "xdg-open.txt";
    test_put_file(bin.path(), "xdg-open", recording_script(record), 0755);
    installer_window window(x, servers, home_path(), {"--pref:_lookup_host=" + lookup},
                            path_first(bin.path()));
    ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
    ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("refused_welcome");
    window.next();
    ASSERT_TRUE(window.wait_for_step(ROW_LICENCE)) << window.keep_picture("refused_licence");
    window.click(AGREE_X, AGREE_Y);
    window.next();
    ASSERT_TRUE(window.wait_for_step(ROW_FINISH)) << window.keep_picture("refused_finish");
    EXPECT_FALSE(exists(copy()));
    EXPECT_FALSE(exists(home + ".nim-brel/nim-brel_install_10.txt"));

    x.click(x.find_window(), SUPPORT_X, SUPPORT_Y);
    ASSERT_TRUE(test_eventually([&] { return exists(record); }))
        << "no support page opened " << window.keep_picture("refused_support");
    const std::vector<std::string> lines = text_lines(test_read_file(record));
    ASSERT_EQ(lines.size(), 3u) << test_read_file(record);
    EXPECT_EQ(lines[2], "http://" + lookup + "/_lookup_10_/installer_support_330.html");
    EXPECT_TRUE(window.run.running());
    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
}

// ---- Starting the simulator ----------------------------------------------------------------------------

TEST_F(WindowLeave, FlyNowStartsTheInstalledSimulatorAndEnds)
{
    installer_window window(x, servers, home_path());
    ASSERT_NO_FATAL_FAILURE(install_fresh(window));
    const test_temp_dir records("records");
    const std::string record = records + "simulator.txt";
    test_put_file(copy(), DEMO_SIMULATOR, recording_script(record), 0755);

    x.click(x.find_window(), FLY_X, FLY_Y);
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
    ASSERT_TRUE(test_eventually([&] { return exists(record); })) << "the simulator was not started";
    const std::vector<std::string> lines = text_lines(test_read_file(record));
    ASSERT_EQ(lines.size(), 2u) << "started with arguments: " << test_read_file(record);
    EXPECT_EQ(lines[0], copy() + DEMO_SIMULATOR);
}

// The alert names the file; once it is answered the finish step is back, and its choice works again
// when the simulator can be run.
TEST_F(WindowLeave, ASimulatorThatCannotRunIsReportedAndTheFinishStepShownAgain)
{
    installer_window window(x, servers, home_path());
    ASSERT_NO_FATAL_FAILURE(install_fresh(window));
    const test_temp_dir records("records");
    const std::string record = records + "simulator.txt";
    test_put_file(copy(), DEMO_SIMULATOR, recording_script(record), 0644);

    x.click(x.find_window(), FLY_X, FLY_Y);
    ASSERT_TRUE(test_eventually(
        [&] {
            return has_bar(window.picture(), ALERT_LEFT, ALERT_BAR_TOP, ALERT_RIGHT, ALERT_BAR_BOTTOM,
                           ALERT_BAR);
        }))
        << "no alert " << window.keep_picture("fly_alert");
    EXPECT_TRUE(window.run.running());
    const std::string log = window.log();
    EXPECT_TRUE(contains(log, "The simulator could not be started from " + copy() + "\n")) << log;
    EXPECT_TRUE(contains(log, "| " + copy() + DEMO_SIMULATOR + "\n")) << log;
    EXPECT_FALSE(exists(record));

    x.press_key(XK_Return);
    ASSERT_TRUE(window.wait_for_step(ROW_FINISH)) << window.keep_picture("fly_again");
    EXPECT_FALSE(
        has_bar(window.picture(), ALERT_LEFT, ALERT_BAR_TOP, ALERT_RIGHT, ALERT_BAR_BOTTOM, ALERT_BAR));
    EXPECT_TRUE(window.run.running());

    ASSERT_EQ(chmod((copy() + DEMO_SIMULATOR).c_str(), 0755), 0);
    x.click(x.find_window(), FLY_X, FLY_Y);
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
    EXPECT_TRUE(test_eventually([&] { return exists(record); })) << "the simulator was not started";
}

// ---- The browser ---------------------------------------------------------------------------------------

TEST_F(WindowLeave, BuyNowOpensTheLookupHostsBuyPageWithXdgOpen)
{
    const test_temp_dir bin("bin");
    const test_temp_dir records("records");
    const std::string record = records + "xdg-open.txt";
    test_put_file(bin.path(), "xdg-open", recording_script(record), 0755);
    installer_window window(x, servers, home_path(), {}, path_first(bin.path()));
    ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
    ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("buy_welcome");

    x.click(x.find_window(), BUY_X, BUTTON_ROW);
    ASSERT_TRUE(test_eventually([&] { return exists(record); })) << "xdg-open was not started";
    const std::vector<std::string> lines = text_lines(test_read_file(record));
    ASSERT_EQ(lines.size(), 3u) << test_read_file(record);
    EXPECT_EQ(lines[0], bin + "xdg-open");
    EXPECT_EQ(lines[2], "http://" + servers.lookup_host + "/_lookup_10_/buy_now_330.html");
    EXPECT_TRUE(window.run.running());
    EXPECT_EQ(window.step(), ROW_WELCOME);
    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
}
} // namespace
