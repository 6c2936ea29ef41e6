// labels: unit
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_projection.h"
#include "core/OGL/OGL_transform.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
// A fresh record current on this thread, its projection glFrustum(-1, 1, -1, 1, 1, 10).
class Projection : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        buildFrustumMatrixf(m_ctx.proj, -1, 1, -1, 1, 1, 10);
        m_ctx.dirty = 0;
    }
    void TearDown() override { OGL_swap_ctx_for_thread(m_previous); }

    // The normalised-device z of the eye-space point p under the record's projection.
    float ndc_z(std::array<float, 3> p) const
    {
        const float* m = m_ctx.proj;
        const float z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        const float w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
        return z / w;
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
};

TEST_F(Projection, FrustumCornersOfTheFarPlane)
{
    float bl[3], br[3], tl[3], tr[3], near_depth = 0, far_depth = 0;
    OGL_get_frustum_corners(bl, br, tl, tr, &near_depth, &far_depth);
    const std::vector<std::pair<const float*, std::array<float, 3>>> corners = {
        {bl, {-10, -10, -10}}, {br, {10, -10, -10}}, {tl, {-10, 10, -10}}, {tr, {10, 10, -10}}};
    for (const auto& [actual, expected] : corners)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(actual[k], expected[k], 1e-4f);
    EXPECT_NEAR(near_depth, -1, 1e-5f);
    EXPECT_NEAR(far_depth, -10, 1e-4f);
    OGL_get_frustum_corners(bl, br, tl, tr, nullptr, nullptr);
    EXPECT_NEAR(tr[0], 10, 1e-4f);
}

TEST_F(Projection, PlaneWithTheEyeOnItsPositiveSideChangesNothing)
{
    OGL_MatrixMode(GL_PROJECTION);
    const std::vector<float> before(m_ctx.proj, m_ctx.proj + 16);
    const float plane[4] = {0, 0, -1, 5}; // z = 5 behind the eye, facing it
    OGL_modify_projection_matrix(plane);
    EXPECT_EQ(std::vector<float>(m_ctx.proj, m_ctx.proj + 16), before);
    EXPECT_EQ(m_ctx.cur_matrix, m_ctx.proj) << "the matrix mode stays";
    EXPECT_EQ(m_ctx.dirty, 0u);
}

// The plane z = -2 in eye space (facing away from the eye), given in the object space of a modelview that
// moves everything 3 along -z: there it is z = 1. Worked by hand, P[10] becomes -1.5 and P[14] -5; the far
// plane stays where it was.
TEST_F(Projection, ObliqueNearPlaneByHand)
{
    applyTranslationf(m_ctx.mv, 0, 0, -3);
    OGL_MatrixMode(GL_PROJECTION);
    const float plane[4] = {0, 0, -1, 1};
    OGL_modify_projection_matrix(plane);
    std::vector<float> expected(m_ctx.proj, m_ctx.proj + 16);
    expected[10] = -1.5f, expected[14] = -5;
    expected[2] = expected[6] = 0;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m_ctx.proj[i], expected[i], 1e-5f) << "element " << i;
    EXPECT_NEAR(ndc_z({0, 0, -2}), -1, 1e-5f);
    EXPECT_NEAR(ndc_z({0, 0, -10}), 1, 1e-5f);
    EXPECT_EQ(m_ctx.cur_matrix, m_ctx.mv) << "the modelview is the matrix mode afterwards";
    EXPECT_NE(m_ctx.dirty & OGL_DIRTY_MATRIX, 0u);
}

// Tilted planes, either way: every point of the plane lies on the new near plane.
TEST_F(Projection, ObliqueNearPlaneHoldsThePlanesPoints)
{
    for (float tilt : {-0.3f, 0.3f})
        for (float lift : {-0.2f, 0.25f})
        {
            buildFrustumMatrixf(m_ctx.proj, -1, 1, -1, 1, 1, 10);
            const float plane[4] = {tilt, lift, -1, -2}; // tilt*x + lift*y - z - 2 = 0
            OGL_modify_projection_matrix(plane);
            for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.5f}, std::pair{-1.5f, -0.7f}})
                EXPECT_NEAR(ndc_z({x, y, tilt * x + lift * y - 2}), -1, 1e-4f)
                    << "tilt " << tilt << " lift " << lift << " at " << x << ", " << y;
        }
}

} // namespace
