/*
 * Builds and queries camera matrices: orthographic, frustum and perspective projections, modelview
 * edits, billboard axes, world-to-window projection, and two view-volume computations.
 * GetFrustumBounds unprojects the eight corners of the view volume, takes them to world space and
 * grows a box from the parts of its twelve edges that lie inside a height band. LookAtCamera turns
 * this camera into an orthographic light camera fitted around a slice of another camera's volume,
 * doing the chained inversions in double precision. Only the billboard helpers, and mtr_to_pix
 * without a viewport, read the thread's GL record.
 */
#include "core/OGL/OGL_camera.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_transform.h"
#include "core/types/hl_wins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

UTL_stat gKillCull("perf/kill_cull", STAT_SETTING, 0.0f);
UTL_stat gKillClip("perf/kill_clip", STAT_SETTING, 0.0f);
UTL_stat gExtraNearConst("shadow/csm/pad_near_const", STAT_SETTING, 5.0f);
UTL_stat gExtraNearRatio("shadow/csm/pad_near_ratio", STAT_SETTING, 1.0f);

xcam_class xcam;

static constexpr double k_deg_to_rad = 3.14159265358979323846 / 180.0;
// Box bounds start with min high and max low, so the first point sets both and a box that receives
// no point stays inverted.
static constexpr float k_box_start = 9.9e9f;

