// labels: unit
#include "core/algo/UTL_point_hulls.h"

#include "tests/algo/hull_oracle_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

namespace
{

// The triangles (clockwise seen from outside) as a hull whose faces run counter-clockwise.
test_hull hull_of_triangles(const std::vector<float>& triangles)
{
    // Groups of nine floats are triangles. Vertices are merged by exact equality, and the corner
    // order is reversed.
    test_hull hull;
    for (size_t t = 0; t + 8 < triangles.size(); t += 9)
    {
        test_face face;
        for (int corner = 0; corner < 3; ++corner)
        {
            const test_point p = {triangles[t + 3 * corner], triangles[t + 3 * corner + 1],
                                  triangles[t + 3 * corner + 2]};
            const auto found = std::find(hull.vertices.begin(), hull.vertices.end(), p);
            // Taken before the push, so a new point's index is the vector's old size, the slot it
            // is about to fill.
            face[2 - corner] = static_cast<int>(found - hull.vertices.begin());
            if (found == hull.vertices.end())
                hull.vertices.push_back(p);
        }
        hull.faces.push_back(face);
    }
    return hull;
}

// The value of plane k, stored as four floats a, b, c, d, at p, summed in double.
double plane_value(const std::vector<float>& planes, size_t k, const test_point& p)
{
    return double(planes[4 * k]) * p[0] + double(planes[4 * k + 1]) * p[1] +
           double(planes[4 * k + 2]) * p[2] + planes[4 * k + 3];
}

// Every plane is 0 at its triangle's corners and positive at `inside`.
void expect_planes_of_triangles(const std::vector<float>& planes, const std::vector<float>& triangles,
                                const test_point& inside)
{
    // One plane per triangle, in the same order. The corners must give exactly zero, which holds
    // for whole coordinates.
    ASSERT_EQ(planes.size() / 4, triangles.size() / 9);
    for (size_t k = 0; k < planes.size() / 4; ++k)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            const float* p = &triangles[9 * k + 3 * corner];
            EXPECT_EQ(plane_value(planes, k, {p[0], p[1], p[2]}), 0.0)
                << "plane " << k << " corner " << corner;
        }
        EXPECT_GT(plane_value(planes, k, inside), 0.0) << "plane " << k;
    }
}

std::vector<float> tetrahedron()
{
    // The origin and the points at 4 on each axis, with volume 4 × 4 × 4 / 6.
    return {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4};
}

// Random points with whole coordinates in [-50, 50]: the planes of their hulls are exact in float.
std::vector<float> whole_points(std::mt19937& random, int count)
{
    // Each coordinate is one of the 101 whole numbers from -50 to 50.
    std::vector<float> points;
    for (int i = 0; i < 3 * count; ++i)
        points.push_back(static_cast<float>(static_cast<int>(random() % 101) - 50));
    return points;
}

} // namespace

// ---- The brute-force hull ----

TEST(PointHulls, TetrahedronGivesFourTrianglesWithPlanesPositiveInside)
{
    // Both outputs start with a stray value, so the exact sizes show they are replaced: 4
    // triangles of 9 floats and 4 planes of 4.
    std::vector<float> planes = {9}, triangles = {9};
    UTL_create_ch_brute_force(tetrahedron(), planes, triangles);
    EXPECT_EQ(triangles.size(), 36u);
    EXPECT_EQ(planes.size(), 16u);
    expect_planes_of_triangles(planes, triangles, {1, 1, 1});
    test_expect_hull_of(test_points_of(tetrahedron()), hull_of_triangles(triangles));
    EXPECT_EQ(test_hull_volume(hull_of_triangles(triangles)), 64.0 / 6);
}

// A named input for which neither hull function produces output.
struct empty_case
{
    const char* label;
    std::vector<float> points;
};

class PointHullsEmpty : public testing::TestWithParam<empty_case>
{
};

TEST_P(PointHullsEmpty, LeavesBothOutputsEmpty)
{
    // Outputs start filled, so the checks show each function clears them; the captured output is
    // only silenced.
    std::vector<float> planes = {1, 2, 3, 4}, triangles = {1, 2, 3};
    testing::internal::CaptureStdout();
    UTL_create_ch_brute_force(GetParam().points, planes, triangles);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(planes.empty());
    EXPECT_TRUE(triangles.empty());
    planes = {1, 2, 3, 4};
    triangles = {1, 2, 3};
    testing::internal::CaptureStdout();
    UTL_create_ch_two_stage(GetParam().points, planes, triangles);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(planes.empty());
    EXPECT_TRUE(triangles.empty());
}

