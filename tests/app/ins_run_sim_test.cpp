// labels: unit
// The start-the-simulator step: its answer and texts by the number of installed copies, frame by frame
// through the wizard driver with the scripted shell, and with the desktop shell, which starts a stand-in
// program in a temporary folder, or shows an alert and opens the step again when the file is missing, not
// executable or cannot be executed.
#include "app/Installer-f/ins_run_sim.h"

#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const char* const DEMO_TEXT =
    "You have more than one copy of the Nimbrel 10 demo installed on this computer.  Please "
    "pick which copy of the Nimbrel 10 demo you would like to run.";
const char* const FULL_TEXT =
    "You have more than one copy of Nimbrel 10 installed on this computer.  Please pick "
    "which copy of Nimbrel 10 you would like to run.";

int s_chooser_calls = 0;
std::string s_found_copy; // what the chooser "finds" when called; empty: nothing

void scripted_chooser()
{
    ++s_chooser_calls;
    if (s_found_copy.empty())
        return;
    dest_dir_path = s_found_copy;
    all_nimbrelsystems.push_back(s_found_copy);
}

class RunSim : public testing::Test
{
protected:
    void SetUp() override
    {
        s_chooser_calls = 0;
        s_found_copy.clear();
        g_pick_install_chooser = scripted_chooser;
        parent_steps = add_test_steps(parent_wizard, {"welcome"}, &log);
        all_nimbrelsystems.clear();
        dest_dir_path.clear();
        launch_app_name = "sim.sh";
        m_shell_before = wizard_set_shell(&shell);
        OGL_set_draw_recorder([](const draw_record&) {});
        MACIBM_alert_set_recorder([this](const alert_record& r) { alerts.push_back(r); });
        mnw = mnw_class();
        mnw.mouse_x = mnw.mouse_y = -1000;
        return_hit = 0;
    }
    void TearDown() override
    {
        g_pick_install_chooser = nullptr;
        g_wizard = nullptr;
        MACIBM_alert_set_recorder(nullptr);
        OGL_set_draw_recorder(nullptr);
        wizard_set_shell(m_shell_before);
        all_nimbrelsystems.clear();
        dest_dir_path.clear();
        launch_app_name.clear();
        mnw = mnw_class();
    }

    wizard_func* step(run_sim_wizard& wizard) { return wizard.steps.at(0); }

    // One frame of the driver with the start step current.
    void frame(run_sim_wizard& wizard)
    {
        g_wizard = step(wizard);
        APP_update();
    }

    std::vector<std::string> log;
    wizard_collection parent_wizard{nullptr};
    std::vector<test_step*> parent_steps;
    wizard_scripted_shell shell;
    std::vector<alert_record> alerts;

private:
    wizard_shell_class* m_shell_before = nullptr;
};

TEST_F(RunSim, TheWizardHoldsOneStepThatLeadsBackToItsParent)
{
    run_sim_wizard wizard(parent_steps[0], 1);
    ASSERT_EQ(wizard.steps.size(), 1u);
    EXPECT_EQ(step(wizard)->title, "Run Nimbrel");
    EXPECT_EQ(step(wizard)->owner, &wizard);
    EXPECT_EQ(wizard.prev_for_step(step(wizard)), parent_steps[0]);
}

// With exactly one copy the step starts it in its first frame, whatever the folder held before.
TEST_F(RunSim, ASingleCopyIsStartedAtOnce)
{
    run_sim_wizard wizard(parent_steps[0], 0);
    all_nimbrelsystems = {"/opt/only copy/"};
    dest_dir_path = "/somewhere/else/";
    wizard_screen screen;
    EXPECT_EQ(step(wizard)->go(screen), WIZARD_LAUNCH);
    EXPECT_EQ(dest_dir_path, "/opt/only copy/");
    EXPECT_EQ(s_chooser_calls, 0);

    frame(wizard);
    EXPECT_EQ(shell.launches, std::vector<std::string>{"/opt/only copy/sim.sh"});
}

// Otherwise the chooser is drawn every frame and Next starts the chosen copy once there is one.
TEST_F(RunSim, SeveralOrNoCopiesAreChosenFirst)
{
    const struct
    {
        int copies;
        int demo_texts;
        const char* dest;
        const char* text;
        wizard_func* next;
    } cases[] = {
        {0, 1, "", DEMO_TEXT, WIZARD_NONE},          {0, 0, "", FULL_TEXT, WIZARD_NONE},
        {2, 1, "", DEMO_TEXT, WIZARD_NONE},          {2, 0, "/opt/b/", FULL_TEXT, WIZARD_LAUNCH},
        {3, 1, "/opt/a/", DEMO_TEXT, WIZARD_LAUNCH},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.copies) + " copies, demo texts " + std::to_string(c.demo_texts));
        run_sim_wizard wizard(parent_steps[0], c.demo_texts);
        all_nimbrelsystems.clear();
        for (int i = 0; i < c.copies; ++i)
            all_nimbrelsystems.push_back("/opt/" + std::string(1, static_cast<char>('a' + i)) + "/");
        dest_dir_path = c.dest;
        s_chooser_calls = 0;
        wizard_screen screen;
        EXPECT_EQ(step(wizard)->go(screen), step(wizard));
        EXPECT_EQ(s_chooser_calls, 1);
        EXPECT_EQ(screen.title, "Run Nimbrel");
        EXPECT_EQ(screen.text, c.text);
        EXPECT_EQ(screen.back, parent_steps[0]);
        EXPECT_EQ(screen.next, c.next);
        EXPECT_EQ(dest_dir_path, c.dest);
    }
}

