#pragma once

#include "core/OGL/OGL_entry_points.h"
#include "core/OGL/OGL_gl_calls.h"

#include <atomic>
#include <cstdint>
#include <string>

// The per-thread GL state cache and what the thread layer needs of the GL render layer: per-thread GL state
// records, the threaded-GL capability flag and loader contexts for worker threads. The thread layer lies
// below and reaches them through the hooks (THREAD_gl_hooks, core/thread/THREAD_layer.h) that `glExt`
// registers when it is built. No loader context can be made, the threaded-GL flag stays clear, and no thread
// other than the main thread does GL work.
//
// The cache issues GL 1.1 calls through `g_gl11` (OGL_gl_calls.h) and newer ones through the slots of
// `glExt`, so that tests can put recording stubs in both. Every function below works on the calling
// thread's current record (which must exist) and is called on the thread that does the GL work.

// Dirty bits of OGL_context::dirty. A draw runs the shader-sync callback when any is set, then clears all.
enum : uint32_t
{
    OGL_DIRTY_SYNC = 1,    // the shader-sync callback or its argument changed
    OGL_DIRTY_PROGRAM = 2, // the current GL program changed
    OGL_DIRTY_MATRIX = 8   // the modelview or projection matrix changed
};

constexpr int OGL_MODELVIEW_MATRIX_STACK_DEPTH = 40;
constexpr int OGL_PROJECTION_MATRIX_STACK_DEPTH = 10;
constexpr int OGL_QUERY_COUNT = 12;

// Brings the current program's uniforms up to date before a draw of primitive `mode`.
using OGL_sync_cb = void (*)(GLenum mode, void* arg);

// The per-thread record of cached GL state: the GL state the render layer changes, the program's own
// matrices and their stacks (OGL_matrix_stack.h), the pending shader synchronisation and the current
// vertex attributes. It caches state; it is not a GL context. The cache is right only while every change
// of the mirrored state goes through this layer; code that changes such state behind it must set the field
// itself or clear `attrib_owner`. The record points into itself, so it is neither copied nor moved.
struct OGL_context
{
    OGL_context();
    OGL_context(const OGL_context&) = delete;
    OGL_context& operator=(const OGL_context&) = delete;

    uint32_t dirty = OGL_DIRTY_SYNC;
    float mv[16];
    float proj[16];
    float* cur_matrix = mv; // mv or proj: what the matrix calls change
    float mv_stack[OGL_MODELVIEW_MATRIX_STACK_DEPTH][16] = {};
    float proj_stack[OGL_PROJECTION_MATRIX_STACK_DEPTH][16] = {};
    int mv_stack_top = 0;
    int proj_stack_top = 0;
    float (*cur_stack)[16] = mv_stack;
    int* cur_stack_top = &mv_stack_top;
    int cur_stack_limit = OGL_MODELVIEW_MATRIX_STACK_DEPTH;
    int viewport[4] = {}; // x, y, width, height last given to glViewport
    int poly_offset_on = 0;
    bool cull_off = false;
    bool blend_on = false;
    bool depth_test_on = false;
    bool depth_write_on = false;
    uint32_t cur_fbo = 0;
    int scissor[4] = {0, 0, -1, -1}; // x1, y1, x2, y2 in window pixels
    bool scissor_on = false;
    const void* attrib_owner = nullptr; // whose vertex layout the attribute pointers describe
    uint32_t cur_vbo = 0;
    uint32_t cur_ibo = 0;
    int client_tex_unit = 0;
    uint32_t cur_vao = 0;
    OGL_sync_cb sync_cb = nullptr;
    void* sync_arg = nullptr;
    float color[4] = {};
    float texcoord[2] = {};
    float normal[3] = {};
    uint32_t queries[OGL_QUERY_COUNT] = {};
    int query_state[OGL_QUERY_COUNT] = {};
    int in_plugins = 0;
    uint64_t owner_thread = 0; // the thread that created it and alone may delete it; 0 for none
};

// The main thread's record, built by static initialisation and installed by the first window's set-up.
extern OGL_context __g_gl;

// The names of the standard vertex attributes by index, ending in a null entry; shaders bind these names
// to these indices before linking.
extern const char* const k_std_attr_names[];

// With null: creates a GL state record owned by the calling thread and makes it the thread's current
// one. Otherwise makes `ctx` current without taking it over. Returns the current record.
OGL_context* OGL_setup_ctx_for_thread(OGL_context* ctx);

// Makes `ctx` the calling thread's current record (without taking it over) and returns the previous one.
OGL_context* OGL_swap_ctx_for_thread(OGL_context* ctx);

// Deletes the calling thread's current GL state record when the thread owns it; otherwise nothing.
void OGL_cleanup_ctx_for_thread();

// The calling thread's current GL state record; null when it has none.
OGL_context* OGL_current_ctx_for_thread();