// In the grid case, 0.0001, 0.0002 and 0.0009 times 1024 are all below 1 and truncate to 0, as
// does -0.0009, so all four points meet at the origin.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PointHullsEmpty,
    testing::Values(empty_case{"no points", {}}, empty_case{"two points", {0, 0, 0, 1, 1, 1}},
                    empty_case{"three collinear", {0, 0, 0, 1, 1, 1, 2, 2, 2}},
                    // Distinct points that meet on the grid: one point is left.
                    empty_case{"one grid point",
                               {0.0001f, 0, 0, 0.0002f, 0, 0, 0, 0.0009f, 0, 0, 0, -0.0009f}},
                    empty_case{"not finite", {0, 0, 0, 1, 1, 1, NAN, 5, 5, INFINITY, 0, 7}}),
    [](const testing::TestParamInfo<empty_case>& param_info)
    { return test_param_name(param_info.param.label); });

// Each coordinate goes to the 1/1024 grid toward zero; two points meeting there count once.
TEST(PointHulls, SnapsToTheGridTowardZeroInWideIntegers)
{
    // Each coordinate comes with the size of a tetrahedron large enough that the point stays a
    // corner. The last three, times 1024, pass 2^31, so the snapping must not use 32-bit integers.
    const struct
    {
        float coordinate;
        double scale; // the tetrahedron's size, so the point is a corner
    } cases[] = {{0.0015f, 1},       {-0.0015f, 1},  {2.5f, 10},
                 {2097152.75f, 1e7}, {3.0e9f, 1e10}, {-6.0e12f, 1e13}};
    for (const auto& c : cases)
    {
        const float size = static_cast<float>(c.scale);
        // For 0.0015, 1.536 truncates to 1, giving 1/1024 = 0.0009765625, which the last line
        // checks; -0.0015 goes to -1/1024.
        const double expected = std::trunc(double(c.coordinate) * 1024.0) / 1024.0;
        // A tetrahedron with `coordinate` as the x of its first corner, that corner given again as the grid
        // point it meets.
        const std::vector<float> points = {c.coordinate,
                                           0,
                                           0,
                                           size,
                                           size,
                                           0,
                                           size,
                                           0,
                                           size,
                                           0,
                                           size,
                                           size,
                                           static_cast<float>(expected),
                                           0,
                                           0};
        std::vector<float> planes, triangles;
        // The fifth point is the first corner's grid point. The hull keeps four corners and 36
        // floats only if both points snap to one.
        UTL_create_ch_brute_force(points, planes, triangles);
        ASSERT_EQ(triangles.size(), 36u) << c.coordinate;
        // Only the first corner has y and z both zero, so the set must hold its snapped x alone.
        std::set<float> xs;
        for (size_t i = 0; i < triangles.size(); i += 3)
            if (triangles[i + 1] == 0 && triangles[i + 2] == 0)
                xs.insert(triangles[i]);
        EXPECT_EQ(xs, std::set<float>{static_cast<float>(expected)}) << c.coordinate;
    }
    EXPECT_EQ(std::trunc(0.0015 * 1024) / 1024, 0.0009765625);
}

TEST(PointHulls, BruteForceOfRandomSetsIsTheirHull)
{
    std::mt19937 random(99);
    // Sets of 5 to 122 points. Every input must lie inside or on the hull, and trimming to the
    // inside keeps all of them.
    for (int trial = 0; trial < 40; ++trial)
    {
        const std::vector<float> points = whole_points(random, 5 + trial * 3);
        std::vector<float> planes, triangles;
        UTL_create_ch_brute_force(points, planes, triangles);
        ASSERT_FALSE(triangles.empty());
        const test_hull hull = hull_of_triangles(triangles);
        test_expect_hull_of(test_points_of(points), hull);
        std::vector<float> kept = points;
        UTL_trim_to_inside_hull(planes, kept, true);
        EXPECT_EQ(kept, points) << "every point is inside or on";
    }
}

