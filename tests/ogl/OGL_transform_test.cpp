// labels: unit
#include "core/OGL/OGL_transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The float and double twins under one name, so that one suite runs against both.
struct FloatMath
{
    using T = float;
    // Single precision keeps about seven digits, so float results are checked to 1e-5 while the
    // double twin is held to 1e-12.
    static constexpr double tolerance = 1e-5;
    static void identity(T* m) { setIdentityMatrixf(m); }
    static void ortho(T* m, T l, T r, T b, T t, T n, T f) { buildOrthoMatrixf(m, l, r, b, t, n, f); }
    static void frustum(T* m, T l, T r, T b, T t, T n, T f) { buildFrustumMatrixf(m, l, r, b, t, n, f); }
    static void perspective(T* m, T fovy, T aspect, T n, T f)
    {
        buildPerspectiveMatrixd(m, fovy, aspect, n, f);
    }
    static void look_at(T* m, T ex, T ey, T ez, T cx, T cy, T cz, T ux, T uy, T uz)
    {
        buildLookAtMatrixf(m, ex, ey, ez, cx, cy, cz, ux, uy, uz);
    }
    static void rotation(T* m, T angle, T x, T y, T z) { buildRotationf(m, angle, x, y, z); }
    static void translate(T* m, T x, T y, T z) { applyTranslationf(m, x, y, z); }
    static void scale(T* m, T x, T y, T z) { applyScalef(m, x, y, z); }
    static void rotate(T* m, T angle, T x, T y, T z) { applyRotationf(m, angle, x, y, z); }
    static bool invert(T* out, const T* in) { return invertMatrixf(out, in); }
};

struct DoubleMath
{
    using T = double;
    static constexpr double tolerance = 1e-12;
    static void identity(T* m) { setIdentityMatrixd(m); }
    static void ortho(T* m, T l, T r, T b, T t, T n, T f) { buildOrthoMatrixd(m, l, r, b, t, n, f); }
    static void frustum(T* m, T l, T r, T b, T t, T n, T f) { buildFrustumMatrixd(m, l, r, b, t, n, f); }
    static void perspective(T* m, T fovy, T aspect, T n, T f)
    {
        buildPerspectiveMatrixd(m, fovy, aspect, n, f);
    }
    static void look_at(T* m, T ex, T ey, T ez, T cx, T cy, T cz, T ux, T uy, T uz)
    {
        buildLookAtMatrixd(m, ex, ey, ez, cx, cy, cz, ux, uy, uz);
    }
    static void rotation(T* m, T angle, T x, T y, T z) { buildRotationd(m, angle, x, y, z); }
    static void translate(T* m, T x, T y, T z) { applyTranslationd(m, x, y, z); }
    static void scale(T* m, T x, T y, T z) { applyScaled(m, x, y, z); }
    static void rotate(T* m, T angle, T x, T y, T z) { applyRotationd(m, angle, x, y, z); }
    static bool invert(T* out, const T* in) { return invertMatrixd(out, in); }
};

// A matrix written the way it is read on paper, row by row.
using Rows = std::array<double, 16>;

// Element (r, c) of `rows` is checked at index 4*c + r of `m`.
template <typename T>
void expect_matrix(const T* m, const Rows& rows, double tolerance, const std::string& what)
{
    // Storage is column-major as GL keeps it, so a matrix's translation sits at indices 12 to 14.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m[4 * c + r], rows[4 * r + c], tolerance)
                << what << ": row " << r << ", column " << c;
}

template <typename T> void load_rows(T* m, const Rows& rows)
{
    // The reverse of expect_matrix's layout: rows as written on paper are stored column by column,
    // narrowed to T.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[4 * c + r] = static_cast<T>(rows[4 * r + c]);
}

