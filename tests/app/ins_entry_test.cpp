// labels: unit
// The program's start-up decisions: the move off an install disc over temporary folders, the "-path" and
// "--os" arguments, and the first screen of the wizard the entry opens, with and without installed copies.
#include "core/engine/ins_disc.h"
#include "app/Installer-f/ins_entry.h"
#include "app/Installer-f/ins_legacy_screens.h"

#include "app/Installer-f/ins_wizard_demo.h"
#include "app/Installer-f/ins_wizard_update.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_cmdline.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_globals.h"
#include "tests/engine/ins_fixture.h"
#include "tests/app/wizard_test_kit.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// One row of the path-containment table: a path, a folder, and whether entry_path_is_beneath
// should count the path as lying inside that folder.
struct beneath_case
{
    const char* label;
    const char* path;
    const char* folder;
    bool beneath;
};

// Needs no fixture state, since entry_path_is_beneath works on the two strings alone.
class PathBeneath : public testing::TestWithParam<beneath_case>
{
};

TEST_P(PathBeneath, ComparesWholeComponents)
{
    EXPECT_EQ(entry_path_is_beneath(GetParam().path, GetParam().folder), GetParam().beneath);
}

// The rows show the comparison goes by whole components: "/media/dvd2" is not inside "/media/dvd",
// with or without the folder's trailing slash. Repeated slashes collapse, and a folder counts as
// beneath itself. An empty folder, a relative path against an absolute folder, or a difference in
// case all give false.
INSTANTIATE_TEST_SUITE_P(
    Entry, PathBeneath,
    testing::Values(beneath_case{"inside", "/media/dvd/setup/installer", "/media/dvd/", true},
                    beneath_case{"root without slash", "/media/dvd/installer", "/media/dvd", true},
                    beneath_case{"the folder itself", "/media/dvd", "/media/dvd/", true},
                    beneath_case{"longer sibling name", "/media/dvd2/installer", "/media/dvd/", false},
                    beneath_case{"sibling without slash", "/media/dvd2/installer", "/media/dvd", false},
                    beneath_case{"shorter path", "/media/installer", "/media/dvd/", false},
                    beneath_case{"doubled slashes", "//media//dvd///installer", "/media/dvd/", true},
                    beneath_case{"relative against absolute", "media/dvd/installer", "/media/dvd/", false},
                    beneath_case{"no disc", "/media/dvd/installer", "", false},
                    beneath_case{"case differs", "/media/DVD/installer", "/media/dvd/", false}),
    [](const testing::TestParamInfo<beneath_case>& param_info)
    { return test_param_name(param_info.param.label); });

// One row of the relaunch decision: the running executable, the disc folder (empty when there is
// none), the temporary base, and whether the program should copy itself off the disc and start
// again.
struct relaunch_case
{
    const char* label;
    const char* exe;
    const char* disc;
    const char* temp_base;
    bool relaunch;
};

class RelaunchDecision : public testing::TestWithParam<relaunch_case>
{
};

TEST_P(RelaunchDecision, OnlyFromTheDiscAndNeverFromItsCopy)
{
    const relaunch_case& c = GetParam();
    EXPECT_EQ(entry_should_relaunch(c.exe, c.disc, c.temp_base), c.relaunch);
}

