/*
 * Collects bytes into several subregions, each a list of heap chunks, then lays them out end to
 * end as one block. calc_offsets gives each subregion an aligned offset and size and writes both
 * into the caller's slots. finalize_vbo uploads the chunks into a new GL array buffer and
 * finalize_mem copies them into one client allocation; both free the chunks. map and unmap give
 * later CPU access to a GL buffer, falling back to a read-back copy when mapping fails. The
 * statistic tracks finalised bytes, and the destructor takes them back.
 */
#include "core/OGL/OGL_chunky_buffer.h"

#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_token_names.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_log_file.h"

#include <algorithm>
#include <cstdlib>
#include <string>

UTL_stat g_mem_used("memory/chunky_buffers", STAT_CURRENT, 0.0f);

static_assert(sizeof(OGL_chunkybuffer::chunk_t) == 16, "chunk headers are 16 bytes");

static OGL_chunkybuffer::chunk_t* new_chunk(uint32_t capacity)
{
    // One allocation holds the header followed by `capacity` payload bytes.
    auto* chunk =
        static_cast<OGL_chunkybuffer::chunk_t*>(malloc_retry(sizeof(OGL_chunkybuffer::chunk_t) + capacity));
    chunk->next = nullptr;
    chunk->capacity = capacity;
    chunk->free_bytes = capacity;
    return chunk;
}

void OGL_chunkybuffer::subregion_t::add_chunk(uint32_t n)
{
    // A write larger than a standard chunk gets a chunk of its own size; last_chunk always exists
    // because new_subregion starts each list with one chunk.
    chunk_t* chunk = new_chunk(std::max(n, k_chunk_bytes));
    last_chunk->next = chunk;
    last_chunk = chunk;
    write_pos = chunk->data();
}

OGL_chunkybuffer::subregion_t* OGL_chunkybuffer::new_subregion(unsigned int* offset_slot,
                                                               unsigned int* size_slot, int alignment)
{
    auto* subregion = static_cast<subregion_t*>(malloc_retry(sizeof(subregion_t)));
    subregion->next = nullptr;
    subregion->first_chunk = subregion->last_chunk = new_chunk(k_chunk_bytes);
    subregion->write_pos = subregion->first_chunk->data();
    // The slots are written only by calc_offsets, so they must stay valid until finalisation.
    subregion->offset_slot = offset_slot;
    subregion->size_slot = size_slot;
    subregion->alignment = alignment;
    if (last_subregion != nullptr)
        last_subregion->next = subregion;
    else
        first_subregion = subregion;
    last_subregion = subregion;
    return subregion;
}

unsigned int OGL_chunkybuffer::subregion_size_debug(subregion_t* subregion)
{
    unsigned int size = 0;
    for (chunk_t* chunk = subregion->first_chunk; chunk != nullptr; chunk = chunk->next)
        size += chunk->used();
    return size;
}

void OGL_chunkybuffer::calc_offsets()
{
    int running = 0;
    for (subregion_t* s = first_subregion; s != nullptr; s = s->next)
    {
        const int a = s->alignment;
        // Offsets round up to a multiple of the alignment, with 0 meaning no alignment: running 10
        // with alignment 16 becomes 16.
        if (a != 0)
            running = a * ((running + a - 1) / a);
        const unsigned int size = subregion_size_debug(s);
        *s->offset_slot = static_cast<unsigned int>(running);
        *s->size_slot = size;
        running += static_cast<int>(size);
    }
    total_size = running;
}

// Frees every subregion record and chunk still held (their bytes have moved on, or are dropped).
void OGL_chunkybuffer::free_subregions()
{
    subregion_t* s = first_subregion;
    while (s != nullptr)
    {
        chunk_t* chunk = s->first_chunk;
        while (chunk != nullptr)
        {
            chunk_t* next = chunk->next;
            std::free(chunk);
            chunk = next;
        }
        subregion_t* next = s->next;
        std::free(s);
        s = next;
    }
    first_subregion = last_subregion = nullptr;
}

// The statistic holds what finalisations added, so a layout only computed (calc_offsets) is never taken
// back out of it.
void OGL_chunkybuffer::count_in_statistic()
{
    m_counted_bytes = total_size;
    g_mem_used.value += static_cast<float>(m_counted_bytes);
}

