/*
 * Runs one shared quad stream. The constructor creates a vertex buffer and an index buffer holding
 * two triangles per quad. begin gives the vertex buffer a fresh store and maps it; the writer
 * fills it and raises quad_count; flush and end unmap it and draw quad_count quads. Buffer binds
 * go through the context's cur_vbo and cur_ibo cache, and attribute pointers are set again only
 * when attrib_owner names something else.
 */
#include "core/OGL/OGL_quad_stream.h"

#include "core/OGL/OGL_context.h"

#include <cstdint>

// Four vertices of four floats for each of 1,024 quads: 65,536 bytes.
static constexpr int k_vertex_bytes = OGL_quad_stream::QUADS * 4 * 4 * int(sizeof(float));
// 6,144 indices; the highest vertex index, 4,095, fits an unsigned short.
static constexpr int k_index_count = OGL_quad_stream::QUADS * 6;

static OGL_quad_stream* s_data = nullptr;

OGL_quad_stream* OGL_quad_stream::shared()
{
    // Created on first use and never deleted here, so a GL context must be current at the first
    // call.
    if (s_data == nullptr)
        s_data = new OGL_quad_stream;
    return s_data;
}

void OGL_quad_stream::bind_vertex_buffer()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // The bind is skipped when the cache already holds this buffer.
    if (gl->cur_vbo != vertex_buffer)
    {
        gl->cur_vbo = vertex_buffer;
        glExt.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    }
}

void OGL_quad_stream::bind_index_buffer()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->cur_ibo != index_buffer)
    {
        gl->cur_ibo = index_buffer;
        glExt.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    }
}

OGL_quad_stream::OGL_quad_stream()
{
    glExt.glGenBuffers(1, &vertex_buffer);
    glExt.glGenBuffers(1, &index_buffer);
    bind_index_buffer();
    glExt.glBufferData(GL_ELEMENT_ARRAY_BUFFER, k_index_count * int(sizeof(uint16_t)), nullptr,
                       GL_STATIC_DRAW);
    auto* indices = static_cast<uint16_t*>(glExt.glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (indices != nullptr)
    {
        for (int k = 0; k < QUADS; ++k)
        {
            // Quad k uses vertices 4k to 4k+3 as the triangles (0, 1, 2) and (0, 2, 3) in the
            // order bottom-left, top-left, top-right, bottom-right: quad 1 gets 4, 5, 6, 4, 6, 7.
            const uint16_t v = uint16_t(4 * k);
            uint16_t* q = indices + 6 * k;
            q[0] = v, q[1] = uint16_t(v + 1), q[2] = uint16_t(v + 2);
            q[3] = v, q[4] = uint16_t(v + 2), q[5] = uint16_t(v + 3);
        }
        glExt.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    }
    // The element binding is cleared through the cache, so later cached binds still match GL.
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->cur_ibo != 0)
    {
        gl->cur_ibo = 0;
        glExt.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    quad_count = 0;
}

OGL_quad_stream::~OGL_quad_stream()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // The context may be null by the time the stream is destroyed, so cache updates are guarded.
    if (gl != nullptr && gl->cur_vbo != 0)
    {
        gl->cur_vbo = 0;
        glExt.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (gl != nullptr && gl->cur_ibo != 0)
    {
        gl->cur_ibo = 0;
        glExt.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glExt.glDeleteBuffers(1, &vertex_buffer);
    glExt.glDeleteBuffers(1, &index_buffer);
}

void OGL_quad_stream::map_fresh_store()
{
    bind_vertex_buffer();
    // A new store for every batch, so that writing never waits for the GPU to read the previous one.
    glExt.glBufferData(GL_ARRAY_BUFFER, k_vertex_bytes, nullptr, GL_STREAM_DRAW);
    write_ptr = static_cast<float*>(glExt.glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
}

float* OGL_quad_stream::begin()
{
    map_fresh_store();
    quad_count = 0;
    return write_ptr;
}

void OGL_quad_stream::draw_batch()
{
    // An empty batch issues no draw.
    if (quad_count <= 0)
        return;
    bind_vertex_buffer();
    bind_index_buffer();
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->attrib_owner != this)
    {
        // Other code clears attrib_owner, as OGL_state_to_plugins does, which makes the next batch
        // set its pointers again.
        gl->attrib_owner = this;
        __OGL_set_pointers_uncached(vertex_buffer, index_buffer, nullptr, 2, 0, 0, 2, 0, 0, 0);
    }
    OGL_DrawElements(GL_TRIANGLES, quad_count * 6, GL_UNSIGNED_SHORT, nullptr);
    quad_count = 0;
}

void OGL_quad_stream::flush()
{
    // glUnmapBuffer acts on whatever is bound to GL_ARRAY_BUFFER, so the vertex buffer must still
    // be bound from begin.
    glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
    draw_batch();
    map_fresh_store();
}

void OGL_quad_stream::end()
{
    // end binds the vertex buffer first because unmapping acts on the current GL_ARRAY_BUFFER
    // binding.
    bind_vertex_buffer();
    glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
    draw_batch();
    // A null write_ptr marks that no batch is open.
    write_ptr = nullptr;
}
