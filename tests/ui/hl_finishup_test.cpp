// labels: unit
// The shell's shutdown, the language switch and change, and the log's last flush when the program dies
// of a signal.
#include "core/ui/hl_init.h"

#include "core/files/FILE_paths.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_log.h"
#include "core/thread/qtim.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_support.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

#include <string>
#include <vector>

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

// A change of language sets it, has the end of the next frame load its picture sheet (once), and treats the
// translation tables as asked. The plural rule shows whether the tables were emptied for the new language.
struct change_case
{
    const char* name;
    int from, to;
    lang_tables_t tables;
    bool tables_touched;
    bool announced;
};

static std::vector<int> s_sheets;

TEST_F(Finishup, ChangingTheLanguageReachesTheTablesTheSheetAndTheRecord)
{
    const change_case cases[] = {
        {"kept_for_start_up", LANG_ENGLISH, LANG_GERMAN, LANG_TABLES_KEPT, false, false},
        {"switched", LANG_ENGLISH, LANG_RUSSIAN, LANG_TABLES_SWITCHED, true, true},
        {"switched_to_english", LANG_RUSSIAN, LANG_ENGLISH, LANG_TABLES_SWITCHED, true, false},
        {"loaded", LANG_ENGLISH, LANG_FRENCH, LANG_TABLES_LOADED, true, true},
        {"loaded_english", LANG_RUSSIAN, LANG_ENGLISH, LANG_TABLES_LOADED, true, true},
    };
    // The frames run on a stopped clock, so that the log's times of the tests after this one stay at zero.
    xtim_set_microsecond_source([] { return int64_t{0}; });
    const int saved = mnw.lang;
    hl_frame_hooks hooks{};
    hooks.load_language_sheet = [](int lang) { s_sheets.push_back(lang); };
    MACIBM_set_frame_hooks(&hooks);
    for (const change_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mnw.lang = c.from;
        MACIBM_event_proc_once();
        s_sheets.clear();
        const int before_rule = (kLangInfo[c.to].plural_rule + 1) % 3;
        UTL_translate_begin_load(before_rule);
        const std::string announcement =
            std::string("CHANGING LANGUAGE TO: ") + (kLangInfo[c.to].label + 1) + ".";
        nimbrel_log_flush();
        const size_t announced_before = count_of(test_read_file(m_path), announcement);

        MACIBM_change_language(c.to, c.tables);
        EXPECT_EQ(mnw.lang, c.to);
        EXPECT_EQ(UTL_translate_plural_mode(), c.tables_touched ? kLangInfo[c.to].plural_rule : before_rule);
        nimbrel_log_flush();
        EXPECT_EQ(count_of(test_read_file(m_path), announcement), announced_before + (c.announced ? 1 : 0));
        EXPECT_TRUE(s_sheets.empty()) << "the sheet waits for the frame's end";
        MACIBM_event_proc_once();
        EXPECT_EQ(s_sheets, std::vector<int>{c.to});
        MACIBM_event_proc_once();
        EXPECT_EQ(s_sheets.size(), 1u) << "once";
    }
    MACIBM_set_frame_hooks(nullptr);
    UTL_translate_clear();
    mnw.lang = saved;
    xtim_set_microsecond_source(nullptr);
    xtim.restart();
}

// A disc's narrowing of the offered languages reaches the shell through the hook that it installs at
// start-up, and loads the new language's table with its announcement whatever the language.
TEST_F(Finishup, TheDiscsChangeOfLanguageGoesThroughTheShell)
{
    EXPECT_EXIT(
        {
            mnw.lang = LANG_RUSSIAN;
            UTL_lang_change(LANG_ENGLISH);
            const bool ignored_before = mnw.lang == LANG_RUSSIAN;
            MACIBM_install_shell_hooks();
            UTL_lang_change(LANG_ENGLISH);
            nimbrel_log_flush();
            const size_t announced = count_of(test_read_file(m_path), "CHANGING LANGUAGE TO: English.");
            fprintf(stderr, "ignored before %d language %d announced %zu\n", ignored_before, mnw.lang,
                    announced);
            exit(0);
        },
        testing::ExitedWithCode(0),
        "^ignored before 1 language " + std::to_string(LANG_ENGLISH) + " announced 1\n$");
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
