/*
 * Wraps GL vertex and index buffers that are filled through write-only mappings and drawn later.
 * Every glBindBuffer goes through bind_cached, which compares the name with the calling thread's
 * OGL_context cache (cur_vbo for vertices, cur_ibo for indices), so that cache must keep naming
 * whatever is really bound. A fill is respecify, then writes through the returned pointers, then
 * finish_specify. A draw is setup_for_draw, which re-points the attributes only when another owner
 * took them, then draw. The two classes share the helpers and differ only in the index buffer.
 */
#include "core/OGL/OGL_vbo.h"

#include "core/OGL/OGL_context.h"

#include <cstdint>

// Only ogl_vbo_stream maps to GL_STREAM_DRAW; every other value, including out-of-range ones, gets
// GL_STATIC_DRAW.
static GLenum gl_usage(ogl_vbo_type usage)
{
    return usage == ogl_vbo_stream ? GL_STREAM_DRAW : GL_STATIC_DRAW;
}

static void bind_cached(GLenum target, uint32_t& cached, unsigned name)
{
    // A repeated bind of the same name costs no GL call; this is correct only while nothing binds
    // buffers behind the cache's back.
    if (cached == name)
        return;
    glExt.glBindBuffer(target, name);
    cached = name;
}

static uint32_t& cache_of(OGL_context* gl, GLenum target)
{
    // Any target other than GL_ARRAY_BUFFER uses the index cache; only the array and element array
    // targets are passed here.
    return target == GL_ARRAY_BUFFER ? gl->cur_vbo : gl->cur_ibo;
}

// Makes the buffer on first use, binds it, gives it `bytes` of fresh storage and maps it write-only.
static void* respecify(GLenum target, unsigned& name, GLsizeiptr bytes, ogl_vbo_type usage)
{
    if (name == 0)
        glExt.glGenBuffers(1, &name);
    // glBufferData and glMapBuffer act on whatever is bound to the target, so the bind must come
    // first.
    bind_cached(target, cache_of(OGL_current_ctx_for_thread(), target), name);
    // A null data pointer gives new storage of `bytes` with undefined contents, so every fill must
    // write all the vertices it later draws.
    glExt.glBufferData(target, bytes, nullptr, gl_usage(usage));
    return glExt.glMapBuffer(target, GL_WRITE_ONLY);
}

static void finish_specify(GLenum target, unsigned name)
{
    // Between begin and end the owner may have bound other buffers, so this buffer is bound to the
    // target again before the unmap, which acts on the bound buffer.
    bind_cached(target, cache_of(OGL_current_ctx_for_thread(), target), name);
    glExt.glUnmapBuffer(target);
}

// Unbinds the buffer's target when anything is bound there, then deletes the buffer; nothing for a
// buffer never made.
static void delete_buffer(GLenum target, unsigned name)
{
    if (name == 0)
        return;
    bind_cached(target, cache_of(OGL_current_ctx_for_thread(), target), 0);
    glExt.glDeleteBuffers(1, &name);
}

// Respecifies the vertex buffer and hands out the component pointers of vertex 0.
static int vertex_pointers(const int counts[5], int stride, int count, unsigned& name, ogl_vbo_type usage,
                           float volatile** p0, float volatile** const parts[4])
{
    // Example: counts {3,3,4,2,0} give stride 12, so 100 vertices take 100 * 12 * 4 = 4800 bytes;
    // the widening to GLsizeiptr comes before the products.
    const GLsizeiptr bytes = GLsizeiptr(count) * stride * GLsizeiptr(sizeof(float));
    float* start = static_cast<float*>(respecify(GL_ARRAY_BUFFER, name, bytes, usage));
    *p0 = start;
    // The parts follow the position in a fixed order; with counts {3,3,4,2,0} the normal is at
    // start + 3, the colour at start + 6, the first texture coordinate at start + 10, and the
    // second gets null.
    int offset = counts[0];
    for (int i = 0; i < 4; ++i)
    {
        if (parts[i] != nullptr)
            *parts[i] = (start != nullptr && counts[i + 1] != 0) ? start + offset : nullptr;
        // The offset grows even for a null out-pointer, so later parts keep their place.
        offset += counts[i + 1];
    }
    return stride;
}

static void point_attributes(const void* owner, unsigned vbo, unsigned ibo, const int counts[5])
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // The attribute pointers already point at this owner's buffers, so setting them again would
    // change nothing.
    if (gl->attrib_owner == owner)
        return;
    gl->attrib_owner = owner;
    __OGL_set_pointers_uncached(vbo, ibo, nullptr, counts[0], counts[1], counts[2], counts[3], counts[4], 0,
                                0);
}

