// labels: unit
#include "core/ui/win_url.h"

#include "core/thread/UTL_log.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// A stand-in for the desktop's opener, first on the PATH: it records the address it was given.
class WinOpenUrl : public testing::Test
{
protected:
    // The opener script goes into m_bin, so that folder is put ahead of the saved PATH for every
    // test. The log is started here so a test can read back what a failed launch wrote.
    void SetUp() override
    {
        const char* path = getenv("PATH");
        m_saved_path = path ? path : "";
        // TearDown puts the saved value back. A PATH that was unset comes back as an empty one,
        // because an absent value is saved as "".
        setenv("PATH", (m_bin + ":" + m_saved_path).c_str(), 1);
        nimbrel_log_start();
    }
    void TearDown() override
    {
        nimbrel_log_stop();
        setenv("PATH", m_saved_path.c_str(), 1);
    }

    void install_opener()
    {
        // The script writes under a temporary name and then renames it, so wait_for_opened never
        // reads a half-written file. printf '%s' keeps the address exactly, without a trailing
        // newline.
        const std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > '" + m_bin + "opened.tmp'\nmv '" + m_bin +
                                   "opened.tmp' '" + m_bin + "opened.txt'\n";
        ASSERT_TRUE(test_write_file(m_bin + "xdg-open", script));
        ASSERT_EQ(chmod((m_bin + "xdg-open").c_str(), 0755), 0);
    }

    std::string wait_for_opened() const
    {
        // WIN_open_url can return before the opener has run, so the file's appearance is polled
        // rather than checked once.
        test_eventually([this] { return access((m_bin + "opened.txt").c_str(), F_OK) == 0; }, 5000);
        return test_read_file(m_bin + "opened.txt");
    }

    const test_temp_dir m_bin{"bin"};
    std::string m_saved_path;
};

TEST_F(WinOpenUrl, HandsTheAddressToTheDesktopOpener)
{
    install_opener();
    // The space, '?' and '&' check that the address reaches the opener as a single argument,
    // unchanged.
    WIN_open_url("http://127.0.0.1:18080/_lookup_10_/a page.html?x=1&y=2");
    EXPECT_EQ(wait_for_opened(), "http://127.0.0.1:18080/_lookup_10_/a page.html?x=1&y=2");
}

TEST_F(WinOpenUrl, MissingOpenerIsLoggedAndPrinted)
{
    // With PATH holding only the still-empty bin folder there is no opener to find. The launch
    // then fails with ENOENT, which the printed message carries as a number.
    setenv("PATH", m_bin.path().c_str(), 1);
    testing::internal::CaptureStdout();
    WIN_open_url("http://example.invalid/");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Open URL http://example.invalid/ failed: " + std::to_string(ENOENT) + "\n");
    std::vector<std::string> lines;
    nimbrel_log_get_line_range(0, nimbrel_log_get_line_count(4000), 4000, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Cannot open http://example.invalid/"), std::string::npos);
}

TEST_F(WinOpenUrl, TestSeamTakesTheAddressInstead)
{
    install_opener();
    std::string seen;
    // The seam is cleared right after the call, so a later test in the same process launches the
    // real opener again.
    WIN_set_url_opener([&seen](const std::string& url) { seen = url; });
    WIN_open_url("http://example.invalid/x");
    WIN_set_url_opener(nullptr);
    EXPECT_EQ(seen, "http://example.invalid/x");
    // The opener script is installed, yet opened.txt must not exist, which shows the seam replaced
    // the launch.
    EXPECT_NE(access((m_bin + "opened.txt").c_str(), F_OK), 0);
}
