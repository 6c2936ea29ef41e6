/*
 * Swaps the buffer-object, vertex-attribute and glGetError slots of `glExt` and `g_gl11` for
 * in-memory fakes while a gl_fake_buffers lives, and puts the saved slots back in its destructor.
 * The fakes share file-level state: buffers by name, each a byte vector with a mapped flag, the
 * name bound to each target, the next name to hand out, a refusal switch and one pending error.
 * Data, map and unmap calls act on whatever buffer their target's binding names, and each fake
 * records its call through gl_call_record so tests can compare call lists. xer_log_capture points
 * the `xer` stream at a temporary file and reads that file back.
 */
#include "tests/ogl/OGL_xdl_fake_buffers_fixture.h"

#include "core/types/UTL_log_file.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>

namespace
{
// One fake buffer: its storage bytes and whether it is currently mapped.
struct fake_buffer
{
    std::vector<unsigned char> data;
    bool mapped = false;
};

// Keyed by buffer name; an entry exists from glGenBuffers until glDeleteBuffers, so the map's size
// is the live count.
std::map<unsigned, fake_buffer> g_buffers;
// Target to bound name; a target never bound reads as name 0 through operator[].
std::map<GLenum, unsigned> g_bound;
unsigned g_next_name = 1;
bool g_refuse = false;
GLenum g_error = GL_NO_ERROR;

struct saved_slots
{
    PFNGLGENBUFFERSPROC gen;
    PFNGLBINDBUFFERPROC bind;
    PFNGLBUFFERDATAPROC data;
    PFNGLBUFFERSUBDATAPROC sub_data;
    PFNGLGETBUFFERSUBDATAPROC get_sub_data;
    PFNGLMAPBUFFERPROC map;
    PFNGLMAPBUFFERRANGEPROC map_range;
    PFNGLUNMAPBUFFERPROC unmap;
    PFNGLDELETEBUFFERSPROC del;
    PFNGLVERTEXATTRIBDIVISORARBPROC divisor;
    PFNGLVERTEXATTRIB4FVPROC attrib4fv;
    decltype(&::glGetError) get_error;
};
saved_slots g_saved;

// Both lookups use operator[], so an unbound target resolves to name 0 and a name with no entry
// gets an empty buffer inserted; calls on an unbound target therefore act on a buffer named 0,
// which then counts in live_buffers.
fake_buffer& bound(GLenum target)
{
    return g_buffers[g_bound[target]];
}

void GLAPIENTRY fake_gen(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
    {
        // Names count up from 1 across calls within one fixture, so the first glGenBuffers of a
        // test yields 1, then 2, and so on.
        names[i] = g_next_name++;
        // Inserts an empty buffer at once, so a generated name counts as live before any data is
        // given to it.
        g_buffers[names[i]];
    }
    gl_call_record({"glGenBuffers", {double(n), double(names[0])}});
}
void GLAPIENTRY fake_bind(GLenum target, GLuint name)
{
    g_bound[target] = name;
    gl_call_record({"glBindBuffer", {double(target), double(name)}});
}
void GLAPIENTRY fake_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // Fresh storage is filled with 0xCD, so glBufferData(target, 36, nullptr, usage) leaves 36
    // bytes of 0xCD rather than zeros, and unwritten bytes stand out in a read-back.
    bound(target).data.assign(size_t(size), 0xCD);
    if (data != nullptr)
        std::memcpy(bound(target).data.data(), data, size_t(size));
    // The data pointer is recorded as its address, so a test can compare it with the pointer it
    // expects the code to pass.
    gl_call_record({"glBufferData", {double(target), double(size), gl_call_address(data), double(usage)}});
}
void GLAPIENTRY fake_sub_data(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    std::vector<unsigned char>& bytes = bound(target).data;
    // Writes only when the range fits the storage: with 40 bytes, offset 32 and size 16 reach 48,
    // nothing is copied, but the call is still recorded.
    if (size_t(offset + size) <= bytes.size())
        std::memcpy(bytes.data() + offset, data, size_t(size));
    gl_call_record({"glBufferSubData", {double(target), double(offset), double(size)}});
}
void GLAPIENTRY fake_get_sub_data(GLenum target, GLintptr offset, GLsizeiptr size, void* data)
{
    const std::vector<unsigned char>& bytes = bound(target).data;
    // Same bound as the write: an out-of-range read leaves the caller's memory untouched.
    if (size_t(offset + size) <= bytes.size())
        std::memcpy(data, bytes.data() + offset, size_t(size));
    gl_call_record({"glGetBufferSubData", {double(target), double(offset), double(size)}});
}
// Shared by both map entry points; a refusal sets GL_OUT_OF_MEMORY as the pending error and
// returns null without marking the buffer mapped. Otherwise the pointer aims into the vector and
// stays valid only until that buffer's storage is replaced or the buffer is deleted.
void* map_bound(GLenum target)
{
    if (g_refuse)
    {
        g_error = GL_OUT_OF_MEMORY;
        return nullptr;
    }
    bound(target).mapped = true;
    return bound(target).data.data();
}
void* GLAPIENTRY fake_map(GLenum target, GLenum access)
{
    // Recorded before mapping, so a refused map still appears in the call list.
    gl_call_record({"glMapBuffer", {double(target), double(access)}});
    return map_bound(target);
}
void* GLAPIENTRY fake_map_range(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    // Offset and length are recorded but not used: the pointer returned is the start of the whole
    // buffer, as with glMapBuffer.
    gl_call_record({"glMapBufferRange", {double(target), double(offset), double(length), double(access)}});
    return map_bound(target);
}
GLboolean GLAPIENTRY fake_unmap(GLenum target)
{
    // Always clears the flag and answers GL_TRUE, even for a buffer that was not mapped.
    bound(target).mapped = false;
    gl_call_record({"glUnmapBuffer", {double(target)}});
    return GL_TRUE;
}
void GLAPIENTRY fake_delete(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
    {
        // Erasing a name that has no entry does nothing; an existing entry drops out of the live
        // count.
        g_buffers.erase(names[i]);
        // Any target still bound to the deleted name falls back to 0, so later calls on that
        // target act on buffer 0 instead of re-creating the deleted name through bound().
        for (auto& binding : g_bound)
            if (binding.second == names[i])
                binding.second = 0;
    }
    gl_call_record({"glDeleteBuffers", {double(n), double(names[0])}});
}
void GLAPIENTRY fake_divisor(GLuint index, GLuint divisor)
{
    gl_call_record({"glVertexAttribDivisorARB", {double(index), double(divisor)}});
}
void GLAPIENTRY fake_attrib4fv(GLuint index, const GLfloat* v)
{
    // All four floats are copied into the record, so `v` must point at four readable values.
    gl_call_record({"glVertexAttrib4fv", {double(index), v[0], v[1], v[2], v[3]}});
}
// Hands back the pending error and clears it, so GL_OUT_OF_MEMORY from a refused map is reported
// once and the next call answers GL_NO_ERROR.
GLenum GLAPIENTRY fake_get_error()
{
    const GLenum error = g_error;
    g_error = GL_NO_ERROR;
    return error;
}
} // namespace