// An owner that goes away must not let a later object at the same address skip its pointer set-up.
static void forget_owner(const void* owner)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl != nullptr && gl->attrib_owner == owner)
        gl->attrib_owner = nullptr;
}

// The stride is the sum of the five counts, in floats; a count of 0 leaves that part out.
OGL_vbo::OGL_vbo(ogl_vbo_type usage, int pos, int nrm, int col, int tex0, int tex1)
    : m_counts{pos, nrm, col, tex0, tex1}, m_stride(pos + nrm + col + tex0 + tex1), m_usage(usage)
{
}

OGL_vbo::~OGL_vbo()
{
    // The array target's cache is cleared before the buffer is deleted, and forget_owner runs
    // last, once no GL call for this object remains.
    delete_buffer(GL_ARRAY_BUFFER, m_buffer);
    forget_owner(this);
}

int OGL_vbo::begin_specify_verts(int count, float volatile** p0, float volatile** p1, float volatile** p2,
                                 float volatile** p3, float volatile** p4)
{
    float volatile** const parts[4] = {p1, p2, p3, p4};
    return vertex_pointers(m_counts, m_stride, count, m_buffer, m_usage, p0, parts);
}

void OGL_vbo::end_specify_verts()
{
    finish_specify(GL_ARRAY_BUFFER, m_buffer);
}

void OGL_vbo::setup_for_draw()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // The element target is cleared so that no other owner's index buffer stays bound with these
    // attributes.
    bind_cached(GL_ARRAY_BUFFER, gl->cur_vbo, m_buffer);
    bind_cached(GL_ELEMENT_ARRAY_BUFFER, gl->cur_ibo, 0);
    // Runs after both binds and receives the same names; the pointers are set only when another
    // owner set them since.
    point_attributes(this, m_buffer, 0, m_counts);
}

void OGL_vbo::draw(unsigned mode, int first, int count)
{
    OGL_DrawArrays(mode, first, count);
}

OGL_indexed_vbo::OGL_indexed_vbo(ogl_vbo_type vertex_usage, ogl_vbo_type index_usage, int pos, int nrm,
                                 int col, int tex0, int tex1)
    : m_counts{pos, nrm, col, tex0, tex1}, m_stride(pos + nrm + col + tex0 + tex1),
      m_vertex_usage(vertex_usage), m_index_usage(index_usage)
{
}

OGL_indexed_vbo::~OGL_indexed_vbo()
{
    delete_buffer(GL_ARRAY_BUFFER, m_vertex_buffer);
    delete_buffer(GL_ELEMENT_ARRAY_BUFFER, m_index_buffer);
    forget_owner(this);
}

int OGL_indexed_vbo::begin_specify_verts(int count, float volatile** p0, float volatile** p1,
                                         float volatile** p2, float volatile** p3, float volatile** p4)
{
    float volatile** const parts[4] = {p1, p2, p3, p4};
    return vertex_pointers(m_counts, m_stride, count, m_vertex_buffer, m_vertex_usage, p0, parts);
}

void OGL_indexed_vbo::end_specify_verts()
{
    finish_specify(GL_ARRAY_BUFFER, m_vertex_buffer);
}

// Each index takes 4 bytes, so 300 indices get 1200 bytes of storage.
void OGL_indexed_vbo::begin_specify_indices(int count, unsigned int volatile** out)
{
    *out = static_cast<unsigned int*>(respecify(GL_ELEMENT_ARRAY_BUFFER, m_index_buffer,
                                                GLsizeiptr(count) * GLsizeiptr(sizeof(uint32_t)),
                                                m_index_usage));
}

void OGL_indexed_vbo::end_specify_indices()
{
    finish_specify(GL_ELEMENT_ARRAY_BUFFER, m_index_buffer);
}

void OGL_indexed_vbo::setup_for_draw()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    bind_cached(GL_ARRAY_BUFFER, gl->cur_vbo, m_vertex_buffer);
    bind_cached(GL_ELEMENT_ARRAY_BUFFER, gl->cur_ibo, m_index_buffer);
    point_attributes(this, m_vertex_buffer, m_index_buffer, m_counts);
}

void OGL_indexed_vbo::draw(unsigned mode, int first, int count)
{
    // The offset into the bound index buffer is in bytes: a `first` of 6 means byte 24, the
    // seventh index.
    OGL_DrawElements(mode, count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(uintptr_t(first) * sizeof(uint32_t)));
}

void OGL_indexed_vbo::draw_direct(unsigned mode, int first, int count)
{
    // Reads vertices in order straight from the vertex buffer; the bound index buffer stays bound
    // but is not used.
    OGL_DrawArrays(mode, first, count);
}
