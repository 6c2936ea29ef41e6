/*
 * Keeps the screen saver off by two independent means, which inhibit_screensaver tries in turn.
 * The first is a pthread that repeatedly resets the X saver and/or runs xscreensaver-command. The
 * second is an Inhibit call on the session bus, made through libdbus loaded at run time. For the
 * thread, ask_x_server first gathers the X server's answers, the pure WIN_screensaver_decide turns
 * them into an xscr_data, and the thread is started on s_xscr. stop_thread sets quit_flag under
 * its mutex and signals the condition, so the thread's timed wait ends early. The bus side keeps
 * its library handle, connection and error record in file statics, and release_dbus clears them; a
 * non-null dbus_lib marks a request that holds.
 */
#include "external/WIN/WIN_screensaver.h"

#include "core/types/UTL_mutex.h"
#include "external/WIN/WIN_dynlib.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern Display* dpy;

// Upper bound on the interval, in seconds, used when XScreenSaver answers or the DPMS time-outs
// are unknown.
static const int k_xscreensaver_cap = 30;
// Daemon failures tolerated in a row: the counter goes 1, 2, 3 and the requests go on; the fourth
// consecutive failure stops them.
static const int k_failures_allowed = 3;

// ---- The rule ----

int WIN_screensaver_halve(int interval, int timeout)
{
    if (timeout <= 0)
        return interval;
    // Time-outs of 1, 2 or 3 seconds all give a candidate of 1, so halving never brings the
    // interval down to 0.
    const int candidate = timeout > 2 ? timeout / 2 : 1;
    // Applied repeatedly, this keeps the smallest half. Example: starting from -1, timeout 600
    // gives 300, then timeout 120 gives 60, then timeout 900 leaves 60.
    return interval < 0 || interval > candidate ? candidate : interval;
}

static int cap_interval(int interval)
{
    // Both an unset (negative) interval and anything above 30 become 30. Example: -1 gives 30, 45
    // gives 30, and 10 stays 10.
    return interval > k_xscreensaver_cap || interval < 0 ? k_xscreensaver_cap : interval;
}

// The DPMS part of the preparation; true when DPMS is active, so the display is kept.
static bool decide_dpms(const WIN_screensaver_facts& facts, int saver_timeout, xscr_data* data)
{
    if (!facts.dpms_query_ok)
    {
        printf("Can't query DPMS info.\n");
        return false;
    }
    if (!facts.dpms_enabled)
        return false;
    printf("DPMS active.\n");
    if (facts.dpms_timeouts_ok)
    {
        printf("DPMS timeouts: %d standby, %d suspend, %d off.\n", facts.standby, facts.suspend, facts.off);
        // Each DPMS time-out lowers the interval to its half when that is smaller, and a time-out
        // of 0 is passed over by the rule. Example: standby 600, suspend 0 and off 1200, starting
        // from unset, give 300.
        for (int timeout : {facts.standby, facts.suspend, facts.off})
            data->interval = WIN_screensaver_halve(data->interval, timeout);
    }
    else
    {
        printf("Can't query DPMS timeouts, using 60 seconds default.\n");
        // Without the time-outs, the interval is held to at most 30 s, and an unset one becomes
        // 30.
        data->interval = cap_interval(data->interval);
    }
    // Halving works as a minimum, so applying the saver's time-out again changes nothing when the
    // caller already applied it; with saver_timeout 0 this does nothing.
    data->interval = WIN_screensaver_halve(data->interval, saver_timeout);
    return true;
}

