#pragma once

struct WIN_ogl_context;
struct WIN_ogl_window;

// What a platform provides behind the window interface. Internal to the window layer; the X11/GLX
// platform and the null platform each fill one. Main thread.
struct WIN_platform_ops
{
    // Opens the display and the input method; false when the display cannot be opened.
    bool (*open_display)();
    bool (*display_open)();
    // Makes the platform window, its context and its invisible cursor and maps it; false after the
    // messages when it cannot.
    bool (*create_window)(WIN_ogl_window& window, int x, int y, int width, int height, WIN_ogl_window* share);
    void (*destroy_window)(WIN_ogl_window& window);
    void (*make_current)(WIN_ogl_window& window);
    void (*swap)(WIN_ogl_window& window);
    void (*set_size)(WIN_ogl_window& window, int width, int height);
    void (*move_resize)(WIN_ogl_window& window, int x, int y, int width, int height);
    void (*request_fullscreen)(WIN_ogl_window& window, bool on);
    void (*set_vsync)(WIN_ogl_window& window, int interval);
    void (*warp_pointer)(WIN_ogl_window& window, int x, int y);
    void (*set_cursor_hidden)(WIN_ogl_window& window, bool hidden);
    void (*flush)();
    bool (*screen_size)(int* width, int* height);
    // The descriptor that becomes readable when events arrive; -1 when there is none.
    int (*connection_fd)();
    // Dispatches every queued event (WIN_dispatch_event) without waiting.
    void (*drain_events)();
    WIN_ogl_context* (*create_worker_context)(WIN_ogl_window& window);
    bool (*attach_worker_context)(WIN_ogl_context* context);
    void* (*get_proc)(const char* name);
    const char* (*client_extensions)();
    // Releases a keyboard grab of this client; nothing without a display.
    void (*release_keyboard)();
    // Whose handler of window-system errors is in place: the desktop toolkit's while it runs, the
    // platform's own otherwise (WIN_toolkit_handles_x_errors).
    void (*toolkit_handles_errors)(bool toolkit_runs);
};

const WIN_platform_ops& WIN_x11_platform();
const WIN_platform_ops& WIN_null_platform();

// The platform in use.
const WIN_platform_ops& WIN_platform();

// The FSAA request of WIN_initialize, and the level the last creation obtained.
extern int fsaa_req;
extern int fsaa_act;
