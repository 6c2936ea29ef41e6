// labels: unit
// Welding, compaction and clipping of indexed meshes, and the bathymetry interpolation over a triangle:
// shared vertices found by their keys (the two zeros as one, NaN keys in a sound order), first use kept,
// every clipped vertex on the kept side, the two sides' areas adding up to the whole, cut vertices shared
// between neighbours, planes acting only inside their spheres.
#include "core/OGL/OGL_mesh.h"

#include "core/memory/UTL_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
TEST(MeshWelding, SixVerticesOfTwoTrianglesBecomeFour)
{
    // A, B, C, C, B, D with a colour after the position; D shares nothing.
    std::vector<float> v = {0, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0, 3, 0, 1, 0, 4, 1, 0, 0, 5, 1, 1, 0, 6};
    std::vector<float*> unique;
    std::vector<int> indices = {42};
    OGL_index(v.data(), 6, 4, 3, unique, indices);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(unique.size(), 4u);
    // The first occurrence supplies the record, whatever the later ones carry after the key.
    EXPECT_EQ(unique[0], &v[0]);
    EXPECT_EQ(unique[1], &v[4]);
    EXPECT_EQ(unique[2], &v[8]);
    EXPECT_EQ(unique[3], &v[20]);
    OGL_index(v.data(), 6, 4, 4, unique, indices);
    EXPECT_EQ(unique.size(), 6u) << "with the colour in the key nothing is shared";

    const std::vector<float> fixed = v;
    std::vector<const float*> read_only;
    OGL_index(fixed.data(), 6, 4, 3, read_only, indices);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(read_only[3], &fixed[20]);
    OGL_index(fixed.data(), 0, 4, 3, read_only, indices);
    EXPECT_TRUE(read_only.empty());
    EXPECT_TRUE(indices.empty());
}

TEST(MeshWelding, ZerosOfEitherSignWeldAndNotANumberKeepsTheOrderSound)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> v = {0.0f, 1, -0.0f, 1, nan, 2, 3, 4, nan, 2, -1, 5, 3, 4, -0.0f, 1};
    std::vector<float*> unique;
    std::vector<int> indices;
    OGL_index(v.data(), 8, 2, 2, unique, indices);
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 1, 2, 1, 3, 2, 0}));
    EXPECT_EQ(unique.size(), 4u);

    // Compared with "<", a NaN would pass for any number and weld these two.
    std::vector<float> w = {5, 1, nan, 1, 5, 1};
    OGL_index(w.data(), 3, 2, 2, unique, indices);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 0}));
}

TEST(MeshWelding, TheFloatKeyOrdersNumbersAndFoldsTheZeros)
{
    const float values[] = {-1e30f, -2.5f, -1e-30f, 0.0f, 1e-30f, 1.0f, 7.5f, 1e30f};
    for (size_t i = 0; i + 1 < std::size(values); ++i)
        EXPECT_LT(OGL_float_key(values[i]), OGL_float_key(values[i + 1])) << values[i];
    EXPECT_EQ(OGL_float_key(-0.0f), OGL_float_key(0.0f));
}

TEST(MeshCompaction, VerticesKeepTheOrderOfFirstUse)
{
    float r[5][3] = {};
    std::vector<float*> v = {r[0], r[1], r[2], r[3], r[4]};
    std::vector<int> idx = {3, 1, 3, 4, 1, 3};
    mesh_compact(v, idx);
    EXPECT_EQ(v, (std::vector<float*>{r[3], r[1], r[4]}));
    EXPECT_EQ(idx, (std::vector<int>{0, 1, 0, 2, 1, 0}));
    std::vector<int> none;
    mesh_compact(v, none);
    EXPECT_TRUE(v.empty());
}

// A mesh whose records live in the test, with the pool for the vertices clipping makes.
struct mesh
{
    std::vector<std::vector<float>> records;
    std::vector<float*> vertices;
    std::vector<int> indices;
    UTL_lazy_mempool pool{4096};
    int length = 4;

    void add(float x, float y, float z, float attribute = 0) { records.push_back({x, y, z, attribute}); }
    void finish()
    {
        vertices.clear();
        for (auto& r : records)
            vertices.push_back(r.data());
    }
};

