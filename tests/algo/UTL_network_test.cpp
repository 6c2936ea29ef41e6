// labels: unit
// Network building on rasters drawn in the test: ends, corners, junctions and loops, with every
// longitude and latitude checked against a position computed on the sphere by vectors.
#include "core/algo/UTL_network.h"

#include "core/algo/UTL_raster.h"
#include "tests/algo/algo_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using segment_list = std::vector<std::pair<Segment2, int>>;

// Degrees to radians, used for both the geoid fields and the expected positions.
static const double PI = 3.14159265358979323846;
static const float CELL = 10.0f; // metres per cell in both directions

// Builds a geoid at the given reference latitude and longitude on a sphere of the mean earth
// radius in metres. ref_lon_rad is taken from the float-rounded degrees, so both longitude fields
// name the same angle.
static UTL_geoid make_geoid(double lat_deg, double lon_deg)
{
    UTL_geoid g;
    g.radius = 6371000.0;
    g.ref_lon_deg = static_cast<float>(lon_deg);
    g.ref_lon_rad = g.ref_lon_deg * PI / 180.0;
    g.sin_ref_lat = std::sin(lat_deg * PI / 180.0);
    g.cos_ref_lat = std::cos(lat_deg * PI / 180.0);
    return g;
}

// The position of local point (east, up, south) on the globe: the reference point's up, east and
// north unit vectors in earth-centred coordinates, then the angles of the sum.
static Point2 expected_lon_lat(const UTL_geoid& g, double east, double up, double south)
{
    // Sines and cosines of the reference point fix the local frame. The frame is orthonormal, so a
    // local offset maps into earth-centred metres by one weighted sum of the three vectors.
    const double cl = std::cos(g.ref_lon_rad), sl = std::sin(g.ref_lon_rad);
    const double cp = g.cos_ref_lat, sp = g.sin_ref_lat;
    const double U[3] = {cp * cl, cp * sl, sp};
    const double E[3] = {-sl, cl, 0};
    const double N[3] = {-sp * cl, -sp * sl, cp};
    double P[3];
    // Up scales with radius plus elevation, east adds along E, and south subtracts along N. For
    // at(1, 1) that is 10 m east, 10 m north (south = -10) and 120 m up.
    for (int i = 0; i < 3; ++i)
        P[i] = (g.radius + up) * U[i] + east * E[i] - south * N[i];
    // Latitude comes from the height above the equatorial plane against the distance from the
    // axis, which stays defined at the poles.
    const double lat = std::atan2(P[2], std::hypot(P[0], P[1])) * 180.0 / PI;
    double lon = std::atan2(P[1], P[0]) * 180.0 / PI;
    // Keeps the longitude in [-180, 180], the range the antimeridian test checks on both sides.
    lon = std::remainder(lon, 360.0);
    return Point2{lon, lat};
}

// Holds one drawn raster with the geoid, elevation and bounds passed to the build, so a test can
// change any of them before building.
struct network_case
{
    drawn raster;
    UTL_geoid geoid = make_geoid(40.0, 10.0);
    float elevation = 120.0f;
    float bounds[4] = {0, 0, 0, 0};

    // The bounds start at zero and span the raster at CELL metres per cell, index 2 with the width
    // and index 3 with the height. A test that overwrites them does so after this.
    explicit network_case(const std::vector<std::string>& rows) : raster(draw(rows))
    {
        bounds[2] = CELL * raster.width;
        bounds[3] = CELL * raster.height;
    }

    // The expected longitude and latitude of cell (x, y), where x counts cells east and y cells
    // north, at the case's elevation. The tests' expectations place the drawing's bottom row at y
    // = 0.
    Point2 at(int x, int y) const { return expected_lon_lat(geoid, CELL * x, elevation, -CELL * y); }

    // Indices of every nonzero cell in increasing order: the seed list the tests pass for a whole
    // raster.
    std::vector<int> all_cells() const
    {
        std::vector<int> cells;
        for (int i = 0; i < static_cast<int>(raster.cells.size()); ++i)
            if (raster.cells[i] != 0)
                cells.push_back(i);
        return cells;
    }

