/*
 * Keeps GL scissor and blend state, and matrices, for the render layer. The scissor box and its on
 * flag are cached in the thread's OGL_context, so GL is called only on a change; nested scopes
 * intersect with the box before them and restore it on exit. Blend modes swap the two function
 * pointers that drawing calls and keep a stack. The file also holds the standard-state reset, the
 * matrix hand-over to and from plugin code, and two process-wide matrices.
 */
#include "core/OGL/OGL_scissors.h"

#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_shader.h"
#include "core/OGL/OGL_transform.h"
#include "core/TEX/TEX_bind.h"
#include "core/types/hl_wins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

void OGL_scissors_pix(float x, float y, float w, float h)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // The box is kept as corner pixels rounded outward: x = 10.4 with w = 5 spans 10 to 16.
    const int rect[4] = {int(std::floor(x)), int(std::floor(y)), int(std::ceil(x + w)),
                         int(std::ceil(y + h))};
    if (std::memcmp(rect, gl->scissor, sizeof rect) != 0)
    {
        std::memcpy(gl->scissor, rect, sizeof rect);
        // A negative width or height becomes 0, which clips everything.
        g_gl11.glScissor(rect[0], rect[1], std::max(0, rect[2] - rect[0]), std::max(0, rect[3] - rect[1]));
    }
    if (!gl->scissor_on)
    {
        g_gl11.glEnable(GL_SCISSOR_TEST);
        gl->scissor_on = true;
    }
}

void OGL_scissors_win(float x, float y, float w, float h)
{
    // Window units are offset by the window origin and then scaled. With ui_scale 2, win_x 100, x
    // 10 and w 20, the box has left edge 220 and width 40.
    const float s = wins.ui_scale, ox = wins.win_x, oy = wins.win_y;
    const float left = (x + ox) * s, bottom = (y + oy) * s;
    OGL_scissors_pix(left, bottom, (x + ox + w) * s - left, (y + oy + h) * s - bottom);
}

void OGL_mv_to_pixels(float x, float y, float* px, float* py)
{
    const OGL_context* gl = OGL_current_ctx_for_thread();
    float eye[4], clip[4];
    // The point is taken as (x, y, 0, 1), so the modelview's z column plays no part.
    for (int r = 0; r < 4; ++r)
        eye[r] = gl->mv[r] * x + gl->mv[4 + r] * y + gl->mv[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = gl->proj[r] * eye[0] + gl->proj[4 + r] * eye[1] + gl->proj[8 + r] * eye[2] +
                  gl->proj[12 + r] * eye[3];
    // The pixel result is clamped to the viewport, so an off-screen point lands on its edge.
    const float vx = float(gl->viewport[0]), vy = float(gl->viewport[1]);
    const float vw = float(gl->viewport[2]), vh = float(gl->viewport[3]);
    *px = std::min(vx + vw, std::max(vx, vx + (clip[0] / clip[3] + 1) * vw / 2));
    *py = std::min(vy + vh, std::max(vy, vy + (clip[1] / clip[3] + 1) * vh / 2));
}

void OGL_scissors_mv(float x, float y, float w, float h)
{
    float x1, y1, x2, y2;
    OGL_mv_to_pixels(x, y, &x1, &y1);
    OGL_mv_to_pixels(x + w, y + h, &x2, &y2);
    OGL_scissors_pix(x1, y1, x2 - x1, y2 - y1);
}

void OGL_scissors_end()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (!gl->scissor_on)
        return;
    g_gl11.glDisable(GL_SCISSOR_TEST);
    gl->scissor_on = false;
}

OGL_nest_scissors::OGL_nest_scissors()
{
    const OGL_context* gl = OGL_current_ctx_for_thread();
    // Saves the previous box corners and on flag for the destructor.
    m_x1 = gl->scissor[0], m_y1 = gl->scissor[1], m_x2 = gl->scissor[2], m_y2 = gl->scissor[3];
    m_on = gl->scissor_on;
}

OGL_nest_scissors::OGL_nest_scissors(float x, float y, float w, float h) : OGL_nest_scissors()
{
    clip_to(x, y, x + w, y + h);
}

OGL_nest_scissors::OGL_nest_scissors(float x1, float y1, float x2, float y2, use_rect_tag)
    : OGL_nest_scissors()
{
    clip_to(x1, y1, x2, y2);
}

