/*
 * Collects fixed-size float records into batches and draws them. A batch is in one of three
 * places: the spare list (ready for reuse), the open slot (written by fill), or the filled list
 * (closed, waiting to be drawn). Each drawing call closes the open batch first, and reset moves
 * filled batches back to the spare list, so their GL buffers and memory are reused. In GL storage
 * the open batch is bound and mapped, or written into the shared client copy when the mapping
 * fails. Drawing either points the vertex attributes at each batch, or feeds its records as
 * per-instance transform rows.
 */
#include "core/OGL/OGL_vertex_stream.h"

#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_token_names.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_log_file.h"

#include <cstddef>
#include <cstdlib>

// Starts at 0, so range mapping stays off until the setting is raised.
UTL_stat g_use_mbr("vbo_stream/use_mbr", STAT_SETTING, 0.0f);

// The attribute indices that receive the three rows of an instance transform.
constexpr GLuint k_instance_rows[3] = {3, 4, 5};

bool stream_maps_range(const OGL_extensions& caps, bool reused, float use_mbr)
{
    // Only a reused batch already has storage of batch_bytes from an earlier glBufferData, which a
    // range mapping of that length needs.
    return reused && caps.glMapBufferRange != nullptr && use_mbr > 0;
}

bool stream_instancing_path(const OGL_extensions& caps, stream_storage_option storage)
{
    // Client storage never takes this path, because the instanced attributes are read from a bound
    // GL buffer.
    return storage != stream_storage_sys && caps.instance_avail != 0 &&
           caps.glVertexAttribDivisorARB != nullptr && caps.glDrawElementsInstancedARB != nullptr;
}

OGL_vertex_stream::OGL_vertex_stream(int record_floats, int records_per_batch, stream_storage_option where)
    : record_size(record_floats), batch_records(records_per_batch), storage(where)
{
}

OGL_vertex_stream::batch_t* OGL_vertex_stream::new_batch()
{
    // A client batch's records start at the address of `name`, so only the header up to `name`
    // comes before them; with 12-float records and 64 per batch that is offsetof(batch_t, name) +
    // 3072 bytes. A GL batch needs the header alone.
    const size_t bytes = gl_storage() ? sizeof(batch_t) : offsetof(batch_t, name) + size_t(batch_bytes());
    auto* batch = static_cast<batch_t*>(malloc_retry(bytes));
    ++m_allocations;
    batch->next = nullptr;
    batch->count = 0;
    if (gl_storage())
    {
        // The buffer name is made now; the buffer gets its storage when the batch is first mapped.
        glExt.glGenBuffers(1, &batch->name);
        ++m_allocations;
    }
    return batch;
}

// The refusal is logged once per stream; the batch is then written in a client copy that close_batch sends.
float* OGL_vertex_stream::map_batch(batch_t* batch, bool reused)
{
    void* mapped = nullptr;
    // The invalidating, unsynchronised range mapping drops the old contents without waiting for
    // earlier draws that read them.
    if (stream_maps_range(glExt, reused, g_use_mbr.value))
        mapped = glExt.glMapBufferRange(GL_ARRAY_BUFFER, 0, batch_bytes(),
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT |
                                            GL_MAP_UNSYNCHRONIZED_BIT);
    else
    {
        // A first map gives the buffer its storage: the vram setting asks for GL_STATIC_DRAW, the
        // agp setting for GL_DYNAMIC_DRAW.
        glExt.glBufferData(GL_ARRAY_BUFFER, batch_bytes(), nullptr,
                           storage == stream_storage_vram ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        mapped = glExt.glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    }
    if (mapped != nullptr)
        return static_cast<float*>(mapped);
    const GLenum error = g_gl11.glGetError();
    if (!m_map_failure_logged)
    {
        UTL_log_lock lock;
        xer << "Map Buffer failed for VBO " << batch->name << ", error " << error << " ("
            << OGL_get_token_name(error) << ")\n";
        xer.flush();
        m_map_failure_logged = true;
    }
    // One copy of batch_bytes serves every batch, since only one batch is open at a time; it is
    // kept until the destructor.
    if (m_copy == nullptr)
    {
        m_copy = static_cast<float*>(malloc_retry(size_t(batch_bytes())));
        ++m_allocations;
    }
    m_open_in_copy = true;
    return m_copy;
}

void OGL_vertex_stream::open_batch()
{
    // Decided before new_batch runs, so a batch made just now counts as new and gets glBufferData
    // rather than a range mapping.
    const bool reused = m_spare != nullptr;
    if (!reused)
        m_spare = new_batch();
    batch_t* batch = m_spare;
    m_spare = batch->next;
    batch->next = nullptr;
    batch->count = 0;
    m_open = batch;
    // fill decrements this; at zero the next fill closes this batch and opens another.
    m_left = batch_records;
    if (!gl_storage())
    {
        m_write = batch->records();
        return;
    }
    // map_batch works on the GL_ARRAY_BUFFER binding, so the batch is bound first.
    OGL_bind_vbo(batch->name);
    m_write = map_batch(batch, reused);
}

float* OGL_vertex_stream::fill()
{
    // True on the first fill after construction, reset or close_batch, and whenever the open batch
    // is full.
    if (m_left == 0)
    {
        if (m_open != nullptr)
            close_batch();
        open_batch();
    }
    float* record = m_write;
    // Records are packed back to back: record n of a batch starts n * record_size floats in.
    m_write += record_size;
    --m_left;
    ++m_records;
    ++m_open->count;
    return record;
}

void OGL_vertex_stream::close_batch()
{
    if (m_open == nullptr)
        return;
    if (gl_storage())
    {
        // The caller may have bound other buffers since the batch opened, and both the upload and
        // the unmap act on the bound buffer.
        OGL_bind_vbo(m_open->name);
        // Only the filled records are sent: 10 records of 12 floats send 480 bytes.
        if (m_open_in_copy)
            glExt.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(m_open->count) * record_size * 4, m_copy);
        else
            glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
        m_open_in_copy = false;
    }
    // Pushing on the front keeps the filled list newest first, the order in which batches are
    // drawn.
    m_open->next = m_filled;
    m_filled = m_open;
    m_open = nullptr;
    // Zero makes the next fill open a fresh batch instead of writing into this closed one.
    m_left = 0;
    m_write = nullptr;
}