    // Builds into a fresh list, so the result holds only this call's segments.
    segment_list build(const std::vector<int>& cells)
    {
        segment_list segments;
        UTL_build_network(cells, raster.width, raster.height, raster.cells.data(), bounds, &geoid, elevation,
                          segments);
        return segments;
    }
};

// Equal within a millionth of a degree on each axis, about 0.1 m of latitude, far below one 10 m
// cell.
static bool near(const Point2& a, const Point2& b)
{
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

#define EXPECT_NEAR_POINT(a, b)                                                                              \
    EXPECT_TRUE(near((a), (b))) << "got " << (a).x << "," << (a).y << " want " << (b).x << "," << (b).y

// Cells 1 to 10 of row y = 1 hold 6573829649. The single segment spans the chain's two ends and
// carries 2, the smallest digit on it.
TEST(BuildNetwork, AStraightChainIsOneSegmentTaggedWithItsSmallestValue)
{
    network_case c({"...............",  //
                    ".6573829649.....", //
                    "..............."});
    const segment_list segments = c.build(c.all_cells());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR_POINT(segments[0].first.p1, c.at(1, 1));
    EXPECT_NEAR_POINT(segments[0].first.p2, c.at(10, 1));
    EXPECT_EQ(segments[0].second, 2);
}

// Five 4s stand above a row of eight 3s, sharing column 2. The corner at (2, 1) ends both
// segments, and each segment carries 3 because the corner cell itself is a 3.
TEST(BuildNetwork, AnLShapedChainIsTwoSegmentsMeetingAtTheCorner)
{
    network_case c({"...........", //
                    "..4........", //
                    "..4........", //
                    "..4........", //
                    "..4........", //
                    "..4........", //
                    "..33333333.", //
                    "..........."});
    const segment_list segments = c.build(c.all_cells());
    ASSERT_EQ(segments.size(), 2u);
    // The first node in cell order is the end of the horizontal leg, at row 1.
    EXPECT_NEAR_POINT(segments[0].first.p1, c.at(9, 1));
    EXPECT_NEAR_POINT(segments[0].first.p2, c.at(2, 1));
    EXPECT_NEAR_POINT(segments[1].first.p1, c.at(2, 1));
    EXPECT_NEAR_POINT(segments[1].first.p2, c.at(2, 6));
    EXPECT_EQ(segments[0].second, 3);
    EXPECT_EQ(segments[1].second, 3);
}

// The key of an undirected segment, in expected coordinates' order, to compare sets of segments.
static std::pair<std::pair<long, long>, std::pair<long, long>> undirected(const Segment2& s)
{
    // Coordinates are rounded to whole millionths of a degree, so near-equal ends from different
    // arithmetic get the same key.
    auto key = [](const Point2& p) { return std::make_pair(std::lround(p.x * 1e6), std::lround(p.y * 1e6)); };
    // Ordering the two keys makes a segment and its reverse compare equal, since the traced
    // direction is not checked here.
    return std::minmax(key(s.p1), key(s.p2));
}

// A T whose stem rises from (6, 1) to (6, 4) and whose bar runs from (2, 1) to (10, 1). The
// junction is a node, and each of its three arms must appear once as a segment from it to the
// arm's end, in either direction.
TEST(BuildNetwork, AJunctionStartsThreeChainsEachTracedOnce)
{
    network_case c({"...........", //
                    "......#....", //
                    "......#....", //
                    "......#....", //
                    "..#########", // the right arm reaches the edge, which counts as clear
                    "..........."});
    const segment_list segments = c.build(c.all_cells());
    ASSERT_EQ(segments.size(), 3u);
    std::set<decltype(undirected(Segment2{}))> got, want;
    for (const auto& s : segments)
        got.insert(undirected(s.first));
    for (const Point2& end : {c.at(2, 1), c.at(10, 1), c.at(6, 4)})
        want.insert(undirected(Segment2{c.at(6, 1), end}));
    EXPECT_EQ(got, want);
}

// The segments, end to end, form one closed path through `start`; returns its points in order.
static std::vector<Point2> closed_path(const segment_list& segments)
{
    // Each segment's p2 must meet the next segment's p1, the last wrapping to the first. The path
    // lists the p1s, so it holds every segment start once.
    std::vector<Point2> path;
    for (size_t k = 0; k < segments.size(); ++k)
    {
        path.push_back(segments[k].first.p1);
        EXPECT_NEAR_POINT(segments[k].first.p2, segments[(k + 1) % segments.size()].first.p1);
    }
    return path;
}

static bool contains(const std::vector<Point2>& points, const Point2& p)
{
    return std::any_of(points.begin(), points.end(), [&](const Point2& q) { return near(p, q); });
}

// A square ring of # with a 2 on its right side and no end or junction.
TEST(BuildNetwork, AClosedLoopWithoutANodeIsTracedOnce)
{
    network_case c({"..................", //
                    ".###############..", //
                    ".#.............#..", //
                    ".#.............#..", //
                    ".#.............#..", //
                    ".#.............2..", //
                    ".#.............#..", //
                    ".#.............#..", //
                    ".#.............#..", //
                    ".###############..", //
                    ".................."});
    // Built twice: from every cell, and from the single cell at (15, 5), the 2, as the only seed.
    // Both builds must trace the whole ring.
    for (const std::vector<int>& cells : {c.all_cells(), std::vector<int>{5 * c.raster.width + 15}})
    {
        const segment_list segments = c.build(cells);
        // At least one segment per side, since every corner must be a segment start on the closed
        // path.
        ASSERT_GE(segments.size(), 4u);
        const std::vector<Point2> path = closed_path(segments);
        for (const Point2& corner : {c.at(1, 1), c.at(15, 1), c.at(15, 9), c.at(1, 9)})
            EXPECT_TRUE(contains(path, corner));
        // Every segment carries 1, including the one through the 2.
        for (const auto& s : segments)
            EXPECT_EQ(s.second, 1);
    }
}

// A ring with a 3 beside its left side at (1, 4). The cell the 3 touches, (2, 4), becomes a node
// that both the spur and the loop run through.
TEST(BuildNetwork, ALoopThroughANodeIsTracedOnceBesideItsSpur)
{
    network_case c({"..................", //
                    "..##############..", //
                    "..#............#..", //
                    "..#............#..", //
                    "..#............#..", //
                    ".3#............#..", //
                    "..#............#..", //
                    "..#............#..", //
                    "..##############..", //
                    ".................."});
    const segment_list segments = c.build(c.all_cells());
    ASSERT_GE(segments.size(), 5u);
    // The spur, from its end to the node, comes first and once.
    EXPECT_NEAR_POINT(segments[0].first.p1, c.at(1, 4));
    EXPECT_NEAR_POINT(segments[0].first.p2, c.at(2, 4));
    EXPECT_EQ(segments[0].second, 1);
    // Everything after the spur must close on itself and start at the node.
    const segment_list loop(segments.begin() + 1, segments.end());
    const std::vector<Point2> path = closed_path(loop);
    EXPECT_NEAR_POINT(path.front(), c.at(2, 4));
    // No undirected segment may appear twice among all of them, spur included.
    std::set<decltype(undirected(Segment2{}))> seen;
    for (const auto& s : segments)
        EXPECT_TRUE(seen.insert(undirected(s.first)).second) << "a segment was traced twice";
    for (const Point2& corner : {c.at(2, 1), c.at(15, 1), c.at(15, 8), c.at(2, 8)})
        EXPECT_TRUE(contains(path, corner));
}

// One default segment is already in the list; the build must leave it and add the chain after it.
TEST(BuildNetwork, ASegmentListIsAppendedTo)
{
    network_case c({"......", ".####.", "......"});
    segment_list segments(1);
    UTL_build_network(c.all_cells(), c.raster.width, c.raster.height, c.raster.cells.data(), c.bounds,
                      &c.geoid, c.elevation, segments);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NEAR_POINT(segments[1].first.p1, c.at(1, 1));
}

// 0.0005 degrees of longitude at 35° S is about 46 m. The chain's west end at 10 m east stays
// below 180, while its east end at 140 m east wraps to just above -180.
TEST(BuildNetwork, LongitudesPastTheAntimeridianWrap)
{
    network_case c({"................", //
                    ".##############.", //
                    "................"});
    c.geoid = make_geoid(-35.0, 179.9995);
    const segment_list segments = c.build(c.all_cells());
    ASSERT_EQ(segments.size(), 1u);
    const Segment2& s = segments[0].first;
    EXPECT_GT(s.p1.x, 179.0);
    EXPECT_LT(s.p2.x, -179.0);
    EXPECT_NEAR_POINT(s.p1, c.at(1, 1));
    EXPECT_NEAR_POINT(s.p2, c.at(14, 1));
}

// A thinned ring is a loop; erosion keeps it and the network traces it.
TEST(BuildNetwork, TracesTheLoopThatErosionLeavesOfARing)
{
    // An 8 by 6 ring of # around a 2 by 2 hole.
    network_case c({"............", //
                    "..########..", //
                    "..########..", //
                    "..###..###..", //
                    "..###..###..", //
                    "..########..", //
                    "..########..", //
                    "............"});
    std::vector<int> kept;
    // The erosion both lists the surviving cells and rewrites the same buffer, which the build
    // then reads for the tags.
    UTL_erode_buffer(c.raster.width, c.raster.height, c.raster.cells.data(), kept);
    const segment_list segments = c.build(kept);
    ASSERT_GE(segments.size(), 3u);
    for (const auto& s : segments)
        EXPECT_GE(s.second, 2) << "every surviving cell was raised by the erosion";
}

// Sizes whose cells outnumber an int, with bounds that give a positive tolerance: refused before a cell
// is read, so the small raster stands in for them.
TEST(BuildNetwork, ARasterWhoseCellsOutnumberAnIntIsRefused)
{
    // 65536 × 32768 is 2^31 and 46341 × 46341 is 2147488281, each just above INT_MAX; INT_MAX × 3
    // is far above it.
    const std::pair<int, int> sizes[] = {{65536, 32768}, {46341, 46341}, {INT_MAX, 3}};
    for (const auto& size : sizes)
    {
        network_case c({".....", ".###.", "....."});
        // Bounds of 1e9 on both axes keep the tolerance positive, so only the cell count can cause
        // the refusal.
        c.bounds[2] = 1e9f;
        c.bounds[3] = 1e9f;
        segment_list segments;
        // The refusal is reported on standard output, captured here to check for the word.
        testing::internal::CaptureStdout();
        UTL_build_network(c.all_cells(), size.first, size.second, c.raster.cells.data(), c.bounds, &c.geoid,
                          c.elevation, segments);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(segments.empty()) << size.first << " x " << size.second;
        EXPECT_NE(said.find("refused"), std::string::npos) << said;
    }
}

// One bounds case: its name becomes the test's name, and width replaces the raster's own width.
struct refused_case
{
    const char* name;
    float bounds[4];
    int width;
};

class BuildNetworkRefuses : public testing::TestWithParam<refused_case>
{
};

TEST_P(BuildNetworkRefuses, ANonPositiveToleranceAppendsNothing)
{
    const refused_case& p = GetParam();
    network_case c({".....", ".###.", "....."});
    // The case's bounds replace the ones derived from the raster.
    std::copy(p.bounds, p.bounds + 4, c.bounds);
    segment_list segments;
    testing::internal::CaptureStdout();
    UTL_build_network(c.all_cells(), p.width, c.raster.height, c.raster.cells.data(), c.bounds, &c.geoid,
                      c.elevation, segments);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(segments.empty());
    EXPECT_NE(said.find("refused"), std::string::npos) << said;
}

// Four bounds the build must refuse: x and y running backwards, x running back by more than y runs
// forward, a single corner with no extent, and a zero width with positive bounds.
INSTANTIATE_TEST_SUITE_P(Bounds, BuildNetworkRefuses,
                         testing::Values(refused_case{"decreasing", {50, 30, 0, 0}, 5},
                                         refused_case{"decreasing_x_outweighs_y", {500, 0, 0, 30}, 5},
                                         refused_case{"no_extent", {7, 7, 7, 7}, 5},
                                         refused_case{"no_width", {0, 0, 50, 30}, 0}),
                         [](const testing::TestParamInfo<refused_case>& param_info)
                         { return std::string(param_info.param.name); });
