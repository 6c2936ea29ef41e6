// labels: unit
#include "core/ui/alrt.h"

#include "core/files/FILE_paths.h"
#include "core/files/UTL_cmdline.h"
#include "core/thread/UTL_log.h"
#include "core/types/hl_shell.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <vector>

static std::vector<alert_record> s_recorded;

// The "recorded mode N: line1" format is what the death tests match against the child's standard
// error.
static void record_alert(const alert_record& record)
{
    s_recorded.push_back(record);
    // A death test's child reports here, where the parent can match it.
    fprintf(stderr, "recorded mode %d: %s\n", static_cast<int>(record.mode), record.line1.c_str());
}

// Builds the expected log text: a rule of "+" and 79 dashes, five lines each starting "| " (an
// empty line still gets its "| "), then the rule again. Every line carries the zero timestamp and
// the E/SYS level, so one box is seven log lines.
static std::string box_text(const std::string& l1, const std::string& l2, const std::string& l3,
                            const std::string& l4, const std::string& location)
{
    const std::string prefix = "0:00:00.000 E/SYS: ";
    const std::string rule = prefix + "+" + std::string(79, '-') + "\n";
    std::string text = rule;
    for (const std::string* line : {&l1, &l2, &l3, &l4, &location})
        text += prefix + "| " + *line + "\n";
    return text + rule;
}

// Fatal alerts end the process, so they run in death tests; the child is forked without a new
// program image so that it writes the same log file that the parent then reads.
class AlertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_style = testing::FLAGS_gtest_death_test_style;
        testing::FLAGS_gtest_death_test_style = "fast";
        // The log file is truncated before logging starts, so file_text sees only this test's
        // lines.
        xer.open(m_path, std::ios::out | std::ios::trunc);
        nimbrel_log_start();
        s_recorded.clear();
        MACIBM_alert_set_recorder(record_alert);
    }

    void TearDown() override
    {
        hl_set_shell_hooks(nullptr);
        MACIBM_alert_set_recorder(nullptr);
        MACIBM_set_worker_alert_handler(nullptr);
        nimbrel_log_stop();
        xer.close();
        xer.clear();
        testing::FLAGS_gtest_death_test_style = m_style;
    }

    std::string file_text() const { return test_read_file(m_path); }

    std::string m_style;
    // m_path is built from m_folder, so it must stay declared after it, or it would be initialised
    // from a folder not yet made.
    const test_temp_dir m_folder{"alert"};
    const std::string m_path = m_folder + "log.txt";
};

TEST_F(AlertTest, WarningFlushesTheLogLogsTheBoxAndReturns)
{
    nimbrel_log_write(1, "INS", "before");
    // Captures the line of the alert call below, which both the record and the location in the log
    // carry.
    const int line = __LINE__ + 1;
    MACIBM_alert("Title", "Second", "", "Fourth", alert_mode_warning);

    ASSERT_EQ(s_recorded.size(), 1u);
    const alert_record& record = s_recorded[0];
    EXPECT_EQ(record.line1, "Title");
    EXPECT_EQ(record.line2, "Second");
    EXPECT_EQ(record.line3, "");
    EXPECT_EQ(record.line4, "Fourth");
    EXPECT_EQ(record.mode, alert_mode_warning);
    EXPECT_EQ(record.source, __FILE__);
    EXPECT_EQ(record.line, line);

    // The location keeps only the base name of the source file.
    const std::string location = "(alrt_test.cpp:" + std::to_string(line) + ")";
    // The warning flushes the earlier "before" line ahead of its own box.
    EXPECT_EQ(file_text(),
              "0:00:00.000 I/INS: before\n" + box_text("Title", "Second", "", "Fourth", location));
}

TEST_F(AlertTest, LanguageChoiceIsRecordedButNotLogged)
{
    MACIBM_alert("-", "-", "-", "-", alert_mode_language);
    ASSERT_EQ(s_recorded.size(), 1u);
    EXPECT_EQ(s_recorded[0].mode, alert_mode_language);
    nimbrel_log_flush();
    // Even after a flush, a language alert writes nothing to the log.
    EXPECT_EQ(file_text(), "");
}

struct fatal_case
{
    MACIBM_alert_mode_t mode;
    int status;
};

class FatalAlertTest : public AlertTest, public testing::WithParamInterface<fatal_case>
{
};

// The shutdown writes the log to the file before the exit.
TEST_P(FatalAlertTest, ShutsDownAndExits)
{
    const fatal_case& c = GetParam();
    const int line = __LINE__ + 1;
    // The source path is passed explicitly, and the log shows only its base name, "file.cpp". The
    // fatal mode exits with ALERT_FATAL_EXIT_STATUS and the assert mode with 1.
    EXPECT_EXIT(__MACIBM_alert(0, "Broken", "b", "c", "d", c.mode, "src/x/file.cpp", line),
                testing::ExitedWithCode(c.status), "recorded mode " + std::to_string(c.mode) + ": Broken");
    // The parent reads the log file that the forked child wrote before it exited.
    EXPECT_EQ(file_text(), box_text("Broken", "b", "c", "d", "(file.cpp:" + std::to_string(line) + ")"));
}

