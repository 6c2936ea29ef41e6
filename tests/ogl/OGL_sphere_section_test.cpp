// labels: unit
// Sphere sections against an independent double-precision computation: points on the sphere in
// earth-centred coordinates, projected on the east, up and north axes of the reference point.
#include "core/OGL/OGL_sphere_section.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace
{
constexpr double k_pi = 3.14159265358979323846;

struct vec
{
    double x, y, z;
};

vec operator-(vec a, vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(vec a, vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

vec normalised(vec v)
{
    const double length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// The reference point's frame in earth-centred coordinates.
struct frame
{
    double radius;
    vec origin, east, up, north;
};

frame make_frame(double radius, double lat_deg, double lon_deg)
{
    const double la = lat_deg * k_pi / 180, lo = lon_deg * k_pi / 180;
    const vec up = {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
    return {radius,
            {radius * up.x, radius * up.y, radius * up.z},
            {-std::sin(lo), std::cos(lo), 0},
            up,
            {-std::sin(la) * std::cos(lo), -std::sin(la) * std::sin(lo), std::cos(la)}};
}

vec earth_point(double radius, double lat_deg, double lon_deg)
{
    const double la = lat_deg * k_pi / 180, lo = lon_deg * k_pi / 180;
    return {radius * std::cos(la) * std::cos(lo), radius * std::cos(la) * std::sin(lo),
            radius * std::sin(la)};
}

// A direction or a point (relative to the origin) in the local frame: x east, y up, z south.
vec local(const frame& f, vec v)
{
    return {dot(v, f.east), dot(v, f.up), -dot(v, f.north)};
}

UTL_geoid geoid_at(double radius, double lat_deg, double lon_deg)
{
    UTL_geoid g;
    g.radius = radius;
    g.ref_lon_rad = lon_deg * k_pi / 180;
    g.sin_ref_lat = std::sin(lat_deg * k_pi / 180);
    g.cos_ref_lat = std::cos(lat_deg * k_pi / 180);
    g.ref_lon_deg = float(lon_deg);
    return g;
}

struct section
{
    std::vector<float> vertices; // 12 floats each
    std::vector<int> indices;
    int base = 0;
};

// Builds a section in a new client-memory group; `before` vertices recorded first move the base index.
section build(UTL_geoid geoid, std::vector<float> bounds, std::vector<float> texture, int columns, int rows,
              float altitude, bool triangles, float* corners, int before = 0)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* list = xdl_allocate(group, triangles ? GL_TRIANGLES : GL_QUADS, 1, 1, 1, 0, 0);
    std::vector<float> zeros(size_t(before) * 4, 0.0f);
    xdl_add_command(list, GL_POINTS, before, zeros.data(), zeros.data(), zeros.data(), zeros.data(), nullptr);
    EXPECT_EQ(OGL_make_sphere_section(group, list, &geoid, bounds.data(), texture.data(), columns, rows,
                                      altitude, triangles, corners),
              list);
    xdl_finish(list, nullptr);
    xdl_finalize_group(group);
    const float* pos = nullptr;
    const int* indices = nullptr;
    int count = 0, index_count = 0, stride = 0;
    xdl_get_data(list, &pos, nullptr, nullptr, nullptr, nullptr, &indices, &count, &index_count, &stride);
    EXPECT_EQ(stride, 12);
    section out;
    out.vertices.assign(pos + 12 * before, pos + 12 * count);
    out.indices.assign(indices + before, indices + index_count);
    out.base = before;
    xdl_destroy(list);
    return out;
}

void expect_near(const float* got, vec want, double tolerance, const char* what)
{
    EXPECT_NEAR(got[0], want.x, tolerance) << what;
    EXPECT_NEAR(got[1], want.y, tolerance) << what;
    EXPECT_NEAR(got[2], want.z, tolerance) << what;
}

struct grid_case
{
    const char* label;
    double radius, ref_lat, ref_lon;
    std::vector<float> bounds;
    int columns, rows;
    float altitude;
};

void PrintTo(const grid_case& c, std::ostream* out)
{
    *out << c.label;
}

class SphereSectionGrid : public testing::TestWithParam<grid_case>
{
};

// Every vertex against the earth-centred computation: position, outward normal, the chord to the next
// column's longitude as the packed tangent colour, and texture coordinates across the rectangle.
TEST_P(SphereSectionGrid, VerticesMatchAnEarthCentredComputation)
{
    const grid_case& c = GetParam();
    const frame f = make_frame(c.radius, c.ref_lat, c.ref_lon);
    const std::vector<float> texture = {0.25f, 1.0f, 0.75f, 0.0f};
    const section s = build(geoid_at(c.radius, c.ref_lat, c.ref_lon), c.bounds, texture, c.columns, c.rows,
                            c.altitude, true, nullptr);
    ASSERT_EQ(s.vertices.size(), size_t(12 * (c.columns + 1) * (c.rows + 1)));
    const double w = c.radius + c.altitude;
    const double tolerance = 2e-7 * w;
    for (int i = 0; i <= c.rows; ++i)
        for (int j = 0; j <= c.columns; ++j)
        {
            SCOPED_TRACE("row " + std::to_string(i) + " column " + std::to_string(j));
            const double lon = c.bounds[0] + (c.bounds[2] - c.bounds[0]) * j / c.columns;
            const double lat = c.bounds[1] + (c.bounds[3] - c.bounds[1]) * i / c.rows;
            const double next = c.bounds[0] + (c.bounds[2] - c.bounds[0]) * (j + 1) / c.columns;
            const vec p = earth_point(w, lat, lon);
            const float* v = &s.vertices[size_t(12 * (i * (c.columns + 1) + j))];
            expect_near(v, local(f, p - f.origin), tolerance, "position");
            expect_near(v + 3, local(f, normalised(p)), 1e-6, "normal");
            const vec chord = local(f, normalised(earth_point(w, lat, next) - p));
            expect_near(v + 6, {0.5 * chord.x + 0.5, 0.5 * chord.y + 0.5, 0.5 * chord.z + 0.5}, 1e-5,
                        "colour");
            EXPECT_EQ(v[9], 1.0f);
            EXPECT_NEAR(v[10], 0.25 + 0.5 * j / c.columns, 1e-6);
            EXPECT_NEAR(v[11], 1.0 - double(i) / c.rows, 1e-6);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SphereSectionGrid,
    testing::Values(
        grid_case{"mid_latitude", 6371000.0, 47.5, 8.25, {7.5f, 47.0f, 9.0f, 48.0f}, 6, 4, 250.0f},
        grid_case{"southern_west_of_reference",
                  6371000.0,
                  -33.9,
                  151.2,
                  {150.0f, -34.5f, 151.0f, -33.5f},
                  3,
                  5,
                  0.0f},
        grid_case{"east_to_west_small_sphere", 1000.0, 10.0, 0.0, {20.0f, 0.0f, -20.0f, 30.0f}, 8, 3, 5.0f}),
    [](const testing::TestParamInfo<grid_case>& param_info) { return std::string(param_info.param.label); });

// The reference point lies at the origin with normal up; 90 degrees east on the equator lies at (R, -R, 0)
// with normal (1, 0, 0). Without rows the one row lies at the mean latitude and no index is made.
TEST(SphereSection, ReferencePointAndQuarterTurnEast)
{
    const double r = 6371000.0;
    float corners[12];
    for (float& v : corners)
        v = 42.0f;
    const section s = build(geoid_at(r, 0, 0), {0, -5, 90, 5}, {0, 0, 1, 1}, 1, 0, 0.0f, true, corners);
    ASSERT_EQ(s.vertices.size(), 24u);
    expect_near(&s.vertices[0], {0, 0, 0}, 1e-6 * r, "reference");
    expect_near(&s.vertices[3], {0, 1, 0}, 1e-7, "reference normal");
    expect_near(&s.vertices[12], {r, -r, 0}, 1e-6 * r, "quarter turn");
    expect_near(&s.vertices[15], {1, 0, 0}, 1e-7, "quarter turn normal");
    EXPECT_TRUE(s.indices.empty());
    // Row 0 is also the last row: (0, 0) and (0, 1) take the first and third slots only.
    expect_near(corners, {0, 1, 0}, 1e-7, "corner (0, 0)");
    expect_near(corners + 6, {1, 0, 0}, 1e-7, "corner (0, columns)");
    for (int k : {3, 4, 5, 9, 10, 11})
        EXPECT_EQ(corners[k], 42.0f) << k;
}

TEST(SphereSection, OneCellIndicesFollowTheBaseIndex)
{
    const UTL_geoid geoid = geoid_at(1000, 0, 0);
    const section tri = build(geoid, {0, 0, 1, 1}, {0, 0, 1, 1}, 1, 1, 0, true, nullptr, 3);
    const int b = tri.base;
    EXPECT_EQ(tri.indices, std::vector<int>({b + 0, b + 2, b + 3, b + 0, b + 3, b + 1}));
    const section quad = build(geoid, {0, 0, 1, 1}, {0, 0, 1, 1}, 1, 1, 0, false, nullptr, 5);
    EXPECT_EQ(quad.indices, std::vector<int>({5 + 0, 5 + 2, 5 + 3, 5 + 1}));
}

// A larger grid: every cell's two triangles share its diagonal, with indices from the vertex numbering.
TEST(SphereSection, GridIndicesCoverEveryCell)
{
    const int columns = 4, rows = 3;
    const section s =
        build(geoid_at(1000, 0, 0), {0, 0, 4, 3}, {0, 0, 1, 1}, columns, rows, 0, true, nullptr);
    ASSERT_EQ(s.indices.size(), size_t(6 * columns * rows));
    size_t at = 0;
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < columns; ++k)
        {
            const int a = i * (columns + 1) + k, b = a + columns + 1;
            EXPECT_EQ(std::vector<int>(s.indices.begin() + long(at), s.indices.begin() + long(at) + 6),
                      std::vector<int>({a, b, b + 1, a, b + 1, a + 1}));
            at += 6;
        }
}

// With no columns every vertex of a row lies at the mean longitude, the tangent is the zero vector packed
// to grey, nothing is indexed, and the slots of the last column are left alone.
TEST(SphereSection, NoColumnsCollapseToTheMeanLongitude)
{
    const double r = 1000;
    const frame f = make_frame(r, 0, 0);
    float corners[12];
    for (float& v : corners)
        v = 42.0f;
    const section s = build(geoid_at(r, 0, 0), {10, 0, 30, 20}, {0, 0, 1, 1}, 0, 2, 0, false, corners);
    ASSERT_EQ(s.vertices.size(), 36u);
    for (int i = 0; i <= 2; ++i)
    {
        const float* v = &s.vertices[size_t(12 * i)];
        expect_near(v, local(f, earth_point(r, 10.0 * i, 20) - f.origin), 1e-6 * r, "position");
        EXPECT_EQ(std::vector<float>(v + 6, v + 10), std::vector<float>({0.5f, 0.5f, 0.5f, 1.0f}));
    }
    EXPECT_TRUE(s.indices.empty());
    expect_near(corners, local(f, normalised(earth_point(r, 0, 20))), 1e-6, "corner (0, 0)");
    expect_near(corners + 3, local(f, normalised(earth_point(r, 20, 20))), 1e-6, "corner (rows, 0)");
    for (int k = 6; k < 12; ++k)
        EXPECT_EQ(corners[k], 42.0f) << k;
}

TEST(SphereSection, CornersHoldTheCornerNormals)
{
    float corners[12] = {};
    const section s = build(geoid_at(1000, 20, 5), {0, 10, 10, 30}, {0, 0, 1, 1}, 2, 3, 0, true, corners);
    const int vertex_of_corner[4] = {0, 3 * 3, 2, 3 * 3 + 2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::vector<float>(corners + 3 * k, corners + 3 * k + 3),
                  std::vector<float>(&s.vertices[size_t(12 * vertex_of_corner[k] + 3)],
                                     &s.vertices[size_t(12 * vertex_of_corner[k] + 6)]))
            << k;
}

// Bounds from east to west run the columns westwards, and the tangent colour points west.
TEST(SphereSection, WestwardBoundsRunWestAndTheTangentPointsWest)
{
    const section s = build(geoid_at(1000, 0, 0), {30, 0, 10, 10}, {0, 0, 1, 1}, 4, 1, 0, true, nullptr);
    for (int j = 0; j < 4; ++j)
    {
        const float* v = &s.vertices[size_t(12 * j)];
        EXPECT_GT(v[0], v[12]) << j;
        EXPECT_LT(v[6], 0.5f) << j;
    }
}

// A list is allocated in the group when none is given, with the format and primitive of the call.
TEST(SphereSection, NewListHasTheSectionFormat)
{
    UTL_geoid geoid = geoid_at(1000, 0, 0);
    float bounds[4] = {0, 0, 1, 1}, texture[4] = {0, 0, 1, 1};
    for (bool triangles : {true, false})
    {
        xdl_group* group = xdl_allocate_group(xdl_storage_sys);
        xdl* list =
            OGL_make_sphere_section(group, nullptr, &geoid, bounds, texture, 2, 2, 0, triangles, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->group, group);
        EXPECT_EQ(list->flags, (triangles ? GL_TRIANGLES : GL_QUADS) * 256 + 1 + 2 + 4);
        EXPECT_EQ(list->vertex_counter, 9);
        xdl_finish(list, nullptr);
        xdl_finalize_group(group);
        EXPECT_EQ(list->index_part.range[1], unsigned(4 * 4 * (triangles ? 6 : 4)));
        xdl_destroy(list);
    }
}

} // namespace
