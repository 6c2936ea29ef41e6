// labels: net
// The run-install step frame by frame against the real install engine: releases served by nginx on
// 127.0.0.1 (or laid out as install discs), servers that refuse every connection, the engine's questions
// answered by the scripted screens, the window buttons pressed through the scripted shell's frame, and the
// analytics hits caught by a recorder that keeps them.
#include "app/Installer-f/ins_run_install.h"

#include "app/Installer-f/ins_wizard_driver.h"
#include "app/Installer-f/ins_wizard_failure.h"
#include "core/OGL/OGL_record.h"
#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_disc.h"
#include "core/engine/ins_driver.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_screens.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_registry.h"
#include "core/installer/ins_timing.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "tests/app/analytics_catcher.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/engine/driver_fixture.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/server_process.h"
#include "tests/support/test_log.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{

any_run_install_msgs test_msgs()
{
    return {"Leave the install?", "Leave",       "leaves the install", "Stay",    "goes on installing",
            "Installing",         "Insert disc", "The install failed", "Choose.", "Stop",
            "stops the install",  "Go on",       "tries again"};
}

bool folder_exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class RunInstall : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_runloop_init();
    }
    static void TearDownTestSuite() { UTL_runloop_shutdown(); }

    void SetUp() override
    {
        nimbrel_log_start();
        ins_timing_reset();
        g_ins_timing.penalty_box_ms_per_second = 20;
        server_list = UTL_server_info_list();
        std::string ignored;
        install_files_get_error(ignored, true);
        m_screens_before = ins_set_screens(&screens);
        m_shell_before = wizard_set_shell(&shell);
        OGL_set_draw_recorder([](const draw_record&) {});
        MACIBM_alert_set_recorder([this](const alert_record& r) { alerts.push_back(r); });
        mnw = mnw_class();
        mnw.mouse_x = mnw.mouse_y = -1000;
        return_hit = 0;
        stg[STG_SEND_ANALYTICS] = 1;
        catcher.follow_setting = true;
        g_analytics = &catcher;
        current_disk = -1;
        want_file_disk = 0;
        dest_dir_path = parent.path() + "Nimbrel Demo/";
        test_put_file(parent, "keep/mine.txt", "the user's own file");
    }

    void TearDown() override
    {
        if (g_wizard != nullptr && wizard_is_step(g_wizard))
            g_wizard->close();
        g_wizard = nullptr;
        install_files_kill();
        UTL_runloop_drain();
        g_analytics = nullptr;
        stg[STG_SEND_ANALYTICS] = 0;
        MACIBM_alert_set_recorder(nullptr);
        OGL_set_draw_recorder(nullptr);
        wizard_set_shell(m_shell_before);
        ins_set_screens(m_screens_before);
        mnw = mnw_class();
        return_hit = 0;
        sim_info.clear();
        server_list = UTL_server_info_list();
        dest_dir_path.clear();
        current_disk = -2;
        want_file_disk = 0;
        ins_timing_reset();
        UTL_settings_reset();
        UTL_set_proxy_host("");
        nimbrel_log_stop();
    }

    // A wizard "before", the run-install step, "after".
    any_run_install* build(int new_copy, ins_install_type type = INS_INSTALL_NEW)
    {
        steps = add_test_steps(wizard, {"before"}, &log);
        step = new any_run_install(&wizard, new_copy, test_msgs(), type);
        wizard.steps.push_back(step);
        steps.push_back(add_test_steps(wizard, {"after"}, &log)[0]);
        return step;
    }

    // A release of three files, published into disc folders; `sim_info` describes it with every file absent
    // from the installation folder, as the pick-install step leaves it.
    void publish(drv_release& release)
    {
        release.add({"Resources/a.txt", "first file", 0x40});
        release.add({"Resources/M/x", std::string(20000, 'x'), 0xC0});
        release.add({"Resources/M/y", "y", 0xC0});
        ASSERT_TRUE(release.publish());
        set_install_filter(1, 1, 1);
        int next = 0;
        float fraction = 0;
        ASSERT_TRUE(test_eventually(
            [&] { return checksum_directory(dest_dir_path, next, 0, fraction) != INS_CHECKSUM_BUSY; }));
    }

    static void over_network(const std::vector<std::pair<std::string, std::string>>& servers)
    {
        sim_info.data_src = INS_SRC_NET;
        sim_info.disc_path.clear();
        for (file_history_struct& file : sim_info.files)
            file.row().disc = -1;
        for (const auto& server : servers)
            server_list.servers.push_back({server.first, "/", server.second});
    }

    // Enters the step as the driver does.
    void enter() { g_wizard = step->open(); }

    // One frame of the driver; the input of this frame is used up.
    void frame()
    {
        APP_update();
        mnw.clicked[0] = mnw.held[0] = 0;
    }

    void press(float x, float y)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.clicked[0] = mnw.held[0] = 1;
    }

    // Frames until `g_wizard` is not the run step; false after the test's wait.
    bool run_to_end()
    {
        return test_eventually(
            [&]
            {
                frame();
                return g_wizard != step;
            });
    }

    std::vector<std::string> hits_with(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const std::string& hit : catcher.hits)
            if (hit.find(part) != std::string::npos)
                found.push_back(hit);
        return found;
    }

    test_temp_dir parent{"parent"};
    ins_scripted_screens screens;
    wizard_scripted_shell shell;
    analytics_catcher catcher;
    std::vector<alert_record> alerts;
    std::vector<std::string> log;
    wizard_collection wizard{nullptr};
    std::vector<test_step*> steps; // before, after
    any_run_install* step = nullptr;

