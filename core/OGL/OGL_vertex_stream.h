#pragma once

#include "core/memory/UTL_stat.h"

#include <cstdint>

// Records of a fixed number of floats (vertices, or per-instance transforms) produced one at a time during
// a frame, collected in batches of a fixed record count, each batch in its own GL buffer or block of client
// memory, then drawn: as plain vertex arrays, or as instances of the caller's indexed mesh. reset recycles
// every batch, so after the first frames the stream allocates nothing.
//
// A frame: fill repeatedly, one drawing call (each closes the open batch first), reset. In GL storage a
// batch is mapped exactly while it is open; when the driver refuses the mapping the batch is written in a
// client copy (the refusal is logged once per stream) and sent with glBufferSubData when it closes.
//
// Threads: GL thread only (the main thread); bindings and the client texture unit are those of the calling
// thread's OGL_context. Allocations come from malloc_retry, which never returns null.

class OGL_extensions;

enum stream_storage_option
{
    stream_storage_sys = 0,  // client memory
    stream_storage_agp = 1,  // GL buffers, GL_DYNAMIC_DRAW
    stream_storage_vram = 2, // GL buffers, GL_STATIC_DRAW
};

class OGL_vertex_stream
{
public:
    OGL_vertex_stream(int record_size, int batch_records, stream_storage_option storage);
    // Closes the open batch and frees every batch (and its GL buffer).
    ~OGL_vertex_stream();
    OGL_vertex_stream(const OGL_vertex_stream&) = delete;
    OGL_vertex_stream& operator=(const OGL_vertex_stream&) = delete;

    // Room for one more record of record_size floats, valid until the next fill or close.
    float* fill();
    // Closes the open batch; nothing when none is open.
    void close_batch();
    // Records filled since the last reset.
    int count() const { return m_records; }
    // Closes the open batch and moves every filled batch to the spare list; buffers stay allocated.
    void reset();
    // Draws every filled batch, most recently closed first, as arrays of its records in GL mode `mode`.
    void plot_all(unsigned int mode);
    // Sets the attribute pointers for the most recently closed batch and draws nothing.
    void bind_first_batch();
    // Draws the caller's bound indexed mesh once per record; each record is 12 floats, three rows of a
    // transform fed to attributes 3, 4 and 5.
    void plot_instances(unsigned int mode, int count, unsigned int type, const void* indices);

    // Allocations the stream has made (batches, GL buffer names, the client copy of a refused mapping).
    int allocations() const { return m_allocations; }

    // Layout, in floats within a record; -1 for an absent component. Set by the owner after construction.
    int pos_components = 3;
    int pos_offset = -1;
    int nrm_offset = -1;
    int col_offset = -1;
    int st0_offset = -1;
    int st1_offset = -1;

    const int record_size;
    const int batch_records;
    const stream_storage_option storage;

    struct batch_t
    {
        batch_t* next;
        int32_t count;
        uint32_t name; // GL storage: the buffer; client storage: the records begin here
        float* records() { return reinterpret_cast<float*>(&name); }
    };

private:
    bool gl_storage() const { return storage != stream_storage_sys; }
    int batch_bytes() const { return record_size * batch_records * 4; }
    void open_batch();
    batch_t* new_batch();
    float* map_batch(batch_t* batch, bool reused);
    void set_pointers(batch_t* batch);
    // Closes the open batch and sets the client state for drawing; false when nothing is filled.
    bool start_drawing();
    void instances_at_once(unsigned int mode, int count, unsigned int type, const void* indices);
    void instances_one_by_one(unsigned int mode, int count, unsigned int type, const void* indices);
    const float* read_batch(batch_t* batch);
    void end_read_batch();

    batch_t* m_spare = nullptr;
    batch_t* m_filled = nullptr;
    batch_t* m_open = nullptr;
    int m_records = 0;
    int m_left = 0;
    float* m_write = nullptr;
    // The client copy that stands in for a refused mapping, and whether the open batch is written there.
    float* m_copy = nullptr;
    bool m_open_in_copy = false;
    bool m_read_mapped = false;
    bool m_map_failure_logged = false;
    int m_allocations = 0;
};

// Whether a batch opened now is mapped with glMapBufferRange (unsynchronised, invalidating): only a batch
// reused from the spare list, with the entry point loaded and "vbo_stream/use_mbr" above 0.
bool stream_maps_range(const OGL_extensions& caps, bool reused, float use_mbr);
// Whether instances of GL batches are drawn with one instanced call a batch (else one draw per record).
bool stream_instancing_path(const OGL_extensions& caps, stream_storage_option storage);

// "vbo_stream/use_mbr": a setting; above 0 lets reused batches be mapped with glMapBufferRange.
extern UTL_stat g_use_mbr;
