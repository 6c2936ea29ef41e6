/*
 * Runs the application's main loop and watches for device changes. Each pass polls, without
 * blocking, the window connection, an inotify descriptor watching the mount file and the input
 * folder, and the kernel mount table. It then drains window events and hands any device change to
 * the installed delegate's callbacks. WIN_set_app_deleate opens the process-wide watches on its
 * first call. The quit flag is atomic, and logging goes to the delegate's function or, without
 * one, to standard error.
 */
#include "external/WIN/WIN_app.h"

#include "external/WIN/WIN_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Atomic so the flag can be set from another thread while the loop reads it.
static std::atomic<int> are_we_done{0};
// Shared by the loop and the log services; null means no callbacks and logging to standard error.
static nimbrel_app_delegate* delegate = nullptr;
// Makes only the first delegate installation open the watches.
static int inited = 0;

static const uint32_t MTAB_MASK = IN_MODIFY | IN_CREATE | IN_DELETE_SELF;
static const uint32_t INPUT_MASK = IN_ATTRIB | IN_CREATE | IN_DELETE;
// Pins the combined mask values, so a change to either mask must also change this check.
static_assert(MTAB_MASK == 0x502 && INPUT_MASK == 0x304, "the watch masks");

// The process's watches, made by the first WIN_set_app_deleate.
static WIN_device_watches& process_watches()
{
    // A function-local static, built on first use and destroyed at exit, which closes its
    // descriptors.
    static WIN_device_watches watches;
    return watches;
}

// ---------------------------------------------------------------------------------------------------
// Watches

WIN_device_watches::~WIN_device_watches()
{
    if (m_fd_notify >= 0)
        close(m_fd_notify);
    if (m_proc_mounts >= 0)
        close(m_proc_mounts);
}

bool WIN_device_watches::open(const char* mtab_path, const char* input_folder, const char* mounts_path)
{
    // Kept (cut to the buffer size) so the watch can be added again after the file is replaced.
    std::snprintf(m_mtab_path, sizeof(m_mtab_path), "%s", mtab_path);
    // Non-blocking, so a read never stalls the loop.
    m_fd_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd_notify >= 0)
    {
        m_wd_notify[0] = inotify_add_watch(m_fd_notify, mtab_path, MTAB_MASK);
        m_wd_notify[1] = inotify_add_watch(m_fd_notify, input_folder, INPUT_MASK);
    }
    // Success depends on the mount table alone; a failed inotify start leaves only this watch.
    m_proc_mounts = ::open(mounts_path, O_RDONLY | O_CLOEXEC);
    return m_proc_mounts >= 0;
}

static void call(void (*handler)(void*), const nimbrel_app_delegate* delegate_record)
{
    if (delegate_record != nullptr && handler != nullptr)
        handler(delegate_record->self);
}

void WIN_device_watches::read_notify_records(const nimbrel_app_delegate* d)
{
    // Aligned for the event header. Each record is a header followed by `len` bytes of name.
    alignas(inotify_event) char buffer[16384];
    const ssize_t got = read(m_fd_notify, buffer, sizeof(buffer));
    if (got <= 0)
        return;
    // The loop ends when less than a full header remains, so a truncated tail is skipped.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;)
    {
        inotify_event record;
        // Copied out of the buffer rather than cast, so the header is read without alignment or
        // aliasing assumptions.
        std::memcpy(&record, buffer + at, sizeof(record));
        // Steps over the header and its name; a record with len 0 advances by the header alone.
        at += static_cast<ssize_t>(sizeof(inotify_event) + record.len);
        if (record.wd == m_wd_notify[0])
        {
            // Any event on the mount file counts as a possible disc insert.
            call(d != nullptr ? d->got_new_dvd : nullptr, d);
            // A replaced file loses its watch; the new file gets one.
            if (record.mask & IN_IGNORED)
                m_wd_notify[0] = inotify_add_watch(m_fd_notify, m_mtab_path, MTAB_MASK);
        }
        else if (record.wd == m_wd_notify[1])
            call(d != nullptr ? d->got_new_joy : nullptr, d);
    }
}

void WIN_device_watches::report(const nimbrel_app_delegate* d, bool mounts_changed, bool notify_readable)
{
    if (mounts_changed)
        call(d != nullptr ? d->got_new_dvd : nullptr, d);
    if (notify_readable)
        read_notify_records(d);
}

// ---------------------------------------------------------------------------------------------------
// The loop

void WIN_quit_app()
{
    are_we_done.store(1);
}

bool WIN_is_app_done()
{
    return are_we_done.load() != 0;
}

void WIN_event_loop(int /*unused*/)
{
    const WIN_platform_ops& platform = WIN_platform();
    WIN_device_watches& watches = process_watches();
    pollfd fds[3] = {{platform.connection_fd(), POLLIN, 0},
                     {watches.notify_fd(), POLLIN, 0},
                     {watches.mounts_fd(), POLLPRI, 0}};
    // A zero timeout only samples readiness, so a pass never waits.
    const int ready = poll(fds, 3, 0);
    // Window events are drained on every pass, even when poll failed or found nothing.
    platform.drain_events();
    if (ready <= 0)
        return;
    // The mount table reports a change as an exceptional condition (POLLPRI, with POLLERR).
    const bool mounts_changed = fds[2].fd >= 0 && (fds[2].revents & (POLLPRI | POLLERR)) != 0;
    const bool notify_readable = fds[1].fd >= 0 && (fds[1].revents & POLLIN) != 0;
    watches.report(delegate, mounts_changed, notify_readable);
}

void WIN_event_loop_once(int (*pre)(), void (*post)())
{
    // pre's result goes to the loop, which does not read it; post runs after each pass.
    WIN_event_loop(pre());
    post();
}

void WIN_run_app(int (*pre)(), void (*post)())
{
    while (!WIN_is_app_done())
        WIN_event_loop_once(pre, post);
}

void WIN_set_app_deleate(nimbrel_app_delegate* new_delegate)
{
    if (!inited)
    {
        inited = 1;
        if (!process_watches().open("/etc/mtab", "/dev/input", "/proc/mounts"))
            std::printf("Unable to open /proc/mounts to monitor DVD inserts.\n");
    }
    // Replacing the delegate keeps the watches open; a null delegate silences the callbacks.
    delegate = new_delegate;
}

// ---------------------------------------------------------------------------------------------------
// Services

static int print_to_stream(void* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(static_cast<FILE*>(stream), format, arguments);
    va_end(arguments);
    return written;
}

WIN_log_func WIN_get_log_func()
{
    // Paired with WIN_get_log_self on the same condition, so the default print_to_stream always
    // gets stderr as its stream.
    return delegate != nullptr && delegate->log_func != nullptr ? delegate->log_func : print_to_stream;
}

void* WIN_get_log_self()
{
    return delegate != nullptr && delegate->log_func != nullptr ? delegate->self : stderr;
}

void WIN_standard_alert(const char* text)
{
    std::printf("Nimbrel-System Error:\n%s\nSorry.\n", text);
}

float WIN_get_double_click_time()
{
    return 0.25f;
}

char* WIN_get_computer_name()
{
    // Returned in C-library memory; null when the name cannot be read. The last byte is forced to
    // zero because a truncated host name may be left without a terminator.
    char name[64];
    if (gethostname(name, sizeof(name)) != 0)
        return nullptr;
    name[sizeof(name) - 1] = '\0';
    return strdup(name);
}
