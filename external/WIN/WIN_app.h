#pragma once

// The main loop and the services the window layer offers the whole program: the quit flag, the
// application delegate with its watches on the mount table and the input-device folder, a log sink, a
// last-resort alert, the double-click interval and the host name. Everything runs on the main thread
// except the quit flag, which any thread may set and read.

// The application delegate; owned by whoever installs it. `self` is handed back to every handler.
struct nimbrel_app_delegate
{
    void* self = nullptr;
    void (*got_new_dvd)(void* self) = nullptr; // the mount table or "/etc/mtab" changed
    void (*got_new_joy)(void* self) = nullptr; // something changed in "/dev/input"
    int (*log_func)(void* self, const char* format, ...) = nullptr;
};

// Runs frames (pre, one event pass, post) until the quit flag is set; the flag is read between frames
// only, so a frame that sets it completes. Returns at once when the flag is already set. Never blocks
// except inside the procedures.
void WIN_run_app(int (*pre)(), void (*post)());

// One non-blocking pass: polls the display connection and the watches without waiting, dispatches every
// queued window event, then reports mount-table and input-device changes to the delegate.
void WIN_event_loop(int unused);

// One frame: pre, one event pass, post.
void WIN_event_loop_once(int (*pre)(), void (*post)());

// Sets the quit flag; the loop ends after the current frame. Nothing clears it. Any thread.
void WIN_quit_app();
bool WIN_is_app_done();

// Installs the delegate (null removes it). The first call also creates the watches on "/etc/mtab",
// "/dev/input" and "/proc/mounts" ("Unable to open /proc/mounts to monitor DVD inserts." when the last
// cannot be opened).
void WIN_set_app_deleate(nimbrel_app_delegate* delegate);

// The log sink: the delegate's log_func and self, or without a delegate a handler that prints to the
// stream passed as the pointer, and the standard error stream.
using WIN_log_func = int (*)(void* self, const char* format, ...);
WIN_log_func WIN_get_log_func();
void* WIN_get_log_self();

// Prints "Nimbrel-System Error:", the text and "Sorry." on standard output.
void WIN_standard_alert(const char* text);

// 0.25 seconds.
float WIN_get_double_click_time();

// The host name, newly allocated (free with std::free), or null.
char* WIN_get_computer_name();

// The watches of one delegate over given paths, so tests can watch files of their own. Not copyable;
// closes its descriptors when destroyed.
class WIN_device_watches
{
public:
    WIN_device_watches() = default;
    ~WIN_device_watches();
    WIN_device_watches(const WIN_device_watches&) = delete;
    WIN_device_watches& operator=(const WIN_device_watches&) = delete;

    // Creates the inotify watches on `mtab_path` and `input_folder` and opens `mounts_path`. False when
    // `mounts_path` cannot be opened (the other watches still work).
    bool open(const char* mtab_path, const char* input_folder, const char* mounts_path);

    // The descriptors a pass polls; -1 when absent.
    int notify_fd() const { return m_fd_notify; }
    int mounts_fd() const { return m_proc_mounts; }

    // Reports what the poll found: `mounts_changed` when the mount table raised its exceptional condition,
    // `notify_readable` when inotify records wait. Calls the delegate's handlers (when set).
    void report(const nimbrel_app_delegate* delegate, bool mounts_changed, bool notify_readable);

private:
    void read_notify_records(const nimbrel_app_delegate* delegate);

    int m_fd_notify = -1;
    int m_wd_notify[2] = {-1, -1};
    int m_proc_mounts = -1;
    char m_mtab_path[256] = {};
};