void OGL_vertex_stream::reset()
{
    close_batch();
    // Filled batches go after the spares already waiting: spare A with filled C then B gives A, C,
    // B.
    batch_t** tail = &m_spare;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = m_filled;
    m_filled = nullptr;
    m_records = 0;
}

// An address `floats` floats past `base`, which may be a buffer offset counted from null.
static const void* past(const void* base, int floats)
{
    // Each float is 4 bytes, so past(nullptr, 6) is buffer offset 24.
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + uintptr_t(floats) * 4);
}

void OGL_vertex_stream::set_pointers(batch_t* batch)
{
    // The stride in bytes: a 12-float record gives 48.
    const GLsizei stride = record_size * 4;
    const void* base = nullptr;
    // With a buffer bound the pointers are offsets into it; in client storage they are real
    // addresses, which start_drawing makes possible by leaving no array buffer bound.
    if (gl_storage())
        OGL_bind_vbo(batch->name);
    else
        base = batch->records();
    if (pos_offset >= 0)
        glExt.glVertexAttribPointer(0, pos_components, GL_FLOAT, GL_FALSE, stride, past(base, pos_offset));
    // The normal always has 3 components and is normalised; the colour has 4 and each texture
    // coordinate 2.
    if (nrm_offset >= 0)
        glExt.glVertexAttribPointer(1, 3, GL_FLOAT, GL_TRUE, stride, past(base, nrm_offset));
    if (col_offset >= 0)
        glExt.glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, past(base, col_offset));
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (st1_offset >= 0)
    {
        // The client texture unit is 1 only while attribute 9 is pointed, then back to 0.
        gl->client_tex_unit = 1;
        glExt.glVertexAttribPointer(9, 2, GL_FLOAT, GL_FALSE, stride, past(base, st1_offset));
        gl->client_tex_unit = 0;
    }
    if (st0_offset >= 0)
        glExt.glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, stride, past(base, st0_offset));
}

bool OGL_vertex_stream::start_drawing()
{
    close_batch();
    if (m_filled == nullptr)
        return false;
    // Bit 1 stands for the first texture coordinate and bit 2 for the second: only st0 gives 1,
    // both give 3.
    const unsigned char mask = (st0_offset >= 0 ? 1 : 0) | (st1_offset >= 0 ? 2 : 0);
    OGL_setclientstate_BAD(nrm_offset >= 0 ? ogl_nrm_on : ogl_nrm_off,
                           col_offset >= 0 ? ogl_col_on : ogl_col_off, mask);
    // GL reads client pointers as offsets while an array buffer is bound, so a cached binding is
    // cleared first.
    if (!gl_storage() && OGL_current_ctx_for_thread()->cur_vbo != 0)
        OGL_bind_vbo(0);
    return true;
}

