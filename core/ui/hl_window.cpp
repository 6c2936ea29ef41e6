/*
 * Opens the display and the first GL window for the shell. It connects the WIN platform layer to
 * the OGL layer through two hook tables, then leaves window creation to `cons`.
 * MACIBM_open_display must run first: it starts the platform, sets the application delegate and
 * installs the window hooks. It installs the GL hooks only when a GL entry point can be resolved.
 * MACIBM_make_first_window then makes window 0 and sets its pixel layout; MACIBM_open_main_window
 * does the same, but shuts down instead of failing.
 */
#include "core/ui/hl_window.h"

#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_shell.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_delegate.h"
#include "core/ui/hl_display.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_monitor.h"
#include "external/WIN/WIN_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// The shutdown lies above the windows it takes down: it is reached through the hook that start-up installs.
static void stop_program()
{
    // std::exit(1) runs only if hl_shell_finishup returns.
    hl_shell_finishup(0);
    std::exit(1);
}

// ---- The window delegate ----

static nimbrel_window_delegate* make_delegate(WIN_ogl_window* window, int index)
{
    // The window is given the address of the object's `delegate` member, so the object must
    // outlive the window's use of it. delete_delegate frees it.
    auto* delegate = new nimbrel_window_delegate(window, index);
    WIN_ogl_window_set_delegate(window, &delegate->delegate);
    return delegate;
}

static void delete_delegate(nimbrel_window_delegate* delegate)
{
    delete delegate;
}

// ---- Start-up steps ----

static void get_res_now(int& width, int& height)
{
    // Width and height start at 0, so they stay 0 if MACIBM_get_res_now leaves them unset. Depth
    // and refresh are read and discarded.
    int depth = 0, refresh = 0;
    width = 0;
    height = 0;
    MACIBM_get_res_now(width, height, depth, refresh);
}

static void install_gl_hooks()
{
    // Static, so the address handed to OGL_set_platform_hooks stays valid for the program's life.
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
                                          WIN_ogl_context_attach_to_thread,
                                          make_delegate,
                                          delete_delegate,
                                          get_res_now};
    OGL_set_window_hooks(&s_hooks);
}

void MACIBM_open_display()
{
    // Without a platform the run goes through the shutdown; no hooks are installed.
    if (!WIN_initialize(0))
        stop_program();
    WIN_set_app_deleate(MACIBM_app_delegate());
    install_window_hooks();
    // The window hooks go in before the GL hooks, and both are installed before any window is
    // made.
    install_gl_hooks();
}

bool MACIBM_make_first_window()
{
    // The pixel layout is set only for a window that exists; on failure the caller decides what
    // follows.
    if (!cons.cons_make(0))
        return false;
    OGL_pix_specs(0);
    return true;
}

WIN_ogl_window* MACIBM_open_main_window()
{
    // Unlike MACIBM_make_first_window, a failure here never returns to the caller.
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
    // Window 1 is taken down before window 0.
    cons.cons_nuke(1);
    cons.cons_nuke(0);
}