// A copy found with the chooser when none was registered is then the only copy: the next frame starts it.
TEST_F(RunSim, ACopyFoundWhenNoneWasKnownIsStartedInTheNextFrame)
{
    run_sim_wizard wizard(parent_steps[0], 1);
    s_found_copy = "/home/user/Nimbrel Demo/";
    frame(wizard);
    EXPECT_TRUE(shell.launches.empty());
    EXPECT_EQ(g_wizard, step(wizard));
    frame(wizard);
    EXPECT_EQ(shell.launches, std::vector<std::string>{"/home/user/Nimbrel Demo/sim.sh"});
}

// Next starts the chosen copy; a start that fails shows an alert naming the file and opens the step again.
TEST_F(RunSim, NextStartsTheChosenCopyAndAFailedStartIsReported)
{
    run_sim_wizard wizard(parent_steps[0], 1);
    all_nimbrelsystems = {"/opt/a/", "/opt/b/"};
    dest_dir_path = "/opt/b/";
    shell.launch_result = -1;
    return_hit = 1;
    frame(wizard);
    EXPECT_EQ(shell.launches, std::vector<std::string>{"/opt/b/sim.sh"});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].mode, alert_mode_warning);
    EXPECT_EQ(alerts[0].line1, "Nimbrel could not be started from:");
    EXPECT_EQ(alerts[0].line2, "/opt/b/sim.sh");
    EXPECT_EQ(g_wizard, step(wizard));
    EXPECT_EQ(shell.quits, 0);
}

// ---- The desktop shell: a real start ----

class RunSimDesktop : public RunSim
{
protected:
    void SetUp() override
    {
        RunSim::SetUp();
        testing::FLAGS_gtest_death_test_style = "threadsafe";
        wizard_set_shell(nullptr);
        // A fixed place below the test home: a death test's child runs the test again and must use the
        // same folder as the parent that looks at it afterwards.
        folder = std::string(getenv("HOME")) + "/run-sim/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        all_nimbrelsystems = {folder};
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        RunSim::TearDown();
    }

    std::string folder;
};

// The stand-in simulator runs and the installer ends with status 0.
TEST_F(RunSimDesktop, StartsTheStandInProgramAndEnds)
{
    test_put_file(folder, "sim.sh",
                  "#!/bin/sh\nd=$(dirname \"$0\")\necho \"started $#\" > \"$d/ran.tmp\"\nmv \"$d/ran.tmp\" "
                  "\"$d/ran.txt\"\n",
                  0755);
    run_sim_wizard wizard(parent_steps[0], 1);
    EXPECT_EXIT(frame(wizard), testing::ExitedWithCode(0), "");
    std::string ran;
    EXPECT_TRUE(test_eventually(
        [&]
        {
            ran = test_read_file(folder + "ran.txt");
            return !ran.empty();
        }));
    EXPECT_EQ(ran, "started 0\n");
}

// Files that cannot be started: the installer keeps running, shows the alert and opens the step again.
// Each case runs in a child process, so that a start that wrongly went ahead could not end the test.
TEST_F(RunSimDesktop, AFileThatCannotBeStartedShowsAnAlertAndTheStepOpensAgain)
{
    const struct
    {
        const char* what;
        const char* contents; // null: no file
        mode_t mode;
    } cases[] = {
        {"missing", nullptr, 0},
        {"not executable", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran.txt\"\n", 0644},
        {"cannot be executed", "#!/nonexistent/interpreter\n", 0755},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        unlink((folder + "sim.sh").c_str());
        if (c.contents != nullptr)
            test_put_file(folder, "sim.sh", c.contents, c.mode);
        run_sim_wizard wizard(parent_steps[0], 1);
        EXPECT_EXIT(
            {
                frame(wizard);
                const bool ok =
                    alerts.size() == 1 && alerts[0].line2 == folder + "sim.sh" && g_wizard == step(wizard);
                if (!ok)
                    fprintf(stderr, "alerts %zu, step current %d\n", alerts.size(), g_wizard == step(wizard));
                _exit(ok ? 42 : 1);
            },
            testing::ExitedWithCode(42), "");
        EXPECT_TRUE(test_read_file(folder + "ran.txt").empty());
    }
}

} // namespace