double area(const float* a, const float* b, const float* c)
{
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

double mesh_area(const std::vector<float*>& v, const std::vector<int>& idx)
{
    double sum = 0;
    for (size_t t = 0; t + 3 <= idx.size(); t += 3)
        sum += area(v[idx[t]], v[idx[t + 1]], v[idx[t + 2]]);
    return sum;
}

// Plane a x + b y + c z + d with a sphere of influence that holds everything.
std::vector<float> plane(float a, float b, float c, float d)
{
    return {a, b, c, d, 0, 0, 0, 1e12f};
}

TEST(MeshClipping, EveryVertexLandsOnTheKeptSideAndTheTwoSidesMakeTheWhole)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    mesh whole;
    // A grid of 8 x 8 quads, two triangles each, lifted by random heights.
    for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i)
            whole.add(float(i), coordinate(random) * 0.1f, float(j), float(i + j));
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
        {
            const int a = j * 9 + i, b = a + 1, c = a + 9, d = c + 1;
            whole.indices.insert(whole.indices.end(), {a, c, b, b, c, d});
        }
    whole.finish();
    const double total = mesh_area(whole.vertices, whole.indices);
    // A slanted plane through the middle; no vertex lies within 0.01 of it.
    const float n[3] = {0.6f, 0.0f, 0.8f}, d = -5.37f;
    for (const float* r : whole.vertices)
        ASSERT_GT(std::fabs(n[0] * r[0] + n[1] * r[1] + n[2] * r[2] + d), 0.01f);
    double sides[2];
    for (int side = 0; side < 2; ++side)
    {
        mesh half;
        half.records = whole.records;
        half.indices = whole.indices;
        half.finish();
        const float sign = side == 0 ? 1.0f : -1.0f;
        const std::vector<float> p = plane(sign * n[0], sign * n[1], sign * n[2], sign * d);
        clip_mesh(half.vertices, half.length, half.indices, p.data(), 1, &half.pool);
        for (const float* r : half.vertices)
            EXPECT_GE(p[0] * r[0] + p[1] * r[1] + p[2] * r[2] + p[3], -0.01f);
        for (int i : half.indices)
            ASSERT_LT(size_t(i), half.vertices.size());
        sides[side] = mesh_area(half.vertices, half.indices);
        EXPECT_GT(sides[side], 0.1 * total);
    }
    EXPECT_NEAR(sides[0] + sides[1], total, 1e-4 * total);
}

struct triangle_case
{
    const char* label;
    float ys[3];      // heights of the three corners; the plane keeps y >= 0
    size_t triangles; // in the result
    bool changed;
};

class MeshClipTriangle : public testing::TestWithParam<triangle_case>
{
};

