/*
 * Keeps the replaceable mutex failure handler and ends the process on any non-zero error.
 */
#include "core/types/UTL_mutex.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

static std::atomic<UTL_mutex_failure_handler> s_failure_handler{nullptr};

void UTL_mutex_set_failure_handler(UTL_mutex_failure_handler handler)
{
    s_failure_handler.store(handler);
}

void UTL_mutex_os_check(int err, const char* title)
{
    if (err == 0)
        return;
    if (UTL_mutex_failure_handler handler = s_failure_handler.load())
        handler(err, title, "source_code/core/types/UTL_mutex", __LINE__);
    // Reached also if a handler returns, so the process ends either way.
    fprintf(stderr, "%s err=%d\n", title, err);
    abort();
}
