/*
 * Swaps the function pointers in g_gl11 and glExt for recorders that append each call's name and
 * numeric arguments to one global list and, when forwarding is on, pass the call on to the saved
 * originals. The constructor saves the originals before installing the recorders; the destructor
 * writes the saved copies back and empties the list and the buffer store. Without forwarding,
 * buffer names, mapping, query ids and query results are faked from globals, so code under test
 * can run with no GL context. All state is global, so a second live recorder would save the first
 * one's recorders as its originals.
 */
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <cstdint>
#include <map>
#include <utility>

namespace
{
// Calls recorded since construction or the last take(), in call order.
std::vector<gl_call> g_calls;
// Set by the constructor; when true each recorder also calls the saved function and returns its
// result.
bool g_forward = false;
// Copy of g_gl11 from before the recorders went in; it is both the forwarding target and what the
// destructor restores.
OGL_gl11_calls g_below_gl11;
// The slots of glExt that the recorder replaces, saved and restored as one copy.
struct ext_slots
{
    PFNGLVERTEXATTRIB4FPROC attrib4f;
    PFNGLVERTEXATTRIB3FPROC attrib3f;
    PFNGLVERTEXATTRIB2FPROC attrib2f;
    PFNGLVERTEXATTRIBPOINTERPROC attrib_pointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enable_array;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC disable_array;
    PFNGLDRAWARRAYSINSTANCEDARBPROC draw_arrays_instanced;
    PFNGLDRAWELEMENTSINSTANCEDARBPROC draw_elements_instanced;
    PFNGLUNIFORMMATRIX4FVPROC uniform_matrix;
    PFNGLBLENDFUNCSEPARATEPROC blend_func_separate;
    PFNGLDRAWBUFFERSPROC draw_buffers;
    PFNGLBINDVERTEXARRAYPROC bind_vertex_array;
    PFNGLGENQUERIESPROC gen_queries;
};
// Saved glExt slots, used the same two ways as g_below_gl11.
ext_slots g_below_ext;
// The buffer, query and light slots, saved and restored the same way.
struct buffer_slots
{
    PFNGLGENBUFFERSPROC gen_buffers;
    PFNGLBINDBUFFERPROC bind_buffer;
    PFNGLBUFFERDATAPROC buffer_data;
    PFNGLMAPBUFFERPROC map_buffer;
    PFNGLUNMAPBUFFERPROC unmap_buffer;
    PFNGLDELETEBUFFERSPROC delete_buffers;
    PFNGLBEGINQUERYPROC begin_query;
    PFNGLENDQUERYPROC end_query;
    PFNGLGETQUERYOBJECTIVPROC get_query_object;
};
buffer_slots g_below_buffers;
// Next fake buffer name; starting at 1 keeps 0, GL's name for no buffer, from ever being handed
// out.
GLuint g_next_buffer_name = 1;
// When true the fake glMapBuffer returns null, letting tests drive the mapping-failure path.
bool g_refuse_mapping = false;
// Value the fake glGetQueryObjectiv writes, whatever the query name or pname.
int g_query_result = 0;
// Fake buffer bytes per target: glBufferData sizes them, glMapBuffer hands out their address, and
// a later glBufferData on the same target replaces them.
std::map<GLenum, std::vector<unsigned char>> g_buffer_storage;

// Copies 16 floats into doubles, so m must point at a full 4x4 matrix.
std::vector<double> matrix(const GLfloat* m)
{
    return std::vector<double>(m, m + 16);
}

// Every recorder follows this pattern: append the call, then forward to the saved function only
// when forwarding is on.
void GLAPIENTRY rec_enable(GLenum cap)
{
    g_calls.push_back({"glEnable", {double(cap)}});
    if (g_forward)
        g_below_gl11.glEnable(cap);
}
void GLAPIENTRY rec_disable(GLenum cap)
{
    g_calls.push_back({"glDisable", {double(cap)}});
    if (g_forward)
        g_below_gl11.glDisable(cap);
}
void GLAPIENTRY rec_depth_mask(GLboolean flag)
{
    g_calls.push_back({"glDepthMask", {double(flag)}});
    if (g_forward)
        g_below_gl11.glDepthMask(flag);
}
void GLAPIENTRY rec_viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    g_calls.push_back({"glViewport", {double(x), double(y), double(w), double(h)}});
    if (g_forward)
        g_below_gl11.glViewport(x, y, w, h);
}
void GLAPIENTRY rec_draw_arrays(GLenum mode, GLint first, GLsizei count)
{
    g_calls.push_back({"glDrawArrays", {double(mode), double(first), double(count)}});
    if (g_forward)
        g_below_gl11.glDrawArrays(mode, first, count);
}
// Pointer arguments are stored as their numeric address through gl_call_address, so tests can
// compare them like any other argument.
void GLAPIENTRY rec_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    g_calls.push_back(
        {"glDrawElements", {double(mode), double(count), double(type), gl_call_address(indices)}});
    if (g_forward)
        g_below_gl11.glDrawElements(mode, count, type, indices);
}
void GLAPIENTRY rec_matrix_mode(GLenum mode)
{
    g_calls.push_back({"glMatrixMode", {double(mode)}});
    if (g_forward)
        g_below_gl11.glMatrixMode(mode);
}
void GLAPIENTRY rec_load_matrix(const GLfloat* m)
{
    g_calls.push_back({"glLoadMatrixf", matrix(m)});
    if (g_forward)
        g_below_gl11.glLoadMatrixf(m);
}
void GLAPIENTRY rec_scissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    g_calls.push_back({"glScissor", {double(x), double(y), double(w), double(h)}});
    if (g_forward)
        g_below_gl11.glScissor(x, y, w, h);
}
void GLAPIENTRY rec_blend_func(GLenum source, GLenum destination)
{
    g_calls.push_back({"glBlendFunc", {double(source), double(destination)}});
    if (g_forward)
        g_below_gl11.glBlendFunc(source, destination);
}
// Only the name is recorded; without forwarding, data is left untouched and the caller reads
// whatever it already held.
void GLAPIENTRY rec_get_floatv(GLenum name, GLfloat* data)
{
    g_calls.push_back({"glGetFloatv", {double(name)}});
    if (g_forward)
        g_below_gl11.glGetFloatv(name, data);
}
void GLAPIENTRY rec_enable_client_state(GLenum array)
{
    g_calls.push_back({"glEnableClientState", {double(array)}});
    if (g_forward)
        g_below_gl11.glEnableClientState(array);
}
void GLAPIENTRY rec_disable_client_state(GLenum array)
{
    g_calls.push_back({"glDisableClientState", {double(array)}});
    if (g_forward)
        g_below_gl11.glDisableClientState(array);
}