bool WIN_screensaver_decide(const WIN_screensaver_facts& facts, void* display, xscr_data* data)
{
    *data = xscr_data();
    // The daemon check comes first, so the interval is capped even when the display check below
    // then returns false.
    if (facts.xscreensaver)
    {
        data->use_xscreensaver = true;
        data->interval = cap_interval(data->interval);
        printf("XscreenSaver found!\n");
    }
    // Even with an answering daemon, the thread is not started without a display.
    if (display == nullptr)
    {
        printf("Can't open display!\n");
        return false;
    }
    int saver_timeout = facts.saver_timeout;
    if (!facts.saver_query_ok)
    {
        printf("Xorg screensaver query failed.\n");
        // A failed query counts as a disabled saver, so the display is kept only if DPMS turns out
        // to be active.
        saver_timeout = 0;
    }
    if (saver_timeout != 0)
    {
        printf("Xorg screensaver active with timeout %d seconds.\n", saver_timeout);
        data->interval = WIN_screensaver_halve(data->interval, saver_timeout);
        data->display = display;
    }
    if (decide_dpms(facts, saver_timeout, data))
        data->display = display;
    // Example: the daemon answers, the saver is off and DPMS is off. The interval is 30, the
    // display stays null and use_xscreensaver is true, so the function returns true.
    if (data->display == nullptr && !data->use_xscreensaver)
        return false;
    // The interval can still be -1 here: for example, DPMS is enabled with all three time-outs
    // read as 0, the saver is off and no daemon answers. The display is then kept, yet the
    // function returns false.
    return data->interval > 0;
}

// ---- The thread ----

static UTL_mutex quit_flag_mutex;
// Signalled by stop_thread after it sets quit_flag; this wakes the thread out of wait_until.
static UTL_condition quit_flag_cond;
static bool quit_flag NIM_GUARDED_BY(quit_flag_mutex) = false;
static pthread_t x_inh_thread;
static bool s_thread_started = false; // main thread only
static xscr_data s_xscr;              // not changed while the thread runs

// Waits `seconds` on the real-time clock or until the quit flag is set; true when it is set.
static bool wait_for_quit(int seconds)
{
    // The deadline is absolute, measured on the real-time clock, because wait_until takes a point
    // in time rather than a duration.
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;
    UTL_lock_guard lock(quit_flag_mutex);
    // The loop checks the flag again after each wakeup. A false from wait_until is taken as the
    // deadline having passed, and the flag is then read one last time under the lock.
    while (!quit_flag)
        if (!quit_flag_cond.wait_until(quit_flag_mutex, deadline))
            break;
    return quit_flag;
}

static bool quit_requested()
{
    // The flag is read under the mutex because stop_thread writes it from the main thread.
    UTL_lock_guard lock(quit_flag_mutex);
    return quit_flag;
}

static void reset_x_saver(Display* display)
{
    printf("Sending inhibit command to xorg screenSaver.\n");
    // XFlush sends the buffered reset request at once instead of leaving it for a later call to
    // flush it.
    XResetScreenSaver(display);
    XFlush(display);
}

// One request to the daemon; false once it has failed too often in a row and is left alone.
static bool deactivate_xscreensaver(int* failures)
{
    printf("Sending inhibit to XScreenSaver.\n");
    // system returns the shell's exit status; 0 counts as success and resets the run of failures
    // to zero.
    if (system("xscreensaver-command -deactivate > /dev/null") == 0)
    {
        *failures = 0;
        return true;
    }
    if (++*failures <= k_failures_allowed)
        return true;
    printf("Failure count too high, stop trying.\n");
    return false;
}

// The thread works on its own copy, so that what it gives up is its own business.
static void* x_screensaver_inhibitor(void* parameters)
{
    xscr_data data = *static_cast<const xscr_data*>(parameters);
    printf("XS inhibitor thread (timeout %d seconds).\n", data.interval);
    int failures = 0;
    while (!quit_requested())
    {
        if (data.display != nullptr)
            reset_x_saver(static_cast<Display*>(data.display));
        if (data.use_xscreensaver)
            data.use_xscreensaver = deactivate_xscreensaver(&failures);
        // A quit that arrives during the wait ends the loop without starting another round.
        if (wait_for_quit(data.interval))
            break;
    }
    printf("Finishing the inhibitor thread.\n");
    return nullptr;
}

