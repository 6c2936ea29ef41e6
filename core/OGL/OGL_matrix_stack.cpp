/*
 * Keeps a per-thread modelview and projection matrix, each with a push/pop stack, in the
 * OGL_context and turns them into shader uniforms when a draw syncs. OGL_MatrixMode points
 * cur_matrix, cur_stack, cur_stack_top and cur_stack_limit at one matrix's fields, and the generic
 * load, multiply, transform and stack calls write through those pointers. The glProj calls address
 * the projection fields directly. Every change sets OGL_DIRTY_MATRIX, which OGL_sync_std_transform
 * tests before uploading; OGL_set_transform_uniforms installs that callback. The uniform locations
 * live in file-scope statics shared by all threads and stay -1, meaning not uploaded, until set.
 */
#include "core/OGL/OGL_matrix_stack.h"

#include "core/OGL/OGL_transform.h"
#include "core/types/UTL_alert.h"

#include <cstring>

// Written by OGL_set_transform_uniforms and read by OGL_sync_std_transform; a -1 makes upload skip
// that matrix.
static int s_mvp_loc = -1;
static int s_mv_loc = -1;
static int s_proj_loc = -1;
static int s_mv_inv_loc = -1;

static OGL_context* cur_gl()
{
    return OGL_current_ctx_for_thread();
}

// The release assertion: a failed condition here is a programming error and ends the program.
static bool stack_check(bool ok, const char* condition, const char* function)
{
    // Returns ok unchanged, so a caller whose check failed returns without touching the stack if
    // the alert comes back.
    if (!ok)
        __MACIBM_alert(
            0,
            "rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!",
            condition, function, "Please report this to Corvane Research.", alert_mode_assert,
            "source_code/core/OGL/OGL_transform", __LINE__);
    return ok;
}

static void changed_current(OGL_context* gl, const float m[16])
{
    // Copies into whichever of mv or proj cur_matrix aliases, so load, multiply and pop all set
    // the dirty bit in this one place.
    std::memcpy(gl->cur_matrix, m, 16 * sizeof(float));
    gl->dirty |= OGL_DIRTY_MATRIX;
}

static void multiply_current(const float m[16])
{
    OGL_context* gl = cur_gl();
    float product[16];
    // The product goes to a temporary and is then copied, so the destination never aliases an
    // operand; the result is C x m.
    multiplyMatrix(product, gl->cur_matrix, m);
    changed_current(gl, product);
}

static void multiply_current_by_double(const double m[16])
{
    float converted[16];
    for (int i = 0; i < 16; ++i)
        converted[i] = static_cast<float>(m[i]);
    multiply_current(converted);
}

void OGL_MatrixMode(GLenum mode)
{
    OGL_context* gl = cur_gl();
    if (mode == GL_MODELVIEW)
    {
        // Only the pointers change; both matrices and both stack depths stay as they were, so
        // switching modes back and forth loses nothing.
        gl->cur_matrix = gl->mv;
        gl->cur_stack = gl->mv_stack;
        gl->cur_stack_top = &gl->mv_stack_top;
        gl->cur_stack_limit = OGL_MODELVIEW_MATRIX_STACK_DEPTH;
    }
    else if (mode == GL_PROJECTION)
    {
        gl->cur_matrix = gl->proj;
        gl->cur_stack = gl->proj_stack;
        gl->cur_stack_top = &gl->proj_stack_top;
        gl->cur_stack_limit = OGL_PROJECTION_MATRIX_STACK_DEPTH;
    }
}

void OGL_LoadIdentity()
{
    float identity[16];
    setIdentityMatrixf(identity);
    changed_current(cur_gl(), identity);
}

void OGL_LoadMatrixf(const float* m)
{
    changed_current(cur_gl(), m);
}

void OGL_LoadMatrixd(const double* m)
{
    float converted[16];
    for (int i = 0; i < 16; ++i)
        converted[i] = static_cast<float>(m[i]);
    changed_current(cur_gl(), converted);
}