gl_fake_buffers::gl_fake_buffers()
{
    // Captures the current slots before overwriting them; the field order of saved_slots must
    // match this initialiser order or the destructor restores slots crosswise.
    g_saved = {glExt.glGenBuffers,       glExt.glBindBuffer,
               glExt.glBufferData,       glExt.glBufferSubData,
               glExt.glGetBufferSubData, glExt.glMapBuffer,
               glExt.glMapBufferRange,   glExt.glUnmapBuffer,
               glExt.glDeleteBuffers,    glExt.glVertexAttribDivisorARB,
               glExt.glVertexAttrib4fv,  g_gl11.glGetError};
    glExt.glGenBuffers = fake_gen;
    glExt.glBindBuffer = fake_bind;
    glExt.glBufferData = fake_data;
    glExt.glBufferSubData = fake_sub_data;
    glExt.glGetBufferSubData = fake_get_sub_data;
    glExt.glMapBuffer = fake_map;
    // glMapBufferRange starts absent, so code under test takes its glMapBuffer path until
    // offer_map_range(true) installs the fake.
    glExt.glMapBufferRange = nullptr;
    glExt.glUnmapBuffer = fake_unmap;
    glExt.glDeleteBuffers = fake_delete;
    glExt.glVertexAttribDivisorARB = fake_divisor;
    glExt.glVertexAttrib4fv = fake_attrib4fv;
    g_gl11.glGetError = fake_get_error;
    // The state is shared at file level, so each new fixture clears what an earlier one left: no
    // buffers, no bindings, names from 1, mapping allowed, no pending error.
    g_buffers.clear();
    g_bound.clear();
    g_next_name = 1;
    g_refuse = false;
    g_error = GL_NO_ERROR;
}

gl_fake_buffers::~gl_fake_buffers()
{
    glExt.glGenBuffers = g_saved.gen;
    glExt.glBindBuffer = g_saved.bind;
    glExt.glBufferData = g_saved.data;
    glExt.glBufferSubData = g_saved.sub_data;
    glExt.glGetBufferSubData = g_saved.get_sub_data;
    glExt.glMapBuffer = g_saved.map;
    glExt.glMapBufferRange = g_saved.map_range;
    glExt.glUnmapBuffer = g_saved.unmap;
    glExt.glDeleteBuffers = g_saved.del;
    glExt.glVertexAttribDivisorARB = g_saved.divisor;
    glExt.glVertexAttrib4fv = g_saved.attrib4fv;
    g_gl11.glGetError = g_saved.get_error;
    // Dropping the buffers here invalidates any pointer a map handed out.
    g_buffers.clear();
    g_bound.clear();
}

void gl_fake_buffers::refuse_mapping(bool refuse)
{
    g_refuse = refuse;
}

void gl_fake_buffers::offer_map_range(bool offer)
{
    glExt.glMapBufferRange = offer ? fake_map_range : nullptr;
}

std::vector<unsigned char> gl_fake_buffers::bytes(unsigned name) const
{
    auto found = g_buffers.find(name);
    // Returns a copy, so a test can keep it after the buffer is deleted; an unknown name gives an
    // empty vector.
    return found == g_buffers.end() ? std::vector<unsigned char>() : found->second.data;
}

size_t gl_fake_buffers::live_buffers() const
{
    return g_buffers.size();
}

bool gl_fake_buffers::mapped(unsigned name) const
{
    auto found = g_buffers.find(name);
    // An unknown name counts as not mapped.
    return found != g_buffers.end() && found->second.mapped;
}

xer_log_capture::xer_log_capture()
{
    // Closes any open file and clears the error flags before reopening, since open on an
    // already-open stream fails; the truncating open makes the capture start empty.
    if (xer.is_open())
        xer.close();
    xer.clear();
    xer.open(m_path, std::ios::out | std::ios::trunc);
}

xer_log_capture::~xer_log_capture()
{
    // Leaves `xer` closed with clear flags; it is not reopened on any earlier file.
    xer.close();
    xer.clear();
}

std::string xer_log_capture::text()
{
    // Flushes first so buffered log output is in the file before it is read.
    xer.flush();
    return test_read_file(m_path);
}