// What the X server tells of its screen saver and of DPMS.
static void ask_x_server(Display* display, WIN_screensaver_facts* facts)
{
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    // A non-zero status counts as success; a timeout of 0 means the server's saver is off.
    facts->saver_query_ok = XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures) != 0;
    facts->saver_timeout = timeout;
    int event_base = 0, error_base = 0;
    CARD16 level = 0;
    BOOL enabled = False;
    // DPMSInfo is asked only when the extension is present, and enabled counts only when both
    // calls succeeded.
    facts->dpms_query_ok =
        DPMSQueryExtension(display, &event_base, &error_base) && DPMSInfo(display, &level, &enabled);
    facts->dpms_enabled = facts->dpms_query_ok && enabled;
    CARD16 standby = 0, suspend = 0, off = 0;
    // The time-outs are read only when DPMS is enabled; otherwise they stay 0, which the halving
    // rule passes over.
    facts->dpms_timeouts_ok = facts->dpms_enabled && DPMSGetTimeouts(display, &standby, &suspend, &off);
    facts->standby = standby;
    facts->suspend = suspend;
    facts->off = off;
}

static bool xscreensaver_inhibit()
{
    // A second call while the thread runs changes nothing and reports success.
    if (s_thread_started)
        return true;
    WIN_screensaver_facts facts;
    // Runs the command through the shell and blocks the main thread until it exits.
    facts.xscreensaver = system("xscreensaver-command -version") == 0;
    // Without a display, the X facts keep their defaults; WIN_screensaver_decide then returns
    // false on the null display in any case.
    if (dpy != nullptr)
        ask_x_server(dpy, &facts);
    if (!WIN_screensaver_decide(facts, dpy, &s_xscr))
        return false;
    // s_xscr outlives the thread, and the thread copies it before doing anything else. If creation
    // fails, s_thread_started stays false and a later call tries again.
    s_thread_started = pthread_create(&x_inh_thread, nullptr, x_screensaver_inhibitor, &s_xscr) == 0;
    return s_thread_started;
}

static void stop_thread()
{
    if (!s_thread_started)
        return;
    {
        UTL_lock_guard lock(quit_flag_mutex);
        // quit_flag is never cleared, so a thread started after this exits before its first round.
        quit_flag = true;
    }
    quit_flag_cond.notify_all();
    printf("Signaled the inhibitor thread to stop.\n");
    // The notify ends any wait at once, so the join returns as soon as the thread finishes the
    // round it is in.
    pthread_join(x_inh_thread, nullptr);
    s_thread_started = false;
    printf("Inhibitor thread finished.\n");
}

// ---- The session bus ----

// The bus library's error record, laid out as the library documents it.
struct dbus_error_record
{
    const char* name;
    const char* message;
    unsigned int flags;
    void* padding1;
};

// Numeric values handed to the library: the session-bus selector, the argument type codes (with
// k_type_invalid ending a list) and the default timeout.
static const int k_bus_session = 0;
static const int k_type_invalid = 0, k_type_string = 's', k_type_uint32 = 'u', k_type_boolean = 'b';
static const int k_timeout_default = -1;
static const uint32_t gss_inh_flags = 12; // inhibit suspending and the session going idle

struct dbus_entry_points
{
    uint32_t (*error_is_set)(const dbus_error_record* error);
    void (*error_free)(dbus_error_record* error);
    void (*error_init)(dbus_error_record* error);
    void* (*bus_get)(int type, dbus_error_record* error);
    void (*connection_set_exit_on_disconnect)(void* connection, uint32_t exit);
    int (*bus_request_name)(void* connection, const char* name, unsigned flags, dbus_error_record* error);
    void* (*message_new_method_call)(const char* destination, const char* path, const char* interface,
                                     const char* method);
    uint32_t (*message_append_args)(void* message, int first_type, ...);
    uint32_t (*message_get_args)(void* message, dbus_error_record* error, int first_type, ...);
    void (*message_unref)(void* message);
    void (*connection_unref)(void* connection);
    void* (*connection_send_with_reply_and_block)(void* connection, void* message, int timeout_ms,
                                                  dbus_error_record* error);
    void (*shutdown)();
};

static dbus_entry_points s_dbus;

// Casts the address of a function-pointer field to void**, so the loader can write the looked-up
// symbol straight into s_dbus.
template <typename F> static void** slot(F* place)
{
    return reinterpret_cast<void**>(place);
}