// Without forwarding it reports GL_NO_ERROR, so error checks in the code under test see success.
GLenum GLAPIENTRY rec_get_error()
{
    g_calls.push_back({"glGetError", {}});
    return g_forward ? g_below_gl11.glGetError() : GLenum(GL_NO_ERROR);
}

void GLAPIENTRY rec_attrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    g_calls.push_back({"glVertexAttrib4f", {double(index), x, y, z, w}});
    if (g_forward)
        g_below_ext.attrib4f(index, x, y, z, w);
}
void GLAPIENTRY rec_attrib3f(GLuint index, GLfloat x, GLfloat y, GLfloat z)
{
    g_calls.push_back({"glVertexAttrib3f", {double(index), x, y, z}});
    if (g_forward)
        g_below_ext.attrib3f(index, x, y, z);
}
void GLAPIENTRY rec_attrib2f(GLuint index, GLfloat x, GLfloat y)
{
    g_calls.push_back({"glVertexAttrib2f", {double(index), x, y}});
    if (g_forward)
        g_below_ext.attrib2f(index, x, y);
}
void GLAPIENTRY rec_attrib_pointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                   GLsizei stride, const void* pointer)
{
    g_calls.push_back({"glVertexAttribPointer",
                       {double(index), double(size), double(type), double(normalized), double(stride),
                        gl_call_address(pointer)}});
    if (g_forward)
        g_below_ext.attrib_pointer(index, size, type, normalized, stride, pointer);
}
void GLAPIENTRY rec_enable_array(GLuint index)
{
    g_calls.push_back({"glEnableVertexAttribArray", {double(index)}});
    if (g_forward)
        g_below_ext.enable_array(index);
}
void GLAPIENTRY rec_disable_array(GLuint index)
{
    g_calls.push_back({"glDisableVertexAttribArray", {double(index)}});
    if (g_forward)
        g_below_ext.disable_array(index);
}
void GLAPIENTRY rec_draw_arrays_instanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    g_calls.push_back(
        {"glDrawArraysInstancedARB", {double(mode), double(first), double(count), double(instances)}});
    if (g_forward)
        g_below_ext.draw_arrays_instanced(mode, first, count, instances);
}
void GLAPIENTRY rec_draw_elements_instanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                            GLsizei instances)
{
    g_calls.push_back(
        {"glDrawElementsInstancedARB",
         {double(mode), double(count), double(type), gl_call_address(indices), double(instances)}});
    if (g_forward)
        g_below_ext.draw_elements_instanced(mode, count, type, indices, instances);
}
// Records location, count and transpose, then 16 values from the first matrix only; with count
// above 1 the later matrices go unrecorded.
void GLAPIENTRY rec_uniform_matrix(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    std::vector<double> args{double(location), double(count), double(transpose)};
    const std::vector<double> values = matrix(value);
    args.insert(args.end(), values.begin(), values.end());
    g_calls.push_back({"glUniformMatrix4fv", args});
    if (g_forward)
        g_below_ext.uniform_matrix(location, count, transpose, value);
}