// The only way the render layer draws: when a dirty bit is set, the installed shader-sync callback runs
// with the draw's primitive mode (a record without a callback skips it) and every bit is cleared; then the
// GL draw is issued with the caller's arguments. The instanced forms go through `glExt`.
void OGL_DrawArrays(GLenum mode, int first, int count);
void OGL_DrawElements(GLenum mode, int count, GLenum type, const void* indices);
void OGL_DrawArraysInstanced(GLenum mode, int first, int count, int instances);
void OGL_DrawElementsInstanced(GLenum mode, int count, GLenum type, const void* indices, int instances);

// Installs the shader-sync callback and its argument. A pair that differs from the installed one is
// stored and sets OGL_DIRTY_SYNC; the same pair again changes nothing.
void OGL_set_shader_sync_cb(OGL_sync_cb callback, void* arg);

// Points the vertex attributes at one interleaved float layout at `base`. The counts are float components
// per vertex, 0 for absent: position (attribute 0, never enabled or disabled here), normal (attribute 1,
// always 3 normalised floats, spaced by `nrm`), colour (attribute 2; 1 means four bytes packed in one float
// slot), and two texture coordinates on attributes 8 + unit0 and 8 + unit1 (units 0 to 3). `vbo` and `ibo`
// are not used: the caller binds the buffers first. Neither reads nor writes `attrib_owner`.
void __OGL_set_pointers_uncached(unsigned vbo, unsigned ibo, const void* base, int pos, int nrm, int col,
                                 int tex0, int tex1, int unit0, int unit1);

// The same over a layout of 16-bit values: `pos` signed shorts (attribute 0), then, when `nrm` is not 0, a
// normal of 3 normalised shorts (attribute 1; the colour array is switched off), then `tex` unsigned shorts
// on attribute 8. Position and normal are each spaced by their count rounded up to even, so every record
// keeps 4-byte alignment. Attributes 9 to 11 are switched off.
void __OGL_set_pointers_short_uncached(unsigned vbo, unsigned ibo, const void* base, int pos, int nrm,
                                       int tex);

enum ogl_nrm_mode
{
    ogl_nrm_off = 0,
    ogl_nrm_on = 1,
    ogl_nrm_keep = 2
};

enum ogl_col_mode
{
    ogl_col_off = 0,
    ogl_col_on = 1,
    ogl_col_keep = 2
};

// Clears `attrib_owner`; mode 1 enables and 0 disables the normal array (attribute 1) or the colour array
// (attribute 2), any other value leaves it; bits 0 to 3 of `tex_mask` enable (set) or disable (clear) the
// texture-coordinate arrays, attributes 8 to 11. Attribute 0 is not touched.
void OGL_setclientstate_BAD(ogl_nrm_mode nrm, ogl_col_mode col, unsigned char tex_mask);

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
    // A framebuffer could not be completed: the fatal assertion alert asking for the log file, which ends
    // the program.
    void framebuf_failed();

    // Non-zero when worker threads may get GL contexts (and the thread pool workers). Read from any
    // thread.
    std::atomic<int> threaded_avail{0};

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

// Makes a loader context (cons_class::cons_make_loader) current on the calling worker thread through the
// window hooks, then gives it the state texture loading expects: pack and unpack alignment 1, no depth
// writes, clockwise front faces and back faces culled. 1 on success; 0, with no GL call, for a null
// context, without window hooks or when the window layer cannot attach it. The worker makes its own GL
// state record afterwards (OGL_setup_ctx_for_thread), whose caches match this state.
int MACIBM_set_context_loader(WIN_ogl_context* ctx);

// The current colour, texture coordinate and normal: stored in the record and set as the constant value of
// attribute 2, 8 or 1. Not cached: every call reaches GL.
inline void OGL_Color4f(float r, float g, float b, float a)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    gl->color[0] = r;
    gl->color[1] = g;
    gl->color[2] = b;
    gl->color[3] = a;
    glExt.glVertexAttrib4f(2, r, g, b, a);
}

inline void OGL_TexCoord2f(float s, float t)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    gl->texcoord[0] = s;
    gl->texcoord[1] = t;
    glExt.glVertexAttrib2f(8, s, t);
}

inline void OGL_Normal3f(float x, float y, float z)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    gl->normal[0] = x;
    gl->normal[1] = y;
    gl->normal[2] = z;
    glExt.glVertexAttrib3f(1, x, y, z);
}

// Cached enables: a value equal to the cached one makes no GL call.
inline void OGL_set_blending(bool on)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->blend_on == on)
        return;
    gl->blend_on = on;
    (on ? g_gl11.glEnable : g_gl11.glDisable)(GL_BLEND);
}

inline void OGL_set_depth_read(bool on)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->depth_test_on == on)
        return;
    gl->depth_test_on = on;
    (on ? g_gl11.glEnable : g_gl11.glDisable)(GL_DEPTH_TEST);
}

inline void OGL_set_depth_write(bool on)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->depth_write_on == on)
        return;
    gl->depth_write_on = on;
    g_gl11.glDepthMask(on ? GL_TRUE : GL_FALSE);
}
