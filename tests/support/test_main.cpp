#include "tests/support/test_display.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Defined only in the window test programs (CTest label xvfb).
bool test_display_missing(std::string* why) __attribute__((weak));

// A test never sees the real home folder or the shared temporary folder: both point into a
// fresh private folder made for this run. The folder is removed after a passing run.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Only the window test programs define the check (tests/support/test_display.h).
    std::string why;
    if (&test_display_missing != nullptr && !testing::FLAGS_gtest_list_tests && test_display_missing(&why))
    {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    const bool owns_home = getenv("NIM_TEST_HOME") == nullptr;
    const std::string home = test_home_dir();
    setenv("NIM_TEST_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    const std::string tmp = home + "tmp";
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    if (owns_home && result == 0 && getenv("NIM_KEEP_TEST_HOME") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return result;
}