template <typename T> static void transform(T out[4], const T m[16], const T v[4])
{
    // Column-major product: element (r, c) of m is m[4 * c + r].
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

static void cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

static void normalize_if_nonzero(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= len;
}

// A point of the window's central band, held between the two edges it came from.
static float band_edge(float from, float to, float factor)
{
    // Factors 0.45 and 0.55 pick the central tenth, so -1 to 1 gives -0.1 and 0.1.
    const float v = from + factor * (to - from);
    return std::clamp(v, std::min(from, to), std::max(from, to));
}

xcam_class::xcam_class()
{
    setIdentityMatrixf(projection);
    setIdentityMatrixf(modelview);
}

xcam_class::xcam_class(const xcam_class* other) : xcam_class()
{
    if (other != nullptr)
        *this = *other;
}

void xcam_class::SetupOrtho(float left, float right, float bottom, float top, float near_dist, float far_dist)
{
    is_ortho = true;
    buildOrthoMatrixf(projection, left, right, bottom, top, near_dist, far_dist);
    ortho_top = top;
    ortho_left = left;
    ortho_right = right;
    ortho_bottom = bottom;
    // Eye-space depths are negative, so the distances are negated; fake_far_z starts at the real
    // far plane.
    near_z = -near_dist;
    far_z = fake_far_z = -far_dist;
}

void xcam_class::SetupFrustum(float left, float right, float bottom, float top, float near_dist,
                              float far_dist)
{
    is_ortho = false;
    const float band_l = band_edge(left, right, 0.45f), band_r = band_edge(left, right, 0.55f);
    const float band_b = band_edge(bottom, top, 0.45f), band_t = band_edge(bottom, top, 0.55f);
    if (gKillClip.value != 0.0f)
        buildFrustumMatrixf(projection, band_l, band_r, band_b, band_t, near_dist, far_dist);
    else
        buildFrustumMatrixf(projection, left, right, bottom, top, near_dist, far_dist);

    const bool cull_band = gKillCull.value != 0.0f;
    const float l = cull_band ? band_l : left, r = cull_band ? band_r : right;
    const float b = cull_band ? band_b : bottom, t = cull_band ? band_t : top;
    // The near-rectangle corners double as directions from the eye along the four side edges, so
    // the cross product of two adjacent ones is the normal of the side plane through them and the
    // eye.
    float tl[3] = {l, t, -near_dist}, tr[3] = {r, t, -near_dist};
    float bl[3] = {l, b, -near_dist}, br[3] = {r, b, -near_dist};
    for (float* corner : {tl, tr, bl, br})
        normalize_if_nonzero(corner);
    // The order within each pair makes the normal point inward; for the top plane with l < r the
    // result points toward -y.
    cross(frustum_normals[0], tl, tr);
    cross(frustum_normals[1], bl, tl);
    cross(frustum_normals[2], tr, br);
    cross(frustum_normals[3], br, bl);
    for (float* normal : frustum_normals)
        normalize_if_nonzero(normal);

    near_z = -near_dist;
    far_z = fake_far_z = -far_dist;
}

void xcam_class::SetupPerspective(float fovy, float aspect, float near_dist, float far_dist)
{
    // h is the half height of the near rectangle: near_dist times the tangent of half of fovy
    // (fovy * pi / 360 radians).
    const float h = static_cast<float>(near_dist * std::tan(fovy * 3.14159265358979323846 / 360.0));
    SetupFrustum(-h * aspect, h * aspect, -h, h, near_dist, far_dist);
}

void xcam_class::LookAtPtFromPt(float ex, float ey, float ez, float cx, float cy, float cz, float ux,
                                float uy, float uz)
{
    buildLookAtMatrixf(modelview, ex, ey, ez, cx, cy, cz, ux, uy, uz);
}

void xcam_class::LookAtPtFromDir(float px, float py, float pz, float az, float el, float dist)
{
    // Eye = target + dist * (cos el cos az, sin el, cos el sin az); with az = 0, el = 0 and dist =
    // 10 the eye sits 10 along +x from the target.
    const double a = static_cast<float>(az * k_deg_to_rad);
    const double b = static_cast<float>(el * k_deg_to_rad);
    const float flat = static_cast<float>(dist * std::cos(b));
    const float ex = static_cast<float>(px + flat * std::cos(a));
    const float ey = static_cast<float>(py + dist * std::sin(b));
    const float ez = static_cast<float>(pz + flat * std::sin(a));
    buildLookAtMatrixf(modelview, ex, ey, ez, px, py, pz, 0.0f, 1.0f, 0.0f);
}

void xcam_class::Identity()
{
    setIdentityMatrixf(modelview);
}

void xcam_class::Translate(float x, float y, float z)
{
    applyTranslationf(modelview, x, y, z);
}

void xcam_class::Rotate(float angle, float x, float y, float z)
{
    applyRotationf(modelview, angle, x, y, z);
}

void xcam_class::SetFakeFarClippingPlane(float dist)
{
    // Both depths are negative, so max keeps the nearer one: with far_z = -1000, a distance of 500
    // gives -500 while 2000 stays at -1000.
    fake_far_z = std::max(-dist, far_z);
}

void xcam_class::ResetFakeFarClippingPlane()
{
    fake_far_z = far_z;
}

bool xcam_class::GetFOVHalfCosines(float* horizontal, float* vertical) const
{
    if (is_ortho)
        return false;
    if (horizontal != nullptr)
        *horizontal = (frustum_normals[1][0] - frustum_normals[2][0]) / 2.0f;
    if (vertical != nullptr)
        *vertical = (frustum_normals[3][1] - frustum_normals[0][1]) / 2.0f;
    return true;
}

// The billboard axes need the view that GL draws with; the camera's copy is refreshed once.
static void fetch_stale_modelview(xcam_class& cam)
{
    if (!cam.modelview_stale)
        return;
    // Clearing the flag makes later calls use the camera's copy without reading GL state again.
    cam.modelview_stale = false;
    std::memcpy(cam.modelview, OGL_current_ctx_for_thread()->mv, sizeof cam.modelview);
}

void xcam_class::CalcBillboardCamera(float right[3], float up[3])
{
    fetch_stale_modelview(*this);
    const float* m = modelview;
    // The rows of the modelview's rotation part are the eye's x and y axes in world space.
    right[0] = m[0], right[1] = m[4], right[2] = m[8];
    up[0] = m[1], up[1] = m[5], up[2] = m[9];
}

void xcam_class::CalcBillboardGround(float right[3], float up[3])
{
    fetch_stale_modelview(*this);
    // Minus the third row is the world direction of view. right is kept horizontal and
    // perpendicular to it, so looking straight up or down leaves both axes zero.
    const float f[3] = {-modelview[2], -modelview[6], -modelview[10]};
    right[0] = -f[2], right[1] = 0.0f, right[2] = f[0];
    normalize_if_nonzero(right);
    cross(up, right, f);
    normalize_if_nonzero(up);
}

void xcam_class::mtr_to_pix(const float world[3], float out[2], const float* viewport) const
{
    const float p[4] = {world[0], world[1], world[2], 1.0f};
    float eye[4], clip[4];
    transform(eye, modelview, p);
    transform(clip, projection, eye);
    float x = clip[0], y = clip[1];
    if (clip[3] != 0.0f)
        x /= clip[3], y /= clip[3];
    float vp[4];
    if (viewport != nullptr)
        std::copy(viewport, viewport + 4, vp);
    else
        std::copy(OGL_current_ctx_for_thread()->viewport, OGL_current_ctx_for_thread()->viewport + 4, vp);
    // NDC -1..1 spans the viewport, then the window origin is subtracted and the result divided by
    // the UI scale; x = 0 first lands at vp[0] + vp[2] / 2. y is not flipped.
    out[0] = ((x + 1.0f) * 0.5f * vp[2] + vp[0] - wins.win_x) / wins.ui_scale;
    out[1] = ((y + 1.0f) * 0.5f * vp[3] + vp[1] - wins.win_y) / wins.ui_scale;
}

// The eight corners of the view volume in eye space, cut off at distance `dist`, in the order (left, top,
// near), (left, top, far), (right, top, ...), then the same along the bottom.
static void eye_space_corners(const xcam_class& cam, float dist, float corners[8][3])
{
    float inverse_projection[16];
    if (!cam.is_ortho)
        invertMatrixf(inverse_projection, cam.projection);
    for (int i = 0; i < 8; ++i)
    {
        // Bit 0 picks far, bit 1 right and bit 2 bottom, which yields the documented order.
        const bool right = (i & 2) != 0, bottom = (i & 4) != 0, far = (i & 1) != 0;
        float* c = corners[i];
        if (cam.is_ortho)
        {
            c[0] = right ? cam.ortho_right : cam.ortho_left;
            c[1] = bottom ? cam.ortho_bottom : cam.ortho_top;
            // The far side is pulled in to -dist when that is nearer than the far plane.
            c[2] = far ? std::max(cam.far_z, -dist) : cam.near_z;
            continue;
        }
        const float ndc[4] = {right ? 1.0f : -1.0f, bottom ? -1.0f : 1.0f, far ? 1.0f : -1.0f, 1.0f};
        float e[4];
        transform(e, inverse_projection, ndc);
        for (int k = 0; k < 3; ++k)
            c[k] = e[k] / e[3];
        if (c[2] < -dist)
        {
            // A side edge lies on a ray from the eye, so scaling by -dist / z slides the corner
            // along its edge to depth -dist: z = -1000 with dist 100 scales by 0.1.
            const float s = -dist / c[2];
            for (int k = 0; k < 3; ++k)
                c[k] *= s;
        }
    }
}

bool xcam_class::GetFrustumBounds(float dist, float lo, float hi, float box_min[3], float box_max[3]) const
{
    float inverse_view[16];
    invertMatrixf(inverse_view, modelview);
    float corners[8][3];
    eye_space_corners(*this, dist, corners);
    float world[8][3];
    for (int i = 0; i < 8; ++i)
    {
        const float e[4] = {corners[i][0], corners[i][1], corners[i][2], 1.0f};
        float w[4];
        transform(w, inverse_view, e);
        std::copy(w, w + 3, world[i]);
    }
    for (int k = 0; k < 3; ++k)
        box_min[k] = k_box_start, box_max[k] = -k_box_start;
    // Near face 0-2-6-4, far face 1-3-7-5, then the four edges joining them. The volume is convex,
    // so the box of its part inside the band is reached at corners and at points where edges cross
    // lo or hi, and the edges alone suffice.
    static const int k_edges[12][2] = {{0, 2}, {2, 6}, {6, 4}, {4, 0}, {1, 3}, {3, 7},
                                       {7, 5}, {5, 1}, {0, 1}, {2, 3}, {4, 5}, {6, 7}};
    for (const auto& edge : k_edges)
        accum_segment(lo, hi, world[edge[0]], world[edge[1]], box_min, box_max);
    // Only an empty intersection leaves box_max[0] at -9.9e9, below box_min[0].
    return box_max[0] >= box_min[0];
}

// The eight corners of the viewer's view volume in the light's eye space, each near corner (z = -1 in the
// viewer's clip space) before its far one.
static void light_space_corners(const xcam_class& viewer, const double viewer_mv[16],
                                const double light_mv[16], float corners[8][3])
{
    double projection[16], inverse_projection[16], inverse_view[16];
    for (int i = 0; i < 16; ++i)
        projection[i] = viewer.projection[i];
    invertMatrixd(inverse_projection, projection);
    invertMatrixd(inverse_view, viewer_mv);
    for (int i = 0; i < 8; ++i)
    {
        // Bit 2 picks x, bit 1 picks y and bit 0 picks depth, so even indices are near corners and
        // each next odd index is its far partner.
        const double ndc[4] = {(i & 4) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 1) ? 1.0 : -1.0, 1.0};
        double eye[4], world[4], light[4];
        transform(eye, inverse_projection, ndc);
        transform(world, inverse_view, eye);
        for (int k = 0; k < 3; ++k)
            world[k] /= world[3];
        world[3] = 1.0;
        transform(light, light_mv, world);
        for (int k = 0; k < 3; ++k)
            corners[i][k] = static_cast<float>(light[k]);
    }
}

