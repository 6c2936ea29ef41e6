/*
 * Implements the null platform's entry points and gathers them into one static table, which
 * WIN_null_platform returns in the field order of WIN_platform_ops. Its state lives in file
 * statics: an open flag that only open_display sets, a counter that hands each created window the
 * next id, a screen size that tests can change, and a queue of posted events. Events posted with
 * WIN_null_post_event wait in that queue until drain_events dispatches them in posting order.
 */
#include "external/WIN/WIN_events.h"
#include "external/WIN/WIN_platform.h"
#include "external/WIN/WIN_window.h"

#include <deque>

// The null platform: a display that always opens, windows that are only records, and the events that
// tests post. Nothing is drawn and no GL entry point exists.

static bool s_open = false;
// Ids start at 1 and grow by one with each creation; destroy_window does nothing here, so no id is
// handed out twice.
static unsigned long s_next_window = 1;
static int s_screen_width = 1024, s_screen_height = 768;
// FIFO queue: filled only by WIN_null_post_event and emptied only by null_drain_events.
static std::deque<WIN_event> s_events;

void WIN_null_post_event(const WIN_event& event)
{
    s_events.push_back(event);
}

void WIN_null_set_screen_size(int width, int height)
{
    s_screen_width = width;
    s_screen_height = height;
}

static bool null_open_display()
{
    s_open = true;
    return true;
}

static bool null_display_open()
{
    return s_open;
}

static bool null_create_window(WIN_ogl_window& window, int, int, int, int, WIN_ogl_window*)
{
    window.window = s_next_window++;
    // Each creation reports FSAA level 0 as obtained, whatever fsaa_req asked for.
    fsaa_act = 0;
    return true;
}

static void null_window_op(WIN_ogl_window&) {}
static void null_window_size_op(WIN_ogl_window&, int, int) {}
static void null_move_resize(WIN_ogl_window&, int, int, int, int) {}
static void null_fullscreen(WIN_ogl_window&, bool) {}
static void null_vsync(WIN_ogl_window&, int) {}
static void null_cursor(WIN_ogl_window&, bool) {}
static void null_flush() {}

static bool null_screen_size(int* width, int* height)
{
    *width = s_screen_width;
    *height = s_screen_height;
    // Both sizes are written even before the display opens; only the return value tells whether a
    // display is open.
    return s_open;
}

static int null_connection_fd()
{
    return -1;
}

static void null_drain_events()
{
    // An event's handler may post further events; they wait for the next pass.
    std::deque<WIN_event> events;
    // Swapping moves the queue out first, so a handler's push_back lands in the emptied s_events
    // and never in the deque being iterated, whose iterators push_back would invalidate.
    events.swap(s_events);
    for (const WIN_event& event : events)
        WIN_dispatch_event(event);
}

static WIN_ogl_context* null_create_worker_context(WIN_ogl_window&)
{
    return nullptr;
}

static bool null_attach_worker_context(WIN_ogl_context*)
{
    return false;
}

static void* null_get_proc(const char*)
{
    return nullptr;
}

static const char* null_client_extensions()
{
    return "";
}

static void null_release_keyboard() {}

static void null_toolkit_handles_errors(bool) {}

const WIN_platform_ops& WIN_null_platform()
{
    // The order must match the fields of WIN_platform_ops: null_window_op fills destroy_window,
    // make_current and swap, and null_window_size_op fills both set_size and warp_pointer.
    static const WIN_platform_ops ops{
        null_open_display,
        null_display_open,
        null_create_window,
        null_window_op,
        null_window_op,
        null_window_op,
        null_window_size_op,
        null_move_resize,
        null_fullscreen,
        null_vsync,
        null_window_size_op,
        null_cursor,
        null_flush,
        null_screen_size,
        null_connection_fd,
        null_drain_events,
        null_create_worker_context,
        null_attach_worker_context,
        null_get_proc,
        null_client_extensions,
        null_release_keyboard,
        null_toolkit_handles_errors,
    };
    return ops;
}
