/*
 * Builds the worker pool and run loop at start-up, runs asynchronous calls on the pool, and tears
 * both down at exit. THREAD_run_async either queues a THREAD_call or, when the pool has no
 * workers, runs it at once. THREAD_is_done waits on the call's done queue, and THREAD_cleanup
 * takes the result and deletes the call.
 */
#include "core/thread/THREAD_layer.h"

#include "core/thread/UTL_log.h"
#include "core/thread/UTL_runloop.h"
#include "core/thread/UTL_scope_exit.h"
#include "core/types/UTL_options.h"

#include <algorithm>
#include <cstdlib>

UTL_threadpool* g_threadpool = nullptr;

// ---------------------------------------------------------------------------------------------------
// The pool

int THREAD_pool_size(int processors, const char* num_workers, int threaded_gl)
{
    if (!threaded_gl)
        return 0;
    long workers = processors;
    if (num_workers != nullptr)
        workers = std::min(strtol(num_workers, nullptr, 10), 1000L) + 1;
    return static_cast<int>(std::clamp(workers - 1, 1L, 32L));
}

void THREAD_make_workers()
{
    const int processors = UTL_count_processors();
    {
        UTL_log_lock lock;
        xer << "CPU count        : " << processors << "\n";
    }
    const std::string option = UTL_get_option("--num_workers");
    const bool has_option = UTL_has_option("--num_workers");
    g_threadpool = new UTL_threadpool(
        THREAD_pool_size(processors, has_option ? option.c_str() : nullptr, THREAD_threaded_gl()));
    UTL_runloop_init();
}

// ---------------------------------------------------------------------------------------------------
// Asynchronous calls

THREAD_call::THREAD_call(void* (*call)(void*), void* call_arg)
    : done(new UTL_message_queue<THREAD_call*>), fn(call), arg(call_arg)
{
}

THREAD_call::~THREAD_call()
{
    delete done;
}

int THREAD_call::do_it(int /*thread_index*/)
{
    // Signalled even when `fn` ends this thread, so that the caller's wait ends.
    UTL_scope_exit signal([this] { done->write(this); });
    result = fn(arg);
    return 0;
}

static int pool_workers()
{
    return g_threadpool != nullptr ? g_threadpool->get_num_threads() : 0;
}

THREAD_call* THREAD_run_async(void* (*fn)(void*), void* arg)
{
    THREAD_call* call = new THREAD_call(fn, arg);
    // With no workers the call finishes before this returns, so THREAD_is_done can answer 1 at
    // once.
    if (pool_workers() > 0)
        g_threadpool->queue_task(call, 1);
    else
        call->do_it(-1);
    return call;
}

int THREAD_is_done(THREAD_call* call, int timeout_ms)
{
    // Checked before and after the wait, so a fatal record from the call's thread is reported
    // here.
    THREAD_check_exception(0);
    if (pool_workers() == 0)
        return 1;
    THREAD_call* message = nullptr;
    const int answer = call->done->read(message, timeout_ms) ? 1 : 0;
    THREAD_check_exception(0);
    return answer;
}

void* THREAD_cleanup(THREAD_call* call)
{
    THREAD_check_exception(0);
    void* result = call->result;
    delete call;
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Shutdown

void THREAD_shutdown()
{
    if (g_threadpool != nullptr)
    {
        delete g_threadpool;
        g_threadpool = nullptr;
    }
    UTL_runloop_shutdown();
    // Freed only after the pool is deleted, so no worker can still be writing records into the
    // queues.
    THREAD_close_records();
    UTL_log_lock lock;
    xer << "Clean exit from threads.\n";
}
