/*
 * Keeps one current GL state record per thread through a thread_local pointer, and sends every
 * draw through a step that first runs the pending shader-sync callback. The vertex-pointer helpers
 * turn per-vertex component counts into byte strides and offsets inside one interleaved record,
 * using the attribute indices that k_std_attr_names fixes for shaders. The capability record glExt
 * is defined here, and building it during static initialisation hands the thread layer the six
 * hook functions below, which forward to glExt and to the per-thread record calls.
 */
#include "core/OGL/OGL_context.h"

#include "core/OGL/OGL_gl_calls.h"
#include "core/OGL/OGL_platform.h"
#include "core/OGL/OGL_transform.h"
#include "core/files/UTL_translate.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_alert.h"

#include <cstdint>

static int threaded_gl()
{
    return glExt.threaded_avail.load();
}

static void threaded_gl_failed()
{
    glExt.threaded_ogl_failed();
}

static WIN_ogl_context* make_loader()
{
    return OGL_make_loader();
}

static void setup_thread_state()
{
    OGL_setup_ctx_for_thread(nullptr);
}

// Positional initialiser: the six functions must follow the field order of THREAD_gl_hooks. Only
// function addresses are involved, so the table is constant-initialised and is ready before
// glExt's constructor takes its address.
static const THREAD_gl_hooks s_thread_gl_hooks{threaded_gl,        threaded_gl_failed,
                                               make_loader,        MACIBM_set_context_loader,
                                               setup_thread_state, OGL_cleanup_ctx_for_thread};

// Defined before __g_gl in the same file, so its constructor, and with it the hook registration,
// runs before the main thread's record is built.
OGL_extensions glExt;

// Every thread starts with no record; the draw and cache functions read this pointer without
// checking it, so a thread must call OGL_setup_ctx_for_thread or OGL_swap_ctx_for_thread first.
static thread_local OGL_context* s_current_ctx = nullptr;

OGL_context::OGL_context()
{
    setIdentityMatrixf(mv);
    setIdentityMatrixf(proj);
}

// Its owner_thread stays 0, so OGL_cleanup_ctx_for_thread on any thread that only borrowed it
// leaves it alone.
OGL_context __g_gl;

// The array position is the attribute index: a_vertex 0, a_normal 1, a_color 2 and a_texcoord0 to
// a_texcoord3 at 8 to 11, the indices the pointer helpers below use.
const char* const k_std_attr_names[] = {"a_vertex",     "a_normal",     "a_color",         "a_instance_x",
                                        "a_instance_y", "a_instance_z", "a_instance_tint", "a_lod_fade",
                                        "a_texcoord0",  "a_texcoord1",  "a_texcoord2",     "a_texcoord3",
                                        nullptr};

OGL_context* OGL_setup_ctx_for_thread(OGL_context* ctx)
{
    if (ctx == nullptr)
    {
        ctx = new OGL_context;
        ctx->owner_thread = UTL_get_current_thread();
    }
    // The previous current record is neither freed nor returned; a caller that needs it back uses
    // OGL_swap_ctx_for_thread.
    s_current_ctx = ctx;
    return ctx;
}

OGL_context* OGL_swap_ctx_for_thread(OGL_context* ctx)
{
    OGL_context* previous = s_current_ctx;
    s_current_ctx = ctx;
    return previous;
}

void OGL_cleanup_ctx_for_thread()
{
    // The owner check keeps a thread from deleting a record it was only lent, which stays current.
    if (s_current_ctx == nullptr || s_current_ctx->owner_thread != UTL_get_current_thread())
        return;
    delete s_current_ctx;
    s_current_ctx = nullptr;
}

OGL_context* OGL_current_ctx_for_thread()
{
    return s_current_ctx;
}

static void run_pending_sync(OGL_context* gl, GLenum mode)
{
    if (gl->dirty == 0)
        return;
    // A record that never had a callback installed has nothing to bring up to date.
    if (gl->sync_cb != nullptr)
        gl->sync_cb(mode, gl->sync_arg);
    // All bits are cleared even when no callback is installed; the initial OGL_DIRTY_SYNC makes
    // the first draw try.
    gl->dirty = 0;
}

