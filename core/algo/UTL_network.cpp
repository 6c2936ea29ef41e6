/*
 * Walks a thinned raster as chains of cells between nodes and appends each chain, simplified, as
 * globe segments. network_raster answers neighbour questions on the read-only bytes, and trace
 * follows one chain to its next node. trace_from_nodes starts chains at the nodes among `cells`
 * and marks their cells in on_chain; trace_loops then covers node-free loops and uses on_chain to
 * skip cells already traced. emit_chain places the cells with cell_point, simplifies them and
 * converts them with lon_lat.
 */
#include "core/algo/UTL_network.h"

#include "core/algo/UTL_douglas_peuker.h"
#include "core/algo/UTL_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

namespace
{
// Directions: 0 above, 1 right, 2 below, 3 left.
struct network_raster
{
    int width;
    int height;
    const unsigned char* cells;

    bool set(int cell, int direction) const { return neighbour(cell, direction) >= 0; }

    // The set neighbour of `cell` in `direction`, or -1 when it is clear or beyond the edge.
    int neighbour(int cell, int direction) const
    {
        // Cell indices are y * width + x; direction 0 adds one to y, so the row above is the next
        // row.
        int x = cell % width, y = cell / width;
        x += direction == 1 ? 1 : direction == 3 ? -1 : 0;
        y += direction == 0 ? 1 : direction == 2 ? -1 : 0;
        if (x < 0 || y < 0 || x >= width || y >= height || cells[y * width + x] == 0)
            return -1;
        return y * width + x;
    }

    // Nodes are set cells with 0, 1, 3 or 4 set four-neighbours: isolated cells, chain ends and
    // junctions.
    bool node(int cell) const
    {
        int count = 0;
        for (int d = 0; d < 4; ++d)
            count += set(cell, d);
        return count != 2;
    }

    // The next cell of a chain through the non-node `cell` entered from `before`: the first set
    // four-neighbour in the order left, right, below, above that is not `before`.
    int next(int cell, int before) const
    {
        // With `before` = -1 this is simply the first set neighbour; a non-node cell has exactly
        // two, so one other than `before` always exists.
        for (int d : {3, 1, 2, 0})
        {
            const int n = neighbour(cell, d);
            if (n >= 0 && n != before)
                return n;
        }
        return -1;
    }

    int direction_to(int from, int to) const
    {
        for (int d = 0; d < 4; ++d)
            if (neighbour(from, d) == to)
                return d;
        return -1;
    }
};

struct network_frame
{
    float x0, y0, x1, y1;
    int width, height;
    const UTL_geoid* geoid;
    float elevation;
    double tolerance;
};
} // namespace

// Index `index` of `cells` equal steps from `low` to `high`, clamped so rounding never leaves the
// bounds: low 0, high 10, cells 5, index 2 gives 4. With no cells it is the midpoint.
static float along(float low, float high, int cells, int index)
{
    if (cells == 0)
        return (low + high) / 2;
    const float v = low + (high - low) / cells * index;
    return std::min(std::max(v, std::min(low, high)), std::max(low, high));
}

static Point2 cell_point(const network_frame& f, int cell)
{
    const float x = along(f.x0, f.x1, f.width, cell % f.width);
    const float north = along(f.y0, f.y1, f.height, cell / f.width);
    return Point2{x, -north};
}

static Point2 lon_lat(const UTL_geoid& g, float elevation, const Point2& p)
{
    // Seen from the sphere's centre at (0, -radius, 0), the point is (x, r, z). a and b rotate its
    // y and z by the reference latitude without changing its length. Latitude comes from b against
    // that length, and longitude from x against a, plus the reference longitude.
    const double r = g.radius + elevation;
    const double a = r * g.cos_ref_lat + p.y * g.sin_ref_lat;
    const double b = p.y * g.cos_ref_lat - r * g.sin_ref_lat;
    const double lat = std::asin(-b / std::sqrt(p.x * p.x + a * a + b * b)) * 57.29577951308238;
    double lon =
        std::atan2(static_cast<float>(p.x), static_cast<float>(a)) * 57.29577951308238 + g.ref_lon_deg;
    // Only a finite longitude is wrapped; an infinite one would never leave the loops.
    if (std::isfinite(lon))
    {
        while (lon < -180)
            lon += 360;
        while (lon > 180)
            lon -= 360;
    }
    return Point2{lon, lat};
}