// Names are produced before recording so the first one is known; only names[0] is stored, so n
// must be at least 1. Faking n = 3 from a fresh recorder gives names 1, 2 and 3 and records {3,
// 1}.
void GLAPIENTRY rec_gen_buffers(GLsizei n, GLuint* names)
{
    if (g_forward)
        g_below_buffers.gen_buffers(n, names);
    else
        for (GLsizei i = 0; i < n; ++i)
            names[i] = g_next_buffer_name++;
    g_calls.push_back({"glGenBuffers", {double(n), double(names[0])}});
}
void GLAPIENTRY rec_bind_buffer(GLenum target, GLuint name)
{
    g_calls.push_back({"glBindBuffer", {double(target), double(name)}});
    if (g_forward)
        g_below_buffers.bind_buffer(target, name);
}
// The fake sizes the target's store to zero-filled bytes and never copies data, so mapped memory
// always starts zeroed.
void GLAPIENTRY rec_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    g_calls.push_back({"glBufferData", {double(target), double(size), gl_call_address(data), double(usage)}});
    if (g_forward)
        g_below_buffers.buffer_data(target, size, data, usage);
    else
        g_buffer_storage[target].assign(size_t(size), 0);
}
// A target never given data gets an empty entry created here by operator[].
void* GLAPIENTRY rec_map_buffer(GLenum target, GLenum access)
{
    g_calls.push_back({"glMapBuffer", {double(target), double(access)}});
    if (g_forward)
        return g_below_buffers.map_buffer(target, access);
    return g_refuse_mapping ? nullptr : g_buffer_storage[target].data();
}
// The fake always reports a successful unmap.
GLboolean GLAPIENTRY rec_unmap_buffer(GLenum target)
{
    g_calls.push_back({"glUnmapBuffer", {double(target)}});
    return g_forward ? g_below_buffers.unmap_buffer(target) : GL_TRUE;
}
// Only the first name is recorded, so n must be at least 1.
void GLAPIENTRY rec_delete_buffers(GLsizei n, const GLuint* names)
{
    g_calls.push_back({"glDeleteBuffers", {double(n), double(names[0])}});
    if (g_forward)
        g_below_buffers.delete_buffers(n, names);
}
void GLAPIENTRY rec_begin_query(GLenum target, GLuint name)
{
    g_calls.push_back({"glBeginQuery", {double(target), double(name)}});
    if (g_forward)
        g_below_buffers.begin_query(target, name);
}
void GLAPIENTRY rec_end_query(GLenum target)
{
    g_calls.push_back({"glEndQuery", {double(target)}});
    if (g_forward)
        g_below_buffers.end_query(target);
}
void GLAPIENTRY rec_get_query_object(GLuint name, GLenum pname, GLint* value)
{
    g_calls.push_back({"glGetQueryObjectiv", {double(name), double(pname)}});
    if (g_forward)
        g_below_buffers.get_query_object(name, pname, value);
    else
        *value = g_query_result;
}

