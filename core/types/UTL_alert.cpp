#include "core/types/UTL_alert.h"

#include "core/types/UTL_log_file.h"
#include "core/types/UTL_mutex.h"
#include "core/types/UTL_options.h"
#include "core/types/UTL_string.h"
#include "core/types/hl_shell.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static std::atomic<bool (*)(const alert_record&)> s_worker_handler{nullptr};
static UTL_mutex s_recorder_lock;
static std::function<void(const alert_record&)> s_recorder NIM_GUARDED_BY(s_recorder_lock);

// Alerts raised while this thread is already inside an alert (from the recorder or the shutdown).
static thread_local int s_alert_depth = 0;

void MACIBM_set_worker_alert_handler(bool (*handler)(const alert_record&))
{
    s_worker_handler.store(handler);
}

void MACIBM_alert_set_recorder(std::function<void(const alert_record&)> recorder)
{
    UTL_lock_guard lock(s_recorder_lock);
    s_recorder = std::move(recorder);
}

// The scripted-run test of the command line (UTL_cmdline::no_alerts), read through the option seam.
static bool is_scripted_run()
{
    return UTL_has_option("--fps_test") || UTL_has_option("--qa_script") || UTL_has_option("--script");
}

static void log_alert_box(const alert_record& record)
{
    for (const std::string& line : MACIBM_alert_box_lines(record))
        UTL_log_ring_write(3, "SYS", line.c_str());
    UTL_log_ring_flush();
}

static void hand_to_recorder(const alert_record& record)
{
    UTL_lock_guard lock(s_recorder_lock);
    if (s_recorder)
        s_recorder(record);
}

[[noreturn]] static void shut_down_and_exit(int status)
{
    hl_shell_finishup(0);
    hl_shell_quit_app();
    exit(status);
}

// Nobody watches a scripted run: the box goes to the log only, and a fatal alert ends the run at once
// with a failure status so that the script's driver notices.
static void scripted_alert(const alert_record& record)
{
    log_alert_box(record);
    if (record.mode == alert_mode_fatal || record.mode == alert_mode_assert)
        exit(1);
}

// An alert raised while one is being handled must not wait for an answer: it is printed, logged and
// ends the program. A further alert from that shutdown ends the process without another attempt. The
// text is framed as the window layer's last-resort alert frames it (WIN_standard_alert), which this layer
// cannot call, on standard output and, for a user who started the program from a terminal, standard error.
[[noreturn]] static void nested_alert(const alert_record& record)
{
    for (FILE* stream : {stdout, stderr})
    {
        fprintf(stream, "Nimbrel-System Error:\n%s\n%s\n%s\n%s\nSorry.\n", record.line1.c_str(),
                record.line2.c_str(), record.line3.c_str(), record.line4.c_str());
        fflush(stream);
    }
    if (s_alert_depth > 2)
        _exit(1);
    log_alert_box(record);
    shut_down_and_exit(1);
}

static void boxed_alert(const alert_record& record)
{
    UTL_log_ring_flush();
    if (record.mode != alert_mode_language)
        log_alert_box(record);
    hand_to_recorder(record);
    hl_shell_show_alert(record);
    if (record.mode == alert_mode_fatal)
        shut_down_and_exit(ALERT_FATAL_EXIT_STATUS);
    if (record.mode == alert_mode_assert)
        shut_down_and_exit(1);
}

namespace
{
struct alert_depth_guard
{
    alert_depth_guard() { ++s_alert_depth; }
    ~alert_depth_guard() { --s_alert_depth; }
};
} // namespace

void __MACIBM_alert(int /*unused*/, const std::string& line1, const std::string& line2,
                    const std::string& line3, const std::string& line4, MACIBM_alert_mode_t mode,
                    const char* source, int line)
{
    const alert_record record{line1, line2, line3, line4, mode, source ? source : "", line};
    bool (*handler)(const alert_record&) = s_worker_handler.load();
    if (handler && handler(record))
        return;
    alert_depth_guard depth;
    if (is_scripted_run())
        scripted_alert(record);
    else if (s_alert_depth > 1)
        nested_alert(record);
    else
        boxed_alert(record);
}

// A failing mutex call is an assertion alert; the locks below hand their failures here.
static void raise_mutex_failure(int err, const char* title, const char* source, int line)
{
    __MACIBM_alert(0, title, stl_printf("err=%f", static_cast<double>(err)), "", "", alert_mode_assert,
                   source, line);
}

// Installed at program load. The library's link options ask for this symbol (core/types/CMakeLists.txt), so
// every program that links the library holds this file and its failing mutex calls raise the alert.
extern "C" const bool UTL_alert_takes_mutex_failures =
    (UTL_mutex_set_failure_handler(raise_mutex_failure), true);
