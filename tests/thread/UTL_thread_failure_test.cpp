// labels: unit
#include "core/thread/UTL_thread.h"

#include "core/ui/alrt.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

// The child of a death test reports the alert it raised on standard error, where the parent reads it.
static void print_alert_record(const alert_record& record)
{
    fprintf(stderr, "[%s][%s][%s][%s] mode %d at %s\n", record.line1.c_str(), record.line2.c_str(),
            record.line3.c_str(), record.line4.c_str(), static_cast<int>(record.mode), record.source.c_str());
}

// Each case names the generated test, gives the call made on the destroyed mutex, and holds the
// regular expression the child's standard error must match.
struct os_failure_case
{
    const char* name;
    void (*operation)(pthread_mutex_t*);
    const char* expected;
};

class CriticalSectionDeathTest : public testing::TestWithParam<os_failure_case>
{
};

// A destroyed mutex makes the OS refuse the call (EINVAL, 22).
TEST_P(CriticalSectionDeathTest, OsFailureRaisesAnAssertionAlert)
{
    const os_failure_case& c = GetParam();
    // EXPECT_EXIT runs the block in a child process, so the recorder is installed there; the child
    // must exit with code 1 after printing the alert through print_alert_record.
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(print_alert_record);
            pthread_mutex_t section;
            UTL_critical_section_create(&section);
            UTL_critical_section_destroy(&section);
            c.operation(&section);
        },
        testing::ExitedWithCode(1), c.expected);
}

// Brackets and the decimal point are escaped because the expected text is a regular expression;
// the lambda turns each case's name into the test-name suffix, giving
// Calls/CriticalSectionDeathTest.OsFailureRaisesAnAssertionAlert/lock and /unlock.
INSTANTIATE_TEST_SUITE_P(
    Calls, CriticalSectionDeathTest,
    testing::Values(
        os_failure_case{"lock", UTL_critical_section_lock,
                        "\\[\"pthread_mutex_lock\" OS error\\]\\[err=22\\.000000\\]\\[\\]\\[\\] mode 3 at "
                        "source_code/core/thread/UTL_thread\n"},
        os_failure_case{"unlock", UTL_critical_section_unlock,
                        "\\[\"pthread_mutex_unlock\" OS error\\]\\[err=22\\.000000\\]\\[\\]\\[\\] mode 3 at "
                        "source_code/core/thread/UTL_thread\n"}),
    [](const testing::TestParamInfo<os_failure_case>& param_info)
    { return std::string(param_info.param.name); });

TEST(Thread, FailedJoinWritesAWarningToTheLogFile)
{
    const test_temp_dir folder("join");
    const std::string path = folder + "log.txt";
    // The warning is expected in the file opened through xer, which is closed again before the
    // file is read back.
    xer.open(path);
    unsigned long self = static_cast<unsigned long>(UTL_get_current_thread());
    // A thread joining itself cannot succeed; the test expects nullptr back and exactly one
    // warning line in the log.
    EXPECT_EQ(UTL_thread_join(&self, &self), nullptr);
    xer.close();
    EXPECT_EQ(test_read_file(path), "Warning: wait on thread cleanup failed with error 35\n");
}
