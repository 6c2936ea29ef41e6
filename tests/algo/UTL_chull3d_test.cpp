// labels: unit
#include "core/algo/UTL_chull3d.h"

#include "tests/algo/hull_oracle_fixture.h"
#include "tests/algo/hull_plain_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

namespace
{

// Builds the hull of a flat xyz buffer and copies the arrays that get_convex_hull hands out into a
// test_hull, releasing them with free. When get_convex_hull answers false, the result is returned
// empty, so callers see a hull with no faces.
test_hull computed_hull(const std::vector<float>& points)
{
    // The point count is the float count divided by 3, rounded down, so one or two trailing floats
    // are ignored.
    Chull3D hull(points.data(), static_cast<int>(points.size() / 3));
    hull.compute();
    float* vertices = nullptr;
    int* faces = nullptr;
    int n_vertices = -1, n_faces = -1;
    test_hull result;
    if (!hull.get_convex_hull(&vertices, &n_vertices, &faces, &n_faces))
        return result;
    // Vertex i takes floats 3i to 3i+2. Face i takes three indices into that vertex list from the
    // same positions of the faces array.
    for (int i = 0; i < n_vertices; ++i)
        result.vertices.push_back({vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]});
    for (int i = 0; i < n_faces; ++i)
        result.faces.push_back({faces[3 * i], faces[3 * i + 1], faces[3 * i + 2]});
    free(vertices);
    free(faces);
    return result;
}

// Bit 0 of the corner number chooses x, bit 1 chooses y and bit 2 chooses z. For example, corner 5
// (binary 101) gives (high, low, high), and each of the eight corners comes once.
std::vector<float> cube_corners(float low, float high)
{
    std::vector<float> points;
    for (int corner = 0; corner < 8; ++corner)
        points.insert(points.end(),
                      {corner & 1 ? high : low, corner & 2 ? high : low, corner & 4 ? high : low});
    return points;
}

// Comparing as a set ignores order but also merges repeats, so a test that needs each vertex once
// must check the count as well.
std::set<test_point> vertex_set(const test_hull& hull)
{
    return std::set<test_point>(hull.vertices.begin(), hull.vertices.end());
}

// A random coordinate on the 2^-20 grid in [-1, 1).
float grid_coordinate(std::mt19937& random)
{
    // random() % 2^21 lies in 0..2097151, and subtracting 2^20 gives -1048576..1048575. Scaling by
    // 2^-20 then gives [-1, 1 - 2^-20]; for example, 1572864 becomes 524288, which becomes 0.5.
    // These 21-bit integers fit a float's mantissa exactly, and 2^21 divides 2^32, so the modulo
    // has no bias.
    return std::ldexp(static_cast<float>(static_cast<int>(random() % (1u << 21)) - (1 << 20)), -20);
}

} // namespace

// ---- Shapes whose hull is known ----

struct known_shape
{
    const char* label;
    std::vector<float> points;
    std::vector<float> hull_corners; // the points the hull must have as its vertices
    // The number of triangles the hull must have. For a closed triangulated hull with V vertices
    // it is 2V - 4: 4 for a tetrahedron, 12 for a cube, 6 for five vertices.
    int faces;
};

class KnownHull : public testing::TestWithParam<known_shape>
{
};

// Each shape is checked three ways: against the oracle, by its vertex set against the listed
// corners with no corner given twice, and by its face count.
TEST_P(KnownHull, GivesItsCornersAndFaces)
{
    const known_shape& shape = GetParam();
    const test_hull hull = computed_hull(shape.points);
    test_expect_hull_of(test_points_of(shape.points), hull);
    const std::vector<test_point> corners = test_points_of(shape.hull_corners);
    EXPECT_EQ(vertex_set(hull), std::set<test_point>(corners.begin(), corners.end()));
    // The set comparison above would pass even if a repeated input point came out as two vertices;
    // this size check catches that.
    EXPECT_EQ(hull.vertices.size(), corners.size()) << "each vertex once";
    EXPECT_EQ(static_cast<int>(hull.faces.size()), shape.faces);
}

// The centre (1, 1, 1) lies strictly inside the cube from 0 to 2, so it must be left out. Each
// square side splits into two triangles, which gives 12 faces.
static std::vector<float> cube_with_centre()
{
    std::vector<float> points = cube_corners(0, 2);
    points.insert(points.end(), {1, 1, 1});
    return points;
}

// The nine points hold (0, 0, 0) three times and each other corner twice. The hull must still list
// each of the four corners once.
static std::vector<float> tetrahedron_with_repeats()
{
    return {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0};
}

