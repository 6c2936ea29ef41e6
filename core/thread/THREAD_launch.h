#pragma once

#include <string>

// Threads launched with a guard that nothing thrown escapes, which thread is the main thread, and the error
// records that carry alerts raised on other threads to the main thread. The thread layer's program-level
// face (THREAD_layer.h) builds the pool and run loop on this; the pool starts its workers here.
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

// Non-zero when the GL layer's hooks are installed and say that worker threads may get GL contexts. Any
// thread.
int THREAD_threaded_gl();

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

// Main thread, at program end, after the pool and the run loop are gone: marks the layer as no longer
// running and frees the record queues with the records still in them, unreported. Alerts are then shown
// on the thread that raises them.
void THREAD_close_records();