// The number of values a glLightfv or glLightiv call passes for `pname`.
size_t light_values(GLenum pname)
{
    // Any pname not listed counts as one value; GL_POSITION, for example, records the light, the
    // pname and four values.
    switch (pname)
    {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
        return 4;
    case GL_SPOT_DIRECTION:
        return 3;
    default:
        return 1;
    }
}
void GLAPIENTRY rec_light_f(GLenum light, GLenum pname, GLfloat param)
{
    g_calls.push_back({"glLightf", {double(light), double(pname), param}});
    if (g_forward)
        g_below_gl11.glLightf(light, pname, param);
}
// Copies light_values(pname) values, so params must hold that many.
void GLAPIENTRY rec_light_fv(GLenum light, GLenum pname, const GLfloat* params)
{
    std::vector<double> args{double(light), double(pname)};
    args.insert(args.end(), params, params + light_values(pname));
    g_calls.push_back({"glLightfv", args});
    if (g_forward)
        g_below_gl11.glLightfv(light, pname, params);
}
void GLAPIENTRY rec_light_i(GLenum light, GLenum pname, GLint param)
{
    g_calls.push_back({"glLighti", {double(light), double(pname), double(param)}});
    if (g_forward)
        g_below_gl11.glLighti(light, pname, param);
}
void GLAPIENTRY rec_light_iv(GLenum light, GLenum pname, const GLint* params)
{
    std::vector<double> args{double(light), double(pname)};
    args.insert(args.end(), params, params + light_values(pname));
    g_calls.push_back({"glLightiv", args});
    if (g_forward)
        g_below_gl11.glLightiv(light, pname, params);
}
void GLAPIENTRY rec_point_size(GLfloat size)
{
    g_calls.push_back({"glPointSize", {size}});
    if (g_forward)
        g_below_gl11.glPointSize(size);
}

// Brace initialisation is positional, so this list must follow the field order of buffer_slots.
buffer_slots read_buffer_slots(const OGL_extensions& ext)
{
    return {ext.glGenBuffers,    ext.glBindBuffer, ext.glBufferData, ext.glMapBuffer,       ext.glUnmapBuffer,
            ext.glDeleteBuffers, ext.glBeginQuery, ext.glEndQuery,   ext.glGetQueryObjectiv};
}

