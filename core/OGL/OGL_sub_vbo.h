#pragma once

#include "core/OGL/OGL_buffer_range.h"

#include <memory>
#include <vector>

// The sizes start-up gives the shared streaming buffer `g_vbo`: 128 KiB of vertex floats and 32 KiB of
// indices (OGL_init_shared_buffers, core/OGL/OGL_shared_buffers.h).
constexpr int OGL_VBO_VERTEX_BYTES = 131072;
constexpr int OGL_VBO_INDEX_BYTES = 32768;

// The shared streaming buffer: a stream of interleaved vertex floats and a stream of 32-bit indices from
// which drawing code reserves room for one draw at a time (a chunk), writes its vertices and indices in
// place, and queues the draw. Queued draws are issued together at `flush`, contiguous ones of the same
// point, line or triangle type merged into one GL draw. Running out of room is not an error: a reservation
// that does not fit issues the queue and starts both streams again at element 0.
//
// Threads: main thread only; `g_vbo` is one shared object without locks. GL is touched only by `init`
// (with GL buffers), `flush` and `kill`, on the calling thread's current GL state record.
class OGL_sub_vbo
{
public:
    struct draw_call_t
    {
        GLenum type;
        int vertex_count;
        int index_count; // 0 for a non-indexed draw
        int first;       // first index's place in the index stream; first vertex when not indexed
    };

    // No streams yet; layout 0.
    OGL_sub_vbo();
    ~OGL_sub_vbo();
    OGL_sub_vbo(const OGL_sub_vbo&) = delete;
    OGL_sub_vbo& operator=(const OGL_sub_vbo&) = delete;

    // Makes the two streams: vertex_bytes / 4 floats and index_bytes / 4 indices.
    void init(int vertex_bytes, int index_bytes);

    // Sets the vertex layout: float counts of position, normal, colour and two texture coordinates (0 for
    // absent). A different layout issues the queue and restarts both streams; the same one does nothing.
    void set_format(int position, int normal, int colour, int tex0, int tex1);

    // Reserves `vertices` whole vertices and `indices` indices for one draw of `type`, stores their
    // addresses, queues (or merges) the draw and returns the base vertex, which the caller adds to its
    // chunk-relative indices. A chunk larger than an empty stream (more than max_vertices or
    // max_indices) is refused: nothing is reserved or queued, both pointers are set to null and -1 is
    // returned.
    int get_chunk_indexed(GLenum type, int vertices, int indices, float** vertex_out, unsigned** index_out);
    // The same for a non-indexed draw, which starts at the reserved vertex. A chunk larger than the
    // stream is refused as above (`*vertex_out` null).
    void get_chunk(GLenum type, int vertices, float** vertex_out);

    // Give back the last `vertices` (and `indices`) of the last reservation; the last queued draw shrinks,
    // and goes when nothing is left of it (all its vertices for put_back_chunk, all its indices for
    // put_back_chunk_indexed). Only before anyone else reserves.
    void put_back_chunk(int vertices);
    void put_back_chunk_indexed(int vertices, int indices);

    // Issues the queued draws in order through OGL_DrawElements / OGL_DrawArrays and empties the queue.
    // Sets the attribute pointers first when another user has changed them.
    void flush();

    int avail_vertices() const;
    int avail_indices() const;
    int max_vertices() const;
    int max_indices() const;
    int avail_shapes(int vertices_per_shape, int indices_per_shape) const;

    // Releases both streams (unbinding what the calling thread's record has bound on their targets).
    void kill();

    // For tests and diagnostics.
    const std::vector<draw_call_t>& draw_calls() const { return m_draw_calls; }
    int stride() const { return m_stride; }
    const OGL_vertex_range* vertex_stream() const { return m_vertices.get(); }
    const OGL_index_range* index_stream() const { return m_indices.get(); }

private:
    float* reserve_vertices(int vertices, int* position);
    void wrap();
    void queue(const draw_call_t& call);

    std::vector<draw_call_t> m_draw_calls;
    std::unique_ptr<OGL_vertex_range> m_vertices;
    std::unique_ptr<OGL_index_range> m_indices;
    int m_stride = 0;
    int m_position = 0, m_normal = 0, m_colour = 0, m_tex0 = 0, m_tex1 = 0;
    const void* m_layout_owner = this;
};

// The streaming buffer of immediate mode and the immediate rounded shapes; start-up sizes it with
// OGL_VBO_VERTEX_BYTES and OGL_VBO_INDEX_BYTES.
extern OGL_sub_vbo g_vbo;
