#include "core/thread/THREAD_launch.h"

#include "core/memory/UTL_memory.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_message_queue.h"
#include "core/thread/UTL_scope_exit.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_mutex.h"

#include <atomic>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <new>
#include <set>

static std::atomic<uint64_t> main_thread{0};
static std::atomic<int> threads_inited{0};
static UTL_message_queue<exce_class*>* warn_exce = nullptr;
static UTL_message_queue<exce_class*>* quit_exce = nullptr;
static std::atomic<const THREAD_gl_hooks*> s_gl_hooks{nullptr};

static const char* const launch_guard_source = "source_code/core/ui/hl_thread";

// ---------------------------------------------------------------------------------------------------
// exce_class

exce_class::exce_class() : file("no exception"), line(0), mode(alert_mode_assert) {}

exce_class::exce_class(const std::string& line1, const std::string& line2, const std::string& line3,
                       const std::string& line4, const char* source, int source_line, int alert_mode)
    : text1(line1), text2(line2), text3(line3), text4(line4), file(source), line(source_line),
      mode(alert_mode)
{
}

void exce_class::MakeFatal()
{
    mode = alert_mode_assert;
}

static void write_record_lines(const exce_class& e) NIM_REQUIRES(gDebugLogLock)
{
    xer << e.text1 << "\n" << e.text2 << "\n" << e.text3 << "\n" << e.text4 << "\n";
    xer.flush();
}

void exce_class::Report()
{
    if (THREAD_is_main_thread() || !THREAD_is_inited())
    {
        __MACIBM_alert(0, text1, text2, text3, text4, static_cast<MACIBM_alert_mode_t>(mode), file, line);
        return;
    }
    {
        UTL_log_lock lock;
        xer << "EXCEPTION REPORTED FROM THREAD!!  File: " << file << ", line " << line << ".\n";
        write_record_lines(*this);
    }
    // Shutting down from here would destroy the pool under workers that are inside their tasks,
    // perhaps this very one; the main thread reports the record and shuts down in order.
    THREAD_send_exception(*this);
}

void exce_class::LogAndContinue()
{
    UTL_log_lock lock;
    xer << "Logging " << (mode == 0 ? "non-fatal" : "fatal") << " Exception thrown from file: " << file
        << ", line " << line << ".\n";
    write_record_lines(*this);
}

// ---------------------------------------------------------------------------------------------------
// The GL layer's hooks

void THREAD_set_gl_hooks(const THREAD_gl_hooks* hooks)
{
    s_gl_hooks.store(hooks);
}

int THREAD_threaded_gl()
{
    const THREAD_gl_hooks* gl = s_gl_hooks.load();
    return gl != nullptr ? gl->threaded_gl() : 0;
}

// ---------------------------------------------------------------------------------------------------
// Threads and the main thread

// The alert keeps its source as a copy; a record needs a name that lives for the whole run. Source
// names are few, so each distinct one is kept once and never freed.
static const char* lasting_source_name(const std::string& source)
{
    static UTL_mutex lock;
    static std::set<std::string>* names NIM_PT_GUARDED_BY(lock) = new std::set<std::string>;
    UTL_lock_guard hold(lock);
    return names->insert(source).first->c_str();
}

static bool take_worker_alert(const alert_record& alert)
{
    if (!THREAD_is_inited() || THREAD_is_main_thread())
        return false;
    THREAD_send_exception(exce_class(alert.line1, alert.line2, alert.line3, alert.line4,
                                     lasting_source_name(alert.source), alert.line, alert.mode));
    return true;
}

void THREAD_init()
{
    main_thread.store(UTL_get_current_thread());
    warn_exce = new UTL_message_queue<exce_class*>;
    quit_exce = new UTL_message_queue<exce_class*>;
    threads_inited.store(1);
    MACIBM_set_worker_alert_handler(take_worker_alert);
}

int THREAD_is_inited()
{
    return threads_inited.load();
}

int THREAD_is_main_thread()
{
    return UTL_get_current_thread() == main_thread.load();
}

// ---------------------------------------------------------------------------------------------------
// Launching threads

namespace
{
// Lives on the creating thread's stack until the new thread has signalled on `started`.
struct launch_record
{
    void* (*fn)(void*);
    void* arg;
    UTL_message_queue<void*>* started;
    int with_gl;
    WIN_ogl_context* loader;
    const THREAD_gl_hooks* gl; // set while with_gl is
};
} // namespace