INSTANTIATE_TEST_SUITE_P(Modes, FatalAlertTest,
                         testing::Values(fatal_case{alert_mode_fatal, ALERT_FATAL_EXIT_STATUS},
                                         fatal_case{alert_mode_assert, 1}));

// The recorder raises a second alert while the fatal one is handled; the process then exits with 1
// instead of the fatal status, and both boxes still reach the log.
TEST_F(AlertTest, AlertRaisedWhileOneIsHandledEndsWithStatusOne)
{
    MACIBM_alert_set_recorder(
        [](const alert_record& record)
        {
            if (record.line1 == "outer")
                MACIBM_alert("inner", "", "", "", alert_mode_warning);
        });
    EXPECT_EXIT(MACIBM_alert("outer", "", "", "", alert_mode_fatal), testing::ExitedWithCode(1), "");
    const std::string log = file_text();
    EXPECT_NE(log.find("| outer"), std::string::npos);
    EXPECT_NE(log.find("| inner"), std::string::npos);
}

struct scripted_case
{
    const char* option;
    MACIBM_alert_mode_t mode;
    int status; // 7: the alert returned
};

// The command line is parsed only in the child, so the scripted option never holds in the test
// process. Any call to the recorder would print a line that breaks the exact match on standard
// error.
[[noreturn]] static void run_scripted_alert(const char* option, MACIBM_alert_mode_t mode)
{
    const char* argv[] = {"installer", option};
    cmdline.parse_unix(2, argv);
    MACIBM_alert_set_recorder([](const alert_record&) { fprintf(stderr, "recorder reached\n"); });
    __MACIBM_alert(0, "Scripted", "", "", "", mode, "a/b.cpp", 9);
    fprintf(stderr, "alert returned\n");
    exit(7);
}

class ScriptedAlertTest : public AlertTest, public testing::WithParamInterface<scripted_case>
{
};

// A scripted run logs the box and never shows it: nothing reaches the recorder, and fatal modes
// exit with status 1 at once.
TEST_P(ScriptedAlertTest, LogsOnlyAndFailsTheRunOnFatalModes)
{
    const scripted_case& c = GetParam();
    EXPECT_EXIT(run_scripted_alert(c.option, c.mode), testing::ExitedWithCode(c.status),
                c.status == 7 ? "^alert returned\n$" : "^$");
    EXPECT_EQ(file_text(), box_text("Scripted", "", "", "", "(b.cpp:9)"));
}

// Both options count as scripted, and --fps_test does so with or without a value.
INSTANTIATE_TEST_SUITE_P(Runs, ScriptedAlertTest,
                         testing::Values(scripted_case{"--qa_script=run.txt", alert_mode_warning, 7},
                                         scripted_case{"--qa_script=run.txt", alert_mode_fatal, 1},
                                         scripted_case{"--fps_test=101", alert_mode_assert, 1},
                                         scripted_case{"--fps_test", alert_mode_fatal, 1}));

static std::vector<alert_record> s_handed_over;

// Keeps every alert it is offered, but accepts only those whose first line is "worker".
static bool take_over(const alert_record& record)
{
    s_handed_over.push_back(record);
    return record.line1 == "worker";
}

TEST_F(AlertTest, WorkerHandlerTakesOverWhatItAccepts)
{
    s_handed_over.clear();
    MACIBM_set_worker_alert_handler(take_over);
    // An accepted alert never reaches the recorder or the log, even in the fatal mode, and the
    // process goes on.
    MACIBM_alert("worker", "", "", "", alert_mode_fatal);
    EXPECT_TRUE(s_recorded.empty());
    nimbrel_log_flush();
    EXPECT_EQ(file_text(), "");

    MACIBM_alert("main", "", "", "", alert_mode_warning);
    // The "main" alert was offered too, then declined, so it went on to the recorder.
    ASSERT_EQ(s_handed_over.size(), 2u);
    EXPECT_EQ(s_handed_over[0].mode, alert_mode_fatal);
    ASSERT_EQ(s_recorded.size(), 1u);
    EXPECT_EQ(s_recorded[0].line1, "main");
}

// Once the shell has installed its hooks, its box adds nothing to the log and the recorder; before the
// GL set-up of start-up no window can show it, so the lines go to standard output and standard error.
// A fatal alert shuts down through MACIBM_finishup, which also removes the temporary folder.
TEST_F(AlertTest, ShellBoxAndShutdownReplaceTheDefaults)
{
    std::string temp;
    // The temporary folder's path is read before the child runs, so the parent can check
    // afterwards that the child's shutdown removed it.
    get_OS_abs_path(os_dir_temp, temp);
    ASSERT_FALSE(temp.empty());
    EXPECT_EXIT(
        {
            MACIBM_install_shell_hooks();
            MACIBM_alert("Careful", "", "", "", alert_mode_warning);
            MACIBM_alert("Broken", "", "", "", alert_mode_fatal);
        },
        testing::ExitedWithCode(ALERT_FATAL_EXIT_STATUS),
        "^recorded mode 1: Careful\nCareful\n\n\n\nrecorded mode 2: Broken\nBroken\n\n\n\n$");
    struct stat info;
    EXPECT_NE(stat(temp.c_str(), &info), 0);
    EXPECT_NE(file_text().find("| Broken"), std::string::npos);
    remove_os_temp_dir();
}
