/*
 * Checks a hull against its points in exact integer arithmetic. Each coordinate becomes a whole
 * number of 2^-20 units, and orientation signs come from a 3x3 determinant in 128-bit integers.
 * test_expect_hull_of combines these signs with counts of directed edges to test that the faces
 * close into one convex surface that holds every input point. test_hull_volume sums in doubles
 * instead, so its result is not exact.
 */
#include "tests/algo/hull_oracle_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace
{

// Returns the coordinate in units of 2^-20; for example, 0.5 gives 524288. A value off the grid,
// or beyond 2^20, adds a failure.
int64_t grid_units(float coordinate)
{
    // A float scaled by a power of two in double is exact, so comparing it with its truncation
    // shows whether the value lies on the grid.
    const double scaled = std::ldexp(static_cast<double>(coordinate), 20);
    EXPECT_EQ(scaled, std::trunc(scaled)) << coordinate << " is off the 2^-20 grid";
    EXPECT_LE(std::fabs(scaled), std::ldexp(1.0, 40)) << coordinate << " is beyond 2^20";
    return static_cast<int64_t>(scaled);
}

using grid_point = std::array<int64_t, 3>;

grid_point units_of(const test_point& p)
{
    return {grid_units(p[0]), grid_units(p[1]), grid_units(p[2])};
}

// With coordinates within 2^40 units, each difference fits in 2^41, each 2x2 minor in 2^83 and
// each of the three products in 2^124, so the sum stays below 2^126 and the sign is exact.
int orient_units(const grid_point& a, const grid_point& b, const grid_point& c, const grid_point& d)
{
    __int128 ad[3], bd[3], cd[3];
    for (int k = 0; k < 3; ++k)
    {
        ad[k] = a[k] - d[k];
        bd[k] = b[k] - d[k];
        cd[k] = c[k] - d[k];
    }
    const __int128 det = ad[0] * (bd[1] * cd[2] - bd[2] * cd[1]) + ad[1] * (bd[2] * cd[0] - bd[0] * cd[2]) +
                         ad[2] * (bd[0] * cd[1] - bd[1] * cd[0]);
    return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

// True when the cross product of b - a and c - a is zero, that is, when the corners lie on one
// line or two of them coincide.
bool corners_collinear(const test_point& a, const test_point& b, const test_point& c)
{
    __int128 u[3], v[3];
    for (int k = 0; k < 3; ++k)
    {
        u[k] = grid_units(b[k]) - grid_units(a[k]);
        v[k] = grid_units(c[k]) - grid_units(a[k]);
    }
    return u[1] * v[2] - u[2] * v[1] == 0 && u[2] * v[0] - u[0] * v[2] == 0 && u[0] * v[1] - u[1] * v[0] == 0;
}

} // namespace

// Reads whole triples only, so one or two trailing floats are dropped.
std::vector<test_point> test_points_of(const std::vector<float>& buffer)
{
    std::vector<test_point> points;
    for (size_t i = 0; i + 2 < buffer.size(); i += 3)
        points.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
    return points;
}

int test_orient_sign(const test_point& a, const test_point& b, const test_point& c, const test_point& d)
{
    return orient_units(units_of(a), units_of(b), units_of(c), units_of(d));
}

void test_expect_hull_of(const std::vector<test_point>& points, const test_hull& hull)
{
    const std::set<test_point> inputs(points.begin(), points.end());
    for (const test_point& v : hull.vertices)
        EXPECT_TRUE(inputs.count(v)) << "vertex " << v[0] << " " << v[1] << " " << v[2]
                                     << " is no input point";

    // Each face adds its three sides as directed pairs. A closed surface with consistent
    // orientation has every pair exactly once and its reverse present too.
    std::map<std::pair<int, int>, int> directed;
    const int n_vertices = static_cast<int>(hull.vertices.size());
    for (const test_face& f : hull.faces)
    {
        // On failure, ASSERT returns from this function, so the indexing below never reads past
        // the vertices.
        for (const int corner : f)
            ASSERT_TRUE(corner >= 0 && corner < n_vertices) << "corner index " << corner;
        EXPECT_FALSE(corners_collinear(hull.vertices[f[0]], hull.vertices[f[1]], hull.vertices[f[2]]));
        for (int i = 0; i < 3; ++i)
            ++directed[{f[i], f[(i + 1) % 3]}];
    }
    for (const auto& edge : directed)
    {
        EXPECT_EQ(edge.second, 1) << "edge " << edge.first.first << "-" << edge.first.second << " repeated";
        EXPECT_EQ(directed.count({edge.first.second, edge.first.first}), 1u)
            << "edge " << edge.first.first << "-" << edge.first.second << " has no face on its other side";
    }
    // Every undirected edge appears as two directed pairs, so halving gives E; a tetrahedron gives
    // 4 - 6 + 4 = 2.
    const int n_edges = static_cast<int>(directed.size() / 2);
    EXPECT_EQ(n_vertices - n_edges + static_cast<int>(hull.faces.size()), 2) << "not one closed surface";

    std::vector<grid_point> units;
    for (const test_point& p : points)
        units.push_back(units_of(p));
    int outside = 0;
    // Every input point is tested against every face. A negative sign puts the point on the
    // outward side of a counter-clockwise face.
    for (const test_face& f : hull.faces)
    {
        const grid_point a = units_of(hull.vertices[f[0]]), b = units_of(hull.vertices[f[1]]),
                         c = units_of(hull.vertices[f[2]]);
        for (const grid_point& p : units)
            outside += orient_units(a, b, c, p) < 0;
    }
    EXPECT_EQ(outside, 0) << "points beyond a face";
}

// Each face spans a tetrahedron with the origin whose signed volume is a·(b×c)/6. For outward
// counter-clockwise faces, these add up to the enclosed volume wherever the origin lies.
double test_hull_volume(const test_hull& hull)
{
    double sum = 0;
    for (const test_face& f : hull.faces)
    {
        const test_point& a = hull.vertices[f[0]];
        const test_point& b = hull.vertices[f[1]];
        const test_point& c = hull.vertices[f[2]];
        sum += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) +
               double(a[1]) * (double(b[2]) * c[0] - double(b[0]) * c[2]) +
               double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    return sum / 6.0;
}