// The rows pin down what counts as the program's own copy. It must be a folder with the copy
// prefix and a six-character suffix, directly under temp_base and directly holding the executable.
// Such a copy never relaunches, even when the disc is mounted in the temporary folder. The same
// folder name on the disc, a three-character suffix or a folder one level deeper do not count, so
// those relaunch.
INSTANTIATE_TEST_SUITE_P(
    Entry, RelaunchDecision,
    testing::Values(
        relaunch_case{"no disc", "/media/dvd/nimbrel-installer", "", "/tmp", false},
        relaunch_case{"on the disc", "/media/dvd/nimbrel-installer", "/media/dvd/", "/tmp", true},
        relaunch_case{"in a folder of the disc", "/media/dvd/linux/nimbrel-installer", "/media/dvd/", "/tmp",
                      true},
        relaunch_case{"on another disc with a longer name", "/media/dvd2/nimbrel-installer", "/media/dvd/",
                      "/tmp", false},
        relaunch_case{"installed elsewhere", "/opt/nimbrel/nimbrel-installer", "/media/dvd/", "/tmp", false},
        relaunch_case{"its copy", "/tmp/nimbrel-disc-a1B2c3/nimbrel-installer", "/media/dvd/", "/tmp", false},
        relaunch_case{"its copy on a disc mounted in the temporary folder",
                      "/tmp/nimbrel-disc-a1B2c3/nimbrel-installer", "/tmp/", "/tmp", false},
        relaunch_case{"its copy under TMPDIR", "/var/t/nimbrel-disc-Zz9999/nimbrel-installer", "/var/",
                      "/var/t/", false},
        relaunch_case{"a disc folder that looks like a copy but is not under the temporary folder",
                      "/media/dvd/nimbrel-disc-a1B2c3/nimbrel-installer", "/media/dvd/", "/tmp", true},
        relaunch_case{"a copy folder name of the wrong length", "/tmp/nimbrel-disc-abc/nimbrel-installer",
                      "/tmp/", "/tmp", true},
        relaunch_case{"a copy one folder deeper", "/tmp/nimbrel-disc-a1B2c3/x/nimbrel-installer", "/tmp/",
                      "/tmp", true}),
    [](const testing::TestParamInfo<relaunch_case>& param_info)
    { return test_param_name(param_info.param.label); });

TEST(EntryRelaunchCopy, GoesIntoAPrivateFolderThatIsNeverRelaunchedAgain)
{
    test_temp_dir disc("disc");
    test_temp_dir temp("temp");
    // test_temp_dir paths end with "/", so appending a name gives a file directly inside it.
    const std::string exe = disc + "nimbrel-installer";
    ASSERT_TRUE(test_write_file(exe, "#!/bin/sh\nexit 0\n"));
    // The executable is a small shell script, made runnable so the copy's permission bits can be
    // compared with 0755.
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    // Dropping the trailing "/" gives the base in the form entry_temp_base returns, e.g. "/tmp"
    // rather than "/tmp/".
    const std::string base = temp.path().substr(0, temp.path().size() - 1);

    // Returns the copy's full path, or an empty string on failure.
    const std::string copy = entry_copy_for_relaunch(exe, base);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(test_read_file(copy), test_read_file(exe));
    struct stat copy_stat = {};
    ASSERT_EQ(stat(copy.c_str(), &copy_stat), 0);
    // The copy keeps the original's permission bits; masking with 0777 ignores the file-type bits
    // of st_mode.
    EXPECT_EQ(copy_stat.st_mode & 0777, 0755u);
    // The copy sits directly in its own folder, so cutting at the last "/" gives that folder.
    const std::string folder = copy.substr(0, copy.rfind('/'));
    struct stat folder_stat = {};
    ASSERT_EQ(stat(folder.c_str(), &folder_stat), 0);
    // 0700: only the owner may read, write or enter the copy's folder.
    EXPECT_EQ(folder_stat.st_mode & 0777, 0700u);
    // The new folder's name and place are recognised, so starting the copy does not lead to
    // another relaunch.
    EXPECT_TRUE(entry_is_relaunch_copy(copy, base));
    EXPECT_FALSE(entry_should_relaunch(copy, disc, base));

    // A second relaunch gets a folder of its own.
    const std::string second = entry_copy_for_relaunch(exe, base);
    ASSERT_FALSE(second.empty());
    // Each call makes a fresh folder, so two relaunches never share or overwrite a copy.
    EXPECT_NE(second, copy);
}

// A missing source, a folder given as the executable, and a missing base each yield an empty
// string rather than a path.
TEST(EntryRelaunchCopy, AFailedCopyLeavesNothingAndIsReported)
{
    test_temp_dir temp("temp");
    const std::string base = temp.path().substr(0, temp.path().size() - 1);
    EXPECT_EQ(entry_copy_for_relaunch(temp + "no-such-program", base), "");
    EXPECT_EQ(entry_copy_for_relaunch("/media/dvd/", base), "");
    std::vector<std::string> names;
    // After the two failed copies under base, its folder is still empty: no half-made private
    // folder is left behind.
    ASSERT_TRUE(test_folder_names(temp, names, true));
    EXPECT_TRUE(names.empty());
    // The base does not exist, so no private folder can be made in it.
    EXPECT_EQ(entry_copy_for_relaunch(temp + "x", temp + "missing-base"), "");
}

