/*
 * Draws immediate-mode primitives by writing vertices straight into a chunk reserved in `g_vbo`.
 * OGL_glBegin sizes and reserves the chunk. Each vertex call fills a scratch vertex with its
 * position and the context's normal, colour and texture coordinate, then copies it into the chunk.
 * When the chunk fills, restart_chunk ends it and begins another of the same mode, carrying over
 * the vertices the mode needs to continue. OGL_glEnd writes the indices, gives back the unused
 * vertex and index room and flushes. All of this state lives in `s_im`, which OGL_glBegin sets and
 * OGL_glEnd clears.
 */
#include "core/OGL/OGL_immediate.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_sub_vbo.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// 3 position, 3 normal, 4 colour and 2 texture-coordinate floats, in the layout OGL_glBegin gives
// set_format.
constexpr int k_floats = 12;       // floats per immediate-mode vertex
constexpr GLenum k_closed = 0x502; // no primitive open; no mode has this value
constexpr int k_least_chunk = 16;  // fewer free vertices than this: start over at the buffer's start

// `reset_count` is the chunk's vertex capacity and `idx_max` its reserved index count. `v_cur` and
// `v_prev` swap between the two scratch arrays so that the vertex before the newest is kept.
// `v_first` keeps the first vertex of the chunk for fans.
struct immediate_state
{
    GLenum cur_mode = k_closed;
    int num_verts = 0;
    int reset_count = 0;
    int idx_max = 0;
    int idx_base = -1;
    float* v_now = nullptr;
    unsigned* index_ptr = nullptr;
    float v_one[k_floats] = {};
    float v_two[k_floats] = {};
    float* v_cur = v_two;
    float* v_prev = v_one;
    float v_first[k_floats] = {};
};

immediate_state s_im;

// Rounds the capacity down to whole groups of the mode, so a chunk never ends inside a primitive.
// For example, 100 becomes 99 for triangles and 100 for quads. An even count keeps the triangle
// strip's winding parity at the restart.
int round_chunk(GLenum mode, int count)
{
    switch (mode)
    {
    case GL_LINES:
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:
        return count - count % 2;
    case GL_TRIANGLES:
        return count - count % 3;
    case GL_QUADS:
        return count - count % 4;
    default:
        return count;
    }
}

// Copies a vertex into the chunk.
void put(const float* v)
{
    std::memcpy(s_im.v_now, v, sizeof(float) * k_floats);
    s_im.v_now += k_floats;
}

// The chunk is full: draw it and go on in a new one, carrying what the mode needs to continue.
void restart_chunk()
{
    const GLenum mode = s_im.cur_mode;
    // Takes a copy of the newest vertex and the one before it before the chunk is drawn and a new
    // one reserved.
    float last[k_floats], before[k_floats];
    std::memcpy(last, s_im.v_cur, sizeof last);
    std::memcpy(before, s_im.v_prev, sizeof before);
    OGL_glEnd();
    OGL_glBegin(mode);
    // When no chunk could be reserved, nothing is carried and the vertices that follow are
    // dropped.
    if (s_im.v_now == nullptr)
        return;
    switch (mode)
    {
    case GL_LINE_STRIP:
        put(last);
        s_im.num_verts = 1;
        break;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:
        put(before);
        put(last);
        s_im.num_verts = 2;
        break;
    case GL_TRIANGLE_FAN:
        put(s_im.v_first);
        put(last);
        s_im.num_verts = 2;
        break;
    // The remaining modes start the new chunk empty, with the `num_verts` of 0 that OGL_glBegin
    // set.
    default:
        return;
    }
    // The scratch vertex being assembled next must not be the one that holds the last vertex.
    std::memcpy(s_im.v_prev, last, sizeof last);
}

void add_vertex(float x, float y, float z)
{
    // No chunk is open, either outside Begin/End or because `g_vbo` gave none.
    if (s_im.v_now == nullptr)
        return;
    const OGL_context* gl = OGL_current_ctx_for_thread();
    float* v = s_im.v_cur;
    v[0] = x, v[1] = y, v[2] = z;
    // The normal goes at floats 3 to 5, the colour at 6 to 9 and the texture coordinate at 10 and
    // 11.
    std::memcpy(v + 3, gl->normal, sizeof gl->normal);
    std::memcpy(v + 6, gl->color, sizeof gl->color);
    std::memcpy(v + 10, gl->texcoord, sizeof gl->texcoord);
    // The first vertex of a chunk is the fan's centre. After a restart `num_verts` is already 2,
    // so the centre carried over is kept.
    if (s_im.num_verts == 0)
        std::memcpy(s_im.v_first, v, sizeof s_im.v_first);
    put(v);
    // The chunk is drawn when the vertex count reaches its capacity; with `reset_count` 99, the
    // 99th vertex starts a new chunk. Otherwise the swap makes this vertex `v_prev`, and the next
    // one is written over the older array.
    if (++s_im.num_verts < s_im.reset_count)
    {
        std::swap(s_im.v_cur, s_im.v_prev);
        return;
    }
    restart_chunk();
}

} // namespace

// Quads, strips, fans and any other mode are drawn as triangles.
GLenum OGL_immediate_primitive(GLenum mode)
{
    if (mode == GL_POINTS)
        return GL_POINTS;
    if (mode == GL_LINES || mode == GL_LINE_LOOP || mode == GL_LINE_STRIP)
        return GL_LINES;
    return GL_TRIANGLES;
}

static int write_sequence(int n, unsigned base, unsigned* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = base + unsigned(i);
    return n;
}

