// labels: unit
#include "core/ui/hl_init.h"

#include "core/files/FILE_paths.h"
#include "core/sockets/PCSBSocket.h"
#include "core/thread/UTL_log.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(ShellGlobals, MachineRecordIsFilledBeforeMain)
{
    EXPECT_STREQ(mnw.platform_tag, "LIN_64bit");
    EXPECT_EQ(mnw.is_64bit, 1);
    EXPECT_EQ(mnw.page_size, static_cast<int>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(case_sensitive, 1);
}

TEST(ShellGlobals, FinishupWritesTheLogAndClosesTheFile)
{
    const test_temp_dir folder("finish");
    const std::string path = folder + "log.txt";
    xer.open(path, std::ios::out | std::ios::trunc);
    nimbrel_log_start();
    nimbrel_log_write(1, "SYS", "last words");
    MACIBM_finishup(0);
    EXPECT_FALSE(xer.is_open());
    EXPECT_EQ(test_read_file(path), "0:00:00.000 I/SYS: last words\n");
    nimbrel_log_stop();
    xer.clear();
}

TEST(AppPath, NamesTheRunningProgramAndItsFolder)
{
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    case_sensitive = 0;
    std::string path;
    MACIBM_set_app_path(&path, app_path_exe);
    EXPECT_EQ(path, exe);
    EXPECT_EQ(case_sensitive, 1);
    MACIBM_set_app_path(&path, app_path_folder);
    EXPECT_EQ(path, exe.substr(0, exe.rfind('/') + 1));
}

// A request to end the installer (its fatal-signal handlers are installed at start-up) removes the private
// temporary folder, and the program still ends by that signal.
TEST(ShellGlobals, EndRequestsRemoveThePrivateTemporaryFolder)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
    {
        // The death test's child runs this test again from its start: the folder's name must not be random.
        const std::string tmpdir = test_home_dir() + "signal_tmp_" + std::to_string(signal_number) + "/";
        fs::create_directories(tmpdir);
        EXPECT_EXIT(
            {
                setenv("TMPDIR", tmpdir.c_str(), 1);
                std::string temp;
                get_OS_abs_path(os_dir_temp, temp);
                test_put_file(temp, "server_list_10.txt", "x");
                fs::create_directories(temp + "a/b");
                test_put_file(temp + "a/b/", "c.txt", "y");
                MACIBM_flush_log_on_fatal_signals();
                raise(signal_number);
            },
            testing::KilledBySignal(signal_number), "");
        std::vector<std::string> names;
        ASSERT_TRUE(test_folder_names(tmpdir, names, true));
        EXPECT_EQ(names, std::vector<std::string>{}) << strsignal(signal_number);
    }
}

// ---- Launching other programs ----

struct launch_result
{
    bool launched = false;
    int status = -1;
    std::string out;
};

