// labels: unit
// The alert's entry point on its own, as the layers below the shell see it: the log ring, the recorder
// and the shell's hooks are stand-ins here, and the shell's own part is tested in tests/ui.
#include "core/types/UTL_alert.h"

#include "core/types/UTL_log_file.h"
#include "core/types/hl_shell.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

static std::vector<std::string> s_ring_lines;
static int s_ring_flushes = 0;

static void ring_write_line(int level, const char* tag, const char* text)
{
    s_ring_lines.push_back(std::to_string(level) + " " + tag + " " + text);
}

static void ring_flush()
{
    ++s_ring_flushes;
}

static const UTL_log_ring s_fake_ring{ring_write_line, ring_flush};

static std::string joined(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::string text;
    for (const std::string& line : lines)
        text += prefix + line + "\n";
    return text;
}

class AlertEntry : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fatal alerts end the process: the death tests' child is forked without a new program image.
        m_style = testing::FLAGS_gtest_death_test_style;
        testing::FLAGS_gtest_death_test_style = "fast";
        s_ring_lines.clear();
        s_ring_flushes = 0;
        UTL_log_set_ring(&s_fake_ring);
        MACIBM_alert_set_recorder([this](const alert_record& record) { m_recorded.push_back(record); });
    }

    void TearDown() override
    {
        MACIBM_alert_set_recorder(nullptr);
        UTL_log_set_ring(nullptr);
        hl_set_shell_hooks(nullptr);
        testing::FLAGS_gtest_death_test_style = m_style;
    }

    std::string m_style;
    std::vector<alert_record> m_recorded;
};

struct default_box_case
{
    const char* name;
    MACIBM_alert_mode_t mode;
    bool logged;
};

class DefaultBox : public AlertEntry, public testing::WithParamInterface<default_box_case>
{
};

// Before the shell starts the box is its lines on standard error, after the log and the recorder.
TEST_P(DefaultBox, IsPrintedOnStandardError)
{
    const default_box_case& c = GetParam();
    const alert_record expected{"Title", "", "third", "", c.mode, "src/a/b.cpp", 12};
    const std::vector<std::string> box = MACIBM_alert_box_lines(expected);
    ASSERT_EQ(box.size(), 7u);
    EXPECT_EQ(box[0], "+" + std::string(79, '-'));
    EXPECT_EQ(box[3], "| third");
    EXPECT_EQ(box[5], "| (b.cpp:12)");

    testing::internal::CaptureStderr();
    __MACIBM_alert(0, "Title", "", "third", "", c.mode, "src/a/b.cpp", 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), joined(box, ""));

    EXPECT_EQ(joined(s_ring_lines, ""), c.logged ? joined(box, "3 SYS ") : "");
    EXPECT_GE(s_ring_flushes, 1);
    ASSERT_EQ(m_recorded.size(), 1u);
    EXPECT_EQ(m_recorded[0].line3, "third");
    EXPECT_EQ(m_recorded[0].mode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, DefaultBox,
                         testing::Values(default_box_case{"warning", alert_mode_warning, true},
                                         default_box_case{"language", alert_mode_language, false}),
                         [](const testing::TestParamInfo<default_box_case>& param_info)
                         { return std::string(param_info.param.name); });

// Text written straight into the log file before the ring runs still reaches the file with an alert.
TEST_F(AlertEntry, WithoutTheRingTheLogFileIsStillFlushed)
{
    UTL_log_set_ring(nullptr);
    const test_temp_dir folder{"no_ring"};
    const std::string path = folder + "log.txt";
    xer.open(path);
    xer << "written straight\n";
    testing::internal::CaptureStderr();
    MACIBM_alert("Early", "", "", "", alert_mode_warning);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(test_read_file(path), "written straight\n");
    xer.close();
    EXPECT_EQ(m_recorded.size(), 1u);
}

// The shell's hooks, once installed, show the box and shut down instead of the defaults; the order
// is the log, the recorder, the box, the shutdown, the request to end the main loop, the exit.
static void print_box(const alert_record& record)
{
    fprintf(stderr, "box %s\n", record.line1.c_str());
}

static void print_finishup(int save_prefs)
{
    fprintf(stderr, "finishup %d\n", save_prefs);
}

static void print_quit()
{
    fprintf(stderr, "quit\n");
}

static const hl_shell_hooks s_printing_shell{print_box, print_finishup, print_quit};

struct shell_case
{
    const char* name;
    MACIBM_alert_mode_t mode;
    int status;
};

class ShellHooks : public AlertEntry, public testing::WithParamInterface<shell_case>
{
};

TEST_P(ShellHooks, ShowTheBoxAndShutDownAFatalAlert)
{
    const shell_case& c = GetParam();
    EXPECT_EXIT(
        {
            hl_set_shell_hooks(&s_printing_shell);
            MACIBM_alert_set_recorder([](const alert_record&) { fprintf(stderr, "recorded\n"); });
            MACIBM_alert("Careful", "", "", "", alert_mode_warning);
            __MACIBM_alert(0, "Broken", "", "", "", c.mode, "x.cpp", 1);
            fprintf(stderr, "returned\n");
            exit(7);
        },
        testing::ExitedWithCode(c.status),
        "^recorded\nbox Careful\nrecorded\nbox Broken\nfinishup 0\nquit\n$");
}

INSTANTIATE_TEST_SUITE_P(Modes, ShellHooks,
                         testing::Values(shell_case{"fatal", alert_mode_fatal, ALERT_FATAL_EXIT_STATUS},
                                         shell_case{"assert", alert_mode_assert, 1}),
                         [](const testing::TestParamInfo<shell_case>& param_info)
                         { return std::string(param_info.param.name); });