TEST_P(MeshClipTriangle, ThePolygonKeepsItsKeptSide)
{
    const triangle_case& c = GetParam();
    mesh m;
    m.add(0, c.ys[0], 0);
    m.add(1, c.ys[1], 0);
    m.add(0, c.ys[2], 1);
    m.finish();
    const std::vector<float> p = plane(0, 1, 0, 0);
    std::map<cut_src, int> cuts;
    std::vector<int> out;
    const int tri[3] = {0, 1, 2};
    EXPECT_EQ(clip_triangle(tri, std::back_inserter(out), m.vertices, &m.pool, m.length, cuts, p.data(), 1),
              c.changed);
    EXPECT_EQ(out.size(), 3 * c.triangles);
    for (int i : out)
        EXPECT_GE(m.vertices[i][1], -0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshClipTriangle,
                         testing::Values(triangle_case{"all_kept", {1, 2, 3}, 1, false},
                                         triangle_case{"one_beyond_gives_a_quad", {-1, 2, 3}, 2, true},
                                         triangle_case{"two_beyond_give_a_smaller_one", {-1, -2, 3}, 1, true},
                                         triangle_case{"all_beyond_vanish", {-1, -2, -3}, 0, true},
                                         triangle_case{"inside_the_band_stays", {-0.005f, 2, 3}, 1, false},
                                         triangle_case{"on_the_plane_starts_no_cut", {0, -1, 1}, 1, true}),
                         [](const testing::TestParamInfo<triangle_case>& p)
                         { return std::string(p.param.label); });

TEST(MeshClipping, AQuadFromOneCutCornerFansFromTheFirstKeptEntry)
{
    mesh m;
    m.add(0, -1, 0);
    m.add(2, 1, 0);
    m.add(0, 1, 2);
    m.finish();
    const std::vector<float> p = plane(0, 1, 0, 0);
    std::map<cut_src, int> cuts;
    std::vector<int> out;
    const int tri[3] = {0, 1, 2};
    clip_triangle(tri, std::back_inserter(out), m.vertices, &m.pool, m.length, cuts, p.data(), 1);
    // The walk inserts cut 3 after 0 (edge 0-1) and cut 4 after 2 (edge 2-0); dropping 0 leaves 3, 1, 2, 4.
    EXPECT_EQ(out, (std::vector<int>{3, 1, 2, 3, 2, 4}));
    EXPECT_FLOAT_EQ(m.vertices[3][0], 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[4][2], 1.0f);
}

TEST(MeshClipping, NeighboursShareTheVertexOfTheirCommonCutEdge)
{
    mesh m;
    m.add(0, -1, 0, 10);
    m.add(0, 1, 0, 30);
    m.add(1, 0.5f, 0, 0);
    m.add(-1, 0.5f, 0, 0);
    m.finish();
    m.indices = {0, 1, 2, 1, 0, 3};
    const std::vector<float> p = plane(0, 1, 0, 0);
    clip_mesh(m.vertices, m.length, m.indices, p.data(), 1, &m.pool);
    // The cut of edge 0-1 lies at y = 0, its attribute interpolated along y (the dominant axis): 20.
    int at_cut = 0;
    for (const float* r : m.vertices)
        if (r[1] == 0.0f && r[0] == 0.0f)
        {
            ++at_cut;
            EXPECT_FLOAT_EQ(r[3], 20.0f);
        }
    EXPECT_EQ(at_cut, 1) << "one vertex for the shared edge";
    // Vertex 0 is cut away; 1, 2, 3 stay beside the shared cut and one more cut for each triangle.
    EXPECT_EQ(m.vertices.size(), 6u);
}

TEST(MeshClipping, APlaneActsOnlyInsideItsSphere)
{
    mesh m;
    m.add(10, -1, 10);
    m.add(11, -1, 10);
    m.add(10, -1, 11);
    m.add(0, -1, 0);
    m.add(1, -1, 0);
    m.add(0, -1, 1);
    m.add(50, 50, 50); // used by nothing
    m.finish();
    m.indices = {0, 1, 2, 3, 4, 5};
    // Cuts away y < 0, but only near the origin (radius 3).
    const std::vector<float> p = {0, 1, 0, 0, 0, 0, 0, 9};
    clip_mesh(m.vertices, m.length, m.indices, p.data(), 1, &m.pool);
    ASSERT_EQ(m.indices.size(), 3u);
    EXPECT_EQ(m.vertices.size(), 3u) << "compacted after a change";
    EXPECT_EQ(m.vertices[m.indices[0]][0], 10.0f) << "the far triangle passes although it lies below";
}

TEST(MeshClipping, NothingCutLeavesTheListsAsTheyWere)
{
    mesh m;
    m.add(0, 1, 0);
    m.add(1, 1, 0);
    m.add(0, 1, 1);
    m.add(9, 9, 9); // unused, and kept: nothing changed
    m.finish();
    m.indices = {2, 0, 1, 1};
    const std::vector<float*> before = m.vertices;
    const std::vector<float> p = plane(0, 1, 0, 0);
    clip_mesh(m.vertices, m.length, m.indices, p.data(), 1, &m.pool);
    EXPECT_EQ(m.indices, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(m.vertices, before);
}

TEST(MeshClipping, SidesLongestAxesAndParallelEdges)
{
    float r[1][3] = {{0, 0, 0}};
    std::vector<float*> v = {r[0]};
    struct side_case
    {
        float d;
        int side;
    };
    for (const side_case& c : {side_case{-0.02f, -1}, side_case{-0.01f, 0}, side_case{0.0f, 0},
                               side_case{0.01f, 0}, side_case{0.02f, 1}})
    {
        std::pair<int, int> e{0, 7};
        const float p[4] = {0, 1, 0, c.d};
        test_clip_vert(e, p, v);
        EXPECT_EQ(e.second, c.side) << c.d;
    }
    std::pair<int, int> e{0, 0};
    const float inside[4] = {1, 0, 0, 1}, edge[4] = {1, 0, 0, 0.999f};
    EXPECT_FALSE(test_cull_vert(e, inside, v));
    EXPECT_TRUE(test_cull_vert(e, edge, v));

    const float a[3] = {1, -3, 3}, b[3] = {-2, 2, 1}, c[1] = {5};
    EXPECT_EQ(longest_coord(a, 3), 1) << "ties keep the lower index";
    EXPECT_EQ(longest_coord(b, 3), 0);
    EXPECT_EQ(longest_coord(c, 1), 0);

    mesh m;
    m.add(0, 1, 0, 2);
    m.add(4, 1, 0, 6);
    m.finish();
    std::map<cut_src, int> cuts;
    const float parallel[4] = {0, 1, 0, 0};
    const int made = find_make_cut(1, 0, m.vertices, &m.pool, m.length, parallel, 0, cuts);
    EXPECT_FLOAT_EQ(m.vertices[made][0], 2.0f) << "an edge parallel to the plane is cut at its middle";
    EXPECT_FLOAT_EQ(m.vertices[made][3], 4.0f);
    EXPECT_EQ(find_make_cut(0, 1, m.vertices, &m.pool, m.length, parallel, 0, cuts), made);
    EXPECT_NE(find_make_cut(0, 1, m.vertices, &m.pool, m.length, parallel, 1, cuts), made);
}

// Bathymetry records: x, y, z, then two values to fill.
struct bathy_case
{
    const char* label;
    float x, z;
    float want[2];
};

class BathyInterp : public testing::TestWithParam<bathy_case>
{
};

const float k_a[5] = {0, 0, 0, 10, 100}, k_b[5] = {4, 0, 0, 20, 200}, k_c[5] = {0, 0, 4, 30, 300};

TEST_P(BathyInterp, BarycentricWeightsOverTheHorizontalPlane)
{
    const bathy_case& c = GetParam();
    float out[10] = {c.x, 7, c.z, -1, -1, c.x, 7, c.z, -1, -1};
    OGL_bathy_interp(k_a, k_b, k_c, out, 2, 5, 3, 5);
    for (int r = 0; r < 2; ++r)
    {
        EXPECT_NEAR(out[5 * r + 3], c.want[0], 1e-4);
        EXPECT_NEAR(out[5 * r + 4], c.want[1], 1e-4);
        EXPECT_EQ(out[5 * r + 1], 7.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, BathyInterp,
                         testing::Values(bathy_case{"corner_a", 0, 0, {10, 100}},
                                         bathy_case{"corner_b", 4, 0, {20, 200}},
                                         bathy_case{"corner_c", 0, 4, {30, 300}},
                                         bathy_case{"centroid", 4.0f / 3, 4.0f / 3, {20, 200}},
                                         bathy_case{"mid_bc", 2, 2, {25, 250}},
                                         bathy_case{"outside_extrapolates", 8, 0, {30, 300}}),
                         [](const testing::TestParamInfo<bathy_case>& p)
                         { return std::string(p.param.label); });

TEST(BathyInterpolation, CollinearCornersCopyTheFirstAndEmptyRangesWriteNothing)
{
    const float a[4] = {0, 0, 0, 5}, b[4] = {1, 0, 1, 6}, c[4] = {2, 0, 2, 7};
    float out[4] = {9, 9, 3, -1};
    OGL_bathy_interp(a, b, c, out, 1, 4, 3, 4);
    EXPECT_EQ(out[3], 5.0f);
    float untouched[4] = {1, 1, 1, -1};
    OGL_bathy_interp(k_a, k_b, k_c, untouched, 0, 4, 3, 4);
    OGL_bathy_interp(k_a, k_b, k_c, untouched, 1, 4, 3, 3);
    EXPECT_EQ(untouched[3], -1.0f);
}

TEST(BathyInterpolation, FillingThePositionStillUsesTheOldPosition)
{
    // Filling floats 0 to 4 rewrites x and z too; every value comes from the (x, z) held before.
    float out[5] = {4, 0, 0, -1, -1};
    OGL_bathy_interp(k_a, k_b, k_c, out, 1, 5, 0, 5);
    for (int m = 0; m < 5; ++m)
        EXPECT_FLOAT_EQ(out[m], k_b[m]) << m;
}
} // namespace
