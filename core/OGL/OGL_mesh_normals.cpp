/*
 * Computes vertex normals for flat triangle and quad arrays, quad strips and indexed triangle
 * meshes from a small set of vec3 helpers. face_normal and normalised_with_fallback supply each
 * face's unit normal, falling back to (0, 1, 0) for a face of no size. flat_normals copies one
 * normal per face to all its corners, and the strip code blends neighbouring faces for each vertex
 * pair. OGL_calc_tri_mesh_normals zeroes, accumulates and renormalises normals stored inside the
 * vertex records.
 */
#include "core/OGL/OGL_mesh_normals.h"

#include <cmath>

namespace
{
struct vec3
{
    float x, y, z;
};

vec3 at(const float* p)
{
    return {p[0], p[1], p[2]};
}

void put(float* p, const vec3& v)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

vec3 minus(const vec3& a, const vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

vec3 cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const vec3& a, const vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float length(const vec3& v)
{
    return std::sqrt(dot(v, v));
}

vec3 scaled(const vec3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

// Unit length, or straight up for a vector of no length (a NaN length is divided through).
vec3 normalised_with_fallback(const vec3& v)
{
    const float len = length(v);
    if (len == 0.0f)
        return {0, 1, 0};
    return scaled(v, 1.0f / len);
}

// (C - A) x (B - A).
vec3 face_normal(const float* a, const float* b, const float* c)
{
    return cross(minus(at(c), at(a)), minus(at(b), at(a)));
}

// Flat normals of faces of `corners` vertices, whole faces only.
void flat_normals(const float* positions, float* normals, int count, int stride, int corners)
{
    // Each pass consumes one face and stops once fewer than corners vertices remain; quads use
    // only their first three corners.
    for (; count >= corners; count -= corners)
    {
        const vec3 n =
            normalised_with_fallback(face_normal(positions, positions + stride, positions + 2 * stride));
        for (int k = 0; k < corners; ++k)
            put(normals + k * stride, n);
        positions += corners * stride;
        normals += corners * stride;
    }
}

// Face k of a quad strip: corners 2k, 2k + 2 and 2k + 1 in the order A, Q, R.
vec3 strip_face(const float* positions, int stride, int k)
{
    // a is corner 2k; a + 2 stride is the same side of the next pair, a + stride the other vertex
    // of this pair.
    const float* a = positions + 2 * k * stride;
    return normalised_with_fallback(cross(minus(at(a + 2 * stride), at(a)), minus(at(a + stride), at(a))));
}

void put_pair(float* normals, int stride, int i, const vec3& n)
{
    put(normals + i * stride, n);
    put(normals + (i + 1) * stride, n);
}
} // namespace

void OGL_calc_tri_normals(const float* positions, float* normals, int count, int stride)
{
    flat_normals(positions, normals, count, stride, 3);
}

void OGL_calc_quad_normals(const float* positions, float* normals, int count, int stride)
{
    flat_normals(positions, normals, count, stride, 4);
}

void OGL_calc_quad_strip_normals(const float* positions, float* normals, int count, int stride)
{
    // Drops an odd trailing vertex; fewer than two pairs make no face.
    count -= count % 2;
    if (count < 4)
        return;
    vec3 previous = strip_face(positions, stride, 0);
    put_pair(normals, stride, 0, previous);
    // With count 8 there are pairs 0 to 3 and faces 0 to 2: pair 0 gets face 0, pairs 1 and 2 the
    // blends of faces 0 and 1 and of faces 1 and 2, and pair 3 gets face 2 after the loop.
    for (int i = 2; i < count - 2; i += 2)
    {
        const vec3 current = strip_face(positions, stride, i / 2);
        vec3 n = previous;
        // A NaN dot product counts as not folding.
        if (!(dot(previous, current) < 0.0f))
        {
            const vec3 sum{previous.x + current.x, previous.y + current.y, previous.z + current.z};
            const float len = length(sum);
            // A sum whose length is not positive is kept unnormalised.
            n = len > 0.0f ? scaled(sum, 1.0f / len) : sum;
        }
        put_pair(normals, stride, i, n);
        previous = current;
    }
    put_pair(normals, stride, count - 2, previous);
}

void OGL_calc_tri_mesh_normals(float** first, float** last, const int* index_first, const int* index_last,
                               int /*extra*/, int offset)
{
    const long records = last - first;
    for (float** v = first; v != last; ++v)
        put(*v + offset, {0, 0, 0});
    for (const int* t = index_first; index_last - t >= 3; t += 3)
    {
        // Checking against the record count keeps an index from reading outside [first, last).
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= records || t[1] >= records || t[2] >= records)
            continue;
        const vec3 n = face_normal(first[t[0]], first[t[1]], first[t[2]]);
        const float len = length(n);
        if (len == 0.0f)
            continue;
        const vec3 unit = scaled(n, 1.0f / len);
        // !(len > 0) also rejects a NaN length; only upward faces contribute, so downward and
        // vertical ones leave their vertices to the fallback below.
        if (!(len > 0.0f) || !(unit.y > 0.0f))
            continue;
        for (int k = 0; k < 3; ++k)
        {
            float* normal = first[t[k]] + offset;
            put(normal, {normal[0] + unit.x, normal[1] + unit.y, normal[2] + unit.z});
        }
    }
    for (float** v = first; v != last; ++v)
    {
        float* normal = *v + offset;
        const vec3 n = at(normal);
        // A vertex that no upward face touched gets straight up.
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
            put(normal, {0, 1, 0});
        else if (length(n) > 0.0f)
            put(normal, scaled(n, 1.0f / length(n)));
    }
}

void OGL_up_normals(float* normals, int count, int stride)
{
    for (int i = 0; i < count; ++i)
        put(normals + i * stride, {0, 1, 0});
}
