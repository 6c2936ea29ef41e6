/*
 * Welds, compacts and clips indexed triangle meshes whose vertices are pointers to float records,
 * and interpolates bathymetry attributes across a triangle. OGL_index finds each vertex's first
 * equal through a std::map compared by compare_typed_ptr, whose float form orders by
 * OGL_float_key. clip_mesh runs clip_triangle on each triple with one shared cuts map, so
 * find_make_cut creates each edge-plane intersection once and neighbouring triangles reuse its
 * index. For each plane test_cull_vert, test_clip_vert and insert_cuts classify and split the
 * polygon. After any change mesh_compact drops vertices no longer referenced.
 */
#include "core/OGL/OGL_mesh.h"

#include "core/OGL/OGL_camera.h"
#include "core/memory/UTL_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

uint32_t OGL_float_key(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // -0 is folded onto +0 so both zeros get one key; then +0 maps to 0x80000000 with every
    // positive value above it, and a negative value, its sign bit set, maps to its complement
    // below that.
    if (bits == 0x80000000u)
        bits = 0;
    // Negative values reversed below the positive ones, so that numbers keep their order.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

namespace
{
template <class P>
void index_vertices(P first, int count, int stride, int n, std::vector<P>& unique, std::vector<int>& indices)
{
    unique.clear();
    indices.clear();
    using T = std::remove_const_t<std::remove_pointer_t<P>>;
    // The map holds pointers but compares the n floats they point at, so records equal in those
    // floats share one entry: the first one seen.
    std::map<P, int, compare_typed_ptr<T>> seen{compare_typed_ptr<T>(n)};
    for (int k = 0; k < count; ++k)
    {
        // The offset is computed in long so k * stride is not limited to int range.
        P vertex = first + static_cast<long>(k) * stride;
        const auto found = seen.find(vertex);
        if (found != seen.end())
        {
            indices.push_back(found->second);
            continue;
        }
        const int index = static_cast<int>(unique.size());
        indices.push_back(index);
        seen.emplace(vertex, index);
        unique.push_back(vertex);
    }
}

float signed_value(const float* plane, const float* p)
{
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

// Inserts a cut vertex between every neighbouring pair on opposite sides beyond the band; true when any.
bool insert_cuts(std::vector<std::pair<int, int>>& polygon, std::vector<float*>& vertices,
                 UTL_lazy_mempool* pool, int length, std::map<cut_src, int>& cuts, const float* plane, int k)
{
    bool changed = false;
    size_t i = 0;
    while (i < polygon.size())
    {
        // The last entry pairs with the first, closing the polygon; size is reread each pass
        // because insertions grow it.
        const size_t j = (i + 1) % polygon.size();
        // The product is -1 only for sides +1 and -1; a vertex in the band (side 0) never causes a
        // cut.
        if (polygon[i].second * polygon[j].second == -1)
        {
            const int v =
                find_make_cut(polygon[i].first, polygon[j].first, vertices, pool, length, plane, k, cuts);
            polygon.insert(polygon.begin() + static_cast<long>(i) + 1, {v, 0});
            changed = true;
            // Skips over the inserted cut so the next pair starts at the old j.
            i += 2;
        }
        else
            i += 1;
    }
    return changed;
}
} // namespace

void OGL_index(float* first, int count, int stride, int n, std::vector<float*>& unique,
               std::vector<int>& indices)
{
    index_vertices(first, count, stride, n, unique, indices);
}

void OGL_index(const float* first, int count, int stride, int n, std::vector<const float*>& unique,
               std::vector<int>& indices)
{
    index_vertices(first, count, stride, n, unique, indices);
}

void mesh_compact(std::vector<float*>& vertices, std::vector<int>& indices)
{
    // -1 marks a vertex not yet given a new number.
    std::vector<int> remap(vertices.size(), -1);
    std::vector<float*> new_vertices;
    std::vector<int> new_indices;
    new_indices.reserve(indices.size());
    for (int i : indices)
    {
        if (remap[static_cast<size_t>(i)] == -1)
        {
            remap[static_cast<size_t>(i)] = static_cast<int>(new_vertices.size());
            new_vertices.push_back(vertices[static_cast<size_t>(i)]);
        }
        new_indices.push_back(remap[static_cast<size_t>(i)]);
    }
    vertices.swap(new_vertices);
    indices.swap(new_indices);
}

void clip_mesh(std::vector<float*>& vertices, int length, std::vector<int>& indices, const float* planes,
               int plane_count, UTL_lazy_mempool* pool)
{
    // One map for all triangles, keyed by sorted edge and plane, so two triangles sharing an edge
    // get the same cut vertex.
    std::map<cut_src, int> cuts;
    std::vector<int> clipped;
    bool changed = false;
    // Only whole triples are read; one or two trailing indices are dropped by the swap below.
    for (size_t t = 0; t + 3 <= indices.size(); t += 3)
        changed |= clip_triangle(&indices[t], std::back_inserter(clipped), vertices, pool, length, cuts,
                                 planes, plane_count);
    indices.swap(clipped);
    // An empty result leaves the vertex list as it is.
    if (!indices.empty() && changed)
        mesh_compact(vertices, indices);
}

template <class Out>
bool clip_triangle(const int* triangle, Out out, std::vector<float*>& vertices, UTL_lazy_mempool* pool,
                   int length, std::map<cut_src, int>& cuts, const float* planes, int plane_count)
{
    // The second member is the side; starting at 1 keeps a vertex that no plane classifies.
    std::vector<std::pair<int, int>> polygon{{triangle[0], 1}, {triangle[1], 1}, {triangle[2], 1}};
    bool changed = false;
    for (int k = 0; k < plane_count; ++k)
    {
        // Record k: plane equation in floats 0 to 3, sphere in floats 4 to 7.
        const float* plane = planes + 8 * k;
        const bool untouched =
            std::all_of(polygon.begin(), polygon.end(),
                        [&](std::pair<int, int>& e) { return test_cull_vert(e, plane + 4, vertices); });
        if (polygon.empty() || untouched)
            continue;
        for (std::pair<int, int>& e : polygon)
            test_clip_vert(e, plane, vertices);
        // Sides (1, -1, 1) become [1, 0, -1, 0, 1] after two cuts, and dropping the -1 entry
        // leaves a quad.
        changed |= insert_cuts(polygon, vertices, pool, length, cuts, plane, k);
        const auto kept = std::remove_if(polygon.begin(), polygon.end(),
                                         [](const std::pair<int, int>& e) { return e.second == -1; });
        if (kept != polygon.end())
            changed = true;
        polygon.erase(kept, polygon.end());
    }
    // Fans from entry 0: n entries give n - 2 triangles, fewer than three give none.
    for (size_t m = 2; m < polygon.size(); ++m)
    {
        *out++ = polygon[0].first;
        *out++ = polygon[m - 1].first;
        *out++ = polygon[m].first;
    }
    return changed;
}

template bool clip_triangle<std::back_insert_iterator<std::vector<int>>>(
    const int*, std::back_insert_iterator<std::vector<int>>, std::vector<float*>&, UTL_lazy_mempool*, int,
    std::map<cut_src, int>&, const float*, int);

int find_make_cut(int i0, int i1, std::vector<float*>& vertices, UTL_lazy_mempool* pool, int length,
                  const float* plane, int k, std::map<cut_src, int>& cuts)
{
    // min and max make (i0, i1) and (i1, i0) one key.
    const cut_src key{std::min(i0, i1), std::max(i0, i1), k};
    const auto found = cuts.find(key);
    if (found != cuts.end())
        return found->second;
    const float* a = vertices[static_cast<size_t>(i0)];
    const float* b = vertices[static_cast<size_t>(i1)];
    // The new vertex's index is the list size before push_back.
    const int index = static_cast<int>(vertices.size());
    // length * 4 bytes: length floats of four bytes each.
    float* made = static_cast<float*>(pool->allocate(static_cast<size_t>(length) * 4));
    vertices.push_back(made);
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float towards = plane[0] * d[0] + plane[1] * d[1] + plane[2] * d[2];
    // t solves signed_value(a + t d) = 0, so the new position lies on the plane.
    const float t = towards == 0.0f ? 0.5f : -signed_value(plane, a) / towards;
    for (int i = 0; i < 3; ++i)
        made[i] = a[i] + t * d[i];
    // Each attribute goes to interp with the endpoints' coordinates on g, the axis of the largest
    // edge delta, their attribute m and the cut's coordinate on g.
    const int g = longest_coord(d, 3);
    for (int m = 3; m < length; ++m)
        made[m] = interp(a[g], a[m], b[g], b[m], made[g]);
    cuts.emplace(key, index);
    return index;
}

bool test_cull_vert(std::pair<int, int>& entry, const float* sphere, const std::vector<float*>& vertices)
{
    const float* p = vertices[static_cast<size_t>(entry.first)];
    const float dx = p[0] - sphere[0], dy = p[1] - sphere[1], dz = p[2] - sphere[2];
    // Compares squared distance with the squared radius, so no square root is taken.
    return dx * dx + dy * dy + dz * dz > sphere[3];
}

void test_clip_vert(std::pair<int, int>& entry, const float* plane, const std::vector<float*>& vertices)
{
    const float s = signed_value(plane, vertices[static_cast<size_t>(entry.first)]);
    // The band of 0.01 treats a vertex near the plane as on it: it is kept and never becomes a cut
    // endpoint.
    entry.second = s < -0.01f ? -1 : s > 0.01f ? 1 : 0;
}

int longest_coord(const float* v, int n)
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::fabs(v[i]) > std::fabs(v[best]))
            best = i;
    return best;
}