void OGL_MultMatrixf(const float* m)
{
    multiply_current(m);
}

void OGL_MultMatrixd(const double* m)
{
    OGL_context* gl = cur_gl();
    // Widens the float matrix to double so the product is formed in double and rounded to float
    // once, unlike OGL_MultMatrixf.
    double current[16], product[16];
    for (int i = 0; i < 16; ++i)
        current[i] = gl->cur_matrix[i];
    multiplyMatrix(product, current, m);
    float stored[16];
    for (int i = 0; i < 16; ++i)
        stored[i] = static_cast<float>(product[i]);
    changed_current(gl, stored);
}

void OGL_Translatef(float x, float y, float z)
{
    OGL_context* gl = cur_gl();
    // Edits cur_matrix in place instead of going through changed_current, so the dirty bit is set
    // by hand.
    applyTranslationf(gl->cur_matrix, x, y, z);
    gl->dirty |= OGL_DIRTY_MATRIX;
}

void OGL_Rotatef(float degrees, float x, float y, float z)
{
    OGL_context* gl = cur_gl();
    applyRotationf(gl->cur_matrix, degrees, x, y, z);
    gl->dirty |= OGL_DIRTY_MATRIX;
}

void OGL_Scalef(float x, float y, float z)
{
    OGL_context* gl = cur_gl();
    applyScalef(gl->cur_matrix, x, y, z);
    gl->dirty |= OGL_DIRTY_MATRIX;
}

void OGL_Ortho(double left, double right, double bottom, double top, double near_z, double far_z)
{
    double m[16];
    // Multiplies onto whichever matrix is current, so a call made under GL_MODELVIEW ends up in
    // mv, not proj.
    buildOrthoMatrixd(m, left, right, bottom, top, near_z, far_z);
    multiply_current_by_double(m);
}

void OGL_Frustum(double left, double right, double bottom, double top, double near_z, double far_z)
{
    double m[16];
    buildFrustumMatrixd(m, left, right, bottom, top, near_z, far_z);
    multiply_current_by_double(m);
}

void OGL_PushMatrix()
{
    OGL_context* gl = cur_gl();
    // The top holds the number of saved matrices, so index top is the next free slot; with a limit
    // of 4 and a top of 4 the push is refused.
    if (!stack_check(*gl->cur_stack_top < gl->cur_stack_limit, "*gl->cur_stack_top < gl->cur_stack_limit",
                     "OGL_PushMatrix"))
        return;
    std::memcpy(gl->cur_stack[*gl->cur_stack_top], gl->cur_matrix, 16 * sizeof(float));
    ++*gl->cur_stack_top;
}

void OGL_PopMatrix()
{
    OGL_context* gl = cur_gl();
    if (!stack_check(*gl->cur_stack_top > 0, "*gl->cur_stack_top > 0", "OGL_PopMatrix"))
        return;
    // Decrement first: the newest saved matrix sits at top - 1.
    --*gl->cur_stack_top;
    changed_current(gl, gl->cur_stack[*gl->cur_stack_top]);
}

void glProjPushMatrix()
{
    OGL_context* gl = cur_gl();
    // Same array and counter that OGL_PushMatrix uses under GL_PROJECTION, so a push by either
    // call can be popped by either.
    if (!stack_check(gl->proj_stack_top < OGL_PROJECTION_MATRIX_STACK_DEPTH,
                     "gl->proj_stack_top < OGL_PROJECTION_MATRIX_STACK_DEPTH", "glProjPushMatrix"))
        return;
    std::memcpy(gl->proj_stack[gl->proj_stack_top], gl->proj, sizeof gl->proj);
    ++gl->proj_stack_top;
}