void OGL_DrawArrays(GLenum mode, int first, int count)
{
    run_pending_sync(s_current_ctx, mode);
    g_gl11.glDrawArrays(mode, first, count);
}

void OGL_DrawElements(GLenum mode, int count, GLenum type, const void* indices)
{
    run_pending_sync(s_current_ctx, mode);
    g_gl11.glDrawElements(mode, count, type, indices);
}

void OGL_DrawArraysInstanced(GLenum mode, int first, int count, int instances)
{
    run_pending_sync(s_current_ctx, mode);
    glExt.glDrawArraysInstancedARB(mode, first, count, instances);
}

void OGL_DrawElementsInstanced(GLenum mode, int count, GLenum type, const void* indices, int instances)
{
    run_pending_sync(s_current_ctx, mode);
    glExt.glDrawElementsInstancedARB(mode, count, type, indices, instances);
}

void OGL_set_shader_sync_cb(OGL_sync_cb callback, void* arg)
{
    OGL_context* gl = s_current_ctx;
    // Repeating the installed pair every frame therefore costs no uniform upload at the next draw.
    if (gl->sync_cb == callback && gl->sync_arg == arg)
        return;
    gl->sync_cb = callback;
    gl->sync_arg = arg;
    gl->dirty |= OGL_DIRTY_SYNC;
}

static void set_attrib_array(GLuint index, bool on)
{
    (on ? glExt.glEnableVertexAttribArray : glExt.glDisableVertexAttribArray)(index);
}

// Buffer offsets pass as pointers from a null base, so the running address is kept as an integer.
static const void* address(uintptr_t at)
{
    return reinterpret_cast<const void*>(at);
}

static void texcoord_pointer(int unit, int components, GLsizei stride, uintptr_t at)
{
    if (unit >= 0 && unit <= 3)
        glExt.glVertexAttribPointer(8 + unit, components, GL_FLOAT, GL_FALSE, stride, address(at));
}

void __OGL_set_pointers_uncached(unsigned /*vbo*/, unsigned /*ibo*/, const void* base, int pos, int nrm,
                                 int col, int tex0, int tex1, int unit0, int unit1)
{
    // Two coordinate sets that both name unit 0 are split: the second moves to unit 1 (attribute
    // 9).
    if (unit0 == 0 && unit1 == 0 && tex0 > 0 && tex1 > 0)
        unit1 = 1;
    // With one set, unit1 copies unit0, so the enable loop below turns on only that unit.
    if (tex1 == 0 && tex0 != 0)
        unit1 = unit0;
    // Example: pos 3, nrm 3, col 1, tex0 2 gives 9 slots, a 36-byte stride, normal at byte 12,
    // colour at 24 and texture coordinates at 28.
    const GLsizei stride = 4 * (pos + nrm + col + tex0 + tex1);
    uintptr_t at = reinterpret_cast<uintptr_t>(base);
    glExt.glVertexAttribPointer(0, pos, GL_FLOAT, GL_FALSE, stride, base);
    at += 4 * pos;
    if (nrm != 0)
        glExt.glVertexAttribPointer(1, 3, GL_FLOAT, GL_TRUE, stride, address(at));
    set_attrib_array(1, nrm != 0);
    at += 4 * nrm;
    // One slot holds four unsigned bytes, read as unnormalised byte values.
    if (col == 1)
        glExt.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, address(at));
    else if (col > 1)
        glExt.glVertexAttribPointer(2, col, GL_FLOAT, GL_FALSE, stride, address(at));
    set_attrib_array(2, col != 0);
    at += 4 * col;
    if (tex0 != 0)
        texcoord_pointer(unit0, tex0, stride, at);
    at += 4 * tex0;
    if (tex1 != 0)
        texcoord_pointer(unit1, tex1, stride, at);
    const bool any_tex = tex0 != 0 || tex1 != 0;
    // A unit outside 0 to 3 gets no pointer and stays disabled here.
    for (int unit = 0; unit < 4; ++unit)
        set_attrib_array(8 + unit, any_tex && (unit == unit0 || unit == unit1));
}

