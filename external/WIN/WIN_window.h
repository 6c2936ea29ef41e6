#pragma once

#include <cstdint>

// The window layer: the display connection, top-level windows that each carry a GL context, and the small
// set of window operations the rest of the program uses. Portable code sees only this interface; behind it
// is either the X11/GLX platform or the null platform, which opens no display and draws nothing, and whose
// windows receive the events that tests post (WIN_events.h). Every function runs on the main thread.
// Diagnostics go to standard output.

// The callbacks of one window; owned by whoever installs it. Each receives `user` first. A null slot is
// skipped. Coordinates are window pixels, origin at the top-left corner, y growing downwards.
struct WIN_ogl_window_delegate
{
    void* user = nullptr;
    void (*mouse_down)(void* user, int x, int y, int right) = nullptr;
    void (*mouse_up)(void* user, int x, int y, int right) = nullptr;
    void (*mouse_move)(void* user, int x, int y) = nullptr;
    void (*mouse_wheel)(void* user, int x, int y, int axis, int delta) = nullptr;
    void (*repaint)(void* user) = nullptr;
    void (*resized)(void* user, int width, int height) = nullptr;
    void (*key_press_down)(void* user, int character, int virtual_key, int flags) = nullptr;
    void (*key_press_up)(void* user, int character, int virtual_key, int flags) = nullptr;
};

// One top-level window. `window` is the platform's window id, `context` its GL context and `null_cursor`
// its invisible cursor (both opaque here).
struct WIN_ogl_window
{
    unsigned long window = 0;
    void* context = nullptr;
    unsigned long null_cursor = 0;
    WIN_ogl_window_delegate* delegate = nullptr;
    int style = 0; // 2: full screen through the window manager; 0 also fixes the size at creation
    int min_width = 0;
    int min_height = 0;
};

// Chooses the null platform for the rest of the process; call before WIN_initialize. Tests only. Its
// screen is 1024 x 768 until WIN_null_set_screen_size changes it.
void WIN_use_null_platform();
void WIN_null_set_screen_size(int width, int height);

// Records the FSAA request (0 none; 1 to 4 for 2, 4, 8 and 16 samples) and opens the display named by the
// environment, its input method and input context ("Could not open IM." / "Could not open IC." when they
// fail; the program runs on without them). False, after "cannot open display" on standard error, when the
// display cannot be opened; the caller stops the program.
bool WIN_initialize(int fsaa_level);

// Creates, maps and makes current a window of width x height at (x, y); `style` 0 fixes its size to
// (min_width, min_height). `share` (may be null) is a window whose context shares objects with the new
// one. Waits for the window to be mapped, at most two seconds. Null after a message on standard output and
// standard error when no visual down to FSAA level 0 fits (the display cannot show GL, such as a screen of
// depth 8) or when the GL context cannot be made; the caller stops the program. The window is in the
// window tables when this returns.
WIN_ogl_window* WIN_ogl_window_create(int x, int y, int width, int height, int min_width, int min_height,
                                      int style, WIN_ogl_window* share);

// Removes the window from the tables, then frees its cursor, its GL context and the window.
void WIN_ogl_window_destroy(WIN_ogl_window* window);

void WIN_ogl_window_set_delegate(WIN_ogl_window* window, WIN_ogl_window_delegate* delegate);

// The FSAA level the last window creation obtained; GL capability detection corrects it from the driver.
int WIN_ogl_window_get_actual_fsaa();
void WIN_ogl_window_set_actual_fsaa(int level);

unsigned long WIN_ogl_window_get_native_handle(WIN_ogl_window* window);
void WIN_ogl_window_set_current(WIN_ogl_window* window);
void WIN_ogl_window_swap(WIN_ogl_window* window);
void WIN_ogl_window_set_size(WIN_ogl_window* window, int width, int height);

struct WIN_rect
{
    int left, top, right, bottom;
};

// Moves and resizes the window to the rectangle; nothing while the window is full screen (style 2).
void WIN_ogl_window_set_position(WIN_ogl_window* window, WIN_rect bounds);

// Asks the window manager to enter (style 2) or leave full screen, then stores the style.
void WIN_ogl_window_set_style(WIN_ogl_window* window, int style);

// Swap interval 1 (on != 0) or 0; a warning on standard output when the driver offers no way to set it.
void WIN_ogl_window_set_vsync(WIN_ogl_window* window, int on);

// Warps the pointer to (x, y) in the window's coordinates.
void WIN_ogl_window_move_mouse(WIN_ogl_window* window, int x, int y);

// A GL context for a worker thread; opaque.
struct WIN_ogl_context;

// A context that shares objects with the window's context, for a worker thread; null before any window
// exists (without asking the window system) and, after "glXCreateContext failed.", when none can be made.
WIN_ogl_context* WIN_ogl_context_create_with_window(WIN_ogl_window* window);

// Called on the worker thread: makes the context current there on a small off-screen surface. False, after
// a message on standard output, when the window system offers no such surface.
bool WIN_ogl_context_attach_to_thread(WIN_ogl_context* context);

// The cursor of every window: the default one, or the invisible one. The hide count only answers
// WIN_cursor_is_visible; the cursor shown is that of the last call.
void WIN_set_cursor_to_arrow();
void WIN_hide_cursor();
void WIN_show_cursor();
bool WIN_cursor_is_visible();

// Releases a keyboard grab of this program (at the current time); nothing when no display is open.
void WIN_release_keyboard();

// A desktop toolkit started in the process (the file choosers, core/ui/win_choosers.h) sets its own
// handler of window-system errors, one for the whole process, which ends the program on an error it did
// not expect, such as a request on the program's window after another client destroyed it. Call with
// true before the toolkit runs (its handler, once seen, is put back for its own requests) and with false
// when it returns: the window layer's handler is in place again, and the toolkit's is kept for its next
// run. Nothing when no display is open. Main thread.
void WIN_toolkit_handles_x_errors(bool toolkit_runs);

// The size of the default screen; false when no display is open.
bool WIN_get_screen_size(int* width, int* height);

// What GL capability detection needs of the window system (the shell installs these as the GL layer's
// platform hooks): the entry point of a GL function name, or null; the window system's client extension
// string, never null.
void* WIN_gl_get_proc(const char* name);
const char* WIN_gl_client_extensions();

// The window of a platform window id, or null (events of windows without a record reach no delegate).
WIN_ogl_window* WIN_find_window(unsigned long native_window);