void OGL_nest_scissors::clip_to(float x1, float y1, float x2, float y2)
{
    float px1, py1, px2, py2;
    OGL_mv_to_pixels(x1, y1, &px1, &py1);
    OGL_mv_to_pixels(x2, y2, &px2, &py2);
    // The new box is intersected with the previous one only when scissoring was on: a previous box
    // of 0 to 100 and a new one of 50 to 150 give 50 to 100.
    if (m_on)
    {
        px1 = std::max(px1, float(m_x1)), py1 = std::max(py1, float(m_y1));
        px2 = std::min(px2, float(m_x2)), py2 = std::min(py2, float(m_y2));
    }
    OGL_scissors_pix(px1, py1, px2 - px1, py2 - py1);
}

OGL_nest_scissors::~OGL_nest_scissors()
{
    // Restores exactly the saved state, so nested scopes must end in reverse order of creation.
    if (m_on)
        OGL_scissors_pix(float(m_x1), float(m_y1), float(m_x2 - m_x1), float(m_y2 - m_y1));
    else
        OGL_scissors_end();
}

// Blend-function modes.

static ogl_blend_func s_blend_func_now = ogl_blend_normal;
static std::list<ogl_blend_func> s_blend_stack;
// Records whether the glow or the normal function was applied last, so a mode change applies the
// same kind in the new mode.
static int s_is_glow = 0;

// Drawing code calls these pointers, which start in the normal mode.
void (*OGL_glow_colors)() = OGL_glow_colors_normal;
void (*OGL_nrml_colors)() = OGL_nrml_colors_normal;

void OGL_nrml_colors_normal()
{
    g_gl11.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    s_is_glow = 0;
}

void OGL_glow_colors_normal()
{
    g_gl11.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    s_is_glow = 1;
}

void OGL_nrml_colors_alpha()
{
    // The alpha channel blends separately: normal builds coverage with (ONE, ONE_MINUS_SRC_ALPHA),
    // while glow leaves destination alpha as it is with (ZERO, ONE).
    glExt.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    s_is_glow = 0;
}

void OGL_glow_colors_alpha()
{
    glExt.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    s_is_glow = 1;
}

void OGL_nrml_colors_gbuffer()
{
    static const GLenum k_all[5] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                    GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4};
    // Normal drawing writes all five attachments with premultiplied blending; glow writes only
    // attachment 3, additively.
    glExt.glDrawBuffers(5, k_all);
    g_gl11.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    s_is_glow = 0;
}

void OGL_glow_colors_gbuffer()
{
    static const GLenum k_light = GL_COLOR_ATTACHMENT3;
    glExt.glDrawBuffers(1, &k_light);
    g_gl11.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    s_is_glow = 1;
}

void OGL_set_blend_func(ogl_blend_func mode)
{
    // Setting the current mode again makes no GL call.
    if (mode == s_blend_func_now)
        return;
    s_blend_func_now = mode;
    // After the pointers are swapped, the kind in force is applied again: glow under the normal
    // mode, switched to gbuffer, calls OGL_glow_colors_gbuffer.
    switch (mode)
    {
    case ogl_blend_normal:
        OGL_glow_colors = OGL_glow_colors_normal, OGL_nrml_colors = OGL_nrml_colors_normal;
        break;
    case ogl_blend_alpha:
        OGL_glow_colors = OGL_glow_colors_alpha, OGL_nrml_colors = OGL_nrml_colors_alpha;
        break;
    case ogl_blend_gbuffer:
        OGL_glow_colors = OGL_glow_colors_gbuffer, OGL_nrml_colors = OGL_nrml_colors_gbuffer;
        break;
    }
    (s_is_glow == 1 ? OGL_glow_colors : OGL_nrml_colors)();
}

void OGL_push_blend_func()
{
    s_blend_stack.push_back(s_blend_func_now);
}

void OGL_pop_blend_func()
{
    // Popping an empty stack does nothing.
    if (s_blend_stack.empty())
        return;
    const ogl_blend_func mode = s_blend_stack.back();
    s_blend_stack.pop_back();
    OGL_set_blend_func(mode);
}

ogl_blend_func OGL_get_blend_func()
{
    return s_blend_func_now;
}

// Standard state and the hand-over to fixed-function code.

