#include "core/ui/hl_window.h"

#include "core/OGL/OGL_extensions.h"
#include "core/thread/UTL_log.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

static WIN_ogl_window* s_main_window = nullptr;
static int s_window_height = 0;

static void stop_program()
{
    MACIBM_finishup(0);
    std::exit(1);
}

// ---- The application delegate ----

// Writes the text unchanged to the log file and flushes it; returns the text's length.
static int log_func(void*, const char* format, ...)
{
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    UTL_log_lock lock;
    xer << text;
    xer.flush();
    return length;
}

// The disc and input-device handlers come with the shell state's change flags; until then the watches
// report to no one.
static nimbrel_app_delegate s_app_delegate{&s_app_delegate, nullptr, nullptr, log_func};

// ---- The window delegate ----

// Window pixels (y down from the top) to UI units of the legacy window (y up from the bottom).
static void queue_mouse(mouse_event_kind kind, int x, int y)
{
    MACIBM_queue_mouse_event(kind, static_cast<float>(x), static_cast<float>(s_window_height - y));
}

static void mouse_down(void*, int x, int y, int)
{
    queue_mouse(MOUSE_EVENT_DOWN, x, y);
}

static void mouse_up(void*, int x, int y, int)
{
    queue_mouse(MOUSE_EVENT_UP, x, y);
}

static WIN_ogl_window_delegate s_window_delegate = []
{
    WIN_ogl_window_delegate d;
    d.mouse_down = mouse_down;
    d.mouse_up = mouse_up;
    return d;
}();

// ---- Start-up steps ----

void MACIBM_clamp_window_size(int screen_width, int screen_height, int* width, int* height)
{
    *width = std::min(*width, screen_width);
    *height = std::min(*height, screen_height);
}

void MACIBM_open_display()
{
    if (!WIN_initialize(0))
        stop_program();
    WIN_set_app_deleate(&s_app_delegate);
}

static void install_gl_hooks()
{
    static const OGL_platform_hooks s_hooks{WIN_gl_get_proc, WIN_gl_client_extensions,
                                            WIN_ogl_window_get_actual_fsaa, WIN_ogl_window_set_actual_fsaa};
    OGL_set_platform_hooks(&s_hooks);
}

WIN_ogl_window* MACIBM_open_main_window()
{
    int width = MAIN_WINDOW_WIDTH, height = MAIN_WINDOW_HEIGHT;
    int screen_width = 0, screen_height = 0;
    if (WIN_get_screen_size(&screen_width, &screen_height))
        MACIBM_clamp_window_size(screen_width, screen_height, &width, &height);
    WIN_ogl_window* window = WIN_ogl_window_create(0, 0, width, height, width, height, 0, nullptr);
    if (window == nullptr)
        stop_program();
    s_main_window = window;
    s_window_height = height;
    WIN_ogl_window_set_delegate(window, &s_window_delegate);
    // The null platform has no GL for detection to read.
    if (WIN_gl_get_proc("glGetString") != nullptr)
    {
        install_gl_hooks();
        glExt.init_extensions();
    }
    return window;
}

WIN_ogl_window* MACIBM_main_window()
{
    return s_main_window;
}
