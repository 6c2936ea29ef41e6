/*
 * Streams 4-byte elements into a GL buffer when glExt offers range mapping or the alternate flush,
 * and into a malloc'd client block otherwise. get_memory hands out consecutive runs and lazily
 * opens a write region over every element not yet reserved. flush closes that region and tells GL
 * how many bytes were written, and restart rewinds to element 0. A region opened at element 0
 * first reallocates the GL storage, so data GL may still read is orphaned rather than overwritten.
 * The bind helpers keep the calling thread's bound-buffer cache in step with GL.
 */
#include "core/OGL/OGL_buffer_range.h"

#include "core/OGL/OGL_context.h"
#include "core/memory/UTL_memory.h"

#include <cstdint>
#include <cstdlib>

// Bits of glMapBufferRange: write access, invalidate the range, explicit flush, unsynchronised.
constexpr GLbitfield k_stream_map_access =
    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;

void OGL_bind_vbo(unsigned buffer)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->cur_vbo == buffer)
        return;
    gl->cur_vbo = buffer;
    glExt.glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void OGL_bind_vbo_ind(unsigned buffer)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->cur_ibo == buffer)
        return;
    gl->cur_ibo = buffer;
    glExt.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

static bool range_mapping()
{
    return glExt.glMapBufferRange != nullptr && glExt.glFlushMappedBufferRange != nullptr;
}

static bool alt_flushing()
{
    return glExt.alt_flush_range != nullptr;
}

template <typename T, void (*Bind)(unsigned)>
OGL_buffer_range<T, Bind>::OGL_buffer_range(unsigned target, int bytes)
    : m_target(target), m_capacity(bytes > 0 ? bytes / 4 : 0)
{
    static_assert(sizeof(T) == 4, "stream elements are 4 bytes");
    if (range_mapping() || alt_flushing())
    {
        glExt.glGenBuffers(1, &m_buffer);
        Bind(m_buffer);
        glExt.glBufferData(m_target, GLsizeiptr(m_capacity) * 4, nullptr, GL_STREAM_DRAW);
        return;
    }
    // One element more than asked, so that an empty stream still has an address of its own.
    m_client = static_cast<T*>(malloc_retry(size_t(m_capacity + 1) * 4));
}

template <typename T, void (*Bind)(unsigned)> OGL_buffer_range<T, Bind>::~OGL_buffer_range()
{
    if (m_buffer != 0 && region_open())
    {
        Bind(m_buffer);
        glExt.glUnmapBuffer(m_target);
    }
    // At exit the main thread's record may be gone already; then nothing is bound through it.
    if (OGL_context* gl = OGL_current_ctx_for_thread())
    {
        const uint32_t bound = m_target == GL_ARRAY_BUFFER ? gl->cur_vbo : gl->cur_ibo;
        if (bound != 0)
            Bind(0);
    }
    if (m_buffer != 0)
        glExt.glDeleteBuffers(1, &m_buffer);
    std::free(m_client);
}

template <typename T, void (*Bind)(unsigned)> void OGL_buffer_range<T, Bind>::open_region()
{
    // Offset and length are bytes and cover every element not yet reserved; flush derives the
    // written count from this length.
    m_open_offset = m_used * 4;
    m_open_length = (m_capacity - m_used) * 4;
    if (m_buffer == 0)
    {
        m_write = m_client + m_used;
        m_end = m_client + m_capacity;
        return;
    }
    Bind(m_buffer);
    if (range_mapping())
    {
        void* mapped = nullptr;
        if (m_used > 0)
            mapped = glExt.glMapBufferRange(m_target, m_open_offset, m_open_length, k_stream_map_access);
        else
        {
            // From element 0 the storage is reallocated first and the whole buffer is mapped
            // without explicit flushing, which is why flush skips the flush call when the offset
            // is 0.
            glExt.glBufferData(m_target, GLsizeiptr(m_capacity) * 4, nullptr, GL_STREAM_DRAW);
            mapped = glExt.glMapBuffer(m_target, GL_WRITE_ONLY);
        }
        m_write = static_cast<T*>(mapped);
        m_end = m_write + (m_capacity - m_used);
        return;
    }
    if (m_used == 0)
        glExt.glBufferData(m_target, GLsizeiptr(m_capacity) * 4, nullptr, GL_STREAM_DRAW);
    T* base = static_cast<T*>(glExt.glMapBuffer(m_target, GL_WRITE_ONLY));
    m_write = base + m_used;
    m_end = base + m_capacity;
}

template <typename T, void (*Bind)(unsigned)> int OGL_buffer_range<T, Bind>::get_memory(int count, T** out)
{
    // Example: capacity 100 and used 40 with count 10 returns 40 and leaves used at 50; count 61
    // returns -1.
    if (count < 0 || m_capacity - m_used < count)
        return -1;
    if (!region_open())
        open_region();
    *out = m_write;
    m_write += count;
    const int start = m_used;
    m_used += count;
    return start;
}

template <typename T, void (*Bind)(unsigned)> void OGL_buffer_range<T, Bind>::flush()
{
    if (!region_open())
        return;
    if (m_buffer != 0)
    {
        // Elements reserved since the region opened. Opened at used 40 of 100, the length is 240
        // bytes, or 60 elements; at used 50 there are 50 left, so 10 were written.
        const int written = m_open_length / 4 - (m_capacity - m_used);
        Bind(m_buffer);
        if (range_mapping())
        {
            if (written > 0 && m_open_offset != 0)
                glExt.glFlushMappedBufferRange(m_target, 0, GLsizeiptr(written) * 4);
        }
        else if (written > 0)
            glExt.alt_flush_range(m_target, m_open_offset, GLsizeiptr(written) * 4);
        glExt.glUnmapBuffer(m_target);
    }
    m_write = nullptr;
    m_end = nullptr;
    m_open_offset = 0;
    m_open_length = 0;
}

template <typename T, void (*Bind)(unsigned)> void OGL_buffer_range<T, Bind>::take_back(int count)
{
    // With no region open only the count moves, and the next region starts at the lowered m_used.
    m_used -= count;
    if (m_write != nullptr)
        m_write -= count;
}

template <typename T, void (*Bind)(unsigned)> void OGL_buffer_range<T, Bind>::restart()
{
    flush();
    // The next get_memory then opens a region at element 0, which reallocates the GL storage.
    m_used = 0;
}

template class OGL_buffer_range<float, OGL_bind_vbo>;
template class OGL_buffer_range<unsigned, OGL_bind_vbo_ind>;