// A point exactly on a face of the tetrahedron (its volume with that face is 0) and one in the middle.
static std::vector<float> tetrahedron_with_face_point()
{
    // (1, 1, 1) lies on the plane x + y + z = 3, which holds the face opposite the origin. (0.5,
    // 0.5, 0.5) sums to 1.5 and is strictly inside, so neither may become a vertex.
    return {0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 3, 1, 1, 1, 0.5f, 0.5f, 0.5f};
}

// The lambda turns each label into the test's name. In the collinear case, (1, 0, 0) lies between
// (0, 0, 0) and (2, 0, 0) and is expected as a fifth vertex, which gives 6 faces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, KnownHull,
    testing::Values(
        known_shape{
            "tetrahedron", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 4},
        known_shape{"cube and centre", cube_with_centre(), cube_corners(0, 2), 12},
        known_shape{"repeated corners", tetrahedron_with_repeats(), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 4},
        known_shape{
            "point on a face", tetrahedron_with_face_point(), {0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 3}, 4},
        // The first three points are collinear; the one between stays on an edge.
        known_shape{"collinear start",
                    {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1},
                    {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1},
                    6}),
    [](const testing::TestParamInfo<known_shape>& param_info)
    { return test_param_name(param_info.param.label); });

// Steps through the start of the build on its own. The first three points are collinear, so the
// starting triangle must come from later points, and the test pins down which ones.
TEST(Chull3DSteps, CollinearStartSkipsToTheFirstTriangleAndAddsTheNextPointFirst)
{
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1};
    Chull3D hull(points.data(), 5);
    // A return of 0 is what this test takes as a start that succeeded despite the collinear
    // points.
    ASSERT_EQ(hull.double_triangle(), 0);
    // The head of the vertex list is expected to be (0, 0, 1), the first point not used by the
    // starting triangle, so that it is added first.
    const test_point head = {hull.vertices->pos[0], hull.vertices->pos[1], hull.vertices->pos[2]};
    EXPECT_EQ(head, (test_point{0, 0, 1}));
    ASSERT_EQ(hull.get_n_faces(), 2);
    const Chull3D_face* first = hull.faces;
    const test_point corners[3] = {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(
            (test_point{first->vertices[i]->pos[0], first->vertices[i]->pos[1], first->vertices[i]->pos[2]}),
            corners[i]);
        // The second face holds the same three vertices in reverse order (index i against 2 - i),
        // so the two faces point opposite ways.
        EXPECT_EQ(first->next->vertices[i], first->vertices[2 - i]) << "the second face runs backwards";
    }
    // The two faces share their three edges.
    for (Chull3D_edge* e = hull.edges; e; e = e->next == hull.edges ? nullptr : e->next)
    {
        EXPECT_EQ(e->faces[0], first->next);
        EXPECT_EQ(e->faces[1], first);
    }
}

// For the unit tetrahedron, an inside point gives +1 on every face and a face's own corner gives
// 0. Only the face on x + y + z = 1 has (5, 5, 5) on its outer side: the three faces on the
// coordinate planes have both (5, 5, 5) and the interior on their positive side.
TEST(Chull3DSteps, VolumeSignIsNegativeOutsideAFace)
{
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    Chull3D hull(points.data(), 4);
    hull.compute();
    const Chull3D_vertex outside(5, 5, 5), inside(0.1f, 0.1f, 0.1f);
    int seen_from_outside = 0;
    const Chull3D_face* f = hull.faces;
    // A do-while is needed because the walk starts at the head of the circular face list and must
    // stop when it comes back there.
    do
    {
        EXPECT_EQ(Chull3D::volume_sign(f, &inside), 1);
        EXPECT_EQ(Chull3D::volume_sign(f, f->vertices[0]), 0);
        // A comparison result of true adds 1, so this counts the faces that see the outside point
        // as negative.
        seen_from_outside += Chull3D::volume_sign(f, &outside) < 0;
        f = f->next;
    } while (f != hull.faces);
    EXPECT_EQ(seen_from_outside, 1) << "only the slanted face faces (5, 5, 5)";
}

// ---- Degenerate input ----

struct degenerate_case
{
    const char* label;
    std::vector<float> points;
    // The exact text compute must print to stdout; an empty string means it prints nothing.
    const char* message;
    int vertices;
    int faces;
};

class DegenerateHull : public testing::TestWithParam<degenerate_case>
{
};

