// labels: unit
// What a failing mutex call does: in a program with the alert, the assertion alert naming the call and the
// error number; without a handler, the same on standard error and an abort.
#include "core/types/UTL_mutex.h"

#include "core/types/UTL_alert.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(MutexFailure, ASuccessfulCallDoesNothing)
{
    UTL_mutex_os_check(0, "\"pthread_mutex_lock\" OS error");
    UTL_mutex mutex;
    UTL_lock_guard hold(mutex);
    SUCCEED();
}

TEST(MutexFailureDeathTest, RaisesTheAssertionAlertNamingTheCall)
{
    EXPECT_EXIT(
        UTL_mutex_os_check(EINVAL, "\"pthread_mutex_lock\" OS error"), testing::ExitedWithCode(1),
        "\\| \"pthread_mutex_lock\" OS error\n\\| err=22\\.000000\n.*\n.*\n\\| \\(UTL_mutex:[0-9]+\\)");
}

TEST(MutexFailureDeathTest, WithoutAHandlerWritesTheErrorAndAborts)
{
    EXPECT_DEATH(
        {
            UTL_mutex_set_failure_handler(nullptr);
            UTL_mutex_os_check(EBUSY, "\"pthread_mutex_unlock\" OS error");
        },
        "^\"pthread_mutex_unlock\" OS error err=16\n$");
}