// m*(x, y, z, 1), divided by w.
template <typename T> std::array<double, 3> transform_point(const T* m, double x, double y, double z)
{
    double out[4];
    // out[r] is row r of m times (x, y, z, 1); column c is m[4c] to m[4c + 3], so m[12 + r] adds
    // the translation.
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    // Divides by w, which every case keeps nonzero; the frustum and projective cases depend on
    // this divide.
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

const Rows IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const double ROOT3 = std::sqrt(3.0);

// The fixture is empty: the typed suite only supplies TypeParam, and each test runs once for
// FloatMath and once for DoubleMath.
template <typename Math> class MatrixTwins : public ::testing::Test
{
};

using Twins = ::testing::Types<FloatMath, DoubleMath>;
TYPED_TEST_SUITE(MatrixTwins, Twins);

TYPED_TEST(MatrixTwins, BuildersWriteTheGLMatrices)
{
    using M = TypeParam;
    using T = typename M::T;
    struct Case
    {
        const char* what;
        std::function<void(T*)> build;
        Rows expected;
    };
    // cos 30 = sin 60 = √3/2, the cosine term of the 30-degree rotation.
    const double s60 = ROOT3 / 2;
    // Worked values: the off-centre ortho has 2/(6 - -2) = 0.25 and -(6 + -2)/8 = -0.5 in x, 2/4 =
    // 0.5 and -6/4 = -1.5 in y, -2/8 = -0.25 and -12/8 = -1.5 in z; the off-centre frustum has
    // 2n/(r - l) = 1, (r + l)/(r - l) = 1, -(f + n)/(f - n) = -11/9 and -2fn/(f - n) = -20/9;
    // perspective 90 with aspect 1 equals the symmetric frustum, and 60 with aspect 2 puts cot 30
    // = √3 in y and √3/2 in x.
    const Case cases[] = {
        {"identity", [](T* m) { M::identity(m); }, IDENTITY},
        {"ortho of an 800 x 600 window",
         [](T* m) { M::ortho(m, 0, 800, 0, 600, -1, 1); },
         {2.0 / 800, 0, 0, -1, 0, 2.0 / 600, 0, -1, 0, 0, -1, 0, 0, 0, 0, 1}},
        {"ortho off centre",
         [](T* m) { M::ortho(m, -2, 6, 1, 5, 2, 10); },
         {0.25, 0, 0, -0.5, 0, 0.5, 0, -1.5, 0, 0, -0.25, -1.5, 0, 0, 0, 1}},
        {"symmetric frustum",
         [](T* m) { M::frustum(m, -1, 1, -1, 1, 1, 3); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0}},
        {"off-centre frustum",
         [](T* m) { M::frustum(m, 0, 2, 0, 1, 1, 10); },
         {1, 0, 1, 0, 0, 2, 1, 0, 0, 0, -11.0 / 9, -20.0 / 9, 0, 0, -1, 0}},
        {"perspective 90 degrees",
         [](T* m) { M::perspective(m, 90, 1, 1, 3); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0}},
        {"perspective 60 degrees, aspect 2",
         [](T* m) { M::perspective(m, 60, 2, 1, 101); },
         {ROOT3 / 2, 0, 0, 0, 0, ROOT3, 0, 0, 0, 0, -102.0 / 100, -202.0 / 100, 0, 0, -1, 0}},
        {"look along -z from z = 5",
         [](T* m) { M::look_at(m, 0, 0, 5, 0, 0, 0, 0, 1, 0); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1}},
        {"look along -x from x = 1",
         [](T* m) { M::look_at(m, 1, 0, 0, 0, 0, 0, 0, 1, 0); },
         {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1}},
        {"look at the eye itself",
         [](T* m) { M::look_at(m, 1, 2, 3, 1, 2, 3, 0, 1, 0); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"rotation 90 about +z",
         [](T* m) { M::rotation(m, 90, 0, 0, 1); },
         {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"rotation 90 about -z",
         [](T* m) { M::rotation(m, 90, 0, 0, -1); },
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"rotation 90 about +x",
         [](T* m) { M::rotation(m, 90, 1, 0, 0); },
         {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"rotation 90 about (0, 3, 0): the length is ignored",
         [](T* m) { M::rotation(m, 90, 0, 3, 0); },
         {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        {"rotation 90 about -y",
         [](T* m) { M::rotation(m, 90, 0, -1, 0); },
         {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"rotation 30 about +x",
         [](T* m) { M::rotation(m, 30, 1, 0, 0); },
         {1, 0, 0, 0, 0, s60, -0.5, 0, 0, 0.5, s60, 0, 0, 0, 0, 1}},
        {"a tiny single component still turns about its axis",
         [](T* m) { M::rotation(m, 90, T(0.000001), 0, 0); },
         {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"120 about (2, 2, 2) cycles the axes",
         [](T* m) { M::rotation(m, 120, 2, 2, 2); },
         {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"no axis", [](T* m) { M::rotation(m, 90, 0, 0, 0); }, IDENTITY},
        {"an axis shorter than 1e-4", [](T* m) { M::rotation(m, 90, T(0.00005), T(0.00005), 0); }, IDENTITY},
    };
    // For the axis cases, 120 degrees about (1, 1, 1) sends x to y, y to z and z to x, and a zero
    // axis or a two-component axis shorter than 1e-4 gives the identity, while a lone 1e-6
    // component still turns. The look-at from x = 1 has rows side (0, 0, -1), up (0, 1, 0) and
    // back (1, 0, 0), and -1 is back times the negated eye.
    for (const Case& c : cases)
    {
        T m[16];
        for (T& v : m)
            v = T(7); // every element must be written
        c.build(m);
        expect_matrix(m, c.expected, M::tolerance, c.what);
    }
}

TYPED_TEST(MatrixTwins, ApplyMultipliesOnTheRight)
{
    using M = TypeParam;
    using T = typename M::T;
    struct Case
    {
        const char* what;
        std::function<void(T*)> steps;
        std::array<double, 3> point, expected;
    };
    // Apply multiplies on the right, m = m · step, so the last step applied acts first: for
    // translate then rotate, (1, 0, 0) turns to (0, 1, 0) and then moves to (1, 1, 0); for rotate
    // then translate it moves to (2, 0, 0) and then turns to (0, 2, 0).
    const Case cases[] = {
        {"translate then rotate: the rotation acts first",
         [](T* m)
         {
             M::translate(m, 1, 0, 0);
             M::rotate(m, 90, 0, 0, 1);
         },
         {1, 0, 0},
         {1, 1, 0}},
        {"rotate then translate: the translation acts first",
         [](T* m)
         {
             M::rotate(m, 90, 0, 0, 1);
             M::translate(m, 1, 0, 0);
         },
         {1, 0, 0},
         {0, 2, 0}},
        {"scale then translate: the translation is scaled",
         [](T* m)
         {
             M::scale(m, 2, 3, 4);
             M::translate(m, 1, 1, 1);
         },
         {0, 0, 0},
         {2, 3, 4}},
        {"translate then scale: the point is scaled before it moves",
         [](T* m)
         {
             // (1, 1, 1) is first scaled to (2, 3, 4) and then moved by (5, 6, 7) to (7, 9, 11).
             M::translate(m, 5, 6, 7);
             M::scale(m, 2, 3, 4);
         },
         {1, 1, 1},
         {7, 9, 11}},
        {"rotation about a general axis", [](T* m) { M::rotate(m, 120, 1, 1, 1); }, {0, 0, 5}, {5, 0, 0}},
    };
    for (const Case& c : cases)
    {
        T m[16];
        M::identity(m);
        c.steps(m);
        std::array<double, 3> got = transform_point(m, c.point[0], c.point[1], c.point[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.expected[i], M::tolerance * 10) << c.what << ", coordinate " << i;
    }
}

TYPED_TEST(MatrixTwins, ApplyKeepsWhatItDoesNotTouch)
{
    using M = TypeParam;
    using T = typename M::T;
    T m[16];
    M::ortho(m, 0, 800, 0, 600, -1, 1);
    M::translate(m, 100, 200, 0);
    // Column 3 becomes M*(100, 200, 0, 1): the point (100, 200) lands in normalised coordinates.
    expect_matrix(m, {2.0 / 800, 0, 0, -0.75, 0, 2.0 / 600, 0, -1.0 / 3, 0, 0, -1, 0, 0, 0, 0, 1},
                  M::tolerance, "ortho then translate");
    // Scaling multiplies columns 0 to 2 by 2, 3 and 4, giving 4/800, 6/600 and -4, and leaves
    // column 3, the translation, as it was.
    M::scale(m, 2, 3, 4);
    expect_matrix(m, {4.0 / 800, 0, 0, -0.75, 0, 6.0 / 600, 0, -1.0 / 3, 0, 0, -4, 0, 0, 0, 0, 1},
                  M::tolerance, "then scale");
    // A 90-degree turn about z makes the new column 0 the old column 1 and the new column 1 the
    // negated old column 0; columns 2 and 3 stay.
    M::rotate(m, 90, 0, 0, 1);
    expect_matrix(m, {0, -4.0 / 800, 0, -0.75, 6.0 / 600, 0, 0, -1.0 / 3, 0, 0, -4, 0, 0, 0, 0, 1},
                  M::tolerance, "then rotate");
}

TYPED_TEST(MatrixTwins, InvertsInvertibleMatrices)
{
    using M = TypeParam;
    using T = typename M::T;
    struct Case
    {
        const char* what;
        Rows input, inverse;
    };
    // The translate-and-scale inverse divides the diagonal (2, 4, 8) and negates the scaled
    // translation, -1/2, -2/4 and -3/8. The zero-diagonal case is a permutation, whose inverse is
    // its transpose. The dense case's first column has its largest entry, 4, below the first row.
    const Case cases[] = {
        {"identity", IDENTITY, IDENTITY},
        {"translate and scale",
         {2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1},
         {0.5, 0, 0, -0.5, 0, 0.25, 0, -0.5, 0, 0, 0.125, -0.375, 0, 0, 0, 1}},
        {"zero diagonal: needs row exchanges",
         {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1},
         {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"perspective frustum",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, -1.0 / 3, 2.0 / 3}},
        {"dense, not symmetric, small first pivot",
         {1, 2, 0, 3, 4, 3, 1, 0, 0, 1, 4, 1, 1, 0, 2, 5},
         {-7.0 / 22, 3.0 / 11, -2.0 / 11, 5.0 / 22, 73.0 / 154, -3.0 / 77, 13.0 / 77, -7.0 / 22, -23.0 / 154,
          2.0 / 77, 17.0 / 77, 1.0 / 22, 19.0 / 154, -5.0 / 77, -4.0 / 77, 3.0 / 22}},
    };
    for (const Case& c : cases)
    {
        T in[16], out[16];
        load_rows(in, c.input);
        ASSERT_TRUE(M::invert(out, in)) << c.what;
        expect_matrix(out, c.inverse, M::tolerance * 10, c.what);
    }
}

TYPED_TEST(MatrixTwins, SingularMatricesLeaveTheOutputAlone)
{
    using M = TypeParam;
    using T = typename M::T;
    struct Case
    {
        const char* what;
        Rows input;
    };
    // Each input has determinant zero: a row of zeros, a column of zeros, a second row twice the
    // first, a w row of zeros, or nothing at all.
    const Case cases[] = {
        {"zero row", {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 1}},
        {"zero column", {0, 2, 3, 4, 0, 1, 0, 0, 0, 6, 7, 8, 0, 0, 0, 1}},
        {"one row twice another", {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"last pivot zero", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        T in[16], out[16];
        load_rows(in, c.input);
        // Prefilling with 42 shows any write: a failed inversion must leave every element as it
        // was.
        for (T& v : out)
            v = T(42);
        EXPECT_FALSE(M::invert(out, in)) << c.what;
        for (T v : out)
            EXPECT_EQ(v, T(42)) << c.what;
    }
}

TEST(MatrixMath, RotateNormalVectorTurnsAboutY)
{
    struct Case
    {
        float angle;
        std::array<float, 3> in, expected;
    };
    // The turn is about y by the angle in degrees: 90 takes x to +z and z to -x, the same as
    // buildRotation with 90 about -y above, and y never changes.
    const Case cases[] = {
        {90, {1, 0, 0}, {0, 0, 1}}, {90, {0, 0, 1}, {-1, 0, 0}},  {180, {1, 2, 3}, {-1, 2, -3}},
        {0, {1, 2, 3}, {1, 2, 3}},  {-90, {1, 5, 0}, {0, 5, -1}},
    };
    for (const Case& c : cases)
    {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        rotate_normal_vector(v, c.angle);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], c.expected[i], 1e-5) << c.angle << " degrees, coordinate " << i;
    }
}

TEST(MatrixMath, ProjectIntoTheViewport)
{
    float modelview[16], projection[16];
    setIdentityMatrixf(modelview);
    buildOrthoMatrixf(projection, 0, 800, 0, 600, -1, 1);
    struct Case
    {
        std::array<int, 4> viewport;
        std::array<float, 3> object, window;
    };
    // With the 800 x 600 ortho, (100, 200, 0) lies at normalised (-0.75, -1/3, 0), so window x =
    // (1 - 0.75)/2 × 800 = 100 and depth (0 + 1)/2 = 0.5. The ortho's z row of -1 makes z 0.5 into
    // -0.5, so depth 0.25; the second viewport adds its origin (10, 20); the 400 x 300 viewport
    // maps the far corner to (400, 300, 1).
    const Case cases[] = {
        {{0, 0, 800, 600}, {100, 200, 0}, {100, 200, 0.5f}},
        {{10, 20, 800, 600}, {100, 200, 0.5f}, {110, 220, 0.25f}},
        {{0, 0, 400, 300}, {800, 600, -1}, {400, 300, 1}},
    };
    for (const Case& c : cases)
    {
        float wx = 0, wy = 0, wz = 0;
        ASSERT_TRUE(gluProjectf(c.object[0], c.object[1], c.object[2], modelview, projection,
                                c.viewport.data(), &wx, &wy, &wz));
        EXPECT_NEAR(wx, c.window[0], 1e-3);
        EXPECT_NEAR(wy, c.window[1], 1e-3);
        EXPECT_NEAR(wz, c.window[2], 1e-5);
    }
}

TEST(MatrixMath, ProjectAtZeroClipWFails)
{
    float modelview[16], projection[16];
    setIdentityMatrixf(modelview);
    buildFrustumMatrixf(projection, -1, 1, -1, 1, 1, 10);
    const int viewport[4] = {0, 0, 640, 480};
    // Outputs prefilled with -7 must survive the failed projection.
    float wx = -7, wy = -7, wz = -7;
    // The clip w of a frustum is -z in eye space.
    EXPECT_FALSE(gluProjectf(3, 4, 0, modelview, projection, viewport, &wx, &wy, &wz));
    EXPECT_EQ(wx, -7);
    EXPECT_EQ(wy, -7);
    EXPECT_EQ(wz, -7);
}

TEST(MatrixMath, UnProjectReversesProject)
{
    float modelview[16], projection[16];
    setIdentityMatrixf(modelview);
    applyTranslationf(modelview, 0.5f, -1, -6);
    applyRotationf(modelview, 35, 1, 2, 0.5f);
    buildPerspectiveMatrixd(projection, 60.0f, 4.0f / 3.0f, 1.0f, 50.0f);
    // The viewport origin (16, 8) checks that unprojecting takes off what projecting added.
    const int viewport[4] = {16, 8, 640, 480};
    const std::array<float, 3> points[] = {{0, 0, 0}, {1, -2, 0.5f}, {-1.5f, 0.25f, 2}};
    for (const auto& p : points)
    {
        float wx, wy, wz, ox, oy, oz;
        ASSERT_TRUE(gluProjectf(p[0], p[1], p[2], modelview, projection, viewport, &wx, &wy, &wz));
        ASSERT_TRUE(gluUnProjectf(wx, wy, wz, modelview, projection, viewport, &ox, &oy, &oz));
        // Held only to 1e-3, since the float round trip passes through a perspective divide and a
        // 4 x 4 inverse.
        EXPECT_NEAR(ox, p[0], 1e-3);
        EXPECT_NEAR(oy, p[1], 1e-3);
        EXPECT_NEAR(oz, p[2], 1e-3);
    }
}

TEST(MatrixMath, UnProjectThroughASingularMatrixFails)
{
    float modelview[16], projection[16];
    setIdentityMatrixf(modelview);
    applyScalef(modelview, 1, 1, 0); // flattens z: no inverse
    buildOrthoMatrixf(projection, 0, 800, 0, 600, -1, 1);
    const int viewport[4] = {0, 0, 800, 600};
    float ox = -7, oy = -7, oz = -7;
    // The scale makes the z column zero, so the combined matrix has no inverse and the -7 outputs
    // are left alone.
    EXPECT_FALSE(gluUnProjectf(100, 100, 0.5f, modelview, projection, viewport, &ox, &oy, &oz));
    EXPECT_EQ(ox, -7);
    EXPECT_EQ(oy, -7);
    EXPECT_EQ(oz, -7);
}

TEST(MatrixMath, CorrectEulerRecoversPitchAndRoll)
{
    const float s30 = 0.5f, c30 = static_cast<float>(ROOT3 / 2);
    struct Case
    {
        const char* what;
        float heading;
        std::array<float, 3> up;
        float pitch, roll;
    };
    const Case cases[] = {
        {"level, heading 0", 0, {0, 1, 0}, 0, 0},
        {"level, heading 73", 73, {0, 1, 0}, 0, 0},
        {"level, heading -150", -150, {0, 1, 0}, 0, 0},
        {"up tilted towards +z", 0, {0, c30, s30}, 30, 0},
        {"up tilted towards +x", 0, {s30, c30, 0}, 0, 30},
        {"up tilted towards -x", 0, {-s30, c30, 0}, 0, -30},
        {"heading 90 turns the tilt into roll", 90, {0, c30, s30}, 0, 30},
        {"up lying flat along +z", 0, {0, 0, 1}, 90, 0},
    };
    for (const Case& c : cases)
    {
        // The -99 start values catch an output left unwritten. An up tilted 30 towards +z reads as
        // pitch and towards ±x as roll of the same sign; at heading 90 the +z tilt reads as roll
        // 30; an up along +z is pitch 90.
        float pitch = -99, roll = -99;
        correct_euler(c.heading, pitch, roll, c.up.data());
        EXPECT_NEAR(pitch, c.pitch, 1e-3) << c.what;
        EXPECT_NEAR(roll, c.roll, 1e-3) << c.what;
    }
}

// targets holds four (x, y) pairs for the corners (x1, y1), (x1, y2), (x2, y2) and (x2, y1) in
// that order, and rect holds x1, y1, x2, y2.
struct AffineCase
{
    const char* what;
    std::array<float, 8> targets;
    std::array<float, 4> rect;
    Rows expected;
};

TEST(MatrixMath, MakeAffineMatrixMapsTheRectangleOntoTheTargets)
{
    // Scale and shift maps the rectangle (0, 0)-(2, 1) onto (1, -1)-(7, 1), so x' = 3x + 1 and y'
    // = 2y - 1. A zero-width or zero-height rectangle, or targets all on one point, give the
    // identity.
    const AffineCase cases[] = {
        {"targets on the rectangle's own corners", {1, 2, 1, 5, 4, 5, 4, 2}, {1, 2, 4, 5}, IDENTITY},
        {"scale and shift",
         {1, -1, 1, 1, 7, 1, 7, -1},
         {0, 0, 2, 1},
         {3, 0, 0, 1, 0, 2, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1}},
        // (x, y) -> (x, y) / (1 - x): w is -1 at the first corner, so the whole matrix is negated.
        {"negative w at the first corner",
         {-2, 0, -2, -1, -1.5f, -0.5f, -1.5f, 0},
         {2, 0, 3, 1},
         {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 1, 0, 0, -1}},
        {"zero width", {5, 5, 6, 6, 7, 7, 8, 9}, {1, 0, 1, 4}, IDENTITY},
        {"zero height", {5, 5, 6, 6, 7, 7, 8, 9}, {0, 3, 4, 3}, IDENTITY},
        {"every target on one point: no single transform", {2, 3, 2, 3, 2, 3, 2, 3}, {0, 0, 1, 1}, IDENTITY},
    };
    for (const AffineCase& c : cases)
    {
        double out[16];
        // Prefilled with 7, so any element the function leaves unwritten shows against the
        // expected matrix.
        for (double& v : out)
            v = 7;
        make_affine_matrix(c.targets.data(), c.rect[0], c.rect[1], c.rect[2], c.rect[3], out);
        expect_matrix(out, c.expected, 1e-6, c.what);
    }
}

TEST(MatrixMath, MakeAffineMatrixTakesEachCornerToItsTarget)
{
    const float targets[8] = {10, 10, 12, 90, 95, 80, 88, 5};
    const float x1 = -1, y1 = -2, x2 = 3, y2 = 2;
    double m[16];
    make_affine_matrix(targets, x1, y1, x2, y2, m);
    const float corners[4][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    for (int i = 0; i < 4; ++i)
    {
        // The quad lies in z = 0, and the map must keep each corner there.
        std::array<double, 3> got = transform_point(m, corners[i][0], corners[i][1], 0.0);
        EXPECT_NEAR(got[0], targets[2 * i], 1e-4) << "corner " << i;
        EXPECT_NEAR(got[1], targets[2 * i + 1], 1e-4) << "corner " << i;
        EXPECT_NEAR(got[2], 0.0, 1e-9) << "corner " << i;
    }
    // Row 3 times the first corner is its w, which must come out positive, the sign the negated-w
    // case above gets by negating the whole matrix.
    EXPECT_GT(m[3] * x1 + m[7] * y1 + m[15], 0.0);
    EXPECT_NE(m[3], 0.0); // a true projective map, not an affine one
}

} // namespace
