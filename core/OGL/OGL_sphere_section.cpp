#include "core/OGL/OGL_sphere_section.h"

#include "core/OGL/OGL_camera.h"

#include <GL/gl.h>

#include <cmath>

// The degrees-to-radians factor as the double the mapping has always used.
constexpr double k_degrees_to_radians = 0.017453292519943278;

namespace
{
struct point
{
    double x, y, z;
};
} // namespace

// Latitude and longitude (radians, longitude from the reference) at altitude h, in the local frame.
static point local_position(const UTL_geoid& geoid, double latitude, double longitude, double h)
{
    const double w = geoid.radius + h;
    const double s = geoid.sin_ref_lat, c = geoid.cos_ref_lat;
    const double x = w * std::cos(latitude) * std::sin(longitude);
    const double y1 = w * std::cos(latitude) * std::cos(longitude) - geoid.radius * c;
    const double z1 = -w * std::sin(latitude) + geoid.radius * s;
    return {x, c * y1 - s * z1, c * z1 + s * y1};
}

static point unit(point v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0)
        return {v.x / length, v.y / length, v.z / length};
    return v;
}

static void store(float* out, point v)
{
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

// The corner slot of vertex (i, j), the first match in the order (0, 0), (rows, 0), (0, columns),
// (rows, columns); -1 for none.
static int corner_slot(int i, int j, int rows, int columns)
{
    if (i == 0 && j == 0)
        return 0;
    if (i == rows && j == 0)
        return 3;
    if (i == 0 && j == columns)
        return 6;
    if (i == rows && j == columns)
        return 9;
    return -1;
}

// The longitude in degrees of the column after j, unclamped, at which the tangent is taken.
static float next_column_longitude(const float* bounds, int columns, int j)
{
    if (columns == 0)
        return (bounds[0] + bounds[2]) * 0.5f;
    return bounds[0] + (bounds[2] - bounds[0]) / float(columns) * float(j + 1);
}

static void write_indices(int* indices, int base, int columns, int rows, bool triangles)
{
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < columns; ++k)
        {
            const int a = base + i * (columns + 1) + k;
            const int b = base + (i + 1) * (columns + 1) + k;
            const int cell[6] = {a, b, b + 1, a, b + 1, a + 1};
            const int quad[4] = {a, b, b + 1, a + 1};
            const int* from = triangles ? cell : quad;
            const int n = triangles ? 6 : 4;
            for (int m = 0; m < n; ++m)
                *indices++ = from[m];
        }
}

namespace
{
// Where the next vertex's components go, a stride of floats apart.
struct vertex_writer
{
    float *position, *normal, *colour, *st;
    int stride;

    void advance()
    {
        position += stride;
        normal += stride;
        colour += stride;
        st += stride;
    }
};
} // namespace

// Vertex (i, j) of the grid: position, outward normal, packed tangent and texture coordinates; returns the
// normal for the corner slots.
static point write_vertex(const vertex_writer& out, const UTL_geoid& geoid, const float* bounds,
                          const float* texture, int columns, int rows, float altitude, int i, int j)
{
    const float longitude = interp(0, bounds[0], float(columns), bounds[2], float(j));
    const float latitude = interp(0, bounds[1], float(rows), bounds[3], float(i));
    const double phi = latitude * k_degrees_to_radians;
    const double lambda = longitude * k_degrees_to_radians - geoid.ref_lon_rad;
    const point p = local_position(geoid, phi, lambda, altitude);
    const point n = unit({p.x, p.y + geoid.radius, p.z});
    // The tangent is the chord to the same latitude at the next column's longitude.
    const double next = next_column_longitude(bounds, columns, j) * k_degrees_to_radians - geoid.ref_lon_rad;
    const point q = local_position(geoid, phi, next, altitude);
    const point d = unit({q.x - p.x, q.y - p.y, q.z - p.z});
    store(out.position, p);
    store(out.normal, n);
    out.colour[0] = static_cast<float>(0.5 * d.x + 0.5);
    out.colour[1] = static_cast<float>(0.5 * d.y + 0.5);
    out.colour[2] = static_cast<float>(0.5 * d.z + 0.5);
    out.colour[3] = 1.0f;
    out.st[0] = interp(0, texture[0], float(columns), texture[2], float(j));
    out.st[1] = interp(0, texture[1], float(rows), texture[3], float(i));
    return n;
}

xdl* OGL_make_sphere_section(xdl_group* group, xdl* list, UTL_geoid* geoid, float* bounds, float* texture,
                             int columns, int rows, float altitude, bool triangles, float* corners)
{
    if (list == nullptr)
        list = xdl_allocate(group, triangles ? GL_TRIANGLES : GL_QUADS, 1, 1, 1, 0, 0);
    vertex_writer out{};
    float* unused_set1 = nullptr;
    int* indices = nullptr;
    int base = 0;
    xdl_reserve_command(list, (columns + 1) * (rows + 1), columns * rows * (triangles ? 6 : 4), &out.position,
                        &out.normal, &out.colour, &out.st, &unused_set1, &indices, &base, &out.stride);
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j)
        {
            const point n = write_vertex(out, *geoid, bounds, texture, columns, rows, altitude, i, j);
            const int slot = corner_slot(i, j, rows, columns);
            if (corners != nullptr && slot >= 0)
                store(corners + slot, n);
            out.advance();
        }
    if (indices != nullptr)
        write_indices(indices, base, columns, rows, triangles);
    return list;
}