void xcam_class::LookAtCamera(const xcam_class& viewer, const double* viewer_mv, const float light_dir[3],
                              float dist, float near_frac, float far_frac, const double* sphere,
                              double eye_to_light_clip[16], double light_mv[16])
{
    double view[16];
    for (int i = 0; i < 16; ++i)
        view[i] = viewer_mv != nullptr ? viewer_mv[i] : viewer.modelview[i];

    const float* vm = viewer.modelview;
    float t[3];
    // The light direction is turned by the rotation part of viewer.modelview into the viewer's eye
    // space.
    for (int r = 0; r < 3; ++r)
        t[r] = vm[r] * light_dir[0] + vm[4 + r] * light_dir[1] + vm[8 + r] * light_dir[2];
    double look[16];
    // The light eye sits dist back along the turned direction and looks at the viewer's eye origin
    // with +y up; light_mv maps world to viewer eye to light eye.
    buildLookAtMatrixd(look, -dist * t[0], -dist * t[1], -dist * t[2], 0, 0, 0, 0, 1, 0);
    multiplyMatrix(light_mv, look, view);
    for (int i = 0; i < 16; ++i)
        modelview[i] = static_cast<float>(light_mv[i]);

    float corners[8][3];
    light_space_corners(viewer, view, light_mv, corners);
    // Each near-far pair is cut to the given fractions along its edge: 0 and 1 keep the whole
    // edge, while 0.5 and 1 keep its far half.
    for (int i = 0; i < 8; i += 2)
    {
        float* n = corners[i];
        float* f = corners[i + 1];
        for (int k = 0; k < 3; ++k)
        {
            const float span = f[k] - n[k];
            const float near_k = n[k] + span * near_frac;
            f[k] = n[k] + span * far_frac;
            n[k] = near_k;
        }
        if (near_frac == -1.0f)
            for (int k = 0; k < 3; ++k)
                n[k] = static_cast<float>(look[12 + k]);
    }

    float z_min = corners[0][2], z_max = corners[0][2];
    float left = corners[0][0], right = corners[0][0], bottom = corners[0][1], top = corners[0][1];
    for (const auto& c : corners)
    {
        z_min = std::min(z_min, c[2]), z_max = std::max(z_max, c[2]);
        left = std::min(left, c[0]), right = std::max(right, c[0]);
        bottom = std::min(bottom, c[1]), top = std::max(top, c[1]);
    }
    // The light looks down -z, so z_max is the depth nearest the light, and the near plane is
    // pushed further toward it. Example: z from -50 to -10 with ratio 1 and constant 5 gives -10 +
    // 40 + 5 = 35.
    float near_bound = z_max + (z_max - z_min) * gExtraNearRatio.value + gExtraNearConst.value;
    if (sphere != nullptr)
    {
        const double centre[4] = {sphere[0], sphere[1], sphere[2], 1.0};
        double c[4];
        // The sphere is in the viewer's eye space, so look alone takes it into light space. Its
        // square replaces the corner bounds in x and y, and it can push out the near plane but not
        // the far one.
        transform(c, look, centre);
        const float radius = static_cast<float>(sphere[3]);
        left = static_cast<float>(c[0]) - radius, right = static_cast<float>(c[0]) + radius;
        bottom = static_cast<float>(c[1]) - radius, top = static_cast<float>(c[1]) + radius;
        near_bound = std::max(near_bound, static_cast<float>(c[2]) + radius);
    }

    is_ortho = true;
    // glOrtho-style near and far are distances, hence the negated depths.
    buildOrthoMatrixf(projection, left, right, bottom, top, -near_bound, -z_min);
    ortho_left = left, ortho_right = right, ortho_bottom = bottom, ortho_top = top;
    near_z = near_bound;
    far_z = fake_far_z = z_min;
    double light_projection[16];
    for (int i = 0; i < 16; ++i)
        light_projection[i] = projection[i];
    // The light projection times look maps the viewer's eye space to light clip space.
    multiplyMatrix(eye_to_light_clip, light_projection, look);
}

