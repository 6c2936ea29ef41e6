/*
 * Builds convex hulls on a grid of 1/1024 and filters points by the hulls' planes. snapped_points
 * snaps and deduplicates the input before Chull3D builds the hull. Its faces are copied out corner
 * by corner, and append_plane derives one plane per copied triangle. The two-stage build first
 * hulls the six axis extremes and trims away, through stays, the points strictly inside them. It
 * then hulls what remains.
 */
#include "core/algo/UTL_point_hulls.h"

#include "core/algo/UTL_chull3d.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <unordered_set>

namespace
{

using grid_point = std::array<int64_t, 3>;

struct grid_hash
{
    size_t operator()(const grid_point& q) const
    {
        // Folds the three coordinates in turn by xor and multiply, then mixes the high bits down
        // into the result.
        uint64_t h = 1469598103934665603ull;
        for (const int64_t value : q)
            h = (h ^ static_cast<uint64_t>(value)) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// Coordinates from 2^53 on are integers beyond the exact range of the grid's 64-bit units.
constexpr double k_grid_limit = 9007199254740992.0;

bool snap(float coordinate, int64_t& units)
{
    const double scaled = static_cast<double>(coordinate) * 1024.0;
    // Scaling a float by 1024 is exact in double. The bound 2^53 * 1024 equals 2^63, so every
    // accepted value truncates to something an int64_t holds. For example, 0.0015 gives 1.536,
    // stored as 1 unit, and -0.0015 gives -1.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= k_grid_limit * 1024.0)
        return false;
    units = static_cast<int64_t>(std::trunc(scaled));
    return true;
}

// The points snapped to the grid, each grid point once, in order of first appearance.
std::vector<float> snapped_points(const std::vector<float>& points)
{
    std::vector<float> kept;
    std::unordered_set<grid_point, grid_hash> seen;
    // A trailing incomplete triple is ignored, and only the first point on each grid point is
    // kept.
    for (size_t i = 0; i + 2 < points.size(); i += 3)
    {
        grid_point q;
        if (!snap(points[i], q[0]) || !snap(points[i + 1], q[1]) || !snap(points[i + 2], q[2]))
            continue;
        if (!seen.insert(q).second)
            continue;
        for (const int64_t units : q)
            kept.push_back(static_cast<float>(static_cast<double>(units) / 1024.0));
    }
    return kept;
}

void append_plane(const float* p0, const float* p1, const float* p2, std::vector<float>& planes)
{
    const double u[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double v[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
    const double a = u[1] * v[2] - u[2] * v[1];
    const double b = u[2] * v[0] - u[0] * v[2];
    const double c = u[0] * v[1] - u[1] * v[0];
    const double d = -(a * p0[0] + b * p0[1] + c * p0[2]);
    planes.insert(planes.end(), {float(a), float(b), float(c), float(d)});
}

double plane_value(const float* plane, const float* p)
{
    return double(plane[0]) * p[0] + double(plane[1]) * p[1] + double(plane[2]) * p[2] + plane[3];
}

bool stays(const std::vector<float>& planes, const float* p, bool keep_inside)
{
    for (size_t k = 0; k + 3 < planes.size(); k += 4)
    {
        const double value = plane_value(&planes[k], p);
        if (keep_inside && value < 0)
            return false;
        if (!keep_inside && !(value > 0))
            return true;
    }
    return keep_inside;
}

// The first point of least and greatest x, y and z, as point indices: least x, y, z, greatest x, y, z.
std::array<size_t, 6> extreme_points(const std::vector<float>& points)
{
    std::array<size_t, 6> extreme = {0, 0, 0, 0, 0, 0};
    // Every extreme starts at point 0, and strict comparisons keep the first of tied points.
    for (size_t i = 1; 3 * i + 2 < points.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            if (points[3 * i + axis] < points[3 * extreme[axis] + axis])
                extreme[axis] = i;
            if (points[3 * i + axis] > points[3 * extreme[3 + axis] + axis])
                extreme[3 + axis] = i;
        }
    return extreme;
}

} // namespace

void UTL_create_ch_brute_force(const std::vector<float>& points, std::vector<float>& planes,
                               std::vector<float>& triangles)
{
    planes.clear();
    triangles.clear();
    // Fewer than nine floats means fewer than three points, so there is no hull.
    if (points.size() < 9)
        return;
    std::vector<float> input = snapped_points(points);
    Chull3D hull(input.data(), static_cast<int>(input.size() / 3));
    hull.compute();
    float* hull_points = nullptr;
    int* hull_faces = nullptr;
    int n_points = 0, n_faces = 0;
    if (!hull.get_convex_hull(&hull_points, &n_points, &hull_faces, &n_faces))
        return;
    // Corners are copied in the reverse order of each face's indices. Planes are computed from the
    // copied corners afterwards, so plane k matches triangle k in that order.
    for (int f = 0; f < n_faces; ++f)
        for (int corner = 2; corner >= 0; --corner)
        {
            const float* p = hull_points + 3 * hull_faces[3 * f + corner];
            triangles.insert(triangles.end(), p, p + 3);
        }
    free(hull_points);
    free(hull_faces);
    for (size_t t = 0; t + 8 < triangles.size(); t += 9)
        append_plane(&triangles[t], &triangles[t + 3], &triangles[t + 6], planes);
}

void UTL_create_ch_two_stage(const std::vector<float>& points, std::vector<float>& planes,
                             std::vector<float>& triangles)
{
    if (points.size() < 3)
    {
        UTL_create_ch_brute_force(points, planes, triangles);
        return;
    }
    const std::array<size_t, 6> extreme = extreme_points(points);
    // With finite coordinates, one index that is both least and greatest on an axis means every
    // point shares that coordinate. The cloud is then flat there, and six extremes cannot enclose
    // a volume.
    if (extreme[0] == extreme[3] || extreme[1] == extreme[4] || extreme[2] == extreme[5])
    {
        UTL_create_ch_brute_force(points, planes, triangles);
        return;
    }
    std::vector<float> first_stage;
    for (const size_t i : extreme)
        first_stage.insert(first_stage.end(), &points[3 * i], &points[3 * i] + 3);
    UTL_create_ch_brute_force(first_stage, planes, triangles);
    // Extremes that meet on one line (or on one grid point) enclose nothing, and no planes would drop
    // every point: the hull is then built from all of them.
    if (planes.empty())
    {
        UTL_create_ch_brute_force(points, planes, triangles);
        return;
    }
    // Only whole triples are copied; trimming without keep_inside drops the points strictly inside
    // every first-stage plane.
    std::vector<float> reduced(points.begin(), points.begin() + points.size() / 3 * 3);
    UTL_trim_to_inside_hull(planes, reduced, false);
    // The extremes are added back, so the final hull receives all six whatever the trim decided
    // for them; repeated ones merge again at snapping.
    reduced.insert(reduced.end(), first_stage.begin(), first_stage.end());
    printf("Would have done %zd, really doing %zd.\n", static_cast<ssize_t>(points.size()),
           static_cast<ssize_t>(reduced.size()));
    UTL_create_ch_brute_force(reduced, planes, triangles);
}

void UTL_trim_to_inside_hull(const std::vector<float>& planes, std::vector<float>& points, bool keep_inside)
{
    size_t kept = 0;
    for (size_t i = 0; i + 2 < points.size(); i += 3)
    {
        if (!stays(planes, &points[i], keep_inside))
            continue;
        // kept never exceeds i, so the compaction only writes over triples already read.
        points[kept] = points[i];
        points[kept + 1] = points[i + 1];
        points[kept + 2] = points[i + 2];
        kept += 3;
    }
    points.resize(kept);
}
