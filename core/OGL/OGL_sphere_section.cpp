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

xdl* OGL_make_sphere_section(xdl_group* group, xdl* list, UTL_geoid* geoid, float* bounds, float* texture,
                             int columns, int rows, float altitude, bool triangles, float* corners)
{
    if (list == nullptr)
        list = xdl_allocate(group, triangles ? GL_TRIANGLES : GL_QUADS, 1, 1, 1, 0, 0);
    float *position, *normal, *colour, *st, *unused;
    int* indices = nullptr;
    int base = 0, stride = 0;
    xdl_reserve_command(list, (columns + 1) * (rows + 1), columns * rows * (triangles ? 6 : 4), &position,
                        &normal, &colour, &st, &unused, &indices, &base, &stride);
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j)
        {
            const float longitude = interp(0, bounds[0], float(columns), bounds[2], float(j));
            const float latitude = interp(0, bounds[1], float(rows), bounds[3], float(i));
            const double phi = latitude * k_degrees_to_radians;
            const double lambda = longitude * k_degrees_to_radians - geoid->ref_lon_rad;
            const point p = local_position(*geoid, phi, lambda, altitude);
            const point n = unit({p.x, p.y + geoid->radius, p.z});
            const double next =
                next_column_longitude(bounds, columns, j) * k_degrees_to_radians - geoid->ref_lon_rad;
            const point q = local_position(*geoid, phi, next, altitude);
            const point d = unit({q.x - p.x, q.y - p.y, q.z - p.z});
            store(position, p);
            store(normal, n);
            colour[0] = static_cast<float>(0.5 * d.x + 0.5);
            colour[1] = static_cast<float>(0.5 * d.y + 0.5);
            colour[2] = static_cast<float>(0.5 * d.z + 0.5);
            colour[3] = 1.0f;
            st[0] = interp(0, texture[0], float(columns), texture[2], float(j));
            st[1] = interp(0, texture[1], float(rows), texture[3], float(i));
            const int slot = corner_slot(i, j, rows, columns);
            if (corners != nullptr && slot >= 0)
                store(corners + slot, n);
            position += stride;
            normal += stride;
            colour += stride;
            st += stride;
        }
    if (indices != nullptr)
        write_indices(indices, base, columns, rows, triangles);
    return list;
}