// Checks the counts two ways: the hull's own counters after compute, and what get_convex_hull
// reports and returns.
TEST_P(DegenerateHull, SaysWhyAndReportsItsCounts)
{
    const degenerate_case& c = GetParam();
    Chull3D hull(c.points.data(), static_cast<int>(c.points.size() / 3));
    // Only compute's output is captured, so the message is compared on its own.
    testing::internal::CaptureStdout();
    hull.compute();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(hull.get_n_vertices(), c.vertices);
    EXPECT_EQ(hull.get_n_faces(), c.faces);

    float* vertices = nullptr;
    int* faces = nullptr;
    int n_vertices = -1, n_faces = -1;
    const int made = hull.get_convex_hull(&vertices, &n_vertices, &faces, &n_faces);
    // get_convex_hull is expected to answer 1 exactly when there is at least one face, and 0
    // otherwise.
    EXPECT_EQ(made, c.faces > 0 ? 1 : 0);
    EXPECT_EQ(n_vertices, c.vertices);
    EXPECT_EQ(n_faces, c.faces);
    if (c.faces == 0)
    {
        // With no faces, both arrays must stay null. The frees below then get null, which free
        // allows.
        EXPECT_TRUE(vertices == nullptr && faces == nullptr);
    }
    free(vertices);
    free(faces);
}

// An empty input prints nothing. One, two, four identical or collinear points each print the
// collinear message and end with no hull. A plane keeps its three-vertex starting triangle as two
// faces.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DegenerateHull,
    testing::Values(degenerate_case{"empty", {}, "", 0, 0},
                    degenerate_case{"one point", {1, 2, 3}, "All the vertices are collinear\n", 0, 0},
                    degenerate_case{
                        "two points", {1, 2, 3, 4, 5, 6}, "All the vertices are collinear\n", 0, 0},
                    degenerate_case{"same point four times",
                                    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                    "All the vertices are collinear\n",
                                    0,
                                    0},
                    degenerate_case{"points on a line",
                                    {0, 0, 0, 1, 2, 3, 2, 4, 6, -1, -2, -3, 0.5f, 1, 1.5f},
                                    "All the vertices are collinear\n",
                                    0,
                                    0},
                    // The starting triangle, back to back, stays; the other points lie on it.
                    degenerate_case{"points in a plane",
                                    {0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0, 1, 1, 0, 9, 9, 0},
                                    "All the vertices are coplanar\n",
                                    3,
                                    2}),
    [](const testing::TestParamInfo<degenerate_case>& param_info)
    { return test_param_name(param_info.param.label); });

// ---- Nearly coplanar and random sets against the oracle ----

// Grids on the six sides of a cube: many points on each face's plane, added in shuffled order.
TEST(Chull3DExact, GridsOnTheSidesOfACubeKeepAValidHull)
{
    // a and b each run over 0..8, giving 81 points on each of 6 sides, or 486 points in all; edges
    // and corners repeat across sides. side % 3 picks the fixed axis, at 0 for sides 0 to 2 and at
    // 8 for sides 3 to 5. For example, side 4 fixes y at 8, sets z to a and x to b.
    std::vector<float> points;
    for (int a = 0; a <= 8; ++a)
        for (int b = 0; b <= 8; ++b)
            for (int side = 0; side < 6; ++side)
            {
                float p[3];
                p[side % 3] = side < 3 ? 0.0f : 8.0f;
                p[(side + 1) % 3] = static_cast<float>(a);
                p[(side + 2) % 3] = static_cast<float>(b);
                points.insert(points.end(), p, p + 3);
            }
    // A fixed seed makes the four shuffled orders the same on every run.
    std::mt19937 random(7);
    for (int trial = 0; trial < 4; ++trial)
    {
        std::vector<test_point> shuffled = test_points_of(points);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::vector<float> buffer;
        for (const test_point& p : shuffled)
            buffer.insert(buffer.end(), p.begin(), p.end());
        const test_hull hull = computed_hull(buffer);
        test_expect_hull_of(shuffled, hull);
        // The volume must be exactly 512 (8 cubed). Every corner stays, and no point on a side may
        // push the hull inward or outward.
        EXPECT_EQ(test_hull_volume(hull), 512.0);
        const std::vector<test_point> corners = test_points_of(cube_corners(0, 8));
        for (const test_point& corner : corners)
            EXPECT_TRUE(vertex_set(hull).count(corner));
    }
}