static void emit_chain(const network_raster& r, const network_frame& f, const std::vector<int>& chain,
                       std::vector<std::pair<Segment2, int>>& segments)
{
    int tag = r.cells[chain[0]];
    std::vector<Point2> points;
    for (int cell : chain)
    {
        tag = std::min<int>(tag, r.cells[cell]);
        points.push_back(cell_point(f, cell));
    }
    std::vector<Point2> kept;
    // The last point is left out of the simplification and appended after it, so the chain always
    // ends on its final cell; fewer than two kept points emit nothing.
    douglas_peuker(points.begin(), points.end() - 1, std::back_inserter(kept), f.tolerance,
                   UTL_nothing_locked(), UTL_line_distance());
    kept.push_back(points.back());
    if (kept.size() < 2)
        return;
    for (Point2& p : kept)
        p = lon_lat(*f.geoid, f.elevation, p);
    for (size_t k = 0; k + 1 < kept.size(); ++k)
        segments.push_back({Segment2{kept[k], kept[k + 1]}, tag});
}

// The chain from `start` through `second` up to the next node (or back to `start` on a loop without
// nodes).
static std::vector<int> trace(const network_raster& r, int start, int second)
{
    std::vector<int> chain{start, second};
    // Stops at the first node after `start`, or on coming back to `start`, which closes a loop.
    while (!r.node(chain.back()) && chain.back() != start)
        chain.push_back(r.next(chain.back(), chain[chain.size() - 2]));
    return chain;
}

static void mark(const std::vector<int>& chain, std::vector<bool>& on_chain)
{
    for (int cell : chain)
        on_chain[cell] = true;
}

static bool usable(const network_raster& r, int cell)
{
    return cell >= 0 && cell / r.width < r.height && r.cells[cell] != 0;
}

static void trace_from_nodes(const network_raster& r, const network_frame& f, const std::vector<int>& cells,
                             std::vector<bool>& on_chain, std::vector<std::pair<Segment2, int>>& segments)
{
    // For each traced chain, (start, direction) and (end, direction back into the chain) both
    // enter `visited`, so the chain is not traced again from its far end: nodes A and B joined by
    // one chain yield it once.
    std::set<std::pair<int, int>> visited;
    for (int c : cells)
    {
        if (!usable(r, c) || !r.node(c))
            continue;
        for (int d = 0; d < 4; ++d)
        {
            const int second = r.neighbour(c, d);
            if (second < 0 || visited.count({c, d}))
                continue;
            const std::vector<int> chain = trace(r, c, second);
            mark(chain, on_chain);
            visited.insert({c, d});
            visited.insert({chain.back(), r.direction_to(chain.back(), chain[chain.size() - 2])});
            emit_chain(r, f, chain, segments);
        }
    }
}

// Loops whose every cell has exactly two set four-neighbours have no node to start from; each is traced
// once from its first cell in `cells`.
static void trace_loops(const network_raster& r, const network_frame& f, const std::vector<int>& cells,
                        std::vector<bool>& on_chain, std::vector<std::pair<Segment2, int>>& segments)
{
    for (int c : cells)
    {
        if (!usable(r, c) || on_chain[c] || r.node(c))
            continue;
        // Every cell reached is marked, so later cells of the same loop are skipped.
        const std::vector<int> chain = trace(r, c, r.next(c, -1));
        mark(chain, on_chain);
        if (chain.back() == c) // otherwise a chain towards a node that is not among `cells`
            emit_chain(r, f, chain, segments);
    }
}

void UTL_build_network(const std::vector<int>& cells, int width, int height, const unsigned char* raster,
                       float* bounds, UTL_geoid* geoid, float elevation,
                       std::vector<std::pair<Segment2, int>>& segments)
{
    const network_frame f{bounds[0],
                          bounds[1],
                          bounds[2],
                          bounds[3],
                          width,
                          height,
                          geoid,
                          elevation,
                          width > 0 && height > 0 ? static_cast<double>((bounds[2] - bounds[0]) / width +
                                                                        (bounds[3] - bounds[1]) / height)
                                                  : 0.0};
    // The tolerance is one cell width plus one cell height: bounds 0, 0, 100, 50 over 10 x 5 cells
    // give 10 + 10 = 20. Decreasing bounds make it negative and a NaN bound makes it NaN;
    // !(tolerance > 0) refuses both.
    if (width <= 0 || height <= 0 || !(f.tolerance > 0))
    {
        printf("UTL_build_network: refused bounds %f %f %f %f over %d x %d cells (tolerance %f)\n", bounds[0],
               bounds[1], bounds[2], bounds[3], width, height, f.tolerance);
        return;
    }
    // The product is formed in 64 bits, so the check itself cannot overflow.
    if (static_cast<long long>(width) * height > UTL_raster_max_cells)
    {
        printf("UTL_build_network: refused a raster of %d x %d cells: its cells outnumber an int\n", width,
               height);
        return;
    }
    const network_raster r{width, height, raster};
    std::vector<bool> on_chain(static_cast<size_t>(width) * static_cast<size_t>(height), false);
    // Loops come second because they rely on on_chain to skip every cell traced from a node.
    trace_from_nodes(r, f, cells, on_chain, segments);
    trace_loops(r, f, cells, on_chain, segments);
}
