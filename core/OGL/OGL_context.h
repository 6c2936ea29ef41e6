#pragma once

#include <atomic>
#include <cstdint>

// What the thread layer needs of the GL render layer: per-thread GL state records, the threaded-GL
// capability flag and loader contexts for worker threads. The thread layer lies below and reaches them
// through the hooks (THREAD_gl_hooks, core/thread/THREAD_layer.h) that `glExt` registers when it is built. No
// GL window exists in this build, so nothing here touches GL: no loader context can be made, the threaded-GL
// flag stays clear, and no thread other than the main thread does GL work.

// The per-thread record of cached GL state. Only created, installed and deleted here.
struct OGL_context
{
    uint64_t owner_thread = 0; // the thread that created it and alone may delete it
};

// With null: creates a GL state record owned by the calling thread and makes it the thread's current
// one. Otherwise makes `ctx` current without taking it over. Returns the current record.
OGL_context* OGL_setup_ctx_for_thread(OGL_context* ctx);

// Deletes the calling thread's current GL state record when the thread owns it; otherwise nothing.
void OGL_cleanup_ctx_for_thread();

// The calling thread's current GL state record; null when it has none.
OGL_context* OGL_current_ctx_for_thread();

// A GL context made for a worker thread; opaque.
struct WIN_ogl_context;

// The GL capability record.
class OGL_extensions
{
public:
    // Registers the thread layer's GL hooks, which read the global record `glExt`.
    OGL_extensions();

    // Clears the threaded-GL flag and, when it was set, raises a warning alert that GL could not be set
    // up for loading and that scenery loads with pauses. Called on the thread that asked for GL.
    void threaded_ogl_failed();
    // Clears the threaded-GL flag, nothing else.
    void kill_threaded_avail_for_quorv();

    // Non-zero when worker threads may get GL contexts (and the thread pool workers). Read from any
    // thread.
    std::atomic<int> threaded_ogl{0};
};

extern OGL_extensions glExt;

// The set of GL windows.
class cons_class
{
public:
    // A GL context sharing objects with the first window, for a loader thread; null when none can be
    // made, which is always the case without a window.
    WIN_ogl_context* cons_make_loader();
};

extern cons_class cons;

// Attaches a worker-thread GL context to the calling thread; 1 on success, 0 (doing nothing) when it
// cannot be attached.
int MACIBM_set_context_loader(WIN_ogl_context* ctx);
