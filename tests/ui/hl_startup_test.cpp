// labels: unit
// Runs the built program and checks what it prints, how it exits and the log file it writes.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct run_result
{
    std::string out;
    int status = -1;
};

static std::string program_path()
{
    const char* dir = getenv("NIM_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/nimbrel-installer";
}

// Quotes one argument for the shell that popen starts.
static std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the program without a display: start-up writes the log and then ends with status 1 where it would
// open the window (the window's own tests run it under an X server).
static run_result run_program(const std::string& arguments)
{
    run_result result;
    FILE* pipe = popen(
        ("env -u DISPLAY " + shell_quoted(program_path()) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.out.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

static std::string home_log_path()
{
    return std::string(getenv("HOME")) + "/Nimbrel Installer Log.txt";
}

struct exit_case
{
    const char* arguments;
    const char* output_start;
    bool whole_output;
};

TEST(InstallerProgram, ExitOptionsPrintAndExitWithStatusZero)
{
    const exit_case cases[] = {
        {"--version", "Nimbrel Demo Installer 3.34r1\n", true},
        {"--help --version", "Nimbrel Demo Installer 3.34r1\n", true},
        {"-h", "Usage: Nimbrel [options...]\n\n", false},
        {"--help", "Usage: Nimbrel [options...]\n\n", false},
        {"--fps_test=123 --help", "FRAMERATE TEST\nA stationary framerate test is not meaningful.", false},
        {"--fps_test --load_smo=x --help", "Usage: Nimbrel [options...]\n\n", false},
        {"--cmnds=sim/operation/", "quit\nscreenshot\n", true},
        {"--cmnds=no/such/", "", true},
        {"'--cmnds=all'", "sim/none/none                                      Do nothing at all!\n", false},
        {"--version=\"x y\" --log_path=/nonexistent/x.txt", "Nimbrel Demo Installer 3.34r1\n", true},
    };
    for (const exit_case& c : cases)
    {
        std::remove(home_log_path().c_str());
        const run_result result = run_program(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments;
        if (c.whole_output)
            EXPECT_EQ(result.out, c.output_start) << c.arguments;
        else
            EXPECT_EQ(result.out.rfind(c.output_start, 0), 0u) << c.arguments << "\n" << result.out;
        EXPECT_TRUE(test_read_file(home_log_path()).empty()) << c.arguments << ": exit options write no log";
    }
}

TEST(InstallerProgram, PlainRunWritesTheLogIntoHome)
{
    std::remove(home_log_path().c_str());
    const run_result result = run_program("");
    EXPECT_EQ(result.status, 1) << "no display";
    const std::string log = test_read_file(home_log_path());
    EXPECT_EQ(log.rfind("Installer log.txt for Nimbrel Demo Installer 3.34r1 compiled on ", 0), 0u) << log;
    EXPECT_NE(log.find("\nInstaller started on "), std::string::npos) << log;
    EXPECT_NE(log.find("please send us this file."), std::string::npos) << log;
    EXPECT_EQ(log.find("command line options"), std::string::npos) << "no option block without options";
    EXPECT_EQ(log.find(" I/SYS: "), std::string::npos) << "it ends before it logs its start:\n" << log;
}

TEST(InstallerProgram, CrashReporterRunOpensNoLogFile)
{
    std::remove(home_log_path().c_str());
    const run_result result = run_program("--send_report");
    EXPECT_EQ(result.status, 1) << "no display";
    EXPECT_TRUE(test_read_file(home_log_path()).empty());
}

TEST(InstallerProgram, OptionsAreListedAndLogPathIsObeyed)
{
    const test_temp_dir dir("logpath");
    const std::string path = dir + "chosen log.txt";
    const run_result result =
        run_program(shell_quoted("--log_path=" + path) + " --zeta --alpha=\"1 2\" --lang=fr");
    EXPECT_EQ(result.status, 1) << "no display";
    EXPECT_EQ(result.out, "Log path changed to: " + path + "\n");
    const std::string log = test_read_file(path);
    const std::string dashes(67, '-');
    const std::string block =
        dashes + "\nApplication was launched with the following command line options...\n" +
        "\t'--alpha'='1 2'\n\t'--lang'='fr'\n\t'--log_path'='" + path + "'\n\t'--zeta'\n" + dashes + "\n\n";
    EXPECT_NE(log.find(block), std::string::npos) << log;
}

TEST(InstallerProgram, OptionBlockHidesAProxysUserNameAndPassword)
{
    const test_temp_dir dir("proxylog");
    const std::string path = dir + "log.txt";
    run_program(shell_quoted("--log_path=" + path) +
                " --pref:_proxy_host=http://joe:s3cret@proxy.example:3128");
    const std::string log = test_read_file(path);
    EXPECT_NE(log.find("\t'--pref:_proxy_host'='http://***@proxy.example:3128'\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("joe"), std::string::npos);
}

TEST(InstallerProgram, LogWritesTheMachineDescriptionAndTheFolderLine)
{
    const test_temp_dir dir("folderline");
    const std::string path = dir + "log.txt";
    const run_result result = run_program(shell_quoted("--log_path=" + path));
    EXPECT_EQ(result.status, 1) << "no display";
    const std::string log = test_read_file(path);
    const size_t memory = log.find("\nMemTotal:");
    const size_t folder = log.find("\n\nNimbrel-System folder:'', case sensitive=1\n\n");
    const size_t options = log.find("Application was launched with the following command line options");
    EXPECT_NE(memory, std::string::npos) << log;
    EXPECT_NE(folder, std::string::npos) << log;
    EXPECT_LT(memory, folder) << "the folder line follows the machine description";
    EXPECT_LT(folder, options) << "and comes before the option block";
}

// A log that cannot be opened where it was asked for goes to a file of its own in the temporary folder.
TEST(InstallerProgram, UnwritableLogPathFallsBackToTheTemporaryFolder)
{
    const test_temp_dir tmp("tmpdir");
    FILE* pipe = popen(("env -u DISPLAY TMPDIR=" + shell_quoted(tmp.path()) + " " +
                        shell_quoted(program_path()) + " --log_path=/nonexistent/dir/log.txt 2>&1 >/dev/null")
                           .c_str(),
                       "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        err.append(buffer, got);
    EXPECT_NE(pclose(pipe), 0);
    const std::string start =
        "WARNING: could not open the log file \"/nonexistent/dir/log.txt\"; the log goes to \"";
    const size_t at = err.find(start);
    ASSERT_NE(at, std::string::npos) << err;
    const size_t end = err.find('"', at + start.size());
    const std::string fallback = err.substr(at + start.size(), end - at - start.size());
    EXPECT_EQ(fallback.rfind(tmp.path() + "Nimbrel Installer Log-", 0), 0u) << fallback;
    EXPECT_NE(test_read_file(fallback).find("Installer started on "), std::string::npos) << fallback;
}
