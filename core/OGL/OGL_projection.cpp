/*
 * Builds on the current context's mv and proj arrays, which are column-major. It bends the
 * projection so a world plane becomes the near plane, and it takes clip-space points back to eye
 * space to find the frustum's far corners and its near and far depth.
 */
#include "core/OGL/OGL_projection.h"

#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_transform.h"

#include <cstring>

void OGL_modify_projection_matrix(const float plane[4])
{
    const OGL_context* gl = OGL_current_ctx_for_thread();
    float inverse_view[16];
    invertMatrixf(inverse_view, gl->mv);
    // A plane transforms by the inverse transpose of the point transform.
    float eye_plane[4];
    for (int i = 0; i < 4; ++i)
        eye_plane[i] = inverse_view[4 * i] * plane[0] + inverse_view[4 * i + 1] * plane[1] +
                       inverse_view[4 * i + 2] * plane[2] + inverse_view[4 * i + 3] * plane[3];
    if (eye_plane[3] >= 0.0f)
        return;

    float p[16];
    std::memcpy(p, gl->proj, sizeof p);
    // The signs choose the frustum corner opposite the plane. q is that corner on the far plane in
    // eye space, built only from the entries p[0], p[5], p[8], p[9], p[10] and p[14] of a
    // perspective frustum.
    const float sx = eye_plane[0] < 0.0f ? -1.0f : 1.0f;
    const float sy = eye_plane[1] < 0.0f ? -1.0f : 1.0f;
    const float q[4] = {(sx + p[8]) / p[0], (sy + p[9]) / p[5], -1.0f, (1.0f + p[10]) / p[14]};
    // Scaling the plane by k and writing it, plus (0, 0, 1, 0), into the third row (entries 2, 6,
    // 10 and 14) makes z_clip + w equal k times the plane value when the fourth row is (0, 0, -1,
    // 0). Points on the plane then clip at z = -w, and corner q stays on the far plane.
    const float k =
        2.0f / (eye_plane[0] * q[0] + eye_plane[1] * q[1] + eye_plane[2] * q[2] + eye_plane[3] * q[3]);
    p[2] = eye_plane[0] * k;
    p[6] = eye_plane[1] * k;
    p[10] = eye_plane[2] * k + 1.0f;
    p[14] = eye_plane[3] * k;
    // The projection is loaded through the matrix-stack wrappers, so the context's copy stays in
    // step, and the mode is left at the modelview.
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadMatrixf(p);
    OGL_MatrixMode(GL_MODELVIEW);
}

// The eye-space point of the clip-space point (x, y, z, 1).
static void unproject(const float inverse_projection[16], float x, float y, float z, float out[3])
{
    // Multiplies the column-major inverse by (x, y, z, 1) and divides by w.
    const float* m = inverse_projection;
    float v[4];
    for (int r = 0; r < 4; ++r)
        v[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    for (int k = 0; k < 3; ++k)
        out[k] = v[k] / v[3];
}

void OGL_get_frustum_corners(float bottom_left[3], float bottom_right[3], float top_left[3],
                             float top_right[3], float* near_depth, float* far_depth)
{
    float inverse_projection[16];
    invertMatrixf(inverse_projection, OGL_current_ctx_for_thread()->proj);
    // A clip z of 1 is the far plane, so these four points are its corners.
    unproject(inverse_projection, -1.0f, -1.0f, 1.0f, bottom_left);
    unproject(inverse_projection, 1.0f, -1.0f, 1.0f, bottom_right);
    unproject(inverse_projection, -1.0f, 1.0f, 1.0f, top_left);
    unproject(inverse_projection, 1.0f, 1.0f, 1.0f, top_right);
    float centre[3];
    if (near_depth != nullptr)
        unproject(inverse_projection, 0.0f, 0.0f, -1.0f, centre), *near_depth = centre[2];
    if (far_depth != nullptr)
        unproject(inverse_projection, 0.0f, 0.0f, 1.0f, centre), *far_depth = centre[2];
}