private:
    ins_screens_class* m_screens_before = nullptr;
    wizard_shell_class* m_shell_before = nullptr;
};

TEST_F(RunInstall, ANewCopyIsInstalledFromTheServerWithProgressStatisticsAndReports)
{
    drv_release release("rel");
    publish(release);
    NginxServer nginx(release.disc_root(0));
    ASSERT_TRUE(nginx.start()) << nginx.error();
    over_network({{"127.0.0.1:" + std::to_string(nginx.port()), "loopback"}});
    build(1);
    enter();
    ASSERT_EQ(g_wizard, step);
    EXPECT_TRUE(folder_exists(dest_dir_path));

    std::vector<std::string> registry;
    UTL_locate_all_nim_brels(registry);
    EXPECT_EQ(registry, std::vector<std::string>{dest_dir_path});

    testing::internal::CaptureStdout();
    float last_progress = -1;
    bool progress_fell = false;
    wizard_func* result = step;
    const bool ended = test_eventually(
        [&]
        {
            wizard_screen screen;
            result = step->go(screen);
            if (result != step)
                return true;
            EXPECT_EQ(screen.title, "Installing");
            EXPECT_EQ(screen.back, steps[0]);
            EXPECT_EQ(screen.next, WIZARD_NONE);
            if (screen.progress < last_progress)
                progress_fell = true;
            last_progress = screen.progress;
            EXPECT_GE(screen.progress, 0);
            EXPECT_LE(screen.progress, 1);
            const bool known_caption = screen.progress_caption == "Finishing up..." ||
                                       screen.progress_caption.rfind("Installing: Resources/", 0) == 0;
            EXPECT_TRUE(known_caption) << screen.progress_caption;
            EXPECT_NE(screen.text.find("loopback"), std::string::npos) << screen.text;
            return false;
        });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, steps[1]);
    EXPECT_FALSE(progress_fell);
    EXPECT_EQ(step->started, 0);

    for (const test_release_file& file : release.files())
        EXPECT_EQ(test_read_file(dest_dir_path + file.path), file.contents) << file.path;
    EXPECT_EQ(test_read_file(dest_dir_path + ANALYTICS_PREFS_FILE), "I\n10 version\n_send_analytics 2\n");
    struct stat info;
    ASSERT_EQ(stat((dest_dir_path + ANALYTICS_PREFS_FILE).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    for (const char* line :
         {"Files: 3\n", "Source: 1\n", "Product: 0\n", "Complete: yes\n", "Fatal Errors: 0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
    EXPECT_NE(out.find("Chunks: "), std::string::npos);
    EXPECT_NE(out.find("DL Rate: "), std::string::npos);
    const std::vector<std::string> ended_hits = hits_with("ec=Ended%20Download");
    ASSERT_EQ(ended_hits.size(), 1u);
    EXPECT_NE(ended_hits[0].find("&cd11=Complete&cd12=0&cd13=New%20Install"), std::string::npos)
        << ended_hits[0];
}

TEST_F(RunInstall, NoDownloadEndedHitLeavesWhileUsageDataIsOff)
{
    drv_release release("rel");
    publish(release);
    NginxServer nginx(release.disc_root(0));
    ASSERT_TRUE(nginx.start()) << nginx.error();
    over_network({{"127.0.0.1:" + std::to_string(nginx.port()), "loopback"}});
    stg[STG_SEND_ANALYTICS] = 0;
    build(1);
    enter();
    testing::internal::CaptureStdout();
    const bool ended = run_to_end();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(g_wizard, steps[1]);
    EXPECT_TRUE(catcher.hits.empty());
    EXPECT_EQ(test_read_file(dest_dir_path + ANALYTICS_PREFS_FILE), "I\n10 version\n_send_analytics 1\n");
}

// A server that has not finished a transfer yet: no rate, no time left, and the server is being contacted.
TEST_F(RunInstall, AServerStillBeingContactedHasNoRateYet)
{
    drv_release release("rel");
    publish(release);
    FaultServer server(release.disc_root(0));
    ASSERT_TRUE(server.start()) << server.error();
    for (const char* payload : {"/rel/Resources/a.txt.zip", "/rel/Resources/M.zip"})
        ASSERT_TRUE(server.set_rule(payload, {std::string("/stall/30") + payload}));
    over_network({{"127.0.0.1:" + std::to_string(server.port()), "slow"}});
    build(1);
    enter();
    wizard_screen screen;
    ASSERT_TRUE(test_eventually(
        [&]
        {
            screen = wizard_screen();
            step->go(screen);
            return !server.requests().empty();
        }));
    screen = wizard_screen();
    EXPECT_EQ(step->go(screen), step);
    EXPECT_EQ(screen.text,
              "Downloading from 1 download server. The time left shows once the download rate is "
              "known.\n\nContacting slow.");
    EXPECT_EQ(screen.progress, 0);
    EXPECT_EQ(screen.progress_caption, "Installing: Resources/a.txt");
    testing::internal::CaptureStdout();
    step->close();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(folder_exists(dest_dir_path));
}

// The time left under the progress bar, read back from the text of runs fed frame by frame (every 0.25 s)
// with a synthetic clock: no figure until the pace has been measured for a few seconds over a share of the
// work, then a figure near the true time left (neither far too small after a fast start nor swinging with
// a server's rate), and never "0 seconds" while kilobytes remain.
TEST(InstallTimeLeft, AFigureOnlyOnceThePaceIsSteadyNearTheTruthAndNeverZero)
{
    const struct
    {
        const char* what;
        float kb_total;
        std::function<float(double)> kb_at; // kilobytes written at a second of the run
        float server_rate;                  // what the server reports, KB/s
        double first_figure;                // the earliest second a figure may show; -1: none at all
    } runs[] = {
        {"a steady 25 s run whose server sends three times faster", 25000, [](double t) { return 1000 * t; },
         3000, 4},
        {"a fast first second, then the pace of the rest of a 25 s run", 25000,
         [](double t) { return t < 1 ? 2000 * t : 2000 + 23000 * (t - 1) / 24; }, 9000, 4},
        {"3 s of connecting, then a steady pace", 20000, [](double t) { return t < 3 ? 0 : 1000 * (t - 3); },
         1500, 7},
        {"a small update over in 1.5 s", 300, [](double t) { return 200 * t; }, 5000, -1},
    };
    const std::regex figure("^About ([0-9]+) (second|seconds|minute|minutes) left in the install");
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.what);
        double end = 0;
        while (run.kb_at(end) < run.kb_total)
            end += 0.01;
        install_time_left time_left;
        bool figures = false;
        for (double t = 0; t < end + 1; t += 0.25)
        {
            SCOPED_TRACE(t);
            const float kb_done = std::min(run.kb_at(t), run.kb_total);
            const std::string text = install_rates_text({{"loopback", run.server_rate}}, kb_done,
                                                        run.kb_total, 100 + t, time_left);
            std::smatch match;
            if (!std::regex_search(text, match, figure))
            {
                EXPECT_EQ(text.rfind("Downloading from 1 download server. The time left shows once", 0), 0u)
                    << text;
                continue;
            }
            const int shown = std::stoi(match[1]) * (match[2].str()[0] == 'm' ? 60 : 1);
            EXPECT_GE(shown, 1) << text;
            if (kb_done >= run.kb_total)
                continue; // finishing up
            figures = true;
            EXPECT_TRUE(run.first_figure >= 0 && t >= run.first_figure) << text;
            const double truth = end - t;
            EXPECT_GE(shown, std::floor(0.7 * truth)) << "far too small: " << text;
            EXPECT_LE(shown, 1.5 * truth + 1) << "far too large: " << text;
        }
        EXPECT_EQ(figures, run.first_figure >= 0);
    }
}

// Leaving a running install by Quit or Back asks the leave question; only its first button leaves. A
// new copy made by this run is then deleted, an update keeps its folder, and nothing else is touched.
struct leave_case
{
    const char* what;
    float x;      // the button pressed: Quit at 30-86, Back at 550-639
    int answer;   // of the leave question
    int new_copy; // the run makes a new copy
    bool left;    // the step was left
    bool kept;    // the installation folder is still there
};

class RunInstallLeave : public RunInstall, public testing::WithParamInterface<leave_case>
{
};

TEST_P(RunInstallLeave, OnlyTheFirstButtonLeavesAndOnlyThisRunsFolderIsDeleted)
{
    const leave_case& c = GetParam();
    RefusedPort first, second;
    ASSERT_NE(first.port(), 0);
    ASSERT_NE(second.port(), 0);
    drv_release release("rel");
    publish(release);
    over_network({{"127.0.0.1:" + std::to_string(first.port()), "first"},
                  {"127.0.0.1:" + std::to_string(second.port()), "second"}});
    if (c.new_copy == 0)
        test_put_file(dest_dir_path, "Output/user.txt", "kept by an update");
    build(c.new_copy, c.new_copy ? INS_INSTALL_NEW : INS_INSTALL_UPDATE);
    enter();
    ASSERT_EQ(g_wizard, step);

    // Every server parked: the engine answers 4 and the screen says so, server by server.
    wizard_screen screen;
    ASSERT_TRUE(test_eventually(
        [&]
        {
            screen = wizard_screen();
            step->go(screen);
            return screen.text.rfind("Unable to download.", 0) == 0;
        }));
    EXPECT_EQ(screen.text,
              "Unable to download. Please check your internet connection.\nThe installer will try "
              "to download again shortly.\nPress the Back button to cancel installation.\n"
              "\n\nUnable to download from server first.\n\nUnable to download from server second.");
    EXPECT_EQ(step->started, 1);

    screens.push_abort_answer(c.answer);
    testing::internal::CaptureStdout();
    press(c.x, 20);
    frame();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(screens.abort_questions().size(), 1u);
    const ins_scripted_screens::abort_question& q = screens.abort_questions()[0];
    EXPECT_EQ(q.message, "Leave the install?");
    EXPECT_EQ(q.label_a, "Leave");
    EXPECT_EQ(q.note_a, "leaves the install");
    EXPECT_EQ(q.label_b, "Stay");
    EXPECT_EQ(q.note_b, "goes on installing");

    EXPECT_EQ(step->started, c.left ? 0 : 1);
    EXPECT_EQ(folder_exists(dest_dir_path), c.kept);
    if (c.new_copy == 0)
    {
        EXPECT_EQ(test_read_file(dest_dir_path + "Output/user.txt"), "kept by an update");
    }
    EXPECT_EQ(test_read_file(parent + "keep/mine.txt"), "the user's own file");
    const std::vector<std::string> ended = hits_with("ec=Ended%20Download");
    ASSERT_EQ(ended.size(), c.left ? 1u : 0u);
    if (c.left)
    {
        EXPECT_NE(ended[0].find("&cd11=Incomplete"), std::string::npos) << ended[0];
    }
    else
    {
        EXPECT_EQ(g_wizard, step);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RunInstallLeave,
                         testing::Values(leave_case{"QuitLeave", 50, ABORT_FIRST, 1, true, false},
                                         leave_case{"QuitStay", 50, ABORT_SECOND, 1, false, true},
                                         leave_case{"QuitClosedStays", 50, ABORT_CLOSED, 1, false, true},
                                         leave_case{"BackLeave", 600, ABORT_FIRST, 1, true, false},
                                         leave_case{"BackClosedStays", 600, ABORT_CLOSED, 1, false, true},
                                         leave_case{"UpdateQuitLeaveKeepsTheCopy", 50, ABORT_FIRST, 0, true,
                                                    true}),
                         [](const testing::TestParamInfo<leave_case>& param)
                         { return std::string(param.param.what); });

TEST_F(RunInstall, BackAfterLeavingOpensTheEarlierStep)
{
    RefusedPort refused;
    drv_release release("rel");
    publish(release);
    over_network({{"127.0.0.1:" + std::to_string(refused.port()), "refused"}});
    build(1);
    enter();
    frame();
    screens.push_abort_answer(ABORT_FIRST);
    testing::internal::CaptureStdout();
    press(600, 20);
    frame();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_wizard, steps[0]);
    EXPECT_EQ(log, (std::vector<std::string>{"before.open"}));
    EXPECT_FALSE(folder_exists(dest_dir_path));
}

// A new copy is never made in a folder that exists already: the step is not entered, an alert names the
// folder, and the folder is left as it was, also by a later Quit.
TEST_F(RunInstall, ANewCopyIsNotMadeInAFolderThatExists)
{
    drv_release release("rel");
    publish(release);
    over_network({{"127.0.0.1:1", "unused"}});
    test_put_file(dest_dir_path, "notes.txt", "someone else's");
    build(1);
    enter();
    EXPECT_EQ(g_wizard, steps[0]);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].mode, alert_mode_warning);
    const std::string shown_parent = parent.path().substr(0, parent.path().size() - 1);
    EXPECT_EQ(alerts[0].line1, "The folder 'Nimbrel Demo' already exists inside the folder '" + shown_parent +
                                   "'.\n\nPlease change the install name or destination.");
    EXPECT_EQ(test_read_file(dest_dir_path + "notes.txt"), "someone else's");
    std::vector<std::string> registry;
    UTL_locate_all_nim_brels(registry);
    EXPECT_EQ(std::count(registry.begin(), registry.end(), dest_dir_path), 0);
    step->close();
    EXPECT_EQ(test_read_file(dest_dir_path + "notes.txt"), "someone else's");
}

