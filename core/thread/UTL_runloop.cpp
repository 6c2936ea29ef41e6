/*
 * Keeps the main thread's task queue behind one file-level pointer: init creates it, any thread
 * writes to it, run and drain poll it, shutdown frees it.
 */
#include "core/thread/UTL_runloop.h"

#include <cassert>
#include <climits>
#include <cstdio>

static UTL_message_queue<UTL_runloop_task*>* s_runloop_q = nullptr;

void UTL_runloop_init()
{
    s_runloop_q = new UTL_message_queue<UTL_runloop_task*>;
}

void UTL_runloop_queue(UTL_runloop_task* task)
{
    assert(s_runloop_q != nullptr);
    s_runloop_q->write(task);
}

static int run_tasks(int max)
{
    int ran = 0;
    UTL_runloop_task* task = nullptr;
    // Polling with timeout 0 means the main thread never waits. A null that is taken ends the loop
    // before `ran` grows. With max 3 and four tasks queued, three run and one stays queued.
    while (ran < max && s_runloop_q->read(task, 0) && task != nullptr)
    {
        task->do_runloop_work();
        ++ran;
    }
    return ran;
}

int UTL_runloop_run(int max)
{
    return run_tasks(max);
}

int UTL_runloop_drain()
{
    return run_tasks(INT_MAX);
}

void UTL_runloop_shutdown()
{
    if (s_runloop_q == nullptr)
        return;
    UTL_runloop_task* task = nullptr;
    if (s_runloop_q->read(task, 0) && task != nullptr)
        printf("WARNING: runloop not empty.\n");
    delete s_runloop_q;
    // Cleared so that a late queue attempt fails on the assertion instead of writing into freed memory.
    s_runloop_q = nullptr;
}