// ---- The two-stage hull ----

namespace
{

// How many of `points` are not strictly inside the hull of `corners`, from the supporting planes of the
// corners found by trying every three of them.
size_t count_not_strictly_inside(const std::vector<test_point>& corners,
                                 const std::vector<test_point>& points)
{
    // An ordered triple of corners is a side when no corner lies below it and at least one lies
    // above. Triples with repeated indices give zero for every corner and are never sides.
    std::vector<std::array<test_point, 3>> sides;
    for (size_t i = 0; i < corners.size(); ++i)
        for (size_t j = 0; j < corners.size(); ++j)
            for (size_t k = 0; k < corners.size(); ++k)
            {
                int below = 0, above = 0;
                for (const test_point& q : corners)
                {
                    const int sign = test_orient_sign(corners[i], corners[j], corners[k], q);
                    below += sign < 0;
                    above += sign > 0;
                }
                if (below == 0 && above > 0)
                    sides.push_back({corners[i], corners[j], corners[k]});
            }
    size_t count = 0;
    // A point counts unless it is above every side.
    for (const test_point& p : points)
    {
        bool strictly_inside = true;
        for (const auto& side : sides)
            strictly_inside = strictly_inside && test_orient_sign(side[0], side[1], side[2], p) > 0;
        count += !strictly_inside;
    }
    return count;
}

} // namespace

TEST(PointHulls, TwoStageDropsWhatTheExtremesEncloseAndSaysHowMuchIsLeft)
{
    std::mt19937 random(5);
    for (int trial = 0; trial < 3; ++trial)
    {
        // Random points lie in [-50, 50], so each extreme at ±60 is the only point with its
        // extreme coordinate.
        std::vector<float> points = whole_points(random, 994);
        // Six distinct extremes, each the only point at its extreme value.
        const float extremes[6][3] = {{-60, 1, 2}, {3, -60, 4},  {5, 6, -60},
                                      {60, -7, 8}, {9, 60, -10}, {11, 12, 60}};
        // Each extreme is inserted at a random whole point, keeping the floats in triples.
        for (const auto& e : extremes)
            points.insert(points.begin() + 3 * (random() % (points.size() / 3)), e, e + 3);
        std::vector<test_point> corners;
        for (const auto& e : extremes)
            corners.push_back({e[0], e[1], e[2]});

        std::vector<float> planes, triangles;
        testing::internal::CaptureStdout();
        UTL_create_ch_two_stage(points, planes, triangles);
        const std::string said = testing::internal::GetCapturedStdout();
        // The printed line gives 3000 floats for all 1000 points. It then gives three floats for
        // each point not strictly inside the extremes' hull, plus three more for each of the six
        // extremes.
        const size_t left = count_not_strictly_inside(corners, test_points_of(points)) + 6;
        EXPECT_EQ(said, "Would have done 3000, really doing " + std::to_string(3 * left) + ".\n");

        // The brute-force hull of the same points must enclose the same volume.
        std::vector<float> brute_planes, brute_triangles;
        UTL_create_ch_brute_force(points, brute_planes, brute_triangles);
        const test_hull hull = hull_of_triangles(triangles);
        test_expect_hull_of(test_points_of(points), hull);
        EXPECT_EQ(test_hull_volume(hull), test_hull_volume(hull_of_triangles(brute_triangles)));
        // The origin lies inside the extremes, so every plane must be positive there.
        expect_planes_of_triangles(planes, triangles, {0, 0, 0});
    }
}

TEST(PointHulls, TwoStageWithoutDistinctExtremesIsTheBruteForce)
{
    std::mt19937 random(8);
    std::vector<float> points = whole_points(random, 200);
    // All x equal 7, so every point lies in one plane.
    for (size_t i = 0; i < points.size(); i += 3)
        points[i] = 7; // one x for all: the first point is least and greatest x
    for (size_t i = 1; i < points.size(); i += 3)
        points[i] = std::fabs(points[i]); // and a slab so that the hull is flat
    std::vector<float> planes, triangles, brute_planes, brute_triangles;
    testing::internal::CaptureStdout();
    UTL_create_ch_two_stage(points, planes, triangles);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "All the vertices are coplanar\n") << "no line of the two stages";
    testing::internal::CaptureStdout();
    UTL_create_ch_brute_force(points, brute_planes, brute_triangles);
    testing::internal::GetCapturedStdout();
    // Both functions give the same output: two triangles back to back, 18 floats.
    EXPECT_EQ(triangles, brute_triangles);
    EXPECT_EQ(planes, brute_planes);
    EXPECT_EQ(triangles.size(), 18u) << "the starting triangle, back to back";
}

