#pragma once

#include "core/OGL/OGL_entry_points.h"

#include <atomic>
#include <cstdint>
#include <string>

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

struct OGL_driver_identity;
struct OGL_detection;

// The GL capability record: what the driver offers, filled once by init_extensions when the first window's
// context is current and read-only afterwards, except the threaded-GL flag. Flags hold 0 or 1.
class OGL_extensions
{
public:
    // Registers the thread layer's GL hooks, which read the global record `glExt`. Every slot null, every
    // flag 0 except idx_in_vram and subtex_avail.
    OGL_extensions();

    // Detection for the first window: reads the driver's identity from the current GL context (through the
    // platform hooks of OGL_extensions.h), fills this record, writes the notes and the hardware report
    // straight to the log file, raises the alerts detection decides on and hands the reconciled FSAA level
    // back to the window layer. Main thread, with the context current. Does nothing when the window layer
    // has installed no hooks.
    void init_extensions();

    // The decision behind init_extensions, over a given identity: fills this record and returns the log
    // lines, the alerts and the FSAA level without writing, raising or calling anything but the identity's
    // entry-point lookup. Stops after an alert that ends the program.
    OGL_detection detect(const OGL_driver_identity& driver);

    // Clears the threaded-GL flag and, when it was set, raises a warning alert that GL could not be set
    // up for loading and that scenery loads with pauses. Called on the thread that asked for GL.
    void threaded_ogl_failed();
    // Clears the threaded-GL flag, nothing else.
    void kill_threaded_avail_for_quorv();

    // Non-zero when worker threads may get GL contexts (and the thread pool workers). Read from any
    // thread.
    std::atomic<int> threaded_ogl{0};

    // One slot per GL entry point newer than GL 1.1; null while not loaded.
#define OGL_DECLARE_SLOT(type, name) type name = nullptr;
    OGL_ENTRY_POINTS(OGL_DECLARE_SLOT)
#undef OGL_DECLARE_SLOT

    // Mapped buffer ranges: never loaded, so the streaming buffers keep their data in client memory.
    PFNGLMAPBUFFERRANGEPROC glMapBufferRange = nullptr;
    PFNGLFLUSHMAPPEDBUFFERRANGEPROC glFlushMappedBufferRange = nullptr;
    void (*alt_range_param)(GLenum target, GLenum name, GLint value) = nullptr;
    void (*alt_flush_range)(GLenum target, GLintptr offset, GLsizeiptr size) = nullptr;

    float max_aniso = 1.0f; // largest texture anisotropy; 1.0 without anisotropic filtering
    int max_tex_units = 0;  // fixed-function units; after the report the larger of it and the image units
    int max_tex_image_units = 0;
    int max_tex_coords = 0;

    // The driver's GL_VENDOR, GL_RENDERER, GL_VERSION and GL_EXTENSIONS.
    std::string vendor, renderer, version, extensions;

    int dis_fog_avail = 0;
    int instance_avail = 0;
    int debug_avail = 0;
    int pbo_avail = 0;
    int aniso_avail = 0;
    int gshader_avail = 0;
    int ubo_avail = 0;
    int first_gen_shaders = 0; // only first-generation (limited) shaders are to be used
    int glsl_version = 0;      // GLSL version times 100
    int shad_lod_avail = 0;
    int gpu_shad4_avail = 0;
    int frameblit_avail = 0;
    int drawbuf2_avail = 0;
    int packed_stencil = 0;
    int texture_rg = 0;
    int framebuffer_srgb = 0;
    int tex_float_avail = 0;
    int sync_avail = 0;
    int seamless_avail = 0;
    int timer_avail = 0;
    int apple_fence_avail = 0;
    int copy_buf_avail = 0;
    int array_tex_avail = 0;
    int pinned_avail = 0;
    int core_profile = 0; // never set: shaders are built for a compatibility context
    int idx_in_vram = 1;
    int subtex_avail = 1;
    int max_texture_size = 0;
    int card_class = 0; // index into bucket_names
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