void glProjPopMatrix()
{
    OGL_context* gl = cur_gl();
    if (!stack_check(gl->proj_stack_top > 0, "gl->proj_stack_top > 0", "glProjPopMatrix"))
        return;
    --gl->proj_stack_top;
    std::memcpy(gl->proj, gl->proj_stack[gl->proj_stack_top], sizeof gl->proj);
    gl->dirty |= OGL_DIRTY_MATRIX;
}

void glProjLoadMatrixf(const float* m)
{
    OGL_context* gl = cur_gl();
    std::memcpy(gl->proj, m, sizeof gl->proj);
    gl->dirty |= OGL_DIRTY_MATRIX;
}

void glProjOrthof(float left, float right, float bottom, float top, float near_z, float far_z)
{
    OGL_context* gl = cur_gl();
    buildOrthoMatrixf(gl->proj, left, right, bottom, top, near_z, far_z);
    gl->dirty |= OGL_DIRTY_MATRIX;
}

void glProjFrustumf(float left, float right, float bottom, float top, float near_z, float far_z)
{
    OGL_context* gl = cur_gl();
    buildFrustumMatrixf(gl->proj, left, right, bottom, top, near_z, far_z);
    gl->dirty |= OGL_DIRTY_MATRIX;
}

void OGL_Viewport(int x, int y, int width, int height)
{
    // The cache is per context; two calls with (0, 0, 640, 480) reach glViewport once.
    int* cached = cur_gl()->viewport;
    if (cached[0] == x && cached[1] == y && cached[2] == width && cached[3] == height)
        return;
    cached[0] = x;
    cached[1] = y;
    cached[2] = width;
    cached[3] = height;
    g_gl11.glViewport(x, y, width, height);
}

void OGL_set_transform_uniforms(void* shader, int mvp, int mv, int proj, int mv_inv)
{
    s_mvp_loc = mvp;
    s_mv_loc = mv;
    s_proj_loc = proj;
    s_mv_inv_loc = mv_inv;
    OGL_set_shader_sync_cb(OGL_sync_std_transform, shader);
}

void OGL_set_transform_uniforms(void* shader)
{
    OGL_set_shader_sync_cb(OGL_sync_std_transform, shader);
}

// Exact only for a modelview without scale or shear: the rotation block is transposed and the translation
// becomes -R^T t; the bottom row is kept.
static void rigid_inverse(float out[16], const float m[16])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[4 * c + r] = m[4 * r + c];
    // Translation becomes -R^T t; with R the identity and t = (2, 3, 4) the inverse's translation
    // is (-2, -3, -4).
    for (int r = 0; r < 3; ++r)
        out[12 + r] = -(m[4 * r] * m[12] + m[4 * r + 1] * m[13] + m[4 * r + 2] * m[14]);
    out[3] = m[3];
    out[7] = m[7];
    out[11] = m[11];
    out[15] = m[15];
}

static void upload(int location, const float m[16])
{
    if (location != -1)
        glExt.glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

void OGL_sync_std_transform(GLenum /*mode*/, void* /*arg*/)
{
    // Takes a const context, so the dirty bits are left as they are.
    const OGL_context* gl = cur_gl();
    // A change of program alone keeps what that program's uniforms already hold.
    if ((gl->dirty & (OGL_DIRTY_SYNC | OGL_DIRTY_MATRIX)) == 0)
        return;
    float mvp[16], mv_inv[16];
    // proj x mv: a vertex is taken through the modelview first, then the projection.
    multiplyMatrix(mvp, gl->proj, gl->mv);
    rigid_inverse(mv_inv, gl->mv);
    upload(s_mvp_loc, mvp);
    upload(s_mv_loc, gl->mv);
    upload(s_proj_loc, gl->proj);
    upload(s_mv_inv_loc, mv_inv);
}

void OGL_sync_native_mv()
{
    // Leaves GL's own matrix mode set to modelview.
    g_gl11.glMatrixMode(GL_MODELVIEW);
    g_gl11.glLoadMatrixf(cur_gl()->mv);
}