// A failure of the engine asks the failure question with the failure's kind between the two paragraphs.
// Stopping tears the run down, deletes this run's new copy and moves on with the error recorded; going on
// keeps the step and the error and calls the engine again.
class RunInstallFailure : public RunInstall, public testing::WithParamInterface<int>
{
};

TEST_P(RunInstallFailure, AsksWhetherToStopOrGoOn)
{
    const int answer = GetParam();
    drv_release release("disc");
    publish(release);
    ASSERT_EQ(unlink(release.payload_path(0).c_str()), 0);
    current_disk = 0;
    screens.push_abort_answer(answer);
    build(1);
    enter();
    ASSERT_EQ(g_wizard, step);

    testing::internal::CaptureStdout();
    wizard_func* result = step;
    const bool asked = test_eventually(
        [&]
        {
            wizard_screen screen;
            result = step->go(screen);
            return !screens.abort_questions().empty();
        });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(asked);
    EXPECT_EQ(step->fatal_errors, 1);
    ASSERT_NE(wizard.error_code, 0);
    const ins_scripted_screens::abort_question& q = screens.abort_questions()[0];
    EXPECT_EQ(q.message,
              "The install failed\n\nA file on this computer could not be read or written.\n\nChoose.")
        << "a file missing from the disc keeps the wizard's own advice";
    EXPECT_EQ(q.label_a, "Stop");
    EXPECT_EQ(q.note_a, "stops the install");
    EXPECT_EQ(q.label_b, "Go on");
    EXPECT_EQ(q.note_b, "tries again");
    std::string still;
    EXPECT_EQ(install_files_get_error(still, false), 0) << "the step took the error with clearing";
    EXPECT_EQ(out.find("Files: "), std::string::npos) << "no statistics lines for a disc run";
    if (answer == ABORT_FIRST)
    {
        EXPECT_EQ(result, steps[1]);
        EXPECT_EQ(step->started, 0);
        EXPECT_FALSE(folder_exists(dest_dir_path));
        const std::vector<std::string> ended = hits_with("ec=Ended%20Download");
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_NE(ended[0].find("&cd11=Incomplete&cd12=1%20-%209"), std::string::npos) << ended[0];
    }
    else
    {
        EXPECT_EQ(result, step);
        EXPECT_EQ(step->started, 1);
        EXPECT_TRUE(folder_exists(dest_dir_path));
        EXPECT_TRUE(hits_with("ec=Ended%20Download").empty());
        step->close();
        EXPECT_FALSE(folder_exists(dest_dir_path));
        EXPECT_EQ(hits_with("ec=Ended%20Download").size(), 1u);
    }
    EXPECT_EQ(test_read_file(parent + "keep/mine.txt"), "the user's own file");
}