void OGL_vertex_stream::plot_all(unsigned int mode)
{
    if (!start_drawing())
        return;
    // Draws from the newest batch to the oldest, pointing the attributes at each batch before its
    // draw.
    for (batch_t* batch = m_filled; batch != nullptr; batch = batch->next)
    {
        set_pointers(batch);
        OGL_DrawArrays(mode, 0, batch->count);
    }
}

void OGL_vertex_stream::bind_first_batch()
{
    if (start_drawing())
        set_pointers(m_filled);
}

void OGL_vertex_stream::instances_at_once(unsigned int mode, int count, unsigned int type,
                                          const void* indices)
{
    for (GLuint row : k_instance_rows)
    {
        // Divisor 1 makes these attributes advance once per instance instead of once per vertex.
        glExt.glVertexAttribDivisorARB(row, 1);
        glExt.glEnableVertexAttribArray(row);
    }
    for (batch_t* batch = m_filled; batch != nullptr; batch = batch->next)
    {
        OGL_bind_vbo(batch->name);
        // Each row is 4 floats at byte 0, 16 or 32 of a 48-byte record.
        for (int row = 0; row < 3; ++row)
            glExt.glVertexAttribPointer(k_instance_rows[row], 4, GL_FLOAT, GL_FALSE, 48,
                                        past(nullptr, 4 * row));
        // The instance count is the number of records in this batch, so each record draws the mesh
        // once.
        OGL_DrawElementsInstanced(mode, count, type, indices, batch->count);
    }
    // Divisor 0 and disabled arrays hand attributes 3 to 5 back to per-vertex use for later draws.
    for (GLuint row : k_instance_rows)
    {
        glExt.glVertexAttribDivisorARB(row, 0);
        glExt.glDisableVertexAttribArray(row);
    }
}

// The records of a batch in client memory: its own for client storage, else read back into the copy (a
// mapping would leave a buffer mapped while drawing).
const float* OGL_vertex_stream::read_batch(batch_t* batch)
{
    if (!gl_storage())
        return batch->records();
    if (m_copy == nullptr)
    {
        m_copy = static_cast<float*>(malloc_retry(size_t(batch_bytes())));
        ++m_allocations;
    }
    OGL_bind_vbo(batch->name);
    // Only the filled records are read back into the shared copy; each call overwrites the records
    // of the batch read before.
    glExt.glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(batch->count) * record_size * 4, m_copy);
    return m_copy;
}

void OGL_vertex_stream::instances_one_by_one(unsigned int mode, int count, unsigned int type,
                                             const void* indices)
{
    for (batch_t* batch = m_filled; batch != nullptr; batch = batch->next)
    {
        const float* records = read_batch(batch);
        for (int i = 0; i < batch->count; ++i)
        {
            const float* record = records + i * record_size;
            // Sets the current values of attributes 3 to 5 for the single draw that follows.
            for (int row = 0; row < 3; ++row)
                glExt.glVertexAttrib4fv(k_instance_rows[row], record + 4 * row);
            OGL_DrawElements(mode, count, type, indices);
        }
    }
    // Afterwards the three rows are left as the first three rows of the identity.
    glExt.glVertexAttrib4f(3, 1, 0, 0, 0);
    glExt.glVertexAttrib4f(4, 0, 1, 0, 0);
    glExt.glVertexAttrib4f(5, 0, 0, 1, 0);
}

void OGL_vertex_stream::plot_instances(unsigned int mode, int count, unsigned int type, const void* indices)
{
    // Unlike plot_all this sets no client state; it only closes the open batch.
    close_batch();
    if (m_filled == nullptr)
        return;
    // Client storage, or missing instancing entry points, fall back to one draw per record.
    if (stream_instancing_path(glExt, storage))
        instances_at_once(mode, count, type, indices);
    else
        instances_one_by_one(mode, count, type, indices);
}

OGL_vertex_stream::~OGL_vertex_stream()
{
    // reset closes the open batch and moves every filled batch to the spare list, so this one loop
    // frees them all.
    reset();
    OGL_context* gl = gl_storage() ? OGL_current_ctx_for_thread() : nullptr;
    while (m_spare != nullptr)
    {
        batch_t* next = m_spare->next;
        if (gl_storage())
        {
            // GL unbinds a deleted buffer; the cache must not keep naming it.
            if (gl->cur_vbo == m_spare->name)
                gl->cur_vbo = 0;
            glExt.glDeleteBuffers(1, &m_spare->name);
        }
        std::free(m_spare);
        m_spare = next;
    }
    // The copy is null when it was never needed, and freeing null does nothing.
    std::free(m_copy);
}
