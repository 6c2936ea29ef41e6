#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

class UTL_lazy_mempool;

// Indexed triangle meshes held as a list of vertex-record pointers and a list of int indices, three a
// triangle: welding a flat vertex array into unique vertices and indices, dropping unreferenced vertices,
// and clipping every triangle against planes that each act only inside a sphere of influence (new
// vertices on cut edges, shared by neighbouring triangles). Also the bathymetry interpolation over a
// triangle. A vertex record is floats, position x, y, z first, then attributes; the records of one mesh
// have one length. Every index given must name a vertex of the list. No state; any thread.

// Orders pointers to T by their first `count` elements, lexicographically.
template <class T> struct compare_typed_ptr
{
    explicit compare_typed_ptr(int n) : count(n) {}
    bool operator()(const T* a, const T* b) const
    {
        for (int i = 0; i < count; ++i)
        {
            if (a[i] < b[i])
                return true;
            if (b[i] < a[i])
                return false;
        }
        return false;
    }
    int count;
};

// Floats order by their bit patterns, -0 and +0 being one key, so that every value, NaN included, has a
// place in a strict weak ordering: equal keys are bitwise equal numbers (or the two zeros).
uint32_t OGL_float_key(float v);

template <> struct compare_typed_ptr<float>
{
    explicit compare_typed_ptr(int n) : count(n) {}
    bool operator()(const float* a, const float* b) const
    {
        for (int i = 0; i < count; ++i)
        {
            const uint32_t ka = OGL_float_key(a[i]), kb = OGL_float_key(b[i]);
            if (ka != kb)
                return ka < kb;
        }
        return false;
    }
    int count;
};

// Welds `count` vertices, `stride` floats apart from `first`: `unique` gets a pointer to the first
// occurrence of each distinct key (its first `n` floats), in order of first appearance, and `indices` one
// entry per input vertex. Both lists are cleared first.
void OGL_index(float* first, int count, int stride, int n, std::vector<float*>& unique,
               std::vector<int>& indices);
void OGL_index(const float* first, int count, int stride, int n, std::vector<const float*>& unique,
               std::vector<int>& indices);

// Keeps only the referenced vertices, in the order of their first use, and renumbers the indices; an empty
// index list empties the vertex list. Records are neither freed nor moved.
void mesh_compact(std::vector<float*>& vertices, std::vector<int>& indices);

// A cut vertex's key: the cut edge's smaller and larger vertex index and the plane's position.
struct cut_src
{
    int low, high, plane;
    bool operator<(const cut_src& other) const
    {
        if (low != other.low)
            return low < other.low;
        if (high != other.high)
            return high < other.high;
        return plane < other.plane;
    }
};

// Clips every whole triangle of `indices` against `plane_count` plane records of 8 floats (a, b, c, d: a
// point p is kept when a px + b py + c pz + d is not below -0.01; then a sphere of influence: centre and
// squared radius; a plane does not act on a polygon all of whose vertices lie outside its sphere). New
// vertices of `length` floats (at least 3) come from `pool` and are appended to `vertices`; attributes are
// interpolated along the cut edge's dominant axis. When a triangle changed and some remain, the mesh is
// compacted.
void clip_mesh(std::vector<float*>& vertices, int length, std::vector<int>& indices, const float* planes,
               int plane_count, UTL_lazy_mempool* pool);

// Clips one triangle (three indices at `triangle`) through every plane in order and writes the resulting
// fan's indices to `out`; true when the triangle changed. `cuts` holds the cut vertices made so far.
template <class Out>
bool clip_triangle(const int* triangle, Out out, std::vector<float*>& vertices, UTL_lazy_mempool* pool,
                   int length, std::map<cut_src, int>& cuts, const float* planes, int plane_count);

extern template bool clip_triangle<std::back_insert_iterator<std::vector<int>>>(
    const int*, std::back_insert_iterator<std::vector<int>>, std::vector<float*>&, UTL_lazy_mempool*, int,
    std::map<cut_src, int>&, const float*, int);

// The vertex where the edge (i0, i1) meets `plane` (four floats), made on first request; `k` is the plane's
// position. An edge parallel to the plane gets its midpoint.
int find_make_cut(int i0, int i1, std::vector<float*>& vertices, UTL_lazy_mempool* pool, int length,
                  const float* plane, int k, std::map<cut_src, int>& cuts);

// True when the entry's vertex lies strictly outside the sphere (centre, squared radius).
bool test_cull_vert(std::pair<int, int>& entry, const float* sphere, const std::vector<float*>& vertices);

// Sets the entry's side from the plane's signed value s: -1 below -0.01, 1 above 0.01, else 0.
void test_clip_vert(std::pair<int, int>& entry, const float* plane, const std::vector<float*>& vertices);

// The index of the component of greatest absolute value among the first n (ties keep the lower index);
// 0 for n < 2.
int longest_coord(const float* v, int n);

// Fills floats [start, end) of `count` records (`stride` floats apart from `out`, x at float 0 and z at
// float 2) with the values of triangle A, B, C interpolated at the record's (x, z) by barycentric weights
// (extrapolating outside); a triangle of no area in x-z copies A's values. x and z are read before the
// record is written.
void OGL_bathy_interp(const float* a, const float* b, const float* c, float* out, int count, int stride,
                      int start, int end);