// ---- Trimming ----

TEST(PointHulls, TrimKeepsTheInsideOrTheOutsideInOrder)
{
    std::vector<float> planes, triangles;
    // A cube of side 4: six faces of two triangles give 12 planes, 48 floats.
    UTL_create_ch_brute_force({0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0, 0, 0, 4, 4, 0, 4, 0, 4, 4, 4, 4, 4},
                              planes, triangles);
    ASSERT_EQ(planes.size(), 48u);
    // Points off the cube, inside it, at a corner, on a face, and not a number.
    const std::vector<float> inside = {1, 1, 1}, corner = {4, 4, 4}, side = {2, 2, 0}, outside = {5, 1, 1},
                             not_a_number = {NAN, 1, 1};
    std::vector<float> points;
    for (const auto* p : {&outside, &inside, &corner, &not_a_number, &side, &outside, &inside})
        points.insert(points.end(), p->begin(), p->end());

    // Keeping the inside drops only the two outside points. The corner, the face point and the NaN
    // are kept, in their input order.
    std::vector<float> kept = points;
    UTL_trim_to_inside_hull(planes, kept, true);
    std::vector<float> expected;
    for (const auto* p : {&inside, &corner, &not_a_number, &side, &inside})
        expected.insert(expected.end(), p->begin(), p->end());
    EXPECT_EQ(test_points_of(kept).size(), 5u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(kept[i] == expected[i] || (std::isnan(kept[i]) && std::isnan(expected[i]))) << i;

    // Keeping the outside drops only the inside points, so points on the hull and the NaN are kept
    // both ways.
    kept = points;
    UTL_trim_to_inside_hull(planes, kept, false);
    expected.clear();
    for (const auto* p : {&outside, &corner, &not_a_number, &side, &outside})
        expected.insert(expected.end(), p->begin(), p->end());
    ASSERT_EQ(kept.size(), expected.size());
    // NaN never equals itself, so NaN coordinates are matched by isnan.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(kept[i] == expected[i] || (std::isnan(kept[i]) && std::isnan(expected[i]))) << i;
}

TEST(PointHulls, TrimWithoutPlanesKeepsAllInsideAndNoneOutside)
{
    // With no planes, every point counts as inside and none as outside.
    const std::vector<float> points = {1, 2, 3, 4, 5, 6};
    std::vector<float> kept = points;
    UTL_trim_to_inside_hull({}, kept, true);
    EXPECT_EQ(kept, points);
    UTL_trim_to_inside_hull({}, kept, false);
    EXPECT_TRUE(kept.empty());
}

// Distinct extremes that are only two points, with a solid of points between them: the first stage has no
// hull, and every point still counts.
TEST(PointHulls, TwoStageWithExtremesOnALineStillBuildsTheHull)
{
    // (0,0,0) and (8,8,8) hold every least and greatest coordinate, and the other three points lie
    // between them.
    const std::vector<float> points = {0, 0, 0, 8, 8, 8, 4, 4, 3, 4, 3, 4, 3, 4, 4};
    std::vector<float> planes, triangles, brute_planes, brute_triangles;
    testing::internal::CaptureStdout();
    UTL_create_ch_two_stage(points, planes, triangles);
    const std::string said = testing::internal::GetCapturedStdout();
    // No count line is printed, and the result matches the brute force exactly.
    EXPECT_EQ(said.find("Would have done"), std::string::npos) << said;
    UTL_create_ch_brute_force(points, brute_planes, brute_triangles);
    ASSERT_FALSE(brute_triangles.empty());
    EXPECT_EQ(triangles, brute_triangles);
    EXPECT_EQ(planes, brute_planes);
    test_expect_hull_of(test_points_of(points), hull_of_triangles(triangles));
}