// Exact inverse of read_buffer_slots, slot for slot.
void write_buffer_slots(OGL_extensions& ext, const buffer_slots& slots)
{
    ext.glGenBuffers = slots.gen_buffers;
    ext.glBindBuffer = slots.bind_buffer;
    ext.glBufferData = slots.buffer_data;
    ext.glMapBuffer = slots.map_buffer;
    ext.glUnmapBuffer = slots.unmap_buffer;
    ext.glDeleteBuffers = slots.delete_buffers;
    ext.glBeginQuery = slots.begin_query;
    ext.glEndQuery = slots.end_query;
    ext.glGetQueryObjectiv = slots.get_query_object;
}
void GLAPIENTRY rec_blend_func_separate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha)
{
    g_calls.push_back(
        {"glBlendFuncSeparate", {double(src_rgb), double(dst_rgb), double(src_alpha), double(dst_alpha)}});
    if (g_forward)
        g_below_ext.blend_func_separate(src_rgb, dst_rgb, src_alpha, dst_alpha);
}
// Records n and then each buffer enum; n of 0 records just {0}.
void GLAPIENTRY rec_draw_buffers(GLsizei n, const GLenum* buffers)
{
    std::vector<double> args{double(n)};
    for (GLsizei i = 0; i < n; ++i)
        args.push_back(double(buffers[i]));
    g_calls.push_back({"glDrawBuffers", args});
    if (g_forward)
        g_below_ext.draw_buffers(n, buffers);
}
void GLAPIENTRY rec_bind_vertex_array(GLuint array)
{
    g_calls.push_back({"glBindVertexArray", {double(array)}});
    if (g_forward)
        g_below_ext.bind_vertex_array(array);
}
// The standard-state calls: each recorded with its arguments as numbers.
#define NIM_RECORD_GL11(name, params, values, args)                                                          \
    void GLAPIENTRY rec_##name params                                                                        \
    {                                                                                                        \
        g_calls.push_back({#name, values});                                                                  \
        if (g_forward)                                                                                       \
            g_below_gl11.name args;                                                                          \
    }
// Each line defines rec_<name>. The values argument is parenthesised so the commas inside its
// braces do not split the macro arguments. glLightModelfv records four values, so p must hold
// four.
NIM_RECORD_GL11(glPixelStorei, (GLenum n, GLint p), (std::vector<double>{double(n), double(p)}), (n, p))
NIM_RECORD_GL11(glLightModelfv, (GLenum n, const GLfloat* p),
                (std::vector<double>{double(n), p[0], p[1], p[2], p[3]}), (n, p))
NIM_RECORD_GL11(glLightModeli, (GLenum n, GLint p), (std::vector<double>{double(n), double(p)}), (n, p))
NIM_RECORD_GL11(glAlphaFunc, (GLenum f, GLclampf r), (std::vector<double>{double(f), r}), (f, r))
NIM_RECORD_GL11(glShadeModel, (GLenum m), (std::vector<double>{double(m)}), (m))
NIM_RECORD_GL11(glColorMaterial, (GLenum f, GLenum m), (std::vector<double>{double(f), double(m)}), (f, m))
NIM_RECORD_GL11(glFogi, (GLenum n, GLint p), (std::vector<double>{double(n), double(p)}), (n, p))
NIM_RECORD_GL11(glHint, (GLenum t, GLenum m), (std::vector<double>{double(t), double(m)}), (t, m))
NIM_RECORD_GL11(glDepthFunc, (GLenum f), (std::vector<double>{double(f)}), (f))
NIM_RECORD_GL11(glFrontFace, (GLenum m), (std::vector<double>{double(m)}), (m))
NIM_RECORD_GL11(glCullFace, (GLenum m), (std::vector<double>{double(m)}), (m))
NIM_RECORD_GL11(glFlush, (), (std::vector<double>{}), ())
#undef NIM_RECORD_GL11

void GLAPIENTRY rec_gen_queries(GLsizei count, GLuint* ids)
{
    // Records only the count. Fake ids run from 1 to count and restart at 1 on every call, unlike
    // buffer names.
    g_calls.push_back({"glGenQueries", {double(count)}});
    if (g_forward)
        g_below_ext.gen_queries(count, ids);
    else
        for (GLsizei i = 0; i < count; ++i)
            ids[i] = static_cast<GLuint>(i + 1);
}

// Positional, in the field order of ext_slots.
ext_slots read_slots(const OGL_extensions& ext)
{
    return {ext.glVertexAttrib4f,
            ext.glVertexAttrib3f,
            ext.glVertexAttrib2f,
            ext.glVertexAttribPointer,
            ext.glEnableVertexAttribArray,
            ext.glDisableVertexAttribArray,
            ext.glDrawArraysInstancedARB,
            ext.glDrawElementsInstancedARB,
            ext.glUniformMatrix4fv,
            ext.glBlendFuncSeparate,
            ext.glDrawBuffers,
            ext.glBindVertexArray,
            ext.glGenQueries};
}

void write_slots(OGL_extensions& ext, const ext_slots& slots)
{
    ext.glVertexAttrib4f = slots.attrib4f;
    ext.glVertexAttrib3f = slots.attrib3f;
    ext.glVertexAttrib2f = slots.attrib2f;
    ext.glVertexAttribPointer = slots.attrib_pointer;
    ext.glEnableVertexAttribArray = slots.enable_array;
    ext.glDisableVertexAttribArray = slots.disable_array;
    ext.glDrawArraysInstancedARB = slots.draw_arrays_instanced;
    ext.glDrawElementsInstancedARB = slots.draw_elements_instanced;
    ext.glUniformMatrix4fv = slots.uniform_matrix;
    ext.glBlendFuncSeparate = slots.blend_func_separate;
    ext.glDrawBuffers = slots.draw_buffers;
    ext.glBindVertexArray = slots.bind_vertex_array;
    ext.glGenQueries = slots.gen_queries;
}

} // namespace

// Google Test calls this to print a gl_call in failure messages, for example glViewport(0, 0, 640,
// 480).
void PrintTo(const gl_call& call, std::ostream* out)
{
    *out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
        *out << (i ? ", " : "") << call.args[i];
    *out << ")";
}

// Originals are read before anything is overwritten, so the destructor restores the real functions
// and not recorders.
gl_call_recorder::gl_call_recorder(bool forward)
{
    g_calls.clear();
    g_forward = forward;
    g_below_gl11 = g_gl11;
    g_below_ext = read_slots(glExt);
    g_gl11.glEnable = rec_enable;
    g_gl11.glDisable = rec_disable;
    g_gl11.glDepthMask = rec_depth_mask;
    g_gl11.glViewport = rec_viewport;
    g_gl11.glDrawArrays = rec_draw_arrays;
    g_gl11.glDrawElements = rec_draw_elements;
    g_gl11.glMatrixMode = rec_matrix_mode;
    g_gl11.glLoadMatrixf = rec_load_matrix;
    g_gl11.glLightf = rec_light_f;
    g_gl11.glLightfv = rec_light_fv;
    g_gl11.glLighti = rec_light_i;
    g_gl11.glLightiv = rec_light_iv;
    g_gl11.glPointSize = rec_point_size;
    g_gl11.glScissor = rec_scissor;
    g_gl11.glBlendFunc = rec_blend_func;
    g_gl11.glGetFloatv = rec_get_floatv;
    g_gl11.glEnableClientState = rec_enable_client_state;
    g_gl11.glDisableClientState = rec_disable_client_state;
    g_gl11.glPixelStorei = rec_glPixelStorei;
    g_gl11.glLightModelfv = rec_glLightModelfv;
    g_gl11.glLightModeli = rec_glLightModeli;
    g_gl11.glAlphaFunc = rec_glAlphaFunc;
    g_gl11.glShadeModel = rec_glShadeModel;
    g_gl11.glColorMaterial = rec_glColorMaterial;
    g_gl11.glFogi = rec_glFogi;
    g_gl11.glHint = rec_glHint;
    g_gl11.glDepthFunc = rec_glDepthFunc;
    g_gl11.glFrontFace = rec_glFrontFace;
    g_gl11.glCullFace = rec_glCullFace;
    g_gl11.glFlush = rec_glFlush;
    g_gl11.glGetError = rec_get_error;
    write_slots(glExt, {rec_attrib4f, rec_attrib3f, rec_attrib2f, rec_attrib_pointer, rec_enable_array,
                        rec_disable_array, rec_draw_arrays_instanced, rec_draw_elements_instanced,
                        rec_uniform_matrix, rec_blend_func_separate, rec_draw_buffers, rec_bind_vertex_array,
                        rec_gen_queries});
    // Read after write_slots, which touches no buffer slot, so this copy still holds the
    // originals.
    g_below_buffers = read_buffer_slots(glExt);
    write_buffer_slots(glExt,
                       {rec_gen_buffers, rec_bind_buffer, rec_buffer_data, rec_map_buffer, rec_unmap_buffer,
                        rec_delete_buffers, rec_begin_query, rec_end_query, rec_get_query_object});
    // Resets the fakes, so each recorder starts with buffer name 1, mapping allowed, query result
    // 0 and no stored buffers.
    g_next_buffer_name = 1;
    g_refuse_mapping = false;
    g_query_result = 0;
    g_buffer_storage.clear();
}

// Restores all three saved sets and drops any calls not yet taken.
gl_call_recorder::~gl_call_recorder()
{
    g_gl11 = g_below_gl11;
    write_slots(glExt, g_below_ext);
    write_buffer_slots(glExt, g_below_buffers);
    g_calls.clear();
    g_buffer_storage.clear();
}

// Appends a ready-made entry to the same list the recorders fill, keeping its place in call order.
void gl_call_record(gl_call call)
{
    g_calls.push_back(std::move(call));
}

// Swapping hands back the whole list and leaves it empty, so successive take() calls return
// separate stretches of calls.
std::vector<gl_call> gl_call_recorder::take()
{
    std::vector<gl_call> calls;
    calls.swap(g_calls);
    return calls;
}

void gl_call_recorder::refuse_mapping(bool refuse)
{
    g_refuse_mapping = refuse;
}

void gl_call_recorder::set_query_result(int result)
{
    g_query_result = result;
}

// Returns 0 both for a target never given data and for one sized to 0 bytes.
size_t gl_call_recorder::mapped_size(GLenum target) const
{
    auto found = g_buffer_storage.find(target);
    return found == g_buffer_storage.end() ? 0 : found->second.size();
}

// Converts the pointer to its integer address; null becomes 0.
double gl_call_address(const void* p)
{
    return static_cast<double>(reinterpret_cast<uintptr_t>(p));
}

// Keeps matching calls in their recorded order and copies them, leaving the input unchanged.
std::vector<gl_call> gl_calls_named(const std::vector<gl_call>& calls, const std::string& name)
{
    std::vector<gl_call> out;
    for (const gl_call& call : calls)
        if (call.name == name)
            out.push_back(call);
    return out;
}
