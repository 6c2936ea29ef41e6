#pragma once

#include "core/thread/THREAD_launch.h"
#include "core/thread/UTL_message_queue.h"
#include "core/thread/UTL_threadpool.h"

// The program-level face of threading: the thread pool and run loop made at start-up and the asynchronous
// calls on the pool, over the launch guard, the main thread's identity and the error records of
// THREAD_launch.h.

// An asynchronous call handed to the pool by THREAD_run_async.
class THREAD_call : public UTL_pool_task
{
public:
    THREAD_call(void* (*call)(void*), void* call_arg);
    ~THREAD_call() override;

    int do_it(int thread_index) override;
    const char* get_debug_name() override { return "THREAD_call async call"; }

    UTL_message_queue<THREAD_call*>* done; // receives the call itself once it has run
    void* (*fn)(void*);
    void* arg;
    void* result = nullptr; // null until the call has run
};

// The program's pool; null before THREAD_make_workers and after THREAD_shutdown.
extern UTL_threadpool* g_threadpool;

// Main thread, once at start-up after the GL capabilities are known: makes the pool (sized by
// THREAD_pool_size from the processor count, "--num_workers" and the threaded-GL flag) and then the
// run loop. Writes the processor count to the log.
void THREAD_make_workers();

// The pool size for `processors` processors, the value of "--num_workers" (null when the option is
// absent) and the threaded-GL flag: 0 without threaded GL, otherwise one fewer than the processors
// (or the option's value) and 1 to 32.
int THREAD_pool_size(int processors, const char* num_workers, int threaded_gl);

// Runs fn(arg) on the pool, ahead of queued tasks; on the calling thread at once when the pool has no
// workers. Collect with THREAD_is_done until it answers 1, then THREAD_cleanup.
THREAD_call* THREAD_run_async(void* (*fn)(void*), void* arg);
// 1 when the call has run. `timeout_ms`: -1 waits, 0 polls, positive waits at most that long. Reports
// queued fatal records before and after (main thread).
int THREAD_is_done(THREAD_call* call, int timeout_ms);
// The call's result; deletes the call. Only after THREAD_is_done answered 1. Null when the call's
// thread was ended before the call returned.
void* THREAD_cleanup(THREAD_call* call);

// Main thread, at program end: destroys the pool (joining its workers), shuts the run loop down and
// frees the record queues with the records still in them, unreported. Alerts are then shown on the
// thread that raises them.
void THREAD_shutdown();