// Points on a slanted plane, each rounded to the float grid, so that they lie off the plane by rounding
// errors only, with a few points below it to make a solid.
TEST(Chull3DExact, RoundedPointsOfASlantedPlaneKeepAValidHull)
{
    std::mt19937 random(11);
    for (int trial = 0; trial < 5; ++trial)
    {
        // Four points of a unit square at z = -4 lie below the slanted plane, so the set forms a
        // solid rather than a flat sheet.
        std::vector<float> points = {0, 0, -4, 1, 0, -4, 0, 1, -4, 1, 1, -4};
        for (int i = 0; i < 300; ++i)
        {
            // x and y lie on the 2^-10 grid in [0, 1).
            const float x = std::ldexp(static_cast<float>(random() % 1024), -10);
            const float y = std::ldexp(static_cast<float>(random() % 1024), -10);
            // z = (3x + 5y) / 7 is generally not exact in binary. It is rounded to the 2^-20 grid,
            // so each point lies off the plane by at most 2^-21. Since z < 8/7, the rounded value
            // times 2^20 is below 2^21 and is exact in a float.
            const double z = (double(x) * 3 + double(y) * 5) / 7;
            points.insert(points.end(),
                          {x, y, static_cast<float>(std::ldexp(std::round(std::ldexp(z, 20)), -20))});
        }
        const test_hull hull = computed_hull(points);
        test_expect_hull_of(test_points_of(points), hull);
        // Only a positive volume is checked; the four square points below the plane make the
        // solid.
        EXPECT_GT(test_hull_volume(hull), 0.0);
    }
}

TEST(Chull3DExact, SmallRandomSetsAreTheirHulls)
{
    std::mt19937 random(2024);
    for (int trial = 0; trial < 300; ++trial)
    {
        // Each trial uses between 4 and 43 points.
        const int count = 4 + static_cast<int>(random() % 40);
        std::vector<float> points;
        // Small integer ranges make coplanar, collinear and repeated points common.
        const int range = trial % 3 == 0 ? 3 : 50;
        for (int i = 0; i < 3 * count; ++i)
            points.push_back(trial % 2
                                 ? grid_coordinate(random)
                                 : static_cast<float>(static_cast<int>(random() % (2 * range + 1)) - range));
        SCOPED_TRACE("trial " + std::to_string(trial));
        testing::internal::CaptureStdout();
        const test_hull hull = computed_hull(points);
        const std::string said = testing::internal::GetCapturedStdout();
        // A set that is entirely collinear ends with no faces. A coplanar set keeps two faces, so
        // an empty result must come with the collinear message.
        if (hull.faces.empty())
        {
            EXPECT_EQ(said, "All the vertices are collinear\n");
            continue;
        }
        test_expect_hull_of(test_points_of(points), hull);
        // Anything printed means the set was flat, so a positive volume is expected only when
        // nothing was printed.
        if (said.empty())
        {
            EXPECT_GT(test_hull_volume(hull), 0.0);
        }
    }
}

// ---- Points that are not finite ----

struct non_finite_case
{
    const char* label;
    std::vector<float> points;                           // finite ones
    // Each pair is inserted in list order, so a place counts the points already inserted before
    // it.
    std::vector<std::pair<size_t, test_point>> inserted; // (place among the points, point)
};

// gtest calls this to print the parameter, so failures show the label instead of raw bytes.
void PrintTo(const non_finite_case& c, std::ostream* out)
{
    *out << c.label;
}

class NonFiniteHull : public testing::TestWithParam<non_finite_case>
{
};

// A point at infinity once freed faces still in use, and a NaN one made a flat two-faced hull; they are
// left out, so the hull is exactly the one of the finite points.
TEST_P(NonFiniteHull, IsTheHullOfTheFinitePoints)
{
    const non_finite_case& c = GetParam();
    std::vector<test_point> all = test_points_of(c.points);
    // Insertions run in list order and shift later places. In "several kinds", 1996 points grow to
    // 1999 before the last insertion, so place 1999 puts that point at the end.
    for (const auto& [place, point] : c.inserted)
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(place), point);
    std::vector<float> buffer;
    for (const test_point& p : all)
        buffer.insert(buffer.end(), p.begin(), p.end());

    // Each run gets its own capture, so the mixed run's output can be built from the finite run's
    // output.
    testing::internal::CaptureStdout();
    Chull3D finite(c.points.data(), static_cast<int>(c.points.size() / 3));
    finite.compute();
    const std::string finite_said = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    Chull3D mixed(buffer.data(), static_cast<int>(all.size()));
    mixed.compute();
    const std::string said = testing::internal::GetCapturedStdout();

    // The mixed run must print one notice with the number of left-out points, followed by exactly
    // what the finite run printed, so the rest of the build behaves as if those points were never
    // given.
    EXPECT_EQ(said, "Chull3D: left out " + std::to_string(c.inserted.size()) +
                        " points with an infinite or NaN coordinate\n" + finite_said);
    // The lists must match as well as the counts, which shows that the left-out points did not
    // change the order of the build.
    EXPECT_TRUE(chull3d_lists(mixed) == chull3d_lists(finite));
    const test_hull hull = computed_hull(buffer);
    // With no finite points there is no hull to check against the oracle.
    if (!c.points.empty())
    {
        test_expect_hull_of(test_points_of(c.points), hull);
    }
    // The array form from get_convex_hull must agree with the counter of the finite run.
    EXPECT_EQ(hull.vertices.size(), static_cast<size_t>(finite.get_n_vertices()));
}