float interp(float x0, float y0, float x1, float y1, float x)
{
    if (x0 == x1)
        return (y0 + y1) * 0.5f;
    const float y = y0 + (y1 - y0) / (x1 - x0) * (x - x0);
    // The clamp stops an x outside x0..x1 from extrapolating.
    return std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

void accum_pt(const float p[3], float box_min[3], float box_max[3])
{
    for (int k = 0; k < 3; ++k)
    {
        box_min[k] = std::min(box_min[k], p[k]);
        box_max[k] = std::max(box_max[k], p[k]);
    }
}

// The point of ab (a below b) at height y.
static void point_at_height(const float a[3], const float b[3], float y, float out[3])
{
    out[0] = interp(a[1], a[0], b[1], b[0], y);
    out[1] = y;
    out[2] = interp(a[1], a[2], b[1], b[2], y);
}

void accum_segment(float lo, float hi, const float a[3], const float b[3], float box_min[3], float box_max[3])
{
    // The swap keeps a as the lower end for the rest of the function.
    if (a[1] > b[1])
        return accum_segment(lo, hi, b, a, box_min, box_max);
    const auto inside = [&](float y) { return lo <= y && y <= hi; };
    float crossing[3];
    if (a[1] == b[1])
    {
        // A horizontal segment is either wholly inside the band or wholly outside it.
        if (inside(a[1]))
            accum_pt(a, box_min, box_max), accum_pt(b, box_min, box_max);
        return;
    }
    if (lo == hi)
    {
        // A zero-height band adds only the crossing point, with endpoints on it included.
        if (a[1] <= lo && lo <= b[1])
            point_at_height(a, b, lo, crossing), accum_pt(crossing, box_min, box_max);
        return;
    }
    if (inside(a[1]))
        accum_pt(a, box_min, box_max);
    if (inside(b[1]))
        accum_pt(b, box_min, box_max);
    // Strict comparisons leave endpoints lying exactly on lo or hi to the inside checks above, so
    // no point is added twice. Example: a at y 0 and b at 10 with band 2 to 5 adds only the
    // crossings at 2 and 5.
    if (a[1] < lo && lo < b[1])
        point_at_height(a, b, lo, crossing), accum_pt(crossing, box_min, box_max);
    if (a[1] < hi && hi < b[1])
        point_at_height(a, b, hi, crossing), accum_pt(crossing, box_min, box_max);
}
