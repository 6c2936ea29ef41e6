/*
 * Holds the window layer's state and forwards each window operation to the chosen platform's
 * function table. WIN_platform picks the X11 table on first use, unless WIN_use_null_platform
 * chose the null table earlier. Creation and destruction keep window_map and s_all_windows in
 * step, and WIN_find_window and the cursor functions read them. fsaa_req and fsaa_act are defined
 * here and shared with the platforms, whose create_window sets fsaa_act.
 */
#include "external/WIN/WIN_window.h"

#include "external/WIN/WIN_platform.h"

#include <cstdio>
#include <map>
#include <set>

// Defined here and declared extern in WIN_platform.h, so both platforms read and write these same
// two variables.
int fsaa_req = 0;
int fsaa_act = 0;

// Null until the first WIN_platform call, unless WIN_use_null_platform has set it.
static const WIN_platform_ops* s_platform = nullptr;

// Every live window, and the window of each platform window id: a window is in both from the end of its
// creation to the start of its destruction.
static std::map<unsigned long, WIN_ogl_window*> window_map;
static std::set<WIN_ogl_window*> s_all_windows;
// Hides minus shows: the cursor counts as visible only at exactly 0, so two hides need two shows.
static int s_cursor_hidden_count = 0;

const WIN_platform_ops& WIN_platform()
{
    if (s_platform == nullptr)
        s_platform = &WIN_x11_platform();
    return *s_platform;
}

void WIN_use_null_platform()
{
    s_platform = &WIN_null_platform();
}

bool WIN_initialize(int fsaa_level)
{
    fsaa_req = fsaa_level;
    return WIN_platform().open_display();
}

WIN_ogl_window* WIN_ogl_window_create(int x, int y, int width, int height, int min_width, int min_height,
                                      int style, WIN_ogl_window* share)
{
    const WIN_platform_ops& platform = WIN_platform();
    // A window can be created without WIN_initialize; the display is opened here when it is not
    // open yet.
    if (!platform.display_open() && !platform.open_display())
        return nullptr;
    auto* window = new WIN_ogl_window;
    window->style = style;
    window->min_width = min_width;
    window->min_height = min_height;
    // create_window receives the record with its style and minimum size already set.
    if (!platform.create_window(*window, x, y, width, height, share))
    {
        // A window that fails here is deleted before it enters either table.
        delete window;
        return nullptr;
    }
    s_all_windows.insert(window);
    // Keyed by the id that create_window stored in window->window. A repeated id would replace the
    // earlier entry in the map.
    window_map[window->window] = window;
    return window;
}

void WIN_ogl_window_destroy(WIN_ogl_window* window)
{
    // The window leaves both tables before the platform destroys it, so cursor changes and lookups
    // made from then on no longer reach it.
    s_all_windows.erase(window);
    window_map.erase(window->window);
    WIN_platform().destroy_window(*window);
    delete window;
}

WIN_ogl_window* WIN_find_window(unsigned long native_window)
{
    auto found = window_map.find(native_window);
    return found == window_map.end() ? nullptr : found->second;
}

void WIN_ogl_window_set_delegate(WIN_ogl_window* window, WIN_ogl_window_delegate* delegate)
{
    window->delegate = delegate;
}

int WIN_ogl_window_get_actual_fsaa()
{
    return fsaa_act;
}

void WIN_ogl_window_set_actual_fsaa(int level)
{
    fsaa_act = level;
}

unsigned long WIN_ogl_window_get_native_handle(WIN_ogl_window* window)
{
    return window->window;
}

void WIN_ogl_window_set_current(WIN_ogl_window* window)
{
    WIN_platform().make_current(*window);
}

void WIN_ogl_window_swap(WIN_ogl_window* window)
{
    WIN_platform().swap(*window);
}

void WIN_ogl_window_set_size(WIN_ogl_window* window, int width, int height)
{
    WIN_platform().set_size(*window, width, height);
}

void WIN_ogl_window_set_position(WIN_ogl_window* window, WIN_rect bounds)
{
    // Full-screen windows keep their geometry. Otherwise the corners become a size: (10, 20)-(110,
    // 220) gives 100 x 200 at (10, 20).
    if (window->style == 2)
        return;
    WIN_platform().move_resize(*window, bounds.left, bounds.top, bounds.right - bounds.left,
                               bounds.bottom - bounds.top);
}

void WIN_ogl_window_set_style(WIN_ogl_window* window, int style)
{
    std::printf("Setting draggable to: %d\n", style);
    // The request is made before the style is stored. Only style 2 asks for full screen, and every
    // other value asks to leave it.
    WIN_platform().request_fullscreen(*window, style == 2);
    window->style = style;
}

void WIN_ogl_window_set_vsync(WIN_ogl_window* window, int on)
{
    // Any non-zero value becomes swap interval 1.
    WIN_platform().set_vsync(*window, on != 0 ? 1 : 0);
}

void WIN_ogl_window_move_mouse(WIN_ogl_window* window, int x, int y)
{
    WIN_platform().warp_pointer(*window, x, y);
}

WIN_ogl_context* WIN_ogl_context_create_with_window(WIN_ogl_window* window)
{
    return WIN_platform().create_worker_context(*window);
}

bool WIN_ogl_context_attach_to_thread(WIN_ogl_context* context)
{
    return WIN_platform().attach_worker_context(context);
}

static void set_every_cursor(bool hidden)
{
    const WIN_platform_ops& platform = WIN_platform();
    // Only windows in s_all_windows are changed, and a single flush after the loop sends every
    // window's change.
    for (WIN_ogl_window* window : s_all_windows)
        platform.set_cursor_hidden(*window, hidden);
    platform.flush();
}

void WIN_set_cursor_to_arrow()
{
    set_every_cursor(false);
}

void WIN_hide_cursor()
{
    set_every_cursor(true);
    ++s_cursor_hidden_count;
}

void WIN_show_cursor()
{
    set_every_cursor(false);
    --s_cursor_hidden_count;
}

bool WIN_cursor_is_visible()
{
    return s_cursor_hidden_count == 0;
}

void WIN_release_keyboard()
{
    WIN_platform().release_keyboard();
}

void WIN_toolkit_handles_x_errors(bool toolkit_runs)
{
    WIN_platform().toolkit_handles_errors(toolkit_runs);
}

bool WIN_get_screen_size(int* width, int* height)
{
    return WIN_platform().screen_size(width, height);
}

void* WIN_gl_get_proc(const char* name)
{
    return WIN_platform().get_proc(name);
}

const char* WIN_gl_client_extensions()
{
    return WIN_platform().client_extensions();
}