static std::vector<float> grid_cloud(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<float> points;
    for (int i = 0; i < 3 * count; ++i)
        points.push_back(grid_coordinate(random));
    return points;
}

static const float k_inf = std::numeric_limits<float>::infinity();
static const float k_nan = std::numeric_limits<float>::quiet_NaN();

// In the "nothing finite" case, all three inserted points go into an empty list at places 0, 1 and
// 2, so no point is left to build a hull from.
INSTANTIATE_TEST_SUITE_P(
    Inputs, NonFiniteHull,
    testing::Values(
        non_finite_case{"one infinite coordinate among 20", grid_cloud(19, 1), {{7, {0.25f, k_inf, 0}}}},
        non_finite_case{"minus infinity first", grid_cloud(19, 2), {{0, {-k_inf, 0, 0}}}},
        non_finite_case{"NaN point", grid_cloud(19, 3), {{5, {k_nan, k_nan, k_nan}}}},
        non_finite_case{
            "NaN in one coordinate among the first three", grid_cloud(30, 4), {{1, {0, 0, k_nan}}}},
        non_finite_case{"infinite among 2000", grid_cloud(1999, 5), {{1000, {k_inf, k_inf, -k_inf}}}},
        non_finite_case{
            "several kinds among 2000",
            grid_cloud(1996, 6),
            {{0, {k_nan, 0, 0}}, {3, {0, -k_inf, 0}}, {500, {k_inf, k_inf, k_inf}}, {1999, {0, 0, k_nan}}}},
        non_finite_case{"a tetrahedron and infinities",
                        {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
                        {{2, {k_inf, 0, 0}}, {4, {0, k_inf, 0}}}},
        non_finite_case{"nothing finite", {}, {{0, {k_inf, 1, 1}}, {1, {k_nan, 1, 1}}, {2, {1, 1, -k_inf}}}}),
    [](const testing::TestParamInfo<non_finite_case>& param_info)
    { return test_param_name(param_info.param.label); });

// ---- The same lists as the plain procedure ----

// Additions start from a face the point was found to see and cleanups visit only what changed; the
// plain procedure tests every face for every point and walks every list. Both must leave the same
// vertices, edges and faces in the same order, with the same links between them.
struct plain_case
{
    const char* label;
    // A generator instead of a stored vector, so each large set is built only when its test runs.
    std::function<std::vector<float>()> points;
    // The points lie on the grid that the oracle checks exactly (else only the lists are compared).
    bool on_grid = true;
};

void PrintTo(const plain_case& c, std::ostream* out)
{
    *out << c.label;
}

class SameAsPlain : public testing::TestWithParam<plain_case>
{
};

TEST_P(SameAsPlain, LeavesTheSameListsInTheSameOrder)
{
    const std::vector<float> points = GetParam().points();
    testing::internal::CaptureStdout();
    // The plain procedure's output is captured, so the two runs' messages can be compared as well
    // as their lists.
    const hull_lists expected = plain_hull_lists(points);
    const std::string expected_said = testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    Chull3D hull(points.data(), static_cast<int>(points.size() / 3));
    hull.compute();
    const std::string said = testing::internal::GetCapturedStdout();
    const hull_lists lists = chull3d_lists(hull);

    EXPECT_EQ(said, expected_said);
    // The sizes are asserted first, so the loops below index within both lists.
    ASSERT_EQ(lists.vertices.size(), expected.vertices.size());
    ASSERT_EQ(lists.edges.size(), expected.edges.size());
    ASSERT_EQ(lists.faces.size(), expected.faces.size());
    EXPECT_EQ(lists.vertices, expected.vertices);
    // ASSERT stops at the first edge or face that differs and names its index, instead of
    // reporting a flood of failures after it.
    for (size_t i = 0; i < lists.edges.size(); ++i)
        ASSERT_EQ(lists.edges[i], expected.edges[i]) << "edge " << i;
    for (size_t i = 0; i < lists.faces.size(); ++i)
        ASSERT_EQ(lists.faces[i], expected.faces[i]) << "face " << i;
    if (!lists.faces.empty())
    {
        // The face triples are copied into a test_hull so the oracle check can read them; the
        // vertices are already in the same form.
        test_hull arrays;
        arrays.vertices = lists.vertices;
        for (const auto& f : lists.faces)
            arrays.faces.push_back({f[0], f[1], f[2]});
        if (GetParam().on_grid)
        {
            test_expect_hull_of(test_points_of(points), arrays);
        }
    }
}

static std::vector<float> flatten(const std::vector<test_point>& points)
{
    std::vector<float> buffer;
    for (const test_point& p : points)
        buffer.insert(buffer.end(), p.begin(), p.end());
    return buffer;
}

// The seed is given by the caller, so each case's order is the same on every run.
static std::vector<float> shuffled(std::vector<test_point> points, unsigned seed)
{
    std::mt19937 random(seed);
    std::shuffle(points.begin(), points.end(), random);
    return flatten(points);
}

// side cubed points, with x outermost and z innermost; lattice(7) gives 343 points, many of them
// on the cube's sides.
static std::vector<test_point> lattice(int side)
{
    std::vector<test_point> points;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            for (int z = 0; z < side; ++z)
                points.push_back({float(x), float(y), float(z)});
    return points;
}

// Every whole-numbered point at distance 25 from the origin: all on one sphere, many on one plane.
static std::vector<test_point> whole_points_on_a_sphere()
{
    // Points such as (25, 0, 0), (15, 20, 0) and (0, 7, 24) qualify. The plane z = 0 alone holds
    // (±25, 0), (±7, ±24), (±24, ±7), (±15, ±20) and (±20, ±15).
    std::vector<test_point> points;
    for (int x = -25; x <= 25; ++x)
        for (int y = -25; y <= 25; ++y)
            for (int z = -25; z <= 25; ++z)
                if (x * x + y * y + z * z == 625)
                    points.push_back({float(x), float(y), float(z)});
    return points;
}

static std::vector<float> float_sphere(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    std::vector<float> points;
    for (int i = 0; i < count; ++i)
    {
        const double x = normal(random), y = normal(random), z = normal(random);
        const double length = std::sqrt(x * x + y * y + z * z);
        points.insert(points.end(), {float(x / length), float(y / length), float(z / length)});
    }
    return points;
}

// Shells of growing (or shrinking) radius, a shell at a time: with growing shells each point sees much
// of the hull, which is rebuilt again and again; with shrinking ones most points wait and drop out.
static std::vector<float> shells(bool growing)
{
    std::vector<float> points;
    // 12 shells of 60 points each, 720 in all. Shell k has radius k when growing and 13 - k when
    // shrinking, with directions always seeded by k.
    for (int shell = 1; shell <= 12; ++shell)
    {
        const float radius = float(growing ? shell : 13 - shell);
        const std::vector<float> unit = float_sphere(60, static_cast<unsigned>(shell));
        for (float value : unit)
            points.push_back(value * radius);
    }
    return points;
}

// On-grid cases include whole-number sets: the lattices, the sphere points, the 225 points on the
// plane z = x + 2y, and the 625 points on the paraboloid z = x² + y². The moment curve's values
// reach 1000000, below 2^24, so they are exact in float.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SameAsPlain,
    testing::Values(
        plain_case{"cloud", [] { return grid_cloud(1500, 21); }},
        plain_case{"float cube",
                   []
                   {
                       std::mt19937 random(20);
                       std::uniform_real_distribution<float> coordinate(-1, 1);
                       std::vector<float> points(3 * 1500);
                       for (float& value : points)
                           value = coordinate(random);
                       return points;
                   },
                   false},
        plain_case{"float sphere", [] { return float_sphere(1500, 22); }, false},
        plain_case{"lattice in order", [] { return flatten(lattice(7)); }},
        plain_case{"lattice shuffled", [] { return shuffled(lattice(7), 23); }},
        plain_case{"whole points on a sphere", [] { return shuffled(whole_points_on_a_sphere(), 24); }},
        plain_case{"whole points on a sphere in order", [] { return flatten(whole_points_on_a_sphere()); }},
        plain_case{"repeated points",
                   []
                   {
                       // 60 grid points are taken four times over, giving 240 shuffled points in
                       // which each position repeats four times.
                       std::vector<test_point> once = test_points_of(grid_cloud(60, 25)), all;
                       for (int copy = 0; copy < 4; ++copy)
                           all.insert(all.end(), once.begin(), once.end());
                       return shuffled(all, 26);
                   }},
        plain_case{"points in a plane",
                   []
                   {
                       std::vector<test_point> points;
                       for (int x = 0; x < 15; ++x)
                           for (int y = 0; y < 15; ++y)
                               points.push_back({float(x), float(y), float(x + 2 * y)});
                       return shuffled(points, 27);
                   }},
        plain_case{"points on a line",
                   [] { return std::vector<float>{0, 0, 0, 1, 2, 3, 3, 6, 9, -2, -4, -6, 5, 10, 15}; }},
        plain_case{"no points", [] { return std::vector<float>{}; }},
        plain_case{"collinear start",
                   []
                   {
                       // Four collinear points start the list, so the start must skip past all of
                       // them before the 64 lattice points.
                       std::vector<float> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
                       const std::vector<float> rest = flatten(lattice(4));
                       points.insert(points.end(), rest.begin(), rest.end());
                       return points;
                   }},
        plain_case{"paraboloid sorted along x",
                   []
                   {
                       std::vector<test_point> points;
                       for (int x = -12; x <= 12; ++x)
                           for (int y = -12; y <= 12; ++y)
                               points.push_back({float(x), float(y), float(x * x + y * y)});
                       return flatten(points);
                   }},
        plain_case{"moment curve",
                   []
                   {
                       std::vector<test_point> points;
                       for (int step = 1; step <= 100; ++step)
                           points.push_back({float(step), float(step * step), float(step * step * step)});
                       return flatten(points);
                   }},
        plain_case{"growing shells", [] { return shells(true); }, false},
        plain_case{"shrinking shells", [] { return shells(false); }, false}),
    [](const testing::TestParamInfo<plain_case>& param_info)
    { return test_param_name(param_info.param.label); });

