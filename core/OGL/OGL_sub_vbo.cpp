/*
 * Streams vertex and index data through two GL buffer ranges and batches the draws that use them.
 * get_chunk and get_chunk_indexed reserve space and queue a draw call, merged into the previous
 * one when contiguous; flush issues the queue and empties it. When a stream fills, the queue is
 * flushed and both streams restart. init and a set_format with a nonzero stride must come before
 * any chunk.
 */
#include "core/OGL/OGL_sub_vbo.h"

#include "core/OGL/OGL_context.h"

#include <algorithm>
#include <cstdint>

OGL_sub_vbo g_vbo;

OGL_sub_vbo::OGL_sub_vbo() = default;

OGL_sub_vbo::~OGL_sub_vbo()
{
    kill();
}

void OGL_sub_vbo::init(int vertex_bytes, int index_bytes)
{
    m_vertices = std::make_unique<OGL_vertex_range>(GL_ARRAY_BUFFER, vertex_bytes);
    m_indices = std::make_unique<OGL_index_range>(GL_ELEMENT_ARRAY_BUFFER, index_bytes);
}

void OGL_sub_vbo::set_format(int position, int normal, int colour, int tex0, int tex1)
{
    if (position == m_position && normal == m_normal && colour == m_colour && tex0 == m_tex0 &&
        tex1 == m_tex1)
        return;
    // Queued draws were written with the old layout, so they go out first; clearing m_layout_owner
    // makes the next flush set the attribute pointers again, and restarting counts positions from
    // the start under the new stride.
    flush();
    m_layout_owner = nullptr;
    wrap();
    m_position = position;
    m_normal = normal;
    m_colour = colour;
    m_tex0 = tex0;
    m_tex1 = tex1;
    m_stride = position + normal + colour + tex0 + tex1;
}

void OGL_sub_vbo::wrap()
{
    if (m_vertices)
        m_vertices->restart();
    if (m_indices)
        m_indices->restart();
}

// Reserves whole vertices, issuing the queue and restarting the streams once when they do not fit behind
// what is there. The caller has checked that they fit in an empty stream.
float* OGL_sub_vbo::reserve_vertices(int vertices, int* position)
{
    float* out = nullptr;
    *position = m_vertices->get_memory(vertices * m_stride, &out);
    if (*position < 0)
    {
        flush();
        wrap();
        *position = m_vertices->get_memory(vertices * m_stride, &out);
    }
    return out;
}

static bool mergeable(GLenum type)
{
    // Only list primitives concatenate: two strips or fans joined into one draw would connect
    // across the seam.
    return type == GL_POINTS || type == GL_LINES || type == GL_TRIANGLES;
}

void OGL_sub_vbo::queue(const draw_call_t& call)
{
    if (!m_draw_calls.empty() && mergeable(call.type))
    {
        draw_call_t& last = m_draw_calls.back();
        const bool indexed = call.index_count != 0;
        if (last.type == call.type && (last.index_count != 0) == indexed)
        {
            // A call that starts where the last one ends (in indices when indexed, else vertices)
            // merges: triangles at first 10 with 6 vertices plus a call at first 16 with 6 give
            // one call of 12 from 10.
            const int end = last.first + (indexed ? last.index_count : last.vertex_count);
            if (call.first == end)
            {
                last.vertex_count += call.vertex_count;
                last.index_count += call.index_count;
                return;
            }
        }
    }
    m_draw_calls.push_back(call);
}

int OGL_sub_vbo::get_chunk_indexed(GLenum type, int vertices, int indices, float** vertex_out,
                                   unsigned** index_out)
{
    *vertex_out = nullptr;
    *index_out = nullptr;
    // Returns -1 with both outputs null when no format or streams are set, a count is negative, or
    // the chunk cannot fit even in empty streams.
    if (m_stride == 0 || !m_vertices || vertices < 0 || indices < 0 || vertices > max_vertices() ||
        indices > max_indices())
        return -1;
    int position = 0;
    float* vertex_memory = reserve_vertices(vertices, &position);
    unsigned* index_memory = nullptr;
    int index_position = m_indices->get_memory(indices, &index_memory);
    if (index_position < 0)
    {
        // When the indices do not fit, the vertex reservation is returned and both streams restart
        // together, so vertices and indices come from the same fresh pass.
        m_vertices->take_back(vertices * m_stride);
        flush();
        wrap();
        position = m_vertices->get_memory(vertices * m_stride, &vertex_memory);
        index_position = m_indices->get_memory(indices, &index_memory);
    }
    // An indexed draw of no indices would read as non-indexed in the queue; it draws nothing anyway.
    if (indices > 0)
        queue({type, vertices, indices, index_position});
    *vertex_out = vertex_memory;
    *index_out = index_memory;
    // The reserved position counts floats; dividing by the stride gives the first vertex number.
    return position / m_stride;
}