INSTANTIATE_TEST_SUITE_P(Answers, RunInstallFailure, testing::Values(ABORT_FIRST, ABORT_SECOND),
                         [](const testing::TestParamInfo<int>& param)
                         { return param.param == ABORT_FIRST ? std::string("Stop") : std::string("GoOn"); });

// The failure question names what went wrong by its kind in the user's language, in a sentence of its own,
// never by the engine's own text ("Error 2:500", a library's English), and advises what fits it: a server
// answering 500, and archives packed in a way the engine does not unpack, are the server's fault, where
// going on and repairing damaged files is not the advice. The engine's text goes to the log.
struct failure_kind_case
{
    const char* label;
    const char* fault; // "500", or the archive fixture that replaces the first file's payload
    int lang;
    const char* kind;
};

void PrintTo(const failure_kind_case& c, std::ostream* out)
{
    *out << c.label;
}

const char* const SERVER_ADVICE_EN =
    "The download server did not send a file this installer can use.  You can "
    "continue without it and repair the installation later, or stop and try "
    "again later.";
const char* const SERVER_ADVICE_DE =
    "Der Download-Server hat keine Datei gesendet, die dieses Installationsprogramm verwenden kann.  Sie "
    "k\u00F6nnen ohne diese Datei fortfahren und die Installation sp\u00E4ter reparieren, oder abbrechen und "
    "es "
    "sp\u00E4ter erneut versuchen.";