// ---- Export ----

class Chull3DExport : public testing::Test
{
protected:
    // Each test gets its own temporary folder, which the checks that look for written files rely
    // on.
    test_temp_dir m_dir{"chull3d"};
};

TEST_F(Chull3DExport, WritesEveryVertexThenEveryFaceAndReplacesTheFile)
{
    const std::vector<float> points = {0, 0, 0, 1.5f, 0, 0, 0, 1, 0, 0, 0, -2.25f};
    Chull3D hull(points.data(), 4);
    hull.compute();
    const std::string path = m_dir + "hull.obj";
    // The file is first filled with 4000 bytes, so any old content left behind after the export
    // would make the comparison fail.
    ASSERT_TRUE(test_write_file(path, std::string(4000, 'x')));
    ASSERT_TRUE(hull.export_obj(path.c_str()));

    // The expected text is built from the same hull's arrays: each vertex printed with %f, then
    // each face with its indices plus 1.
    const test_hull arrays = computed_hull(points);
    std::string expected;
    char line[128];
    for (const test_point& v : arrays.vertices)
    {
        snprintf(line, sizeof line, "v %f %f %f\n", v[0], v[1], v[2]);
        expected += line;
    }
    for (const test_face& f : arrays.faces)
    {
        snprintf(line, sizeof line, "f %d %d %d\n", f[0] + 1, f[1] + 1, f[2] + 1);
        expected += line;
    }
    EXPECT_EQ(test_read_file(path), expected);
    std::map<std::string, int> kinds;
    std::multiset<std::string> numbers;
    // Counts lines by their first two characters and collects the face indices. Each index is a
    // single digit here (1 to 4), so they sit at positions 2, 4 and 6 of a face line.
    for (size_t at = 0; at < expected.size();)
    {
        const size_t end = expected.find('\n', at);
        const std::string text = expected.substr(at, end - at);
        ++kinds[text.substr(0, 2)];
        if (text[0] == 'f')
            for (size_t p = 2; p < text.size(); p += 2)
                numbers.insert(text.substr(p, 1));
        at = end + 1;
    }
    EXPECT_EQ(kinds["v "], 4);
    EXPECT_EQ(kinds["f "], 4);
    for (const char* number : {"1", "2", "3", "4"})
        EXPECT_EQ(numbers.count(number), 3u) << "vertex " << number << " is a corner of three faces";
    // %f prints six decimals, so 1.5 and -2.25 must appear exactly as below.
    EXPECT_NE(expected.find("v 1.500000 0.000000 0.000000\n"), std::string::npos);
    EXPECT_NE(expected.find("v 0.000000 0.000000 -2.250000\n"), std::string::npos);
}

