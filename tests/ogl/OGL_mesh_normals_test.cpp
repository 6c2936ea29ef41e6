// labels: unit
// Mesh normals of known shapes: flat faces up, down and degenerate, counts that stop short of a whole face,
// quad strips that bend and fold, an indexed mesh where only upward faces count, and the upward fill.
// Arrays are sized exactly, so a read past the last face shows under the address sanitizer.
#include "core/OGL/OGL_mesh_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct dvec
{
    double x, y, z;
};

// (C - A) x (B - A), normalised, in double precision: the expected normals are computed here.
dvec expected_normal(const float* a, const float* b, const float* c)
{
    // u = C − A and v = B − A, then n = u × v. For the "up" face, u = (0, 0, 1) and v = (1, 0, 0),
    // which gives n = (0, 1, 0).
    const dvec u{double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const dvec v{double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    dvec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A coincident or collinear face has no direction, and (0, 1, 0) is the fallback the code
    // under test must match.
    if (len == 0)
        return {0, 1, 0};
    return {n.x / len, n.y / len, n.z / len};
}

void expect_normal(const float* n, const dvec& want, const char* what)
{
    // A tolerance of 1e-6 absorbs the difference between float results and these double-precision
    // expectations.
    EXPECT_NEAR(n[0], want.x, 1e-6) << what;
    EXPECT_NEAR(n[1], want.y, 1e-6) << what;
    EXPECT_NEAR(n[2], want.z, 1e-6) << what;
}

struct face_case
{
    const char* label;
    float a[3], b[3], c[3];
};

// "down" is "up" with b and c swapped. Two faces are degenerate, and "tilted" has no zero
// component.
const face_case k_faces[] = {
    {"up", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    {"down", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
    {"coincident", {2, 2, 2}, {2, 2, 2}, {2, 2, 2}},
    {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
    {"tilted", {0.5f, -1, 2}, {3, 0.25f, 1}, {-1, 2, 0.75f}},
};

TEST(MeshNormals, TrianglesGetOneNormalEachInAnInterleavedArray)
{
    const int stride = 6;
    std::vector<float> v;
    for (const face_case& f : k_faces)
        for (const float* p : {f.a, f.b, f.c})
            v.insert(v.end(), {p[0], p[1], p[2], 7, 7, 7});
    const std::vector<float> before = v;
    OGL_calc_tri_normals(v.data(), v.data() + 3, int(v.size() / stride), stride);
    for (size_t f = 0; f < std::size(k_faces); ++f)
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = (3 * f + k) * stride;
            expect_normal(&v[at + 3], expected_normal(k_faces[f].a, k_faces[f].b, k_faces[f].c),
                          k_faces[f].label);
            // Only each position's x is compared against its value before the call.
            EXPECT_EQ(v[at], before[at]) << "positions stay";
        }
    // A tolerance of 0 makes these exact equalities.
    EXPECT_NEAR(v[4], 1.0f, 0) << "up";
    EXPECT_NEAR(v[stride * 3 + 4], -1.0f, 0) << "down";
    // stride * 6 is the first vertex of the third face, the coincident one.
    EXPECT_EQ(v[stride * 6 + 4], 1.0f) << "degenerate falls back to up";
}

TEST(MeshNormals, OnlyWholeFacesAreReadAndWritten)
{
    // Two triangles' worth of positions and five vertices' worth of normals: the sixth is never touched.
    const std::vector<float> pos = {0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 5, 5, 6, 6, 6};
    std::vector<float> nrm(15, -9.0f);
    // Five vertices hold one whole triangle, so only nrm[0..8] are written and the last two
    // vertices' slots keep the -9 sentinel.
    OGL_calc_tri_normals(pos.data(), nrm.data(), 5, 3);
    EXPECT_EQ(nrm[1], 1.0f);
    for (int i = 9; i < 15; ++i)
        EXPECT_EQ(nrm[i], -9.0f);

    const std::vector<float> quad = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 3, 3, 3, 4, 4, 4};
    std::vector<float> qn(18, -9.0f);
    // Six vertices hold one whole quad. Its corners (0,0,0), (1,0,0) and (0,0,1) face up, and the
    // last two vertices keep -9.
    OGL_calc_quad_normals(quad.data(), qn.data(), 6, 3);
    for (int k = 0; k < 4; ++k)
        expect_normal(&qn[3 * k], {0, 1, 0}, "quad from its first three corners");
    for (int i = 12; i < 18; ++i)
        EXPECT_EQ(qn[i], -9.0f);
}

// A strip of pairs (x, h, 0) and (x, h, -1), x and h given per pair.
std::vector<float> strip(const std::vector<std::pair<float, float>>& pairs)
{
    std::vector<float> v;
    for (const auto& p : pairs)
        v.insert(v.end(), {p.first, p.second, 0, p.first, p.second, -1});
    return v;
}

dvec strip_face(const std::vector<float>& v, int k)
{
    // Face k uses vertices 2k, 2k+1 and 2k+2, that is, pair k and the first vertex of pair k+1.
    // For the first pair of a flat strip this gives u = (1,0,0), v = (0,0,−1) and n = (0,1,0).
    return expected_normal(&v[6 * k], &v[6 * k + 3], &v[6 * k + 6]);
}

TEST(MeshNormals, AStripPairBetweenTwoFacesTakesTheirNormalisedSum)
{
    const std::vector<float> v = strip({{0, 0}, {1, 0}, {2, 0.5f}, {3, 0.5f}});
    std::vector<float> n(v.size(), 0);
    // Eight vertices make four pairs and three faces.
    OGL_calc_quad_strip_normals(v.data(), n.data(), 8, 3);
    const dvec f0 = strip_face(v, 0), f1 = strip_face(v, 1), f2 = strip_face(v, 2);
    EXPECT_NEAR(f0.y, 1.0, 1e-9) << "this strip faces up";
    auto sum = [](const dvec& a, const dvec& b)
    {
        const dvec s{a.x + b.x, a.y + b.y, a.z + b.z};
        const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        return dvec{s.x / len, s.y / len, s.z / len};
    };
    // The end pairs take their single face's normal; each inner pair takes the normalised sum of
    // the faces on either side.
    const dvec want[4] = {f0, sum(f0, f1), sum(f1, f2), f2};
    for (int pair = 0; pair < 4; ++pair)
        for (int k = 0; k < 2; ++k)
            expect_normal(&n[6 * pair + 3 * k], want[pair], "pair");
}

TEST(MeshNormals, AStripThatFoldsBackKeepsTheEarlierFaceAtTheFold)
{
    // The third pair lies back at x = 0. Face 1 works out to the direction (−0.1, −1, 0), which
    // points down against face 0's (0, 1, 0).
    const std::vector<float> v = strip({{0, 0}, {1, 0}, {0, 0.1f}});
    std::vector<float> n(v.size(), 0);
    OGL_calc_quad_strip_normals(v.data(), n.data(), 6, 3);
    const dvec f0 = strip_face(v, 0), f1 = strip_face(v, 1);
    ASSERT_LT(f0.x * f1.x + f0.y * f1.y + f0.z * f1.z, 0) << "the faces oppose";
    expect_normal(&n[0], f0, "first");
    expect_normal(&n[6], f0, "fold");
    expect_normal(&n[12], f1, "last");
}

TEST(MeshNormals, AStripOfFewerThanTwoPairsGetsNothing)
{
    for (int count : {0, 1, 2, 3})
    {
        const std::vector<float> v = {0, 0, 0, 0, 0, -1, 1, 0, 0};
        // Counts 0 to 3 give at most one pair and so no face. The buffer holds at least one
        // vertex, so a stray write would change a -9.
        std::vector<float> n(size_t(3) * std::max(count, 1), -9.0f);
        OGL_calc_quad_strip_normals(v.data(), n.data(), count, 3);
        for (float value : n)
            EXPECT_EQ(value, -9.0f) << count;
    }
    // Five vertices: two pairs, the fifth left alone.
    const std::vector<float> v = {0, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0, -1, 9, 9, 9};
    std::vector<float> n(15, -9.0f);
    OGL_calc_quad_strip_normals(v.data(), n.data(), 5, 3);
    // n[9] is the second vertex of the second pair. The single face points up, and n[12], the
    // fifth vertex, keeps its sentinel.
    expect_normal(&n[9], {0, 1, 0}, "second pair");
    EXPECT_EQ(n[12], -9.0f);
}

TEST(MeshNormals, AnIndexedMeshAveragesItsUpwardFacesOnly)
{
    // A roof: two faces up the left slope and one up the right share the ridge 1-2; the ridge's underside
    // (3, 2, 1) faces down, vertex 6 only belongs to a downward face and vertex 5 to none.
    std::vector<std::vector<float>> records = {
        {0, 0, 0, 9, 9, 9}, {1, 1, 0, 9, 9, 9}, {1, 1, 1, 9, 9, 9}, {2, 0, 0, 9, 9, 9},
        {0, 0, 1, 9, 9, 9}, {5, 5, 5, 9, 9, 9}, {2, 0, 1, 9, 9, 9},
    };
    // Each record is a separate allocation reached through a pointer, with its normal at offset 3.
    std::vector<float*> v;
    for (auto& r : records)
        v.push_back(r.data());
    // Seventeen indices make five whole triangles and two leftovers. The expected loop below stops
    // at the same five.
    const std::vector<int> idx = {0, 1, 4, 1, 2, 4, 1, 3, 2, 3, 2, 1, 3, 2, 6, 0, 1};
    OGL_calc_tri_mesh_normals(v.data(), v.data() + v.size(), idx.data(), idx.data() + idx.size(), 123, 3);
    std::vector<dvec> sums(v.size(), dvec{0, 0, 0});
    for (size_t t = 0; t + 3 <= idx.size(); t += 3)
    {
        const dvec n = expected_normal(v[idx[t]], v[idx[t + 1]], v[idx[t + 2]]);
        // Faces with y ≤ 0, whether pointing down or standing vertical, add nothing to any vertex.
        if (n.y <= 0)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            sums[idx[t + k]].x += n.x;
            sums[idx[t + k]].y += n.y;
            sums[idx[t + k]].z += n.z;
        }
    }
    int upward_users = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const dvec s = sums[i];
        const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        // A vertex with no upward face expects (0, 1, 0).
        const dvec want = len == 0 ? dvec{0, 1, 0} : dvec{s.x / len, s.y / len, s.z / len};
        upward_users += len > 0;
        expect_normal(v[i] + 3, want, "vertex");
        EXPECT_EQ(v[i][0], records[i][0]);
    }
    EXPECT_EQ(upward_users, 5) << "vertices 5 and 6 have no upward face";
}

TEST(MeshNormals, AnIndexedTriangleReachingOutsideTheRecordsIsSkipped)
{
    std::vector<float> a = {0, 0, 0, 0, 0, 0}, b = {1, 0, 0, 0, 0, 0}, c = {0, 0, -1, 0, 0, 0};
    std::vector<float*> v = {a.data(), b.data(), c.data()};
    // Only (0, 2, 1) lies inside the three records. (0, 1, 3) reaches past the end, and (−1, 0, 1)
    // reaches before the start.
    const std::vector<int> idx = {0, 2, 1, 0, 1, 3, -1, 0, 1};
    OGL_calc_tri_mesh_normals(v.data(), v.data() + 3, idx.data(), idx.data() + idx.size(), 0, 3);
    // Taken in the order a, c, b, this gives u = (1,0,0), v = (0,0,−1) and n = (0,1,0). The face
    // points up, so it is averaged in and gives all three vertices the same normal.
    const dvec want = expected_normal(a.data(), c.data(), b.data());
    for (float* r : v)
        expect_normal(r + 3, want, "only the first triangle counts");
}

TEST(MeshNormals, UpNormalsFillTheirSlotsOnly)
{
    std::vector<float> n(12, -9.0f);
    // Three slots of stride 4: each slot's y becomes 1 and its fourth float keeps -9.
    OGL_up_normals(n.data(), 3, 4);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(n[4 * k + 1], 1.0f);
        EXPECT_EQ(n[4 * k + 3], -9.0f);
    }
    // A count of 0 leaves n[3] at -9.
    OGL_up_normals(n.data(), 0, 4);
    EXPECT_EQ(n[3], -9.0f);
}
} // namespace
