#pragma once

#include "core/memory/UTL_stat.h"

// A camera: a projection and a view (modelview) matrix with a description of the view volume they define.
// Matrices are 16 floats, column-major (OGL_transform.h); eye space is GL's, looking down -z, so points in
// front of the camera have negative z. Angles are in degrees.
//
// A camera is a plain value: copying copies every field. No operation reports an error or checks that the
// matrices it inverts can be inverted. The operations that read GL state (the billboard axes and
// mtr_to_pix without a viewport) read the calling thread's OGL_context, which must exist; every other
// operation touches only the camera and the caller's arrays, from any thread.
class xcam_class
{
public:
    // Identity projection and modelview, orthographic, modelview stale; every other field 0.
    xcam_class();
    // A copy of `*other`; with null, the same as the default constructor.
    explicit xcam_class(const xcam_class* other);

    // An orthographic box: the projection of glOrtho and the box's bounds; near_z = -near_dist,
    // far_z = fake_far_z = -far_dist. The modelview and the frustum normals are kept.
    void SetupOrtho(float left, float right, float bottom, float top, float near_dist, float far_dist);
    // A perspective frustum as glFrustum builds it, with the inward normals of its top, left, right and
    // bottom planes. "perf/kill_clip" and "perf/kill_cull" make the projection and the planes (each) use
    // the central tenth of the window instead.
    void SetupFrustum(float left, float right, float bottom, float top, float near_dist, float far_dist);
    // A symmetric frustum with vertical field of view `fovy` and aspect = width / height.
    void SetupPerspective(float fovy, float aspect, float near_dist, float far_dist);

    void LookAtPtFromPt(float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy,
                        float uz);
    // Looks at (px, py, pz) from `dist` away, from the azimuth `az` (about y, from +x towards +z) and the
    // elevation `el` above the horizontal, with +y up.
    void LookAtPtFromDir(float px, float py, float pz, float az, float el, float dist);
    void Identity();
    void Translate(float x, float y, float z);
    void Rotate(float angle, float x, float y, float z);

    // Pulls the fake far plane to `dist` when that is nearer than the far plane; Reset puts it back there.
    void SetFakeFarClippingPlane(float dist);
    void ResetFakeFarClippingPlane();

    // The cosines of the horizontal and vertical half-angles of view of a symmetric frustum (either output
    // may be null). An orthographic camera returns false and writes nothing.
    bool GetFOVHalfCosines(float* horizontal, float* vertical) const;

    // The world-space right and up axes for sprites facing the camera (Camera) or standing upright
    // (Ground: right is horizontal). A stale modelview is first fetched from the thread's OGL_context.
    void CalcBillboardCamera(float right[3], float up[3]);
    void CalcBillboardGround(float right[3], float up[3]);

    // The legacy-window position, in UI units, of a world point. `viewport` (x, y, width, height) may be
    // null for the thread's cached GL viewport. A clip w of 0 leaves x and y undivided.
    void mtr_to_pix(const float world[3], float out[2], const float* viewport = nullptr) const;

    // The world-space box of the part of the view volume nearer than `dist` that lies between the heights
    // `lo` and `hi`. False, with the box at +-9.9e9, when that part is empty.
    bool GetFrustumBounds(float dist, float lo, float hi, float box_min[3], float box_max[3]) const;

    // Makes this camera the orthographic light camera, looking along `light_dir` from `dist` away, that
    // encloses the slice from `near_frac` to `far_frac` of the viewer's depth range (a near fraction of
    // exactly -1 starts the slice at the viewer's eye), or the given bounding sphere (x, y, z, radius in
    // the viewer's eye space). `viewer_mv` may be null for the viewer's own modelview. Writes the map from
    // the viewer's eye space to this camera's clip space and the light's modelview.
    void LookAtCamera(const xcam_class& viewer, const double* viewer_mv, const float light_dir[3], float dist,
                      float near_frac, float far_frac, const double* sphere, double eye_to_light_clip[16],
                      double light_mv[16]);

    bool is_ortho = true;
    float near_z = 0;
    float far_z = 0;
    float fake_far_z = 0;
    float frustum_normals[4][3] = {}; // top, left, right, bottom
    float ortho_top = 0;
    float ortho_left = 0;
    float ortho_right = 0;
    float ortho_bottom = 0;
    bool modelview_stale = true;
    float projection[16];
    float modelview[16];
};

// The camera of the windows' 2-D set-up. Main thread.
extern xcam_class xcam;

// Tuning values the camera reads ("perf/kill_cull", "perf/kill_clip", "shadow/csm/pad_near_const",
// "shadow/csm/pad_near_ratio"); nothing in the program changes them.
extern UTL_stat gKillCull;
extern UTL_stat gKillClip;
extern UTL_stat gExtraNearConst;
extern UTL_stat gExtraNearRatio;

// The straight line through (x0, y0) and (x1, y1) at x, held between y0 and y1; the mean of y0 and y1
// when x0 equals x1.
float interp(float x0, float y0, float x1, float y1, float x);

// Widens the box to hold the point.
void accum_pt(const float p[3], float box_min[3], float box_max[3]);

// Widens the box to hold the part of segment ab with lo <= y <= hi.
void accum_segment(float lo, float hi, const float a[3], const float b[3], float box_min[3],
                   float box_max[3]);