// Every row is required. The name request is looked up with the rest but never made: the inhibition
// needs no name of its own on the bus, and a fixed one would clash between two running copies.
static const WIN_dynlib_symbol dbus_functions[] = {
    {"dbus_error_is_set", slot(&s_dbus.error_is_set), true},
    {"dbus_error_free", slot(&s_dbus.error_free), true},
    {"dbus_error_init", slot(&s_dbus.error_init), true},
    {"dbus_bus_get", slot(&s_dbus.bus_get), true},
    {"dbus_connection_set_exit_on_disconnect", slot(&s_dbus.connection_set_exit_on_disconnect), true},
    {"dbus_bus_request_name", slot(&s_dbus.bus_request_name), true},
    {"dbus_message_new_method_call", slot(&s_dbus.message_new_method_call), true},
    {"dbus_message_append_args", slot(&s_dbus.message_append_args), true},
    {"dbus_message_get_args", slot(&s_dbus.message_get_args), true},
    {"dbus_message_unref", slot(&s_dbus.message_unref), true},
    {"dbus_connection_unref", slot(&s_dbus.connection_unref), true},
    {"dbus_connection_send_with_reply_and_block", slot(&s_dbus.connection_send_with_reply_and_block), true},
    {"dbus_shutdown", slot(&s_dbus.shutdown), true},
};
// The only file name tried; WIN_load_library is given a count of 1.
static const char* const dbus_locations[] = {"libdbus-1.so.3"};

static void* dbus_lib = nullptr;
static void* connection = nullptr;
static bool cleanup_dbus_conn = false;
// A single error record shared by every call. Each report_error that finds it set also frees it,
// so it is ready for the next call.
static dbus_error_record error;

// Prints the error when one is set and clears it; true when one was set.
static bool report_error(int line)
{
    if (s_dbus.error_is_set(&error) == 0)
        return false;
    // __FILE__ names this file, and line is the caller's __LINE__, so the message points at the
    // failing request.
    printf("Error '%s' (%s, line %d).\n", error.message, __FILE__, line);
    s_dbus.error_free(&error);
    return true;
}

static bool dbus_init()
{
    // error_init must come before the first call that can fill the record.
    s_dbus.error_init(&error);
    connection = s_dbus.bus_get(k_bus_session, &error);
    if (report_error(__LINE__))
        return false;
    if (connection == nullptr)
    {
        printf("No connection.\n");
        return false;
    }
    // Marks that release_dbus holds a connection reference it must drop.
    cleanup_dbus_conn = true;
    // With 0, the library does not end the process when the bus connection is lost.
    s_dbus.connection_set_exit_on_disconnect(connection, 0);
    return true;
}

// The library keeps data of its own once used, even after a failed connection; it is freed before the
// library is unloaded, or it would be lost with every attempt.
static void release_dbus()
{
    if (cleanup_dbus_conn)
    {
        s_dbus.connection_unref(connection);
        cleanup_dbus_conn = false;
    }
    connection = nullptr;
    // shutdown is called only while the library is loaded and before it is unloaded, because
    // s_dbus points into it.
    if (dbus_lib != nullptr)
        s_dbus.shutdown();
    WIN_unload_library(dbus_lib);
    dbus_lib = nullptr;
}

// Sends `message` (released here) and waits for the reply, which the caller releases; null after the
// error is printed.
static void* call_and_wait(void* message, int line)
{
    // Blocks the main thread until the reply arrives or the library's default timeout runs out.
    void* reply = s_dbus.connection_send_with_reply_and_block(connection, message, k_timeout_default, &error);
    // The message is released whatever the outcome, so callers never release it themselves.
    s_dbus.message_unref(message);
    if (report_error(line) || reply == nullptr)
    {
        // A reply can come back with an error set as well; it is released here and counts as a
        // failure.
        if (reply != nullptr)
            s_dbus.message_unref(reply);
        return nullptr;
    }
    return reply;
}

// Reads the reply's one argument of `type` into `*value` and releases the reply; false after "Request
// failed.\n" and the error.
static bool read_answer(void* reply, int type, uint32_t* value, int line)
{
    // The variadic list ends with k_type_invalid. value must point to a uint32_t for both the
    // uint32 and the boolean type.
    const bool read = s_dbus.message_get_args(reply, &error, type, value, k_type_invalid) != 0;
    s_dbus.message_unref(reply);
    if (read)
        return true;
    printf("Request failed.\n");
    report_error(line);
    return false;
}