void THREAD_create(void* (*fn)(void*), void* arg, unsigned long* thread, unsigned long* id_a,
                   unsigned long* id_b, int with_gl)
{
    const THREAD_gl_hooks* gl = s_gl_hooks.load();
    if (gl == nullptr || !gl->threaded_gl())
        with_gl = 0;
    WIN_ogl_context* loader = nullptr;
    if (with_gl)
    {
        loader = gl->make_loader();
        if (loader == nullptr)
        {
            gl->threaded_gl_failed();
            with_gl = 0;
        }
    }
    launch_record record{fn, arg, new UTL_message_queue<void*>, with_gl, loader, gl};
    UTL_thread_create(THREAD_launch, &record, thread, id_a, id_b);
    void* handshake = nullptr;
    record.started->read(handshake, -1);
    delete record.started;
    if (with_gl && !record.with_gl)
        gl->threaded_gl_failed();
}

// Runs the thread's function; nothing it throws leaves the thread. Ending the thread unwinds it with
// an exception object that does not exist; the handler that lets it pass binds a reference to it, which
// the null-reference check of the sanitizer build would take for a fault.
__attribute__((no_sanitize("null"))) static void* run_guarded(void* (*fn)(void*), void* arg)
{
    try
    {
        return fn(arg);
    }
    catch (abi::__forced_unwind&)
    {
        throw; // the thread is being ended; that must go on
    }
    catch (exce_class& e)
    {
        e.MakeFatal();
        THREAD_send_exception(e);
    }
    catch (std::bad_alloc&)
    {
        UTL_total_mem_fail_msg();
    }
    catch (std::exception& e)
    {
        THREAD_send_exception(exce_class("Caught an unhandled C++ exception", e.what(), "", "",
                                         launch_guard_source, __LINE__, alert_mode_assert));
    }
    catch (...)
    {
        THREAD_send_exception(exce_class("Caught an unhandled unknown exception", "", "", "",
                                         launch_guard_source, __LINE__, alert_mode_assert));
    }
    return nullptr;
}

void* THREAD_launch(void* launch)
{
    launch_record* record = static_cast<launch_record*>(launch);
    const bool has_gl_state = record->with_gl != 0;
    const THREAD_gl_hooks* gl = record->gl;
    if (has_gl_state)
    {
        if (!gl->set_context_loader(record->loader))
            record->with_gl = 0;
        gl->setup_thread_state();
    }
    void* (*fn)(void*) = record->fn;
    void* arg = record->arg;
    record->started->write(nullptr); // from here on the record may be gone
    UTL_scope_exit release_gl(
        [has_gl_state, gl]
        {
            if (has_gl_state)
                gl->cleanup_thread_state();
        });
    return run_guarded(fn, arg);
}

// ---------------------------------------------------------------------------------------------------
// Error records

void THREAD_send_exception(const exce_class& e)
{
    if (!THREAD_is_inited())
    {
        __MACIBM_alert(0, e.text1, e.text2, e.text3, e.text4, static_cast<MACIBM_alert_mode_t>(e.mode),
                       e.file, e.line);
        return;
    }
    switch (e.mode)
    {
    case alert_mode_warning:
        warn_exce->write(new exce_class(e));
        break;
    case alert_mode_fatal:
    case alert_mode_assert:
        quit_exce->write(new exce_class(e));
        if (!THREAD_is_main_thread())
            UTL_thread_exit(nullptr);
        break;
    default:
        break;
    }
}

static void report_queued(UTL_message_queue<exce_class*>* records)
{
    exce_class* taken = nullptr;
    while (records->read(taken, 0) && taken != nullptr)
    {
        std::unique_ptr<exce_class> record(taken);
        record->Report();
    }
}

void THREAD_check_exception(int include_warnings)
{
    if (!THREAD_is_inited() || !THREAD_is_main_thread())
        return;
    report_queued(quit_exce);
    if (include_warnings)
        report_queued(warn_exce);
}

static void free_records(UTL_message_queue<exce_class*>* records)
{
    if (records == nullptr)
        return;
    exce_class* record = nullptr;
    while (records->read(record, 0))
        delete record;
    delete records;
}

void THREAD_close_records()
{
    threads_inited.store(0);
    free_records(warn_exce);
    free_records(quit_exce);
    warn_exce = nullptr;
    quit_exce = nullptr;
}