class RunInstallFailureKind : public RunInstall, public testing::WithParamInterface<failure_kind_case>
{
protected:
    void TearDown() override
    {
        UTL_translate_clear();
        RunInstall::TearDown();
    }
};

TEST_P(RunInstallFailureKind, TheQuestionNamesTheFailureInTheUsersLanguage)
{
    const failure_kind_case& c = GetParam();
    drv_release release("kind");
    publish(release);
    const std::string payload = "/rel/Resources/a.txt.zip";
    FaultServer server(release.disc_root(0));
    ASSERT_TRUE(server.start()) << server.error();
    if (std::string(c.fault) == "500")
        ASSERT_TRUE(server.set_rule(payload, {"/status/500" + payload}));
    else
        ASSERT_TRUE(
            test_write_file(release.payload_path(0),
                            test_read_file(test_source_dir() + "/tests/files/fixtures/zip/" + c.fault)));
    over_network({{"127.0.0.1:" + std::to_string(server.port()), "loopback"}});
    UTL_translate_load(c.lang);
    screens.push_abort_answer(ABORT_FIRST);
    build(1);
    enter();
    ASSERT_EQ(g_wizard, step);

    testing::internal::CaptureStdout();
    const bool asked = test_eventually(
        [&]
        {
            wizard_screen screen;
            step->go(screen);
            return !screens.abort_questions().empty();
        });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(asked);
    const std::string& message = screens.abort_questions()[0].message;
    const char* const advice = c.lang == LANG_GERMAN ? SERVER_ADVICE_DE : SERVER_ADVICE_EN;
    EXPECT_EQ(message, "The install failed\n\n" + std::string(c.kind) + ".\n\n" + advice);
    ASSERT_NE(wizard.error_code, 0);
    EXPECT_EQ(message.find(wizard.error_text), std::string::npos) << wizard.error_text;
    EXPECT_EQ(message.find("Error "), std::string::npos);
    EXPECT_NE(test_log_text().find("Asking whether to stop the installation after: " + wizard.error_text),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RunInstallFailureKind,
    testing::Values(
        failure_kind_case{"Server500English", "500", LANG_ENGLISH,
                          "The download server answered with an error"},
        failure_kind_case{"Server500German", "500", LANG_GERMAN,
                          "Der Download-Server hat mit einem Fehler geantwortet"},
        failure_kind_case{"Bzip2English", "bzip2_member.zip", LANG_ENGLISH,
                          "A downloaded file was packed with a method this installer cannot unpack"},
        failure_kind_case{"Bzip2German", "bzip2_member.zip", LANG_GERMAN,
                          "Eine heruntergeladene Datei war mit einem Verfahren gepackt, das dieses "
                          "Installationsprogramm nicht entpacken kann"},
        failure_kind_case{"EncryptedEnglish", "encrypted_member.zip", LANG_ENGLISH,
                          "A downloaded file was encrypted"},
        failure_kind_case{"EncryptedGerman", "encrypted_member.zip", LANG_GERMAN,
                          "Eine heruntergeladene Datei war verschl\u00FCsselt"}),
    [](const testing::TestParamInfo<failure_kind_case>& param) { return std::string(param.param.label); });

// The first character of `text`, decoded from UTF-8 (0 for an empty text or a sequence longer than two).
unsigned first_code_point(const std::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    if (text.empty())
        return 0;
    if (p[0] < 0x80)
        return p[0];
    if ((p[0] & 0xE0) == 0xC0 && text.size() >= 2 && (p[1] & 0xC0) == 0x80)
        return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    return 0;
}

// A capital of the scripts the built-in languages write: Latin (with its accented capitals) and Cyrillic.
bool is_capital(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x400 && c <= 0x42F);
}