TEST_F(Chull3DExport, AnswersFalseWhenNothingWasWritten)
{
    const std::vector<float> tetrahedron = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    Chull3D hull(tetrahedron.data(), 4);
    hull.compute();
    // A path into a folder that is missing and a path that names a folder must both fail.
    EXPECT_FALSE(hull.export_obj((m_dir + "no/such/folder/hull.obj").c_str()));
    EXPECT_FALSE(hull.export_obj(m_dir.path().c_str())) << "a folder is no file";

    const std::vector<float> line = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    Chull3D flat(line.data(), 3);
    testing::internal::CaptureStdout();
    flat.compute();
    testing::internal::GetCapturedStdout();
    const std::string path = m_dir + "empty.obj";
    // Three points on a line give no faces, so the export must answer false.
    EXPECT_FALSE(flat.export_obj(path.c_str()));
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(m_dir, names));
    // The folder must stay empty, so a failed export must not leave a file behind.
    EXPECT_TRUE(names.empty()) << "no file for an empty hull";
}

#ifdef __linux__
TEST_F(Chull3DExport, AnswersFalseWhenTheDeviceIsFull)
{
    const std::vector<float> tetrahedron = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    Chull3D hull(tetrahedron.data(), 4);
    hull.compute();
    // Writes to /dev/full fail for lack of space, so the export must check its writes, not just
    // whether the file opened.
    EXPECT_FALSE(hull.export_obj("/dev/full"));
}
#endif

