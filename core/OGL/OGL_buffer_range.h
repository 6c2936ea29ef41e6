#pragma once

#include <GL/gl.h>

// Streams of vertex floats or 32-bit indices on which the render layer writes what it draws: a caller
// reserves a run of elements, writes them in place, and the stream hands the written region to GL at its
// next flush. The stream lives in a GL buffer when the capability record `glExt` has a way to map buffer
// ranges and otherwise in client memory (the case on every driver this program meets, since detection never
// loads those entry points).
//
// Threads: main thread only; binding goes through the calling thread's GL state record (OGL_context.h),
// which must exist whenever a GL buffer is involved.

// Bind `buffer` as the array buffer (OGL_bind_vbo) or the element buffer (OGL_bind_vbo_ind) through the
// bound-buffer cache of the calling thread's record; no GL call when it is bound already.
void OGL_bind_vbo(unsigned buffer);
void OGL_bind_vbo_ind(unsigned buffer);

template <typename T, void (*Bind)(unsigned)> class OGL_buffer_range
{
public:
    // A stream of `bytes` / 4 elements (rounded down) for `target` (GL_ARRAY_BUFFER or
    // GL_ELEMENT_ARRAY_BUFFER). Client memory comes from `malloc_retry`, which never returns null.
    OGL_buffer_range(unsigned target, int bytes);
    // Unmaps an open mapped region, unbinds whatever the calling thread's record has bound on the target,
    // deletes the GL buffer or frees the client memory.
    ~OGL_buffer_range();
    OGL_buffer_range(const OGL_buffer_range&) = delete;
    OGL_buffer_range& operator=(const OGL_buffer_range&) = delete;

    // Reserves `count` elements behind those reserved since the last restart: stores their address in
    // `*out` and returns the element index where they start. Returns -1 and leaves `*out` untouched when
    // fewer than `count` elements remain (a negative count is refused the same way). The memory is the
    // caller's to write until the next flush.
    int get_memory(int count, T** out);

    // Closes the open region so that GL may read it; nothing when none is open.
    void flush();

    // Gives back the last `count` elements reserved; only before anyone else reserves.
    void take_back(int count);

    // Closes the open region and starts again at element 0; the owner calls this when a reservation does
    // not fit (with GL buffers, the next reservation orphans the storage).
    void restart();

    unsigned target() const { return m_target; }
    unsigned buffer() const { return m_buffer; }
    // The client memory, or null when the stream lives in a GL buffer.
    T* client_memory() const { return m_client; }
    int capacity() const { return m_capacity; }
    int used() const { return m_used; }
    int available() const { return m_capacity - m_used; }
    bool region_open() const { return m_write != nullptr; }

private:
    void open_region();

    unsigned m_target;
    unsigned m_buffer = 0;
    T* m_client = nullptr;
    int m_capacity;
    int m_used = 0;
    T* m_write = nullptr;
    T* m_end = nullptr;
    int m_open_offset = 0;
    int m_open_length = 0;
};

using OGL_vertex_range = OGL_buffer_range<float, OGL_bind_vbo>;
using OGL_index_range = OGL_buffer_range<unsigned, OGL_bind_vbo_ind>;

extern template class OGL_buffer_range<float, OGL_bind_vbo>;
extern template class OGL_buffer_range<unsigned, OGL_bind_vbo_ind>;