void OGL_chunkybuffer::finalize_vbo(int static_usage)
{
    calc_offsets();
    if (total_size == 0)
    {
        // An empty layout takes the client path, which allocates no memory and creates no GL
        // buffer.
        finalize_mem();
        return;
    }
    count_in_statistic();
    glExt.glGenBuffers(1, &buffer);
    // The array-buffer binding in force beforehand is restored at the end.
    const uint32_t previous = OGL_current_ctx_for_thread()->cur_vbo;
    OGL_bind_vbo(buffer);
    // Storage starts uninitialised, so alignment gaps between subregions keep whatever GL holds.
    glExt.glBufferData(GL_ARRAY_BUFFER, total_size, nullptr, static_usage ? GL_STATIC_DRAW : GL_STREAM_DRAW);
    memory = nullptr;
    // Each chunk goes to GL and is freed at once, so the data never exists twice over in client memory.
    for (subregion_t* s = first_subregion; s != nullptr;)
    {
        // Chunks land back to back, in list order, from the subregion's offset.
        GLintptr at = *s->offset_slot;
        for (chunk_t* chunk = s->first_chunk; chunk != nullptr;)
        {
            glExt.glBufferSubData(GL_ARRAY_BUFFER, at, chunk->used(), chunk->data());
            at += chunk->used();
            chunk_t* next = chunk->next;
            std::free(chunk);
            chunk = next;
        }
        subregion_t* next = s->next;
        std::free(s);
        s = next;
    }
    first_subregion = last_subregion = nullptr;
    OGL_bind_vbo(previous);
}

void OGL_chunkybuffer::finalize_mem()
{
    calc_offsets();
    count_in_statistic();
    // The block comes from malloc, so gaps between subregions are uninitialised.
    memory = total_size > 0 ? static_cast<unsigned char*>(malloc_retry(size_t(total_size))) : nullptr;
    for (subregion_t* s = first_subregion; s != nullptr; s = s->next)
    {
        unsigned char* at = memory + *s->offset_slot;
        for (chunk_t* chunk = s->first_chunk; chunk != nullptr; chunk = chunk->next)
        {
            if (chunk->used() > 0)
                std::memcpy(at, chunk->data(), chunk->used());
            at += chunk->used();
        }
    }
    free_subregions();
}

void OGL_chunkybuffer::map()
{
    // Without a GL buffer, memory already points at the client bytes.
    if (buffer == 0)
        return;
    OGL_bind_vbo(buffer);
    memory = static_cast<unsigned char*>(glExt.glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE));
    if (memory == nullptr)
        map_copy_fallback();
}

// A refused mapping must not hand callers a null pointer to write through: they get a client copy of the
// buffer instead, which unmap sends back.
void OGL_chunkybuffer::map_copy_fallback()
{
    const GLenum error = g_gl11.glGetError();
    // The error is logged once per buffer, but glGetError is read on every failure.
    if (!m_map_failure_logged)
    {
        UTL_log_lock lock;
        xer << "Map Buffer failed for VBO " << buffer << ", error " << error << " ("
            << OGL_get_token_name(error) << ")\n";
        xer.flush();
        m_map_failure_logged = true;
    }
    memory = static_cast<unsigned char*>(malloc_retry(size_t(total_size)));
    // Reads back the whole buffer, so bytes the caller does not rewrite keep their contents.
    glExt.glGetBufferSubData(GL_ARRAY_BUFFER, 0, total_size, memory);
    m_memory_is_copy = true;
}

void OGL_chunkybuffer::unmap()
{
    if (buffer == 0)
        return;
    OGL_bind_vbo(buffer);
    if (m_memory_is_copy)
    {
        // The whole copy goes back in one upload before it is freed.
        glExt.glBufferSubData(GL_ARRAY_BUFFER, 0, total_size, memory);
        std::free(memory);
        m_memory_is_copy = false;
    }
    else
        glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
    // Leaves the array target unbound through the record.
    if (OGL_current_ctx_for_thread()->cur_vbo != 0)
        OGL_bind_vbo(0);
    memory = nullptr;
}

OGL_chunkybuffer::~OGL_chunkybuffer()
{
    if (buffer != 0)
    {
        OGL_context* gl = OGL_current_ctx_for_thread();
        if (gl->cur_vbo != 0)
            OGL_bind_vbo(0);
        if (gl->cur_ibo != 0)
            OGL_bind_vbo_ind(0);
        glExt.glDeleteBuffers(1, &buffer);
        // Frees a copy left open by a failed mapping; memory mapped from GL is not freed.
        if (m_memory_is_copy)
            std::free(memory);
    }
    else
        std::free(memory);
    // Chunks of a buffer that was never finalised are freed here.
    free_subregions();
    // Takes back exactly what count_in_statistic added.
    g_mem_used.value -= static_cast<float>(m_counted_bytes);
}