static int write_triangle(unsigned* out, unsigned base, int a, int b, int c)
{
    out[0] = base + unsigned(a), out[1] = base + unsigned(b), out[2] = base + unsigned(c);
    return 3;
}

// `n` counts vertices from the chunk's start; a trailing part-group of quads or a quad strip adds
// no indices.
int OGL_immediate_indices(GLenum mode, int n, unsigned base, unsigned* out)
{
    int count = 0;
    switch (mode)
    {
    case GL_LINES:
    case GL_TRIANGLES:
        return write_sequence(n, base, out);
    case GL_LINE_LOOP:
        // With one vertex the loop writes the pair 0–0.
        if (n < 1)
            return 0;
        for (int i = 0; i < n; ++i)
        {
            out[count++] = base + unsigned(i);
            out[count++] = base + unsigned(i + 1 < n ? i + 1 : 0);
        }
        return count;
    case GL_LINE_STRIP:
        for (int i = 0; i + 1 < n; ++i)
        {
            out[count++] = base + unsigned(i);
            out[count++] = base + unsigned(i + 1);
        }
        return count;
    // An odd `k` swaps its first two vertices so that every triangle faces the same way: k = 1
    // gives 2, 1, 3.
    case GL_TRIANGLE_STRIP:
        for (int k = 0; k + 2 < n; ++k)
            count += k % 2 == 0 ? write_triangle(out + count, base, k, k + 1, k + 2)
                                : write_triangle(out + count, base, k + 1, k, k + 2);
        return count;
    case GL_TRIANGLE_FAN:
        for (int k = 0; k + 2 < n; ++k)
            count += write_triangle(out + count, base, 0, k + 1, k + 2);
        return count;
    // Each quad becomes two triangles sharing the diagonal 4q to 4q+2; 8 vertices give 12 indices.
    case GL_QUADS:
        for (int q = 0; 4 * q + 3 < n; ++q)
        {
            count += write_triangle(out + count, base, 4 * q, 4 * q + 1, 4 * q + 2);
            count += write_triangle(out + count, base, 4 * q, 4 * q + 2, 4 * q + 3);
        }
        return count;
    // Each pair of vertex pairs gives two triangles: 6 vertices give (0,1,3), (0,3,2), (2,3,5),
    // (2,5,4).
    case GL_QUAD_STRIP:
        for (int k = 0; k <= n / 2 - 2; ++k)
        {
            count += write_triangle(out + count, base, 2 * k, 2 * k + 1, 2 * k + 3);
            count += write_triangle(out + count, base, 2 * k, 2 * k + 3, 2 * k + 2);
        }
        return count;
    default:
        return 0;
    }
}

void OGL_glBegin(GLenum mode)
{
    s_im.cur_mode = mode;
    s_im.num_verts = 0;
    g_vbo.set_format(3, 3, 4, 2, 0);
    // At most three indices per vertex are written, so the index room divided by 3 also bounds the
    // chunk. With 1000 free vertices and 900 free indices, the chunk is 300 vertices.
    int count = std::min(g_vbo.avail_vertices(), g_vbo.avail_indices() / 3);
    // Too little room is left, so the chunk is sized from the buffer's whole capacity.
    if (count < k_least_chunk)
        count = std::min(g_vbo.max_vertices(), g_vbo.max_indices() / 3);
    count = round_chunk(mode, count);
    s_im.reset_count = count;
    s_im.idx_max = 3 * count;
    if (mode == GL_POINTS)
    {
        g_vbo.get_chunk(GL_POINTS, count, &s_im.v_now);
        s_im.idx_base = -1;
        s_im.index_ptr = nullptr;
        return;
    }
    // The return value is the number of the chunk's first vertex in the buffer, which is added to
    // every chunk-relative index at OGL_glEnd.
    s_im.idx_base = g_vbo.get_chunk_indexed(OGL_immediate_primitive(mode), count, 3 * count, &s_im.v_now,
                                            &s_im.index_ptr);
}

void OGL_Vertex2f(float x, float y)
{
    add_vertex(x, y, 0);
}

void OGL_Vertex2i(int x, int y)
{
    add_vertex(float(x), float(y), 0);
}

void OGL_Vertex3f(float x, float y, float z)
{
    add_vertex(x, y, z);
}

void OGL_Vertex2fv(const float* v)
{
    add_vertex(v[0], v[1], 0);
}

void OGL_Vertex3fv(const float* v)
{
    add_vertex(v[0], v[1], v[2]);
}

void OGL_glEnd()
{
    if (s_im.v_now != nullptr)
    {
        int n = s_im.num_verts;
        // Points reserve no indices; only the vertices left unused are given back.
        if (s_im.cur_mode == GL_POINTS)
            g_vbo.put_back_chunk(s_im.reset_count - n);
        else
        {
            const int indices =
                OGL_immediate_indices(s_im.cur_mode, n, unsigned(s_im.idx_base), s_im.index_ptr);
            // A mode whose condition fails gives back every vertex; one that never has indices keeps them.
            const bool draws_nothing = indices == 0 && s_im.cur_mode <= GL_QUAD_STRIP;
            if (draws_nothing)
                n = 0;
            // Gives back the unused vertices and the index room that was reserved but not written.
            g_vbo.put_back_chunk_indexed(s_im.reset_count - n, s_im.idx_max - indices);
        }
        g_vbo.flush();
    }
    // The null `v_now` makes vertex calls that come before the next OGL_glBegin do nothing.
    s_im.cur_mode = k_closed;
    s_im.reset_count = 0;
    s_im.v_now = nullptr;
}
