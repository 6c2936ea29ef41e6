#pragma once

#include <functional>

// The render layer's seams to the window layer and the shell, which it does not link: the window operations
// the window set needs, the entry-point lookup and FSAA level that GL detection and the GL 1.1 table read,
// and the maker of loader contexts for worker threads. Each is installed from above; until then the
// defaults described below stand in.
//
// Threads: main thread, except OGL_make_loader (the thread layer's launch, on the creating thread).

struct WIN_ogl_window;
struct WIN_ogl_context;
struct nimbrel_window_delegate;

// What the window set needs of the window layer and of the shell. Every member must be set.
struct OGL_window_hooks
{
    // Creates, maps and makes current a window (WIN_ogl_window_create); null when it cannot.
    WIN_ogl_window* (*create)(int x, int y, int width, int height, int min_width, int min_height, int style,
                              WIN_ogl_window* share);
    void (*destroy)(WIN_ogl_window* window);
    void (*set_current)(WIN_ogl_window* window);
    void (*swap)(WIN_ogl_window* window);
    void (*set_vsync)(WIN_ogl_window* window, int on);
    // The FSAA level the last creation obtained (0 none).
    int (*get_actual_fsaa)();
    WIN_ogl_context* (*context_create_with_window)(WIN_ogl_window* window);
    // Makes a context from context_create_with_window current on the calling thread (on a small off-screen
    // surface); false when it cannot (WIN_ogl_context_attach_to_thread).
    bool (*context_attach_to_thread)(WIN_ogl_context* context);
    // The shell's delegate for window `index`, built and given to the window; and its removal.
    nimbrel_window_delegate* (*make_delegate)(WIN_ogl_window* window, int index);
    void (*delete_delegate)(nimbrel_window_delegate* delegate);
    // The monitor's current size; 0 for what cannot be read (MACIBM_get_res_now).
    void (*get_res_now)(int& width, int& height);
};

// Installs the hooks (null removes them); the getter returns the installed ones.
void OGL_set_window_hooks(const OGL_window_hooks* hooks);
const OGL_window_hooks* OGL_get_window_hooks();

// Returns the entry point for a GL function name, or null.
using OGL_proc_lookup = std::function<void*(const char* name)>;

// What the window layer provides for detection. Every member must be set.
struct OGL_platform_hooks
{
    // The window system's entry-point lookup (for every GL function, GL 1.1 ones included).
    void* (*get_proc)(const char* name);
    // The window system's client extension string; never null.
    const char* (*client_extensions)();
    // The FSAA level in use (0 none; 1 to 4 for 2, 4, 8 and 16 samples) and its setter.
    int (*get_actual_fsaa)();
    void (*set_actual_fsaa)(int level);
};

// Installs the hooks (null removes them). The window layer calls it before the first window's detection.
// Main thread.
void OGL_set_platform_hooks(const OGL_platform_hooks* hooks);

// The installed hooks; null when none are.
const OGL_platform_hooks* OGL_get_platform_hooks();

// The entry point for `name` through `lookup`: with `core` and a name ending in "EXT" or "ARB", the name
// without the suffix first; otherwise, or when that is not found, the full name.
void* OGL_find_entry_point(const OGL_proc_lookup& lookup, const char* name, bool core);

// OGL_find_entry_point through the window layer's lookup; null when no hooks are installed.
void* glGetProcAddress(const char* name, bool core);

// The window's FSAA level in use (0 none; 1 to 4 for 2, 4, 8 and 16 samples) from the window layer's hooks;
// 0 when no hooks are installed.
int OGL_actual_fsaa();

// Makes a loader context for a worker thread. The window set installs the maker at program load (from its
// first window, cons_class::cons_make_loader); null when it makes none or none is installed.
using OGL_loader_maker = WIN_ogl_context* (*)();
void OGL_set_loader_maker(OGL_loader_maker maker);
WIN_ogl_context* OGL_make_loader();