// Launches, waits for the only child of the test and checks that the "Launched PID" line named it.
// Standard output stays captured until the child has ended, since the child writes to it too.
static launch_result launch_and_wait(const char* path, char* const* args)
{
    launch_result result;
    testing::internal::CaptureStdout();
    result.launched = WIN_launch_app(path, args);
    fflush(stdout);
    int status = 0;
    const pid_t child = result.launched ? waitpid(-1, &status, 0) : -1;
    result.out = testing::internal::GetCapturedStdout();
    // The child's own output may come first.
    const size_t line = result.out.find("Launched PID: ");
    int named = -1;
    if (child > 0 && line != std::string::npos &&
        sscanf(result.out.c_str() + line, "Launched PID: %d\n", &named) == 1 && named == child)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(Launch, RunsTheProgramWithItsArguments)
{
    const test_temp_dir folder("launch");
    const std::string out = folder + "out.txt";
    const std::string script = "echo \"$0|$1\" > '" + out + "'";
    char* args[] = {const_cast<char*>("-c"), const_cast<char*>(script.c_str()), const_cast<char*>("first"),
                    nullptr};
    const launch_result result = launch_and_wait("/bin/sh", args);
    EXPECT_TRUE(result.launched);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Launched PID: ", 0), 0u) << result.out;
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_EQ(test_read_file(out), "first|\n");

    EXPECT_EQ(launch_and_wait("/bin/true", nullptr).status, 0);
}

// The parent hears of the failed exec, reaps the child and reports the failure.
TEST(Launch, AProgramThatCannotRunIsAFailedLaunch)
{
    const test_temp_dir folder("launch");
    test_put_file(folder, "plain.txt", "not a program\n", 0644);
    test_put_file(folder, "bad_interpreter.sh", "#!/nonexistent/interpreter\n", 0755);
    const std::string cases[] = {"/nonexistent/program", folder + "plain.txt", folder + "bad_interpreter.sh"};
    for (const std::string& path : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(WIN_launch_app(path.c_str(), nullptr)) << path;
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Execv error: "), std::string::npos) << path << ": " << out;
        EXPECT_EQ(out.find("Launched PID"), std::string::npos) << path << ": " << out;
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << path << ": the child was left unreaped";
        EXPECT_EQ(errno, ECHILD);
    }
}

// The descriptors a running process holds, ascending.
static std::vector<int> descriptors_of(pid_t pid)
{
    std::vector<int> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        found.push_back(std::stoi(entry.path().filename().string()));
    std::sort(found.begin(), found.end());
    return found;
}

// The started program gets none of the installer's descriptors: not its log, not a socket, not one that a
// library opened without close-on-exec; and it runs in the folder that holds it (the copy's folder), so
// that its relative paths mean the same as when it is started from there. The program is a copy of
// sleep(1), which opens nothing that it keeps, so its descriptors are exactly what it inherited.
TEST(Launch, TheProgramHoldsOnlyTheStandardDescriptorsAndStartsInItsFolder)
{
    const test_temp_dir folder("launch");
    const std::string copy = folder + "copy/";
    fs::create_directories(copy);
    fs::copy_file("/bin/sleep", copy + "sim");
    xer.open(folder + "log.txt", std::ios::out | std::ios::trunc);
    ASSERT_TRUE(xer.is_open());
    const PCSBSocket socket(0, false);
    const int stray = open((folder + "stray.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(stray, 0);

    // Started from elsewhere, through a path relative to the current folder.
    const std::string relative = fs::relative(copy + "sim", fs::current_path()).string();
    char* args[] = {const_cast<char*>("60"), nullptr};
    testing::internal::CaptureStdout();
    const bool launched = WIN_launch_app(relative.c_str(), args);
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    close(stray);
    xer.close();
    ASSERT_TRUE(launched) << out;
    int pid = -1;
    ASSERT_EQ(sscanf(out.c_str(), "Launched PID: %d\n", &pid), 1) << out;

    const std::vector<int> standard{0, 1, 2};
    std::vector<int> held;
    test_eventually([&] { return (held = descriptors_of(pid)) == standard; }, 5000);
    std::error_code error;
    const fs::path started_in = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(held, standard);
    EXPECT_EQ(started_in, fs::canonical(copy)) << error.message();
}

// ---- The 499-byte limit on the executable's path ----

// Run by a copy of this program placed at a long path (see below); reports what it found.
TEST(AppPathChild, ReportsItsPath)
{
    const char* report = getenv("NIM_APP_PATH_REPORT");
    if (report == nullptr)
        GTEST_SKIP() << "only run by AppPath.LongPathsFallBackToTheCurrentFolder";
    testing::internal::CaptureStdout();
    std::string exe, folder;
    MACIBM_set_app_path(&exe, app_path_exe);
    MACIBM_set_app_path(&folder, app_path_folder);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(test_write_file(report, exe + "\n" + folder + "\n" + printed));
}

// A copy of this test program at a path of exactly `length` characters, inside `folder`.
static std::string copy_self_to_path_of_length(const test_temp_dir& folder, size_t length)
{
    std::string dir = fs::canonical(folder.path()).string() + "/";
    while (length - dir.size() > 200)
    {
        dir += std::string(150, 'd') + "/";
        fs::create_directory(dir);
    }
    const std::string exe = dir + std::string(length - dir.size(), 'x');
    fs::copy_file("/proc/self/exe", exe);
    fs::permissions(exe, fs::perms::owner_all);
    return exe;
}

TEST(AppPath, LongPathsFallBackToTheCurrentFolder)
{
    for (const size_t length : {498u, 499u, 700u})
    {
        const test_temp_dir deep("deep");
        const std::string exe = copy_self_to_path_of_length(deep, length);
        const std::string report = test_home_dir() + "report-" + std::to_string(length) + ".txt";
        setenv("NIM_APP_PATH_REPORT", report.c_str(), 1);
        char filter[] = "--gtest_filter=AppPathChild.*";
        char* args[] = {filter, nullptr};
        const launch_result result = launch_and_wait(exe.c_str(), args);
        unsetenv("NIM_APP_PATH_REPORT");
        ASSERT_EQ(result.status, 0) << result.out;

        const std::string text = test_read_file(report);
        if (length < 499)
        {
            EXPECT_EQ(text, exe + "\n" + exe.substr(0, exe.rfind('/') + 1) + "\n");
            continue;
        }
        EXPECT_EQ(text.rfind("./\n./\nWARNING: Nimbrel is stored too deeply in the file system, so I\n", 0),
                  0u)
            << length << ": " << text;
        EXPECT_NE(text.find("of strDIM-1 can find it. If you don't know what's causing this, email\n"),
                  std::string::npos);
    }
}