// The paragraphs of a question (separated by a blank line).
std::vector<std::string> paragraphs(const std::string& text)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t end; (end = text.find("\n\n", begin)) != std::string::npos; begin = end + 2)
        parts.push_back(text.substr(begin, end - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

// The question's text for each kind of failure in every built-in language: the wizard's opening, the kind
// as a sentence of its own (a capital first, the language's own words, never the engine's or the system's
// text) and the advice. A failure where going on and repairing damaged files does not fit gets advice of
// its own; the others keep the wizard's.
TEST(FailureQuestion, EachKindIsASentenceWithAdviceThatFitsItInEveryLanguage)
{
    const struct
    {
        err_code_t code;
        bool own_advice;
    } cases[] = {
        {err_make(ERR_CAT_CURL, CURLE_COULDNT_CONNECT), true},
        {err_make(ERR_CAT_HTTP, 500), true},
        {err_make(ERR_CAT_OWN, ERR_OWN_ZIP_UNSUPPORTED_METHOD), true},
        {err_make(ERR_CAT_OWN, ERR_OWN_ZIP_ENCRYPTED), true},
        {err_make(ERR_CAT_READER, ERR_READER_NOT_VALID_FILE), true},
        {err_make(ERR_CAT_ERRNO, ENOSPC), true},
        {err_make(ERR_CAT_ERRNO, EACCES), true},
        {err_make(ERR_CAT_ERRNO, EROFS), true},
        {err_make(ERR_CAT_ZIP, -105), false},
        {err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD), false},
        {err_make(ERR_CAT_ERRNO, EIO), false},
        {err_make(ERR_CAT_READER, ERR_READER_NO_DISC), false},
        {err_make(12, 4), false},
    };
    const std::string intro_english = "An error occurred during installation:";
    const std::string options_english =
        "You can continue with the installation and attempt to repair the damaged "
        "files later, or you can cancel the installation.";
    std::vector<std::vector<std::string>> english;
    for (const auto& c : cases)
        english.push_back(paragraphs(install_failure_question(intro_english, c.code, options_english)));
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        UTL_translate_load(lang);
        ASSERT_TRUE(lang == LANG_ENGLISH || UTL_translate_has_translation());
        const std::string intro = UTL_translate_string(intro_english);
        const std::string options = UTL_translate_string(options_english);
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const err_code_t code = cases[i].code;
            SCOPED_TRACE(std::string(kLangInfo[lang].folder) + " " + error_str(code));
            const std::string question = install_failure_question(intro, code, options);
            const std::vector<std::string> parts = paragraphs(question);
            ASSERT_EQ(parts.size(), 3u) << question;
            EXPECT_EQ(parts[0], intro);
            const std::string& kind = parts[1];
            EXPECT_TRUE(is_capital(first_code_point(kind))) << kind;
            EXPECT_EQ(kind.back(), '.') << kind;
            EXPECT_NE(kind, failure_kind_text(code) + ".") << "a sentence, not the phrase";
            if (lang == LANG_ENGLISH)
            {
                EXPECT_EQ(question.find(error_str(code)), std::string::npos) << "the engine's own text";
            }
            EXPECT_EQ(parts[2] != options, cases[i].own_advice) << parts[2];
            if (lang != LANG_ENGLISH)
            {
                EXPECT_NE(kind, english[i][1]) << "translated";
                EXPECT_NE(parts[2], english[i][2]) << "translated";
            }
        }
    }
    UTL_translate_clear();
}