void OGL_bathy_interp(const float* a, const float* b, const float* c, float* out, int count, int stride,
                      int start, int end)
{
    // Half the x-z cross product of the edges: the signed area, whose sign cancels in the weights
    // below.
    const float area = 0.5f * ((b[0] - a[0]) * (c[2] - b[2]) - (b[2] - a[2]) * (c[0] - b[0]));
    for (int r = 0; r < count; ++r, out += stride)
    {
        if (area == 0.0f)
        {
            for (int m = start; m < end; ++m)
                out[m] = a[m];
            continue;
        }
        const float x = out[0], z = out[2];
        // Each weight is a signed sub-triangle area over area, so the three sum to 1; with A = (0,
        // 0), B = (1, 0), C = (0, 1) in x-z, a record at (0.25, 0.5) gets wa = 0.25, wb = 0.25, wc
        // = 0.5.
        const float wc = 0.5f * ((z - b[2]) * (b[0] - a[0]) - (x - b[0]) * (b[2] - a[2])) / area;
        const float wb = 0.5f * ((a[0] - c[0]) * (z - a[2]) - (a[2] - c[2]) * (x - a[0])) / area;
        const float wa = 0.5f * ((z - c[2]) * (c[0] - b[0]) - (x - c[0]) * (c[2] - b[2])) / area;
        for (int m = start; m < end; ++m)
            out[m] = a[m] * wa + b[m] * wb + c[m] * wc;
    }
}
