#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <cstdint>
#include <utility>

namespace
{
std::vector<gl_call> g_calls;
bool g_forward = false;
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
};
ext_slots g_below_ext;

double address(const void* p)
{
    return static_cast<double>(reinterpret_cast<uintptr_t>(p));
}

std::vector<double> matrix(const GLfloat* m)
{
    return std::vector<double>(m, m + 16);
}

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
void GLAPIENTRY rec_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    g_calls.push_back({"glDrawElements", {double(mode), double(count), double(type), address(indices)}});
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
    g_calls.push_back(
        {"glVertexAttribPointer",
         {double(index), double(size), double(type), double(normalized), double(stride), address(pointer)}});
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
    g_calls.push_back({"glDrawElementsInstancedARB",
                       {double(mode), double(count), double(type), address(indices), double(instances)}});
    if (g_forward)
        g_below_ext.draw_elements_instanced(mode, count, type, indices, instances);
}
void GLAPIENTRY rec_uniform_matrix(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    std::vector<double> args{double(location), double(count), double(transpose)};
    const std::vector<double> values = matrix(value);
    args.insert(args.end(), values.begin(), values.end());
    g_calls.push_back({"glUniformMatrix4fv", args});
    if (g_forward)
        g_below_ext.uniform_matrix(location, count, transpose, value);
}

ext_slots read_slots(const OGL_extensions& ext)
{
    return {ext.glVertexAttrib4f,         ext.glVertexAttrib3f,           ext.glVertexAttrib2f,
            ext.glVertexAttribPointer,    ext.glEnableVertexAttribArray,  ext.glDisableVertexAttribArray,
            ext.glDrawArraysInstancedARB, ext.glDrawElementsInstancedARB, ext.glUniformMatrix4fv};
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
}

} // namespace

void PrintTo(const gl_call& call, std::ostream* out)
{
    *out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
        *out << (i ? ", " : "") << call.args[i];
    *out << ")";
}

gl_call_recorder::gl_call_recorder(bool forward)
{
    g_calls.clear();
    g_forward = forward;
    g_below_gl11 = g_gl11;
    g_below_ext = read_slots(glExt);
    g_gl11 = {rec_enable,        rec_disable,     rec_depth_mask,  rec_viewport, rec_draw_arrays,
              rec_draw_elements, rec_matrix_mode, rec_load_matrix, rec_get_error};
    write_slots(glExt, {rec_attrib4f, rec_attrib3f, rec_attrib2f, rec_attrib_pointer, rec_enable_array,
                        rec_disable_array, rec_draw_arrays_instanced, rec_draw_elements_instanced,
                        rec_uniform_matrix});
}

gl_call_recorder::~gl_call_recorder()
{
    g_gl11 = g_below_gl11;
    write_slots(glExt, g_below_ext);
    g_calls.clear();
}

void gl_call_record(gl_call call)
{
    g_calls.push_back(std::move(call));
}

std::vector<gl_call> gl_call_recorder::take()
{
    std::vector<gl_call> calls;
    calls.swap(g_calls);
    return calls;
}