void __OGL_set_pointers_short_uncached(unsigned /*vbo*/, unsigned /*ibo*/, const void* base, int pos, int nrm,
                                       int tex)
{
    // Example: pos 3, nrm 3, tex 2 rounds to 4 and 4, giving a 20-byte stride, the normal at byte
    // 8 and texture coordinates at byte 16.
    const int pos_even = (pos + 1) & ~1;
    const int nrm_even = (nrm + 1) & ~1;
    const GLsizei stride = 2 * (pos_even + nrm_even + tex);
    const uintptr_t at = reinterpret_cast<uintptr_t>(base);
    glExt.glVertexAttribPointer(0, pos, GL_SHORT, GL_FALSE, stride, base);
    if (nrm != 0)
        glExt.glVertexAttribPointer(1, 3, GL_SHORT, GL_TRUE, stride, address(at + 2 * pos_even));
    set_attrib_array(1, nrm != 0);
    set_attrib_array(2, false);
    if (tex != 0)
        glExt.glVertexAttribPointer(8, tex, GL_UNSIGNED_SHORT, GL_FALSE, stride,
                                    address(at + 2 * (pos_even + nrm_even)));
    set_attrib_array(8, tex != 0);
    for (int unit = 1; unit < 4; ++unit)
        set_attrib_array(8 + unit, false);
}

void OGL_setclientstate_BAD(ogl_nrm_mode nrm, ogl_col_mode col, unsigned char tex_mask)
{
    // The arrays change behind whatever layout the cache recorded, so no owner's layout is taken
    // as current afterwards.
    s_current_ctx->attrib_owner = nullptr;
    if (nrm == ogl_nrm_on || nrm == ogl_nrm_off)
        set_attrib_array(1, nrm == ogl_nrm_on);
    if (col == ogl_col_on || col == ogl_col_off)
        set_attrib_array(2, col == ogl_col_on);
    for (int unit = 0; unit < 4; ++unit)
        set_attrib_array(8 + unit, (tex_mask & (1u << unit)) != 0);
}

// The record exists before main runs, so every thread that the thread layer starts sees the GL layer.
OGL_extensions::OGL_extensions()
{
    THREAD_set_gl_hooks(&s_thread_gl_hooks);
}

void OGL_extensions::threaded_ogl_failed()
{
    // exchange makes the alert appear once: only the caller that still finds the flag set raises
    // it, however many loaders fail.
    if (threaded_avail.exchange(0) == 0)
        return;
    MACIBM_alert(
        UTL_translate_string("There was a problem setting up OpenGL."),
        UTL_translate_string("You can still fly, but you may experience pauses during flight while scenery "
                             "loads."),
        "",
        UTL_translate_string("(Please send your Nimbrel Installer Log.txt file to Corvane Research for "
                             "debugging purposes.)"),
        alert_mode_warning);
}

void OGL_extensions::kill_threaded_avail_for_quorv()
{
    threaded_avail.store(0);
}

// The slots of g_gl11 were filled by the first window's set-up before any loader context exists, so the
// worker only reads them.
int MACIBM_set_context_loader(WIN_ogl_context* ctx)
{
    const OGL_window_hooks* hooks = OGL_get_window_hooks();
    // Attaching comes first so that the state calls below land in the loader context, not in
    // whatever context the thread had.
    if (ctx == nullptr || hooks == nullptr || !hooks->context_attach_to_thread(ctx))
        return 0;
    g_gl11.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_gl11.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_gl11.glDepthMask(GL_FALSE);
    g_gl11.glFrontFace(GL_CW);
    g_gl11.glEnable(GL_CULL_FACE);
    g_gl11.glCullFace(GL_BACK);
    return 1;
}