void standard_ogl_state()
{
    // Returns the context to its baseline: buffers unbound through the cache, shaders unbound,
    // polygon offset off, face culling on, and texture binds reset.
    OGL_context* gl = OGL_current_ctx_for_thread();
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    if (gl->cur_vbo != 0)
        OGL_bind_vbo(0);
    if (gl->cur_ibo != 0)
        OGL_bind_vbo_ind(0);
    OGL_setclientstate_BAD(ogl_nrm_off, ogl_col_off, 0);
    OGL_shader::unbind_shaders();
    if (gl->poly_offset_on != 0)
    {
        g_gl11.glDisable(GL_POLYGON_OFFSET_FILL);
        gl->poly_offset_on = 0;
    }
    // cull_off true means culling is disabled, so it is enabled again here.
    if (gl->cull_off)
    {
        g_gl11.glEnable(GL_CULL_FACE);
        gl->cull_off = false;
    }
    TEX_reset_bind();
}

int OGL_state_to_plugins(float* out)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // in_plugins guards against a second hand-over; the call returns 0 then, and 1 when it hands
    // over.
    if (gl->in_plugins != 0)
        return 0;
    gl->in_plugins = 1;
    if (out != nullptr)
    {
        // `out` receives 32 floats: the modelview, then the projection.
        std::memcpy(out, gl->mv, sizeof gl->mv);
        std::memcpy(out + 16, gl->proj, sizeof gl->proj);
    }
    OGL_shader::unbind_shaders();
    OGL_bind_vbo(0);
    OGL_bind_vbo_ind(0);
    // Clearing the owner makes the next OGL_quad_stream batch set its attribute pointers again.
    gl->attrib_owner = nullptr;
    __OGL_set_pointers_uncached(0, 0, nullptr, 3, 0, 0, 0, 0, 0, 0);
    // With a vertex array object, binding 0 leaves its state for later; without one, attribute 0
    // is turned off and the fixed-function vertex array on. OGL_state_from_plugins reverses this.
    if (gl->cur_vao != 0)
        glExt.glBindVertexArray(0);
    else
    {
        glExt.glDisableVertexAttribArray(0);
        g_gl11.glEnableClientState(GL_VERTEX_ARRAY);
    }
    // The context's matrices are loaded into GL's fixed-function stacks for the plugin code.
    g_gl11.glMatrixMode(GL_PROJECTION);
    g_gl11.glLoadMatrixf(gl->proj);
    g_gl11.glMatrixMode(GL_MODELVIEW);
    g_gl11.glLoadMatrixf(gl->mv);
    return 1;
}

int OGL_state_from_plugins(const float* in)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->in_plugins == 0)
        return 0;
    gl->in_plugins = 0;
    if (gl->cur_vao != 0)
        glExt.glBindVertexArray(gl->cur_vao);
    else
    {
        glExt.glEnableVertexAttribArray(0);
        g_gl11.glDisableClientState(GL_VERTEX_ARRAY);
    }
    // The alpha test is disabled on every return from plugin code.
    g_gl11.glDisable(GL_ALPHA_TEST);
    // Without `in`, the matrices are read back from GL's fixed-function stacks, so changes the
    // plugin code made to them carry over.
    if (in != nullptr)
    {
        std::memcpy(gl->mv, in, sizeof gl->mv);
        std::memcpy(gl->proj, in + 16, sizeof gl->proj);
    }
    else
    {
        g_gl11.glGetFloatv(GL_MODELVIEW_MATRIX, gl->mv);
        g_gl11.glGetFloatv(GL_PROJECTION_MATRIX, gl->proj);
    }
    // Marking the matrices dirty makes them reach GL again.
    gl->dirty |= OGL_DIRTY_MATRIX;
    return 1;
}

// Process-wide matrices.

static float s_local_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Both start as the identity, in column-major order.
static float s_eye_to_wrl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The array itself is returned, so callers can change it in place.
float* OGL_get_local_transform()
{
    return s_local_transform;
}

float* OGL_get_eye_to_wrl()
{
    return s_eye_to_wrl;
}

void OGL_set_local_transform(float* m)
{
    std::memcpy(s_local_transform, m, sizeof s_local_transform);
}

void OGL_set_eye_to_wrl(const float* m)
{
    std::memcpy(s_eye_to_wrl, m, sizeof s_eye_to_wrl);
}

void OGL_reset_local_transform()
{
    setIdentityMatrixf(s_local_transform);
}
