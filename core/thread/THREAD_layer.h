#pragma once

#include "core/thread/UTL_message_queue.h"
#include "core/thread/UTL_threadpool.h"

#include <string>

// The program-level face of threading: which thread is the main thread, the thread pool and run loop
// made at start-up, threads launched with a guard that nothing thrown escapes, and the error records
// that carry alerts raised on other threads to the main thread.
//
// An alert can only be shown on the main thread. On any other thread (while the layer runs) it is
// packed into an exce_class and queued: a warning (mode 1) lets the thread go on, a fatal one (modes 2
// and 3) ends the thread. Work that others wait on hands over what they wait for when its thread is
// ended that way (see UTL_scope_exit), and the main loop calls THREAD_check_exception(1) once a frame,
// so a fatal record is reported on the main thread and nobody is left waiting for the ended thread.

// An alert's content, copyable between threads.
class exce_class
{
public:
    // Four empty lines, file "no exception", line 0, mode 3.
    exce_class();
    // `source` must be a string that lives for the whole run (a constant of the program).
    exce_class(const std::string& line1, const std::string& line2, const std::string& line3,
               const std::string& line4, const char* source, int source_line, int alert_mode);
    exce_class(const exce_class&) = default;
    exce_class& operator=(const exce_class&) = default;
    virtual ~exce_class() {}

    // Makes the record an assertion (mode 3).
    void MakeFatal();
    // On the main thread (or before THREAD_init): raises the alert with the record's lines, mode, file
    // and line; a fatal one ends the program. On another thread: logs the record and hands it to the
    // main thread as THREAD_send_exception does; a fatal one ends the calling thread.
    void Report();
    // Writes the record to the log file and returns.
    void LogAndContinue();

    std::string text1, text2, text3, text4; // title first
    const char* file;                       // not owned
    int line;
    int mode; // a MACIBM_alert_mode_t
};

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

// Main thread, once, early in start-up before any other thread exists: remembers the main thread,
// creates the record queues and routes alerts raised on other threads into them.
void THREAD_init();
// 1 from THREAD_init to THREAD_shutdown. Any thread.
int THREAD_is_inited();
// 1 on the thread that called THREAD_init; 0 everywhere before it. Any thread.
int THREAD_is_main_thread();

// What the thread layer needs of the GL render layer (core/OGL/OGL_context.h), which lies above it and
// registers these when its capability record is built. Every entry must be set.
struct WIN_ogl_context; // a loader GL context made for a worker thread; opaque
struct THREAD_gl_hooks
{
    // Non-zero when worker threads may get GL contexts (and the thread pool workers). Any thread.
    int (*threaded_gl)();
    // Clears that flag and, when it was set, warns once. Called on the thread that asked for GL.
    void (*threaded_gl_failed)();
    // A loader context for a new thread; null when none can be made.
    WIN_ogl_context* (*make_loader)();
    // Attaches `loader` to the calling thread; 1 on success, 0 (doing nothing) otherwise.
    int (*set_context_loader)(WIN_ogl_context* loader);
    // Gives the calling thread its own GL state record, and deletes it again.
    void (*setup_thread_state)();
    void (*cleanup_thread_state)();
};

// Installs the GL layer's hooks (null removes them). Without them threaded GL counts as unavailable:
// no thread gets GL state. Any thread, before the threads that should see them start.
void THREAD_set_gl_hooks(const THREAD_gl_hooks* hooks);

// Main thread, once at start-up after the GL capabilities are known: makes the pool (sized by
// THREAD_pool_size from the processor count, "--num_workers" and the threaded-GL flag) and then the
// run loop. Writes the processor count to the log.
void THREAD_make_workers();

// The pool size for `processors` processors, the value of "--num_workers" (null when the option is
// absent) and the threaded-GL flag: 0 without threaded GL, otherwise one fewer than the processors
// (or the option's value) and 1 to 32.
int THREAD_pool_size(int processors, const char* num_workers, int threaded_gl);

// Starts a thread running fn(arg) under the launch guard, with its own GL context when `with_gl` is
// set and threaded GL is available. Returns once the thread has started. The out-parameters are those
// of UTL_thread_create.
void THREAD_create(void* (*fn)(void*), void* arg, unsigned long* thread, unsigned long* id_a,
                   unsigned long* id_b, int with_gl);
// The thread function of every thread made by THREAD_create.
void* THREAD_launch(void* launch_record);

// Queues a copy of `e` for the main thread: mode 1 as a warning (the caller goes on), modes 2 and 3 as
// fatal (a caller other than the main thread then ends); other modes are dropped. Any thread. Before
// THREAD_init and after THREAD_shutdown the alert is raised directly instead.
void THREAD_send_exception(const exce_class& e);

// Main thread: reports and deletes every queued fatal record, then, with `include_warnings`, every
// queued warning. Never waits. The main loop calls it with 1 once a frame. On any other thread it does
// nothing: records are reported on the main thread only.
void THREAD_check_exception(int include_warnings);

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