void OGL_sub_vbo::get_chunk(GLenum type, int vertices, float** vertex_out)
{
    *vertex_out = nullptr;
    if (m_stride == 0 || !m_vertices || vertices < 0 || vertices > max_vertices())
        return;
    int position = 0;
    *vertex_out = reserve_vertices(vertices, &position);
    queue({type, vertices, 0, position / m_stride});
}

void OGL_sub_vbo::put_back_chunk(int vertices)
{
    m_vertices->take_back(vertices * m_stride);
    if (m_draw_calls.empty())
        return;
    draw_call_t& last = m_draw_calls.back();
    // Merging can make the last call larger than this chunk, so it is shrunk rather than dropped:
    // putting back 6 of a merged 12 leaves 6.
    if (vertices == last.vertex_count)
        m_draw_calls.pop_back();
    else
        last.vertex_count -= vertices;
}

void OGL_sub_vbo::put_back_chunk_indexed(int vertices, int indices)
{
    m_vertices->take_back(vertices * m_stride);
    m_indices->take_back(indices);
    // A chunk of no indices queued nothing, so the last draw, if any, is someone else's.
    if (m_draw_calls.empty() || m_draw_calls.back().index_count == 0)
        return;
    draw_call_t& last = m_draw_calls.back();
    if (indices == last.index_count)
        m_draw_calls.pop_back();
    else
    {
        last.vertex_count -= vertices;
        last.index_count -= indices;
    }
}

void OGL_sub_vbo::flush()
{
    if (!m_vertices)
        return;
    m_vertices->flush();
    m_indices->flush();
    if (m_draw_calls.empty())
        return;
    OGL_context* gl = OGL_current_ctx_for_thread();
    // A null layout owner means the layout changed or has not been applied since init or kill, so
    // the context's record is cleared to force the pointers to be set.
    if (m_layout_owner == nullptr)
        gl->attrib_owner = nullptr;
    m_layout_owner = this;
    OGL_bind_vbo(m_vertices->buffer());
    OGL_bind_vbo_ind(m_indices->buffer());
    if (gl->attrib_owner != this)
    {
        gl->attrib_owner = this;
        __OGL_set_pointers_uncached(m_vertices->buffer(), m_indices->buffer(), m_vertices->client_memory(),
                                    m_position, m_normal, m_colour, m_tex0, m_tex1, 0, 0);
    }
    // With a GL buffer the index "address" is a byte offset from a null base.
    const uintptr_t index_base = reinterpret_cast<uintptr_t>(m_indices->client_memory());
    for (const draw_call_t& call : m_draw_calls)
    {
        if (call.index_count != 0)
            OGL_DrawElements(call.type, call.index_count, GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(index_base + uintptr_t(call.first) * 4));
        else
            OGL_DrawArrays(call.type, call.first, call.vertex_count);
    }
    m_draw_calls.clear();
}

int OGL_sub_vbo::avail_vertices() const
{
    return m_stride == 0 || !m_vertices ? 0 : m_vertices->available() / m_stride;
}

int OGL_sub_vbo::avail_indices() const
{
    return m_indices ? m_indices->available() : 0;
}

int OGL_sub_vbo::max_vertices() const
{
    return m_stride == 0 || !m_vertices ? 0 : m_vertices->capacity() / m_stride;
}

int OGL_sub_vbo::max_indices() const
{
    return m_indices ? m_indices->capacity() : 0;
}

int OGL_sub_vbo::avail_shapes(int vertices_per_shape, int indices_per_shape) const
{
    if (vertices_per_shape <= 0 || indices_per_shape <= 0)
        return 0;
    // With 4 vertices and 6 indices a shape, 10 free vertices and 30 free indices give min(2, 5) =
    // 2; when none fit now, the count is what fits in empty streams after a restart.
    const int now = std::min(avail_indices() / indices_per_shape, avail_vertices() / vertices_per_shape);
    if (now > 0)
        return now;
    return std::min(max_indices() / indices_per_shape, max_vertices() / vertices_per_shape);
}

void OGL_sub_vbo::kill()
{
    m_vertices.reset();
    m_indices.reset();
    m_layout_owner = nullptr;
}