// entry_temp_base uses $TMPDIR with its trailing slash removed, and falls back to "/tmp" when the
// variable is empty or unset.
TEST(EntryTempBase, FollowsTmpdir)
{
    // getenv's pointer may be invalidated by the setenv calls below, so its text is copied into
    // kept before TMPDIR changes.
    const char* saved = getenv("TMPDIR");
    const std::string kept = saved != nullptr ? saved : "";
    setenv("TMPDIR", "/var/tmp/x/", 1);
    EXPECT_EQ(entry_temp_base(), "/var/tmp/x");
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(entry_temp_base(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(entry_temp_base(), "/tmp");
    // Restored only if it was set before; otherwise the unsetenv above already left it as it was.
    if (saved != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
}

// The report names the program's folder, the home folder for the desktop and the applications, a fresh
// private temporary folder under $TMPDIR and the per-user folder, which it makes.
TEST(EntryFolderReport, LogsEachFolderOnItsOwnLineThenAnEmptyLine)
{
    const test_temp_dir home("report_home");
    const test_temp_dir temp("report_temp");
    const test_temp_dir logs("report_log");
    const char* saved_home = getenv("HOME");
    const char* saved_temp = getenv("TMPDIR");
    const std::string kept_home = saved_home != nullptr ? saved_home : "";
    const std::string kept_temp = saved_temp != nullptr ? saved_temp : "";
    // HOME is given without its trailing slash; the expected lines show the report adds one.
    setenv("HOME", home.path().substr(0, home.path().size() - 1).c_str(), 1);
    setenv("TMPDIR", temp.path().c_str(), 1); // given with its trailing "/", which the report must not double
    remove_os_temp_dir(); // the temporary folder is made again, under this TMPDIR
    // Read from /proc/self/exe, so the expected first line follows wherever the test binary runs.
    const std::string program_folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";

    // xer is opened on a fresh file, so the report's lines can be read back whole and alone.
    xer.open(logs + "log.txt");
    entry_folder_report();
    const std::string report = test_read_file(logs + "log.txt"); // flushed by the report itself
    xer.close();
    // Drops the temporary folder the report made under this test's TMPDIR, so later callers get
    // one made under the restored TMPDIR.
    remove_os_temp_dir();
    // HOME and TMPDIR are restored before any assertion, because a failing ASSERT returns from the
    // test and would leave them changed for later tests.
    if (saved_home != nullptr)
        setenv("HOME", kept_home.c_str(), 1);
    else
        unsetenv("HOME");
    if (saved_temp != nullptr)
        setenv("TMPDIR", kept_temp.c_str(), 1);
    else
        unsetenv("TMPDIR");

    // temp already ends with "/", so finding this prefix shows the report did not double the
    // slash; what follows it on the line is mkdtemp's part.
    const std::string temp_line = "os_dir_temp\t\t\t=" + temp + "nim-brel-";
    const size_t temp_at = report.find(temp_line);
    ASSERT_NE(temp_at, std::string::npos) << report;
    const size_t temp_end = report.find('\n', temp_at);
    // The text between the prefix and the end of the line, e.g. six random characters and a "/".
    const std::string made_temp = report.substr(temp_at + temp_line.size(), temp_end - temp_at - temp_line.size());
    EXPECT_EQ(made_temp.size(), 7u) << "six characters of mkdtemp and a \"/\": " << made_temp;
    EXPECT_EQ(made_temp.back(), '/');
    // The tab counts align the "=" signs, and the report ends with an empty line.
    EXPECT_EQ(report, "os_dir_this_app\t\t=" + program_folder + "\nos_dir_desktop\t\t=" + home +
                          "\nos_dir_default_apps\t=" + home + "\nos_dir_temp\t\t\t=" + temp + "nim-brel-" +
                          made_temp + "\nos_dir_prefs\t\t\t=" + home + ".nim-brel/\n\n");
    EXPECT_TRUE(std::filesystem::is_directory(home + ".nim-brel")) << "asking for the per-user folder makes it";
}

// One row: the arguments after the program name, then the expected go_scenery, stg[1298],
// launch_app_name and cmd_line_path.
struct path_case
{
    const char* label;
    std::vector<const char*> args;
    int scenery;
    int betas;
    const char* app_name;
    const char* path;
};

class PathArgument : public testing::TestWithParam<path_case>
{
protected:
    // Every row starts from default preferences with stg[1298] at 7 and the launch name at its
    // flag-1 value, so rows that leave them untouched can be told apart.
    void SetUp() override
    {
        stg = stg_class();
        stg[1298] = 7; // the preference's value, to see whether the argument overrides it
        go_scenery = 0;
        cmd_line_path.clear();
        launch_app_name = entry_launch_app_name(1);
    }
    // These are globals shared with other tests, so they are put back to their defaults.
    void TearDown() override
    {
        stg = stg_class();
        go_scenery = 0;
        cmd_line_path.clear();
        launch_app_name.clear();
    }
};

TEST_P(PathArgument, SetsTheFolderTheNameAndThePrefixes)
{
    const path_case& c = GetParam();
    std::vector<const char*> argv = {"nimbrel-installer"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    entry_read_path_argument(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(go_scenery, c.scenery);
    EXPECT_EQ(stg[1298], c.betas);
    EXPECT_EQ(launch_app_name, c.app_name);
    EXPECT_EQ(cmd_line_path, c.path);
}

// From the rows: only "-path" as the first argument with a separate value is read. A value longer
// than three characters may start with "SCN" and then "BTA", each setting its value to 1. When the
// value is read, stg[1298] is set to 0 or 1, never left at 7. Text after the last "/" becomes the
// launch name unless it is empty, and the part up to that "/" becomes the folder.
INSTANTIATE_TEST_SUITE_P(
    Entry, PathArgument,
    testing::Values(
        path_case{"both prefixes", {"-path", "SCNBTA/home/u/Nimbrel-x"}, 1, 1, "Nimbrel-x", "/home/u/"},
        path_case{"scenery after beta is no prefix", {"-path", "BTASCN/x"}, 0, 1, "x", "SCN/"},
        path_case{"a folder", {"-path", "/opt/sim/"}, 0, 0, "Nimbrel-x86_64", "/opt/sim/"},
        path_case{"three characters are no prefix", {"-path", "SCN"}, 0, 0, "SCN", ""},
        path_case{"a bare name", {"-path", "foo"}, 0, 0, "foo", ""},
        path_case{"only the scenery prefix", {"-path", "SCNx"}, 1, 0, "x", ""},
        path_case{"two dashes", {"--path=/x"}, 0, 7, "Nimbrel-x86_64", ""},
        path_case{"not the first argument", {"--lang=en", "-path", "/x/y"}, 0, 7, "Nimbrel-x86_64", ""},
        path_case{"no value", {"-path"}, 0, 7, "Nimbrel-x86_64", ""}),
    [](const testing::TestParamInfo<path_case>& param_info)
    { return test_param_name(param_info.param.label); });

// The flag picks the launch name: 1 gives the x86_64 name and 0 the i386 one.
TEST(EntryLaunchName, FollowsTheShellsWordSize)
{
    EXPECT_EQ(entry_launch_app_name(1), "Nimbrel-x86_64");
    EXPECT_EQ(entry_launch_app_name(0), "Nimbrel-i386");
}

struct os_case
{
    const char* label;
    // Expected value of stg[0] after entry_init_settings.
    const char* arg; // null: no option
    int system;
};

class OsOption : public testing::TestWithParam<os_case>
{
protected:
    void TearDown() override
    {
        cmdline = UTL_cmdline();
        stg = stg_class();
        sim_info.clear();
    }
};

TEST_P(OsOption, ChoosesTheTargetSystemExactly)
{
    std::vector<const char*> argv = {"nimbrel-installer"};
    if (GetParam().arg != nullptr)
        argv.push_back(GetParam().arg);
    cmdline = UTL_cmdline();
    cmdline.parse_unix(static_cast<int>(argv.size()), argv.data());
    // Each field is preset to a nonzero or left-over value, so the checks show that
    // entry_init_settings resets them.
    stg[0] = 9;
    stg[1] = 4;
    stg[1300] = 5;
    stg[1301] = 6;
    sim_info.release_dir = "left over";
    sim_info.data_src = INS_SRC_NET;
    entry_init_settings();
    // Only stg[0] depends on the option; the other fields are reset whatever it says.
    EXPECT_EQ(stg[0], GetParam().system);
    EXPECT_EQ(stg[1], 0);
    EXPECT_EQ(stg[1300], 0);
    EXPECT_EQ(stg[1301], 0);
    EXPECT_EQ(sim_info.release_dir, "");
    EXPECT_EQ(sim_info.data_src, INS_SRC_NONE);
}

// Only an exact upper-case "ALL", "APL", "IBM" or "LIN" after "--os=" chooses 0 to 3. Lower case,
// a missing value or a longer word all give 3, the same as no option.
INSTANTIATE_TEST_SUITE_P(Entry, OsOption,
                         testing::Values(os_case{"none", nullptr, 3}, os_case{"all", "--os=ALL", 0},
                                         os_case{"apple", "--os=APL", 1}, os_case{"ibm", "--os=IBM", 2},
                                         os_case{"linux", "--os=LIN", 3},
                                         os_case{"lower case", "--os=apl", 3}, os_case{"no value", "--os", 3},
                                         os_case{"longer", "--os=ALLX", 3}),
                         [](const testing::TestParamInfo<os_case>& param_info)
                         { return test_param_name(param_info.param.label); });

// The wizard the entry opens, built from scripted reusable steps, with and without installed copies.
class EntryWizard : public ins_engine_test
{
protected:
    // Each test starts without that per-user file and with an empty list of found copies, so what
    // is offered depends only on what the test itself registers.
    void SetUp() override
    {
        ins_engine_test::SetUp();
        std::error_code ignored;
        std::filesystem::remove(test_home_dir() + ".nim-brel/nim-brel_install_10.txt", ignored);
        all_nimbrelsystems.clear();
        launch_app_name = "Nimbrel-x86_64";
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove(test_home_dir() + ".nim-brel/nim-brel_install_10.txt", ignored);
        all_nimbrelsystems.clear();
        g_wizard = nullptr;
        launch_app_name.clear();
        UTL_set_registry_copy_test(nullptr);
        ins_engine_test::TearDown();
    }

    // Gives `folder` what an installed copy holds: its four folders and the simulator's executable.
    static void make_copy(const std::string& folder)
    {
        // Uses launch_app_name, set in SetUp, so the executable has the name the check looks for.
        for (const char* name : {"Airfoils", "Instructions", "Output", "Resources"})
            std::filesystem::create_directories(folder + name);
        // Mode 0755 makes the file executable; the test of registered folders shows that both the
        // name and the executable bit are required.
        test_put_file(folder, launch_app_name, "#!/bin/sh\n", 0755);
    }

    test_step_kit kit;
};

TEST_F(EntryWizard, WithoutAnInstalledCopyTheDemoWizardWelcomes)
{
    // entry_start_wizard opens the wizard and sets g_wizard to the step it lands on.
    demo_install_wizard wizard(nullptr, kit);
    entry_start_wizard(wizard);
    ASSERT_EQ(g_wizard, wizard.steps.front());
    wizard_screen screen;
    EXPECT_EQ(g_wizard->go(screen), g_wizard);
    EXPECT_EQ(screen.title, "Welcome");
    // The welcome leads to the demo wizard's second step, has no Back and offers no choices.
    EXPECT_EQ(screen.next, wizard.steps[1]);
    EXPECT_EQ(screen.back, WIZARD_NONE);
    EXPECT_TRUE(screen.choice_targets.empty());
}

// With one registered copy, the first screen is an untitled choice with no Next. Its three targets
// are the sim wizard's first step, the update wizard's first step (a net_start) and the demo
// wizard's second step, which is where a fresh install continues.
TEST_F(EntryWizard, WithAnInstalledCopyTheFirstScreenOffersRunUpdateAndASecondCopy)
{
    test_temp_dir copy("copy");
    make_copy(copy);
    UTL_register_nimbrel(copy);
    demo_install_wizard wizard(nullptr, kit);
    entry_start_wizard(wizard);
    ASSERT_EQ(all_nimbrelsystems.size(), 1u);
    wizard_screen screen;
    g_wizard->go(screen);
    EXPECT_EQ(screen.title, "");
    EXPECT_EQ(screen.next, WIZARD_NONE);
    EXPECT_EQ(screen.back, WIZARD_NONE);
    ASSERT_EQ(screen.choice_targets.size(), 3u);
    EXPECT_EQ(screen.choice_targets[0], wizard.sim_wizard->steps.front());
    ASSERT_NE(dynamic_cast<net_start*>(screen.choice_targets[1]), nullptr);
    EXPECT_EQ(screen.choice_targets[1], wizard.update_wizard->steps.front());
    EXPECT_EQ(screen.choice_targets[2], wizard.steps[1]);
    EXPECT_EQ(screen.choice_labels[1], "Update the Nimbrel Demo");
}

// Any existing folder may be named in the registry; only one that is an installed copy is offered, so an
// update never goes into a folder of the user's that was no copy.
TEST_F(EntryWizard, RegisteredFoldersThatAreNoCopiesAreNotOffered)
{
    test_temp_dir plain("plain");
    test_put_file(plain, "notes.txt", "the user's own");
    test_temp_dir without_simulator("without_simulator");
    make_copy(without_simulator);
    // Removing the executable leaves the four folders but no simulator.
    ASSERT_EQ(unlink((without_simulator + launch_app_name).c_str()), 0);
    test_temp_dir not_executable("not_executable");
    make_copy(not_executable);
    // The executable is present but not runnable.
    ASSERT_EQ(chmod((not_executable + launch_app_name).c_str(), 0644), 0);
    for (const test_temp_dir* folder : {&plain, &without_simulator, &not_executable})
        UTL_register_nimbrel(*folder);

    demo_install_wizard first(nullptr, kit);
    entry_start_wizard(first);
    // None of the three folders counts as a copy, so the list stays empty and the plain Welcome
    // screen shows.
    EXPECT_TRUE(all_nimbrelsystems.empty());
    wizard_screen screen;
    g_wizard->go(screen);
    EXPECT_EQ(screen.title, "Welcome");
    EXPECT_TRUE(screen.choice_targets.empty());

    test_temp_dir copy("copy");
    make_copy(copy);
    UTL_register_nimbrel(copy);
    demo_install_wizard second(nullptr, kit);
    entry_start_wizard(second);
    // With the three rejected folders still registered, a real copy is the only entry, stored with
    // its trailing "/".
    EXPECT_EQ(all_nimbrelsystems, std::vector<std::string>{copy.path()});
}

// In the program's window the engine's questions are put to the user: the legacy screens take over from
// the scripted default, which would answer every question with 3 (for the leave question: stay, unasked).
TEST(EntryScreens, TheWindowScreensAskTheEnginesQuestions)
{
    // ins_set_screens returns the screens it replaces, so swapping back reveals what
    // entry_use_window_screens installed and restores the earlier screens.
    ins_scripted_screens before;
    ins_screens_class* const earlier = ins_set_screens(&before);
    entry_use_window_screens();
    ins_screens_class* const installed = ins_set_screens(earlier);
    EXPECT_NE(installed, &before);
    EXPECT_NE(dynamic_cast<ins_legacy_screens*>(installed), nullptr);
    // The scripted screens were never asked a question, so the window screens took over before any
    // was put.
    EXPECT_TRUE(before.abort_questions().empty());
}

TEST_F(EntryWizard, OpeningFollowsTheFirstStepsRedirections)
{
    wizard_collection wizard(nullptr);
    std::vector<std::string> log;
    std::vector<test_step*> steps = add_test_steps(wizard, {"a", "b", "c"}, &log);
    // open_result chains a to b to c.
    steps[0]->open_result = steps[1];
    steps[1]->open_result = steps[2];
    entry_start_wizard(wizard);
    EXPECT_EQ(g_wizard, steps[2]);
    // Opening follows each redirection in turn: every step opens once, in order, and g_wizard ends
    // on the last.
    EXPECT_EQ(log, (std::vector<std::string>{"a.open", "b.open", "c.open"}));
}

} // namespace
