// labels: unit
#include "core/OGL/OGL_camera.h"
#include "core/OGL/OGL_context.h"
#include "core/types/hl_wins.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using vec3 = std::array<float, 3>;

// A matrix written the way it is read on paper, row by row, stored column-major.
std::vector<float> rows(std::initializer_list<float> by_rows)
{
    // Value i of the row-by-row list is row i / 4 and column i % 4, stored at 4 * column + row.
    // The fourth value, row 0 column 3, therefore lands in m[12], the x translation.
    std::vector<float> m(16);
    int i = 0;
    for (float v : by_rows)
        m[4 * (i % 4) + i / 4] = v, ++i;
    return m;
}

// A tolerance of 0 asks for exactly equal elements, as the copy checks do.
void expect_matrix(const float* actual, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

void expect_vec(const float* actual, vec3 expected, float tolerance = 1e-5f)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "component " << k;
}

// Multiplies a column-major matrix by (x, y, z, 1) and drops the w row, so m[12..14] act as the
// translation.
vec3 transform_point(const float m[16], vec3 p)
{
    vec3 out;
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

// A fresh GL state record on this thread, the camera statistics at their defaults and the legacy window
// offset and scale saved, for the test's length.
class Camera : public testing::Test
{
protected:
    void SetUp() override
    {
        // OGL_swap_ctx_for_thread returns the record it replaces, and TearDown puts that one back.
        // TearDown also zeroes the kill switches because CentralBandSwitches sets them.
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        m_saved_wins = {wins.win_x, wins.win_y, wins.ui_scale};
    }
    void TearDown() override
    {
        OGL_swap_ctx_for_thread(m_previous);
        gKillClip.value = gKillCull.value = 0.0f;
        wins.win_x = m_saved_wins[0], wins.win_y = m_saved_wins[1], wins.ui_scale = m_saved_wins[2];
    }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    std::array<float, 3> m_saved_wins{};
};

TEST_F(Camera, ConstructionAndCopies)
{
    const xcam_class cam;
    EXPECT_TRUE(cam.is_ortho);
    EXPECT_TRUE(cam.modelview_stale);
    expect_matrix(cam.projection, rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    expect_matrix(cam.modelview, rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // xcam is the global camera, not cam. gExtraNearConst and gExtraNearRatio hold the defaults
    // that the light tests' near margin is worked from.
    EXPECT_EQ(xcam.near_z, 0.0f);
    EXPECT_EQ(gExtraNearConst.value, 5.0f);
    EXPECT_EQ(gExtraNearRatio.value, 1.0f);

    xcam_class source;
    source.SetupPerspective(60, 1.5f, 2, 50);
    source.Translate(1, 2, 3);
    source.modelview_stale = false;
    // Constructing from a pointer copies flags, planes and matrices exactly, hence the tolerance
    // of 0. Constructing from nullptr gives a default camera.
    const xcam_class copy(&source);
    EXPECT_FALSE(copy.is_ortho);
    EXPECT_FALSE(copy.modelview_stale);
    // far_z is stored as an eye-space z, so a far distance of 50 reads -50.
    EXPECT_EQ(copy.far_z, -50.0f);
    EXPECT_EQ(copy.frustum_normals[2][0], source.frustum_normals[2][0]);
    expect_matrix(copy.projection, std::vector<float>(source.projection, source.projection + 16), 0);
    expect_matrix(copy.modelview, std::vector<float>(source.modelview, source.modelview + 16), 0);
    const xcam_class from_null(nullptr);
    EXPECT_TRUE(from_null.is_ortho);
    expect_matrix(from_null.modelview, rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(Camera, OrthoOfTheWindowSetUp)
{
    xcam_class cam;
    cam.Translate(5, 0, 0);
    // The glOrtho numbers are 2 / 800 and 2 / 600 on the diagonal and -(r + l) / (r - l) = -1 as
    // the x and y offsets. With near -1 and far 1 the z scale is -2 / 2 = -1 and its offset 0.
    // near_z and far_z are the planes negated.
    cam.SetupOrtho(0, 800, 0, 600, -1, 1);
    EXPECT_TRUE(cam.is_ortho);
    EXPECT_EQ(cam.near_z, 1.0f);
    EXPECT_EQ(cam.far_z, -1.0f);
    EXPECT_EQ(cam.fake_far_z, -1.0f);
    EXPECT_EQ(cam.ortho_top, 600.0f);
    EXPECT_EQ(cam.ortho_right, 800.0f);
    EXPECT_EQ(cam.ortho_left, 0.0f);
    EXPECT_EQ(cam.ortho_bottom, 0.0f);
    expect_matrix(cam.projection,
                  rows({2.0f / 800, 0, 0, -1, 0, 2.0f / 600, 0, -1, 0, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(cam.modelview[12], 5.0f) << "the modelview is not touched";
    cam.Identity();
    EXPECT_EQ(cam.modelview[12], 0.0f);
}

TEST_F(Camera, FakeFarPlaneIsNeverBeyondTheFarPlane)
{
    struct fake_case
    {
        float dist, expected;
    };
    // The frustum's far_z is -100. A fake distance beyond 100 is held to -100, a nearer one gives
    // -distance, and reset restores far_z.
    for (const fake_case c :
         {fake_case{200, -100}, fake_case{100, -100}, fake_case{40, -40}, fake_case{0, 0}})
    {
        xcam_class cam;
        cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
        cam.SetFakeFarClippingPlane(c.dist);
        EXPECT_EQ(cam.fake_far_z, c.expected) << "distance " << c.dist;
        cam.ResetFakeFarClippingPlane();
        EXPECT_EQ(cam.fake_far_z, -100.0f);
    }
}

TEST_F(Camera, PerspectiveProjectionAndSidePlanes)
{
    xcam_class cam;
    // A field of view of 90 with aspect 1 and near 1 gives half-sides of tan 45 * 1 = 1, so this
    // equals glFrustum(-1, 1, -1, 1, 1, 100).
    cam.SetupPerspective(90, 1, 1, 100);
    EXPECT_FALSE(cam.is_ortho);
    EXPECT_EQ(cam.near_z, -1.0f);
    EXPECT_EQ(cam.far_z, -100.0f);
    EXPECT_EQ(cam.fake_far_z, -100.0f);
    // glFrustum(-1, 1, -1, 1, 1, 100) by hand: 2n/(r-l), -(f+n)/(f-n), -2fn/(f-n).
    expect_matrix(cam.projection,
                  rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99, -200.0f / 99, 0, 0, -1, 0}));
    const float s = std::sqrt(0.5f);
    // Each normal points into the volume: the point (0, 0, -1) gives a dot product of s, not -s,
    // with all four.
    expect_vec(cam.frustum_normals[0], {0, -s, -s}); // top
    expect_vec(cam.frustum_normals[1], {s, 0, -s});  // left
    expect_vec(cam.frustum_normals[2], {-s, 0, -s}); // right
    expect_vec(cam.frustum_normals[3], {0, s, -s});  // bottom
    float h = 0, v = 0;
    // Both half-angles here are 45 degrees, and either output pointer may be null.
    EXPECT_TRUE(cam.GetFOVHalfCosines(&h, &v));
    EXPECT_NEAR(h, 0.70710678f, 1e-6f);
    EXPECT_NEAR(v, 0.70710678f, 1e-6f);
    EXPECT_TRUE(cam.GetFOVHalfCosines(nullptr, &v));

    // A wide window: the horizontal half-angle is wider, so its cosine smaller.
    cam.SetupFrustum(-2, 2, -1, 1, 1, 10);
    EXPECT_TRUE(cam.GetFOVHalfCosines(&h, &v));
    EXPECT_NEAR(h, 1 / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(v, std::sqrt(0.5f), 1e-6f);

    // An orthographic camera has no field of view: the call reports false and leaves both outputs
    // as they were.
    cam.SetupOrtho(-1, 1, -1, 1, 1, 10);
    h = v = 42;
    EXPECT_FALSE(cam.GetFOVHalfCosines(&h, &v));
    EXPECT_EQ(h, 42.0f);
    EXPECT_EQ(v, 42.0f);
}

// The central-band switches: clip narrows the projection, cull narrows the side planes, each on its own.
TEST_F(Camera, CentralBandSwitches)
{
    struct band_case
    {
        float kill_clip, kill_cull;
        float projection_x_scale; // element 0: 2n / (r - l)
        float half_cosine;        // n / sqrt(n^2 + w^2) for half width w
    };
    // Clip 1 scales the projection by 10, as if the sides were at +-0.1. Cull 1 puts the side
    // planes at half-width 0.1, so the cosine is 1 / sqrt(1 + 0.01). The depth element, -(10 + 1)
    // / (10 - 1), is the same in every case.
    const float wide = 1 / std::sqrt(2.0f), narrow = 1 / std::sqrt(1.01f);
    for (const band_case c : {band_case{0, 0, 1, wide}, band_case{1, 0, 10, wide}, band_case{0, 1, 1, narrow},
                              band_case{1, 1, 10, narrow}})
    {
        gKillClip.value = c.kill_clip;
        gKillCull.value = c.kill_cull;
        xcam_class cam;
        cam.SetupFrustum(-1, 1, -1, 1, 1, 10);
        EXPECT_NEAR(cam.projection[0], c.projection_x_scale, 1e-4f) << c.kill_clip << " " << c.kill_cull;
        EXPECT_NEAR(cam.projection[5], c.projection_x_scale, 1e-4f);
        EXPECT_NEAR(cam.projection[10], -11.0f / 9, 1e-6f);
        float h = 0, v = 0;
        cam.GetFOVHalfCosines(&h, &v);
        EXPECT_NEAR(h, c.half_cosine, 1e-5f);
        EXPECT_NEAR(v, c.half_cosine, 1e-5f);
    }
}

TEST_F(Camera, LookAtFromDirectionPutsTheEyeOnItsSphere)
{
    struct dir_case
    {
        float az, el;
        vec3 eye; // relative to the point, at distance 10
    };
    // The eye sits at the point plus 10 * (cos el cos az, sin el, cos el sin az). Azimuth 90 gives
    // +z, elevation 30 gives y = 5, and 270 with -30 gives (0, -5, -c30).
    const float c30 = 10 * std::cos(30 * 3.14159265f / 180), s30 = 5;
    const vec3 point = {3, -2, 7};
    for (const dir_case c :
         {dir_case{0, 0, {10, 0, 0}}, dir_case{90, 0, {0, 0, 10}}, dir_case{180, 0, {-10, 0, 0}},
          dir_case{0, 30, {c30, s30, 0}}, dir_case{270, -30, {0, -s30, -c30}}})
    {
        xcam_class cam;
        cam.LookAtPtFromDir(point[0], point[1], point[2], c.az, c.el, 10);
        const vec3 eye = {point[0] + c.eye[0], point[1] + c.eye[1], point[2] + c.eye[2]};
        // In view space the eye maps to the origin and the point to 10 straight ahead along -z.
        const vec3 eye_in_view = transform_point(cam.modelview, eye);
        expect_vec(eye_in_view.data(), {0, 0, 0}, 1e-4f);
        const vec3 point_in_view = transform_point(cam.modelview, point);
        expect_vec(point_in_view.data(), {0, 0, -10}, 1e-4f);
    }

    xcam_class cam;
    cam.LookAtPtFromPt(10, 0, 0, 0, 0, 0, 0, 1, 0);
    // Hand-worked: side (0, 0, -1), up (0, 1, 0), back (1, 0, 0), eye at 10 along back.
    expect_matrix(cam.modelview, rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -10, 0, 0, 0, 1}));
}

TEST_F(Camera, TranslateAndRotateMultiplyOnTheRight)
{
    xcam_class cam;
    cam.Translate(1, 2, 3);
    cam.Rotate(90, 0, 0, 1);
    // The rotation acts first: (1, 0, 0) turns to (0, 1, 0), then moves by (1, 2, 3).
    expect_vec(transform_point(cam.modelview, {1, 0, 0}).data(), {1, 3, 3});
}

TEST_F(Camera, BillboardAxesFetchTheStaleModelviewOnce)
{
    // The record's modelview: a camera pitched 30 degrees about x.
    const float c = std::cos(30 * 3.14159265f / 180), s = 0.5f;
    const std::vector<float> pitched = rows({1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1});
    std::copy(pitched.begin(), pitched.end(), m_ctx.mv);

    xcam_class cam;
    float right[3], up[3];
    // A new camera is stale, so this call reads the record's modelview once and clears the flag.
    // Right and up are the modelview's first and second rows.
    cam.CalcBillboardCamera(right, up);
    EXPECT_FALSE(cam.modelview_stale);
    expect_vec(right, {1, 0, 0});
    expect_vec(up, {0, c, -s});
    cam.CalcBillboardGround(right, up);
    expect_vec(right, {1, 0, 0});
    expect_vec(up, {0, c, -s});

    // Turned 90 degrees about y, the camera looks along +x in the world, so right is +z.
    cam.Identity();
    cam.Rotate(90, 0, 1, 0);
    // Identity and Rotate leave the camera not stale, so the 99 written into the record must not
    // show up in the axes.
    m_ctx.mv[0] = 99; // no longer read: the camera is not stale
    cam.CalcBillboardGround(right, up);
    expect_vec(right, {0, 0, 1});
    expect_vec(up, {0, 1, 0});
    cam.CalcBillboardCamera(right, up);
    expect_vec(right, {0, 0, 1});
    expect_vec(up, {0, 1, 0});
}

TEST_F(Camera, WorldPointToWindowUnits)
{
    xcam_class cam;
    cam.SetupOrtho(0, 800, 0, 600, -1, 1);
    const float point[3] = {400, 300, 0};
    float out[2];

    // The ortho camera maps (400, 300) to the middle of the 800 x 600 viewport. Taking off the
    // window offset (100, 50) and dividing by ui_scale gives (300, 250).
    m_ctx.viewport[2] = 800, m_ctx.viewport[3] = 600;
    wins.win_x = 100, wins.win_y = 50, wins.ui_scale = 1;
    cam.mtr_to_pix(point, out);
    EXPECT_FLOAT_EQ(out[0], 300);
    EXPECT_FLOAT_EQ(out[1], 250);

    const float doubled[4] = {10, 20, 1600, 1200};
    wins.ui_scale = 2;
    // Given its own viewport, the middle is (10 + 800, 20 + 600) before the offset is taken off
    // and the result divided by 2.
    cam.mtr_to_pix(point, out, doubled);
    EXPECT_FLOAT_EQ(out[0], (800 + 10 - 100) / 2.0f);
    EXPECT_FLOAT_EQ(out[1], (600 + 20 - 50) / 2.0f);

    // A point in the eye's own plane has clip w 0: x and y are used undivided.
    cam.SetupFrustum(-1, 1, -1, 1, 1, 10);
    const float in_eye_plane[3] = {0.5f, 0.25f, 0};
    const float small[4] = {0, 0, 200, 100};
    wins.win_x = wins.win_y = 0, wins.ui_scale = 1;
    // Clip x 0.5 and y 0.25 go straight to the 200 x 100 viewport: (0.5 + 1) / 2 * 200 = 150 and
    // (0.25 + 1) / 2 * 100 = 62.5.
    cam.mtr_to_pix(in_eye_plane, out, small);
    EXPECT_FLOAT_EQ(out[0], 150);
    EXPECT_FLOAT_EQ(out[1], 62.5f);
}

// dist cuts the volume at that depth, and lo and hi bound world y. min and max are the expected
// box; when nothing is found the box stays at its +-9.9e9 start.
struct bounds_case
{
    const char* name;
    bool ortho;
    float dist, lo, hi;
    bool found;
    vec3 min, max;
};

class FrustumBounds : public testing::TestWithParam<bounds_case>
{
};

// Box (-1..1)^2 from near 1 to far 10 (orthographic), or glFrustum(-1, 1, -1, 1, 1, 10), with the camera
// moved 100 along +x in the world.
TEST_P(FrustumBounds, BoxOfTheBandInTheWorld)
{
    const bounds_case& c = GetParam();
    xcam_class cam;
    if (c.ortho)
        cam.SetupOrtho(-1, 1, -1, 1, 1, 10);
    else
        cam.SetupFrustum(-1, 1, -1, 1, 1, 10);
    // Moving the world by -100 in x puts the camera 100 along +x, so the eye's x range of -1..1
    // reads 99..101 in the world.
    cam.Translate(-100, 0, 0);
    float box_min[3], box_max[3];
    EXPECT_EQ(cam.GetFrustumBounds(c.dist, c.lo, c.hi, box_min, box_max), c.found);
    expect_vec(box_min, c.min, 1e-3f);
    expect_vec(box_max, c.max, 1e-3f);
}

// In perspective the half-width equals the depth, so depth 4 gives x from 96 to 104. A y band of
// 2..3 needs depth at least 2, so z ends at -2. A band of 5..6 is never reached before depth 4, so
// nothing is found.
INSTANTIATE_TEST_SUITE_P(
    Camera, FrustumBounds,
    testing::Values(
        bounds_case{"ortho_whole", true, 5, -10, 10, true, {99, -1, -5}, {101, 1, -1}},
        bounds_case{"ortho_far_beyond_limit", true, 50, -10, 10, true, {99, -1, -10}, {101, 1, -1}},
        bounds_case{"ortho_band", true, 5, 0, 0.5f, true, {99, 0, -5}, {101, 0.5f, -1}},
        bounds_case{"ortho_flat_band", true, 5, 0.5f, 0.5f, true, {99, 0.5f, -5}, {101, 0.5f, -1}},
        bounds_case{"perspective_cut", false, 4, -10, 10, true, {96, -4, -4}, {104, 4, -1}},
        bounds_case{"perspective_band", false, 4, 2, 3, true, {96, 2, -4}, {104, 3, -2}},
        bounds_case{
            "band_above", false, 4, 5, 6, false, {9.9e9f, 9.9e9f, 9.9e9f}, {-9.9e9f, -9.9e9f, -9.9e9f}}),
    [](const testing::TestParamInfo<bounds_case>& p) { return p.param.name; });

// The viewer: glFrustum(-1, 1, -1, 1, 1, 10) at the origin. The light shines along +x from 100 away, so a
// viewer-eye point (x, y, z) is at (z, y, -x - 100) in the light's eye space: the corners span x' -10..-1,
// y' -10..10 and z' -110..-90.
class LightCamera : public Camera
{
protected:
    void SetUp() override
    {
        Camera::SetUp();
        m_viewer.SetupFrustum(-1, 1, -1, 1, 1, 10);
    }
    xcam_class m_viewer;
    xcam_class m_light;
    const float m_dir[3] = {1, 0, 0};
    double m_eye_to_clip[16] = {};
    double m_light_mv[16] = {};
};

TEST_F(LightCamera, WholeViewerVolume)
{
    m_light.SetupPerspective(60, 1, 1, 5);
    // The light is first set up as a perspective camera, yet LookAtCamera leaves it orthographic,
    // with its sides taken from the viewer's corners in the light's eye space.
    m_light.LookAtCamera(m_viewer, nullptr, m_dir, 100, 0, 1, nullptr, m_eye_to_clip, m_light_mv);
    EXPECT_TRUE(m_light.is_ortho);
    EXPECT_FLOAT_EQ(m_light.ortho_left, -10);
    EXPECT_FLOAT_EQ(m_light.ortho_right, -1);
    EXPECT_FLOAT_EQ(m_light.ortho_bottom, -10);
    EXPECT_FLOAT_EQ(m_light.ortho_top, 10);
    EXPECT_FLOAT_EQ(m_light.far_z, -110);
    EXPECT_FLOAT_EQ(m_light.fake_far_z, -110);
    EXPECT_FLOAT_EQ(m_light.near_z, -90 + 20 * 1 + 5); // the near margin: range times ratio plus constant
    const std::vector<float> light_view = rows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -100, 0, 0, 0, 1});
    expect_matrix(m_light.modelview, light_view, 1e-4f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m_light_mv[i], light_view[i], 1e-9);
    // glOrtho(-10, -1, -10, 10, 65, 110) by hand.
    expect_matrix(m_light.projection, rows({2.0f / 9, 0, 0, 11.0f / 9, 0, 0.1f, 0, 0, 0, 0, -2.0f / 45,
                                            -175.0f / 45, 0, 0, 0, 1}));
    // The viewer-eye point (0, 0, -5) is (-5, 0, -100) to the light and lands at x 1/9, z 25/45 in its clip.
    const double p[4] = {0, 0, -5, 1};
    double clip[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            clip[r] += m_eye_to_clip[4 * k + r] * p[k];
    EXPECT_NEAR(clip[0], 1.0 / 9, 1e-6);
    EXPECT_NEAR(clip[1], 0, 1e-6);
    EXPECT_NEAR(clip[2], 25.0 / 45, 1e-6);
    EXPECT_NEAR(clip[3], 1, 1e-9);
}

TEST_F(LightCamera, SliceFromTheViewersEyeAndHalfway)
{
    m_light.LookAtCamera(m_viewer, nullptr, m_dir, 100, -1, 1, nullptr, m_eye_to_clip, m_light_mv);
    EXPECT_FLOAT_EQ(m_light.ortho_right, 0) << "the slice starts at the viewer's eye";
    EXPECT_FLOAT_EQ(m_light.ortho_left, -10);
    EXPECT_FLOAT_EQ(m_light.far_z, -110);

    // From the near plane to halfway: depth -1 to -5.5, half-widths 1 to 5.5.
    m_light.LookAtCamera(m_viewer, nullptr, m_dir, 100, 0, 0.5f, nullptr, m_eye_to_clip, m_light_mv);
    // Halfway from near 1 to far 10 is depth 1 + 0.5 * 9 = 5.5, which becomes x' = -5.5 and z' =
    // -100 - 5.5 in the light's eye space.
    EXPECT_FLOAT_EQ(m_light.ortho_left, -5.5f);
    EXPECT_FLOAT_EQ(m_light.ortho_right, -1);
    EXPECT_FLOAT_EQ(m_light.ortho_top, 5.5f);
    EXPECT_FLOAT_EQ(m_light.far_z, -105.5f);
}

TEST_F(LightCamera, BoundingSphereSetsTheSides)
{
    // The sphere's centre is in viewer-eye space and its radius is last; to the light the centre
    // sits at (-5, 0, -100), so the sides are the centre +-2. The near plane is whichever of the
    // sphere's near side and the -65 margin is nearer the light.
    const double sphere[4] = {0, 0, -5, 2};
    m_light.LookAtCamera(m_viewer, nullptr, m_dir, 100, 0, 1, sphere, m_eye_to_clip, m_light_mv);
    EXPECT_FLOAT_EQ(m_light.ortho_left, -7);
    EXPECT_FLOAT_EQ(m_light.ortho_right, -3);
    EXPECT_FLOAT_EQ(m_light.ortho_bottom, -2);
    EXPECT_FLOAT_EQ(m_light.ortho_top, 2);
    EXPECT_FLOAT_EQ(m_light.near_z, -65) << "the sphere's near side (-98) lies behind the margin";

    const double near_sphere[4] = {0, 0, -5, 40};
    m_light.LookAtCamera(m_viewer, nullptr, m_dir, 100, 0, 1, near_sphere, m_eye_to_clip, m_light_mv);
    // With radius 40 the near side is -100 + 40 = -60, in front of -65, so it sets the near plane.
    EXPECT_FLOAT_EQ(m_light.near_z, -60);
}

TEST(CameraHelpers, Interp)
{
    struct interp_case
    {
        float x0, y0, x1, y1, x, expected;
    };
    // Outside the x range the result holds at the end value: 20 gives 100 and -5 gives 100. x1
    // below x0 also works, and with x0 equal to x1 the values 5 and 7 give 6.
    for (const interp_case c : {interp_case{1, 5, 1, 7, 3, 6}, interp_case{0, 0, 10, 100, 20, 100},
                                interp_case{0, 100, 10, 0, -5, 100}, interp_case{0, 100, 10, 0, 15, 0},
                                interp_case{0, 0, 10, 100, 2.5f, 25}, interp_case{10, 0, 0, 100, 7.5f, 25}})
        EXPECT_FLOAT_EQ(interp(c.x0, c.y0, c.x1, c.y1, c.x), c.expected)
            << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1 << " " << c.x;
}

struct segment_case
{
    const char* name;
    float lo, hi;
    vec3 a, b;
    vec3 min, max; // from a box that starts at +-9.9e9
};

class AccumSegment : public testing::TestWithParam<segment_case>
{
};

// Each case runs with the ends in both orders, and the box must come out the same either way.
TEST_P(AccumSegment, AddsThePartInTheBand)
{
    const segment_case& c = GetParam();
    for (bool swapped : {false, true})
    {
        float box_min[3] = {9.9e9f, 9.9e9f, 9.9e9f}, box_max[3] = {-9.9e9f, -9.9e9f, -9.9e9f};
        accum_segment(c.lo, c.hi, swapped ? c.b.data() : c.a.data(), swapped ? c.a.data() : c.b.data(),
                      box_min, box_max);
        expect_vec(box_min, c.min);
        expect_vec(box_max, c.max);
    }
}

constexpr float k_big = 9.9e9f;
// The band limits y. In crosses_both the segment's y runs from 0 to 4 and is cut at 1 and 3,
// giving the points (1, 1, -1) and (3, 3, -3). A level segment counts whole inside the band and
// not at all outside it, and a band of zero width adds just the crossing point.
INSTANTIATE_TEST_SUITE_P(
    CameraHelpers, AccumSegment,
    testing::Values(
        segment_case{"inside", -1, 10, {0, 0, 0}, {2, 4, -2}, {0, 0, -2}, {2, 4, 0}},
        segment_case{"crosses_both", 1, 3, {0, 0, 0}, {4, 4, -4}, {1, 1, -3}, {3, 3, -1}},
        segment_case{"crosses_low", 1, 10, {0, 0, 0}, {4, 4, -4}, {1, 1, -4}, {4, 4, -1}},
        segment_case{"flat_band_crossing_only", 2, 2, {0, 0, 0}, {4, 4, 8}, {2, 2, 4}, {2, 2, 4}},
        segment_case{"horizontal_inside", 0, 5, {0, 1, 0}, {3, 1, 3}, {0, 1, 0}, {3, 1, 3}},
        segment_case{"horizontal_outside",
                     2,
                     5,
                     {0, 1, 0},
                     {3, 1, 3},
                     {k_big, k_big, k_big},
                     {-k_big, -k_big, -k_big}},
        segment_case{"above", 5, 6, {0, 0, 0}, {4, 4, -4}, {k_big, k_big, k_big}, {-k_big, -k_big, -k_big}}),
    [](const testing::TestParamInfo<segment_case>& p) { return p.param.name; });

TEST(CameraHelpers, AccumPointWidensEachComponent)
{
    // Each component widens on its own: x drops to -1, z rises to 3, and y at 0.5 changes nothing.
    float box_min[3] = {0, 0, 0}, box_max[3] = {1, 1, 1};
    const float p[3] = {-1, 0.5f, 3};
    accum_pt(p, box_min, box_max);
    expect_vec(box_min, {-1, 0, 0});
    expect_vec(box_max, {1, 1, 3});
}

} // namespace