// ---- Large sets against Debian's qconvex ----

namespace
{

struct qconvex_answer
{
    // Set only when the whole output was read and matched what the parser expects.
    bool ran = false;
    std::set<int> vertices;
    double volume = 0;
};

// Runs qconvex (package qhull-bin, scripts/deps.sh) on `points` for the indices of the hull's vertices
// and its volume.
qconvex_answer ask_qconvex(const std::vector<test_point>& points, const std::string& folder)
{
    qconvex_answer answer;
    // The input starts with the dimension and the point count. %.17g prints each float, widened to
    // double, without loss.
    std::string text = "3\n" + std::to_string(points.size()) + "\n";
    char line[128];
    for (const test_point& p : points)
    {
        snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p[0], p[1], p[2]);
        text += line;
    }
    const std::string input = folder + "points.txt";
    if (!test_write_file(input, text))
        return answer;
    // The input path is single-quoted for the shell and stderr is discarded. The parser expects a
    // count with that many vertex indices, then a line of an integer count, a real count, area and
    // volume.
    FILE* pipe = popen(("qconvex Fx FS < '" + input + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return answer;
    int count = 0;
    if (fscanf(pipe, "%d", &count) == 1)
    {
        for (int i = 0, index; i < count && fscanf(pipe, "%d", &index) == 1; ++i)
            answer.vertices.insert(index);
        int no_ints = -1, two = 0;
        double area = 0;
        // The answer counts as given only if all four summary fields were read, the real count is
        // 2, and the indices read are as many as announced, each one distinct.
        answer.ran = fscanf(pipe, "%d %d %lf %lf", &no_ints, &two, &area, &answer.volume) == 4 && two == 2 &&
                     static_cast<int>(answer.vertices.size()) == count;
    }
    pclose(pipe);
    return answer;
}

// For a ball, points are drawn in the cube and only those strictly inside the unit sphere (tested
// in double) are kept, until count points are accepted.
std::vector<test_point> random_points(bool ball, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<test_point> points;
    while (static_cast<int>(points.size()) < count)
    {
        const test_point p = {grid_coordinate(random), grid_coordinate(random), grid_coordinate(random)};
        if (!ball || double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2] < 1)
            points.push_back(p);
    }
    return points;
}

} // namespace

class Chull3DQconvex : public testing::TestWithParam<bool>
{
protected:
    test_temp_dir m_dir{"qconvex"};
};

TEST_P(Chull3DQconvex, TenThousandPointsGiveTheSameVerticesAndVolume)
{
    // The parameter selects the ball (seed 5) or the cube (seed 6).
    const std::vector<test_point> points = random_points(GetParam(), 10000, GetParam() ? 5 : 6);
    const qconvex_answer expected = ask_qconvex(points, m_dir);
    ASSERT_TRUE(expected.ran) << "qconvex did not answer: install qhull-bin (scripts/deps.sh)";

    std::vector<float> buffer;
    for (const test_point& p : points)
        buffer.insert(buffer.end(), p.begin(), p.end());
    const test_hull hull = computed_hull(buffer);
    // emplace keeps the first index of a repeated point, so a repeat maps to the position it first
    // had.
    std::map<test_point, int> index_of;
    for (size_t i = 0; i < points.size(); ++i)
        index_of.emplace(points[i], static_cast<int>(i));
    std::set<int> vertices;
    // at throws if a hull vertex is not one of the input points, which fails the test.
    for (const test_point& v : hull.vertices)
        vertices.insert(index_of.at(v));
    EXPECT_EQ(vertices, expected.vertices);
    // The volumes must agree within a relative tolerance of 1e-9.
    EXPECT_NEAR(test_hull_volume(hull), expected.volume, 1e-9 * expected.volume);
    test_expect_hull_of(points, hull);
}

// The bool parameter is named Ball or Cube in the test names.
INSTANTIATE_TEST_SUITE_P(Sets, Chull3DQconvex, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param_info)
                         { return std::string(param_info.param ? "Ball" : "Cube"); });
