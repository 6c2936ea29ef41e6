// labels: unit
// The shell's shutdown, the language switch and the log's last flush when the program dies of a signal.
#include "core/ui/hl_init.h"

#include "core/files/FILE_paths.h"
#include "core/files/UTL_translate.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_log.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

class Finishup : public testing::Test
{
protected:
    void SetUp() override
    {
        testing::FLAGS_gtest_death_test_style = "fast";
        xer.open(m_path, std::ios::out | std::ios::trunc);
        nimbrel_log_start();
    }

    void TearDown() override
    {
        nimbrel_log_stop();
        xer.close();
        xer.clear();
    }

    const test_temp_dir m_folder{"finishup"};
    const std::string m_path = m_folder + "log.txt";
};

static bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The relaunch from a disc shuts down before start-up has opened a display or made a window; the
// normal quit runs with both. Each case reports on standard error what the shutdown left behind.
struct finishup_case
{
    const char* name;
    int flag;
    bool window; // on the null platform
    const char* report;
};

class FinishupCases : public Finishup, public testing::WithParamInterface<finishup_case>
{
};

TEST_P(FinishupCases, TakesDownWhatExistsAndStopsThreadsOnlyWithFlagOne)
{
    const finishup_case& c = GetParam();
    EXPECT_EXIT(
        {
            std::string temp;
            get_OS_abs_path(os_dir_temp, temp);
            THREAD_init();
            if (c.window)
            {
                WIN_use_null_platform();
                MACIBM_open_display();
                if (MACIBM_open_main_window() == nullptr)
                    exit(9);
            }
            nimbrel_log_write(1, "SYS", "last words");
            MACIBM_finishup(c.flag);
            fprintf(stderr, "threads %d window %d log open %d temp %d\n", THREAD_is_inited(),
                    MACIBM_main_window() != nullptr, xer.is_open(), exists(temp));
            exit(0);
        },
        testing::ExitedWithCode(0), c.report);
    EXPECT_NE(test_read_file(m_path).find("0:00:00.000 I/SYS: last words\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FinishupCases,
    testing::Values(
        finishup_case{"relaunch_before_start_up", 0, false, "^threads 1 window 0 log open 0 temp 0\n$"},
        finishup_case{"quit_before_start_up", 1, false, "^threads 0 window 0 log open 0 temp 0\n$"},
        finishup_case{"fatal_with_window", 0, true, "^threads 1 window 0 log open 0 temp 0\n$"},
        finishup_case{"quit_with_window", 1, true, "^threads 0 window 0 log open 0 temp 0\n$"}),
    [](const testing::TestParamInfo<finishup_case>& param_info)
    { return std::string(param_info.param.name); });

static size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The load of a table announces itself in the log (this test program has no tables built in, so the
// load ends in English after its announcement).
TEST_F(Finishup, LanguageSwitchLoadsTheTableOrClearsTheTranslations)
{
    const int saved = mnw.lang;
    const std::string german = "CHANGING LANGUAGE TO: Deutsch.";
    const int steps[] = {2, 0, 2};
    const size_t loads_after[] = {1, 1, 2};
    for (size_t i = 0; i < 3; ++i)
    {
        mnw.lang = steps[i];
        MACIBM_setupforlang();
        nimbrel_log_flush();
        EXPECT_EQ(count_of(test_read_file(m_path), german), loads_after[i]) << "step " << i;
        EXPECT_FALSE(UTL_translate_has_translation());
    }
    EXPECT_EQ(count_of(test_read_file(m_path), "CHANGING LANGUAGE TO: English"), 0u)
        << "English loads nothing";
    mnw.lang = saved;
}

struct signal_case
{
    const char* name;
    int signal_number;
    bool lock_held; // the signal interrupts a holder of the log's lock
    const char* log;
};

class FatalSignal : public Finishup, public testing::WithParamInterface<signal_case>
{
};

// The handler writes the log's text before the signal ends the program, and never waits for a lock that
// the interrupted code holds (the test would hang).
TEST_P(FatalSignal, FlushesTheLogAndDiesOfTheSignal)
{
    const signal_case& c = GetParam();
    EXPECT_EXIT(
        {
            MACIBM_flush_log_on_fatal_signals();
            nimbrel_log_write(3, "SYS", "before the end");
            if (c.lock_held)
            {
                UTL_log_lock lock;
                raise(c.signal_number);
            }
            raise(c.signal_number);
            exit(7);
        },
        testing::KilledBySignal(c.signal_number), "");
    EXPECT_EQ(test_read_file(m_path), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignal,
    testing::Values(signal_case{"segv", SIGSEGV, false, "0:00:00.000 E/SYS: before the end\n"},
                    signal_case{"abort", SIGABRT, false, "0:00:00.000 E/SYS: before the end\n"},
                    signal_case{"term", SIGTERM, false, "0:00:00.000 E/SYS: before the end\n"},
                    signal_case{"segv_lock_held", SIGSEGV, true, ""}),
    [](const testing::TestParamInfo<signal_case>& param_info) { return std::string(param_info.param.name); });
