#include "core/ui/hl_window.h"

#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_window_set.h"
#include "core/thread/UTL_log.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_display.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_monitor.h"
#include "external/WIN/WIN_window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// The shell's record behind one GL window: the callbacks the window layer calls, and the window's index in
// the window set.
struct nimbrel_window_delegate
{
    WIN_ogl_window_delegate callbacks;
    WIN_ogl_window* window = nullptr;
    int index = 0;
};

// Window pixels (y down from the top) to UI units of the legacy window (y up from the bottom).
static void queue_mouse(mouse_event_kind kind, int x, int y)
{
    MACIBM_queue_mouse_event(kind, static_cast<float>(x), static_cast<float>(wins.scr_h - y));
}

static void mouse_down(void*, int x, int y, int)
{
    queue_mouse(MOUSE_EVENT_DOWN, x, y);
}

static void mouse_up(void*, int x, int y, int)
{
    queue_mouse(MOUSE_EVENT_UP, x, y);
}

static void resized(void*, int width, int height)
{
    MACIBM_live_resize(width, height);
}

static nimbrel_window_delegate* make_delegate(WIN_ogl_window* window, int index)
{
    auto* delegate = new nimbrel_window_delegate;
    delegate->window = window;
    delegate->index = index;
    delegate->callbacks.user = delegate;
    delegate->callbacks.mouse_down = mouse_down;
    delegate->callbacks.mouse_up = mouse_up;
    delegate->callbacks.resized = resized;
    WIN_ogl_window_set_delegate(window, &delegate->callbacks);
    return delegate;
}

static void delete_delegate(nimbrel_window_delegate* delegate)
{
    delete delegate;
}

// ---- Start-up steps ----

static void get_res_now(int& width, int& height)
{
    int depth = 0, refresh = 0;
    width = 0;
    height = 0;
    MACIBM_get_res_now(width, height, depth, refresh);
}

static void install_gl_hooks()
{
    static const OGL_platform_hooks s_hooks{WIN_gl_get_proc, WIN_gl_client_extensions,
                                            WIN_ogl_window_get_actual_fsaa, WIN_ogl_window_set_actual_fsaa};
    // The null platform has no GL for detection to read.
    if (WIN_gl_get_proc("glGetString") != nullptr)
        OGL_set_platform_hooks(&s_hooks);
}

static void install_window_hooks()
{
    static const OGL_window_hooks s_hooks{WIN_ogl_window_create,
                                          WIN_ogl_window_destroy,
                                          WIN_ogl_window_set_current,
                                          WIN_ogl_window_swap,
                                          WIN_ogl_window_set_vsync,
                                          WIN_ogl_window_get_actual_fsaa,
                                          WIN_ogl_context_create_with_window,
                                          make_delegate,
                                          delete_delegate,
                                          get_res_now};
    OGL_set_window_hooks(&s_hooks);
}

void MACIBM_open_display()
{
    if (!WIN_initialize(0))
        stop_program();
    WIN_set_app_deleate(&s_app_delegate);
    install_window_hooks();
    install_gl_hooks();
}

bool MACIBM_make_first_window()
{
    if (!cons.cons_make(0))
        return false;
    OGL_pix_specs(0);
    return true;
}

WIN_ogl_window* MACIBM_open_main_window()
{
    if (!MACIBM_make_first_window())
        stop_program();
    return cons.windows[0];
}

WIN_ogl_window* MACIBM_main_window()
{
    return cons.windows[0];
}

void MACIBM_close_windows()
{
    cons.cons_nuke(1);
    cons.cons_nuke(0);
}