static void* gnome_call(const char* method)
{
    return s_dbus.message_new_method_call("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                          "org.gnome.SessionManager", method);
}

static bool gnome_screensaver_inhibit()
{
    void* message = gnome_call("Inhibit");
    // When the message cannot be made, nothing is sent and the freedesktop request is tried next.
    if (message == nullptr)
        return false;
    const char* application = "Screensaver Inhibitor";
    const char* reason = "Disable screensaver when Nimbrel runs.";
    uint32_t window = 0, flags = gss_inh_flags;
    // The arguments follow the order of the GNOME Inhibit method: application, window id, reason,
    // flags. Each value is passed by its address.
    s_dbus.message_append_args(message, k_type_string, &application, k_type_uint32, &window, k_type_string,
                               &reason, k_type_uint32, &flags, k_type_invalid);
    void* reply = call_and_wait(message, __LINE__);
    // The cookie only has to be present. The inhibition then lasts while the connection stays
    // open.
    uint32_t cookie = 0;
    if (reply == nullptr || !read_answer(reply, k_type_uint32, &cookie, __LINE__))
        return false;
    // Asks back whether the same flags are now inhibited; only a true answer counts as success,
    // otherwise the freedesktop request is tried.
    message = gnome_call("IsInhibited");
    if (message == nullptr)
        return false;
    s_dbus.message_append_args(message, k_type_uint32, &flags, k_type_invalid);
    reply = call_and_wait(message, __LINE__);
    uint32_t inhibited = 0;
    if (reply == nullptr || !read_answer(reply, k_type_boolean, &inhibited, __LINE__))
        return false;
    printf(inhibited != 0 ? "Gnome Screensaver inhibited.\n" : "Gnome Screensaver not inhibited.\n");
    return inhibited != 0;
}

static bool freedesktop_screensaver_inhibit()
{
    void* message = s_dbus.message_new_method_call("org.freedesktop.ScreenSaver", "/ScreenSaver",
                                                   "org.freedesktop.ScreenSaver", "Inhibit");
    if (message == nullptr)
        return false;
    const char* application = "Screensaver Inhibitor";
    const char* reason = "Disable screensaver while Nimbrel runs.";
    // This method takes only two strings: the application and the reason.
    s_dbus.message_append_args(message, k_type_string, &application, k_type_string, &reason, k_type_invalid);
    void* reply = call_and_wait(message, __LINE__);
    uint32_t cookie = 0;
    if (reply == nullptr || !read_answer(reply, k_type_uint32, &cookie, __LINE__))
        return false;
    printf("Freedesktop screensaver inhibited.\n");
    return true;
}

// True when a bus request took effect; the connection then stays open.
static bool dbus_inhibit()
{
    if (dbus_lib != nullptr)
        return true; // an earlier request holds
    dbus_lib = WIN_load_library(dbus_locations, 1, dbus_functions,
                                sizeof(dbus_functions) / sizeof(dbus_functions[0]));
    if (dbus_lib == nullptr)
    {
        printf("Can't load dbus functions!\n");
        return false;
    }
    // A failed init still goes through release_dbus, so the library's own data is freed and a
    // later call starts again from nothing.
    if (!dbus_init())
    {
        printf("Can't initialize DBUS connection.\n");
        release_dbus();
        return false;
    }
    // The freedesktop service is asked only when the GNOME request fails or is not confirmed.
    if (gnome_screensaver_inhibit() || freedesktop_screensaver_inhibit())
        return true;
    // Neither request took effect: the connection and the library are released and dbus_lib
    // becomes null, so the next call tries again.
    release_dbus();
    return false;
}

// ---- Entry points ----

bool inhibit_screensaver()
{
    // The thread is tried first, and the bus request is made either way, so both means can be
    // active at once.
    const bool thread = xscreensaver_inhibit();
    if (thread)
        printf("Xorg screensaver inhibited\n");
    const bool bus = dbus_inhibit();
    return thread || bus;
}

void WIN_disable_screensaver()
{
    inhibit_screensaver();
}

void WIN_enable_screensaver()
{
    // The thread is stopped before the bus is released; stop_thread returns at once when no thread
    // runs.
    stop_thread();
    release_dbus();
}