// A file on the next disc: the step waits for it without calling the engine, shows the disc number one
// above the manifest's, and leaving it tears the run down and deletes the new copy.
TEST_F(RunInstall, TheNextDiscIsAwaitedAndLeavingTheWaitDeletesTheNewCopy)
{
    drv_release release("discs");
    release.add({"Resources/one.txt", "on the first disc", 0x40, 0});
    release.add({"Resources/two.txt", "on the second disc", 0x40, 1});
    ASSERT_TRUE(release.publish());
    set_install_filter(1, 1, 1);
    int next = 0;
    float fraction = 0;
    ASSERT_TRUE(test_eventually(
        [&] { return checksum_directory(dest_dir_path, next, 0, fraction) != INS_CHECKSUM_BUSY; }));
    current_disk = 0;
    build(1);
    enter();
    ASSERT_TRUE(test_eventually(
        [&]
        {
            wizard_screen screen;
            step->go(screen);
            return step->waiting_for_disc != 0;
        }));
    EXPECT_EQ(want_file_disk, 1);
    EXPECT_TRUE(sim_info.disc_path.empty());
    const int feed = step->feed_index;
    for (int i = 0; i < 3; ++i)
    {
        wizard_screen screen;
        EXPECT_EQ(step->go(screen), step);
        EXPECT_EQ(screen.title, "Insert disc");
        EXPECT_EQ(screen.text,
                  "Please insert DVD number 2, then wait a few moments for the DVD to be recognized by "
                  "your computer.");
        EXPECT_LT(screen.progress, 0);
    }
    EXPECT_EQ(step->feed_index, feed);
    // A change of the mount table that brings no disc holding the file keeps the step waiting.
    mnw.new_dvd = 1;
    wizard_screen after_change;
    EXPECT_EQ(step->go(after_change), step);
    EXPECT_EQ(mnw.new_dvd, 0);
    EXPECT_EQ(step->waiting_for_disc, 1);
    EXPECT_EQ(test_read_file(dest_dir_path + "Resources/one.txt"), "on the first disc");

    screens.push_abort_answer(ABORT_FIRST);
    press(50, 20);
    frame();
    EXPECT_EQ(shell.quits, 1);
    EXPECT_EQ(step->started, 0);
    EXPECT_FALSE(folder_exists(dest_dir_path));
    EXPECT_EQ(hits_with("ec=Ended%20Download").size(), 1u);
}

