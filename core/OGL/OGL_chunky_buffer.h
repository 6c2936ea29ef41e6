#pragma once

#include "core/memory/UTL_stat.h"

#include <cstdint>
#include <cstring>

// One GL buffer (or one block of client memory) assembled from many subregions that grow independently
// while they are recorded. A subregion grows in chunks of at least 1 KB, so recording never moves bytes
// already written. Finalisation lays the subregions out one after another, each at an offset rounded up
// to its alignment, writes each subregion's offset and size into the two slots its creator supplied, and
// uploads everything into one GL buffer or copies it into one block of client memory, freeing each chunk
// as soon as its bytes have moved on.
//
// Threads: GL thread only (the main thread); bindings go through the calling thread's OGL_context cache.
// Every allocation comes from malloc_retry, which never returns null.
class OGL_chunkybuffer
{
public:
    // A header of 16 bytes followed, in the same allocation, by `capacity` data bytes.
    struct chunk_t
    {
        chunk_t* next;
        uint32_t capacity;
        uint32_t free_bytes;

        unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
        uint32_t used() const { return capacity - free_bytes; }
    };

    // One independently growing run of bytes. The owner appends through append4 and reserve.
    struct subregion_t
    {
        subregion_t* next;
        chunk_t* first_chunk;
        chunk_t* last_chunk;
        unsigned char* write_pos;
        unsigned int* offset_slot; // the creator's; receives the offset at finalisation
        unsigned int* size_slot;   // the creator's; receives the byte count at finalisation
        int alignment;             // 0 none; otherwise the offset is a multiple of it

        // Appends 4 bytes, opening a new 1 KB chunk when fewer than 4 bytes are free.
        void append4(const void* bytes)
        {
            if (last_chunk->free_bytes < 4)
                add_chunk(4);
            std::memcpy(write_pos, bytes, 4);
            write_pos += 4;
            last_chunk->free_bytes -= 4;
        }
        // Hands out `n` contiguous bytes for the caller to write. When they do not fit in the last chunk, a
        // chunk of max(n, 1024) bytes follows it and the free tail of the old one is skipped for good.
        unsigned char* reserve(uint32_t n)
        {
            if (last_chunk->free_bytes < n)
                add_chunk(n);
            unsigned char* run = write_pos;
            write_pos += n;
            last_chunk->free_bytes -= n;
            return run;
        }
        // Links a new chunk of max(n, 1024) bytes after the last one and moves the write position to it.
        void add_chunk(uint32_t n);
    };

    static constexpr uint32_t k_chunk_bytes = 1024;

    OGL_chunkybuffer() = default;
    // Deletes the GL buffer (unbinding both buffer targets in the cache first when anything is bound
    // there), frees client memory and any subregion still recording, and takes the finalised size back
    // out of "memory/chunky_buffers".
    ~OGL_chunkybuffer();
    OGL_chunkybuffer(const OGL_chunkybuffer&) = delete;
    OGL_chunkybuffer& operator=(const OGL_chunkybuffer&) = delete;

    // A new subregion with its first 1 KB chunk, appended at the end of the list. The slots must stay
    // valid until the buffer is finalised.
    subregion_t* new_subregion(unsigned int* offset_slot, unsigned int* size_slot, int alignment);

    // Computes the layout into the slots and `total_size`; records nothing else.
    void calc_offsets();

    // The bytes recorded in a subregion so far.
    static unsigned int subregion_size_debug(subregion_t* subregion);

    // Lays the data out in a new GL buffer (GL_STATIC_DRAW when `static_usage` is non-zero, else
    // GL_STREAM_DRAW) and frees the chunks. The caller's GL_ARRAY_BUFFER binding is in force afterwards.
    // An empty layout makes no GL buffer.
    void finalize_vbo(int static_usage);
    // Lays the data out in one block of client memory (none for an empty layout) and frees the chunks.
    void finalize_mem();

    // Maps the GL buffer read-write into `memory`; nothing for client memory or before finalisation. When
    // the driver refuses the mapping, the failure is logged (once per buffer) and `memory` holds a client
    // copy of the buffer's bytes, which unmap sends back with glBufferSubData.
    void map();
    // Ends the mapping (or sends the copy back) and unbinds GL_ARRAY_BUFFER; nothing without a GL buffer.
    void unmap();
    bool is_mapped() const { return buffer != 0 && memory != nullptr; }

    // Client storage: the finalised block. GL storage: the mapping (or its copy) while mapped, else null.
    unsigned char* memory = nullptr;
    uint32_t buffer = 0;
    int total_size = 0;
    subregion_t* first_subregion = nullptr;
    subregion_t* last_subregion = nullptr;

private:
    void free_subregions();
    void map_copy_fallback();
    void count_in_statistic();

    int m_counted_bytes = 0;
    bool m_memory_is_copy = false;
    bool m_map_failure_logged = false;
};

// "memory/chunky_buffers": bytes of every finalised buffer alive.
extern UTL_stat g_mem_used;