// The analytics preference file: the usage-data setting as 1 or 2, the proxy line only with a proxy.
TEST_F(RunInstall, AnalyticsPreferenceFileLines)
{
    const struct
    {
        int setting;
        const char* proxy;
        const char* expected;
    } cases[] = {
        {0, "", "I\n10 version\n_send_analytics 1\n"},
        {1, "", "I\n10 version\n_send_analytics 2\n"},
        {1, "proxy.example:3128", "I\n10 version\n_send_analytics 2\n_proxy_host proxy.example:3128\n"},
    };
    test_put_file(dest_dir_path, "Output/preferences/.keep", "");
    for (const auto& c : cases)
    {
        stg[STG_SEND_ANALYTICS] = c.setting;
        UTL_set_proxy_host(c.proxy);
        EXPECT_TRUE(write_analytics_prefs_file());
        EXPECT_EQ(test_read_file(dest_dir_path + ANALYTICS_PREFS_FILE), c.expected);
    }
}

// A copy that ships a link where its analytics preferences go: the link is replaced by the file, its target
// is left as it was, and nothing is written through a linked preferences folder.
TEST_F(RunInstall, AnalyticsPreferencesNeverGoThroughALink)
{
    const struct
    {
        const char* name;
        const char* link_path; // below the copy
        const char* link_text;
        bool written; // the preference file is written (in place of the link)
    } cases[] = {
        {"the file is a link to a file of the copy", ANALYTICS_PREFS_FILE, "../../Resources/sim.bin", true},
        {"the file is a link outside the copy", ANALYTICS_PREFS_FILE, "../../../outside/victim.txt", true},
        {"the preferences folder is a link outside the copy", "Output/preferences", "../../outside", false},
    };
    const std::string outside = parent.path() + "outside/";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dest_dir_path);
        std::filesystem::remove_all(outside);
        test_put_file(dest_dir_path, "Resources/sim.bin", "the simulator", 0755);
        test_put_file(outside, "victim.txt", "must survive", 0644);
        const std::string link = dest_dir_path + c.link_path;
        std::filesystem::create_directories(std::filesystem::path(link).parent_path());
        ASSERT_EQ(symlink(c.link_text, link.c_str()), 0);
        alerts.clear();
        stg[STG_SEND_ANALYTICS] = 1;
        UTL_set_proxy_host("proxy.example:3128");

        EXPECT_EQ(write_analytics_prefs_file(), c.written);

        EXPECT_EQ(test_read_file(dest_dir_path + "Resources/sim.bin"), "the simulator");
        EXPECT_EQ(test_read_file(outside + "victim.txt"), "must survive");
        struct stat info;
        ASSERT_EQ(stat((dest_dir_path + "Resources/sim.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
        ASSERT_EQ(stat((outside + "victim.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
        if (c.written)
        {
            ASSERT_EQ(lstat((dest_dir_path + ANALYTICS_PREFS_FILE).c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(test_read_file(dest_dir_path + ANALYTICS_PREFS_FILE),
                      "I\n10 version\n_send_analytics 2\n_proxy_host proxy.example:3128\n");
            EXPECT_TRUE(alerts.empty());
        }
        else
        {
            EXPECT_EQ(alerts.size(), 1u);
        }
    }
}

} // namespace
