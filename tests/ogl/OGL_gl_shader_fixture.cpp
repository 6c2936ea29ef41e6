/*
 * Replaces the shader, uniform and buffer slots of `glExt` with fakes that record each call
 * through gl_call_record and answer from the static state of gl_shader_fake. The constructor saves
 * the current slots, clears that state and installs the fakes; the destructor puts the saved slots
 * back. Program, shader and buffer names all come from one counter that starts at 100 and carries
 * over from one fake to the next. Failures are counted per build attempt: a failing
 * GL_COMPILE_STATUS answer marks the attempt, and the next GL_LINK_STATUS query ends it and may
 * spend one of `failures_left`.
 */
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <algorithm>
#include <cstring>

std::map<unsigned, std::string> gl_shader_fake::sources;
std::map<GLenum, std::vector<std::string>> gl_shader_fake::last_pieces;
std::map<unsigned, GLenum> gl_shader_fake::shader_types;
std::set<GLenum> gl_shader_fake::failing_stages;
int gl_shader_fake::failures_left = 0;
std::string gl_shader_fake::compile_log;
bool gl_shader_fake::link_fails = false;
std::string gl_shader_fake::link_log;
std::set<std::string> gl_shader_fake::missing;
std::vector<std::string> gl_shader_fake::names;

// Each slot named here is saved by the constructor and restored by the destructor. A slot added
// here also needs its assignment in the constructor; without it, the slot is saved and restored
// but keeps its previous function.
#define FAKE_SLOTS(X)                                                                                        \
    X(glCreateProgram)                                                                                       \
    X(glCreateShader)                                                                                        \
    X(glShaderSource)                                                                                        \
    X(glCompileShader)                                                                                       \
    X(glGetShaderiv)                                                                                         \
    X(glGetShaderInfoLog)                                                                                    \
    X(glAttachShader)                                                                                        \
    X(glDetachShader)                                                                                        \
    X(glDeleteShader)                                                                                        \
    X(glDeleteProgram)                                                                                       \
    X(glLinkProgram)                                                                                         \
    X(glGetProgramiv)                                                                                        \
    X(glGetProgramInfoLog)                                                                                   \
    X(glBindAttribLocation)                                                                                  \
    X(glGetAttribLocation)                                                                                   \
    X(glGetUniformLocation)                                                                                  \
    X(glUseProgram)                                                                                          \
    X(glUniform1i)                                                                                           \
    X(glUniform2f)                                                                                           \
    X(glUniform1fv)                                                                                          \
    X(glUniform2fv)                                                                                          \
    X(glUniform3fv)                                                                                          \
    X(glUniform4fv)                                                                                          \
    X(glUniform1iv)                                                                                          \
    X(glGetUniformBlockIndex)                                                                                \
    X(glUniformBlockBinding)                                                                                 \
    X(glBindBufferBase)                                                                                      \
    X(glGenBuffers)                                                                                          \
    X(glBindBuffer)                                                                                          \
    X(glBufferData)                                                                                          \
    X(glBufferSubData)                                                                                       \
    X(glDeleteBuffers)

namespace
{
#define SAVED_SLOT(name) decltype(OGL_extensions::name) name;
// Holds one member per FAKE_SLOTS entry, each with that slot's own pointer type, so restoring
// needs no casts.
struct saved_slots
{
    FAKE_SLOTS(SAVED_SLOT)
};
#undef SAVED_SLOT
saved_slots g_saved;
// Shared by glCreateProgram, glCreateShader and glGenBuffers, so no two objects of any kind get
// the same name. The constructor does not reset it.
unsigned g_next_name = 100;
// Whether the current build attempt has met a failing compile (one attempt uses one failure).
bool g_attempt_failed = false;

void record(const char* name, std::vector<double> args)
{
    gl_call_record({name, std::move(args)});
}

// Records a name argument as the location that location_of gives it, so a recorded
// glGetUniformLocation("u") carries the same number the fake returns. A name marked missing
// records -1. This call also adds an unseen name to `names`.
double name_arg(const char* text)
{
    return gl_shader_fake::location_of(text);
}

GLuint GLAPIENTRY fake_create_program()
{
    record("glCreateProgram", {});
    return g_next_name++;
}
GLuint GLAPIENTRY fake_create_shader(GLenum type)
{
    record("glCreateShader", {double(type)});
    // The type is stored under the name before the counter moves on, so glShaderSource and the
    // compile checks can find the stage of this shader.
    gl_shader_fake::shader_types[g_next_name] = type;
    return g_next_name++;
}
void GLAPIENTRY fake_shader_source(GLuint shader, GLsizei count, const GLchar* const* strings,
                                   const GLint* lengths)
{
    record("glShaderSource", {double(shader), double(count)});
    std::vector<std::string> pieces;
    std::string joined;
    for (GLsizei i = 0; i < count; ++i)
    {
        // With no lengths array, each piece runs to its terminating zero. For example, pieces "ab"
        // and "c" give a joined source of "abc".
        pieces.emplace_back(strings[i], lengths ? size_t(lengths[i]) : std::strlen(strings[i]));
        joined += pieces.back();
    }
    gl_shader_fake::sources[shader] = joined;
    // Pieces are kept per stage type, so a later shader of the same type overwrites them. A shader
    // name the fake never created is looked up with operator[], which files it under type 0.
    gl_shader_fake::last_pieces[gl_shader_fake::shader_types[shader]] = pieces;
}
void GLAPIENTRY fake_compile_shader(GLuint shader)
{
    record("glCompileShader", {double(shader)});
}
// Only checks the state; the count is spent at the link-status query, so every failing-stage
// shader in one attempt fails.
bool compile_fails(GLuint shader)
{
    return gl_shader_fake::failures_left > 0 &&
           gl_shader_fake::failing_stages.count(gl_shader_fake::shader_types[shader]) != 0;
}
void GLAPIENTRY fake_get_shaderiv(GLuint shader, GLenum name, GLint* value)
{
    record("glGetShaderiv", {double(shader), double(name)});
    if (name == GL_COMPILE_STATUS)
    {
        *value = compile_fails(shader) ? GL_FALSE : GL_TRUE;
        // Once any compile in the attempt reports failure, the attempt stays marked until
        // GL_LINK_STATUS clears it.
        g_attempt_failed = g_attempt_failed || !*value;
    }
    else if (name == GL_INFO_LOG_LENGTH)
        *value = compile_fails(shader) ? GLint(gl_shader_fake::compile_log.size() + 1) : 0;
    else if (name == GL_SHADER_SOURCE_LENGTH)
        *value = GLint(gl_shader_fake::sources[shader].size() + 1);
}
// Copies at most size - 1 bytes and terminates the result when size > 0. For example, "hello" with
// size 4 gives "hel" and length 3. With size 0, n is 0 and nothing is written.
void copy_log(const std::string& text, GLsizei size, GLsizei* length, GLchar* out)
{
    const GLsizei n = std::max(0, std::min(GLsizei(text.size()), size - 1));
    std::memcpy(out, text.data(), size_t(n));
    if (size > 0)
        out[n] = '\0';
    if (length)
        *length = n;
}
void GLAPIENTRY fake_get_shader_log(GLuint shader, GLsizei size, GLsizei* length, GLchar* out)
{
    record("glGetShaderInfoLog", {double(shader), double(size)});
    copy_log(gl_shader_fake::compile_log, size, length, out);
}
void GLAPIENTRY fake_attach(GLuint program, GLuint shader)
{
    record("glAttachShader", {double(program), double(shader)});
}
void GLAPIENTRY fake_detach(GLuint program, GLuint shader)
{
    record("glDetachShader", {double(program), double(shader)});
}
void GLAPIENTRY fake_delete_shader(GLuint shader)
{
    record("glDeleteShader", {double(shader)});
}
void GLAPIENTRY fake_delete_program(GLuint program)
{
    record("glDeleteProgram", {double(program)});
}
void GLAPIENTRY fake_link(GLuint program)
{
    record("glLinkProgram", {double(program)});
}
bool link_failed()
{
    return gl_shader_fake::link_fails && gl_shader_fake::failures_left > 0;
}
void GLAPIENTRY fake_get_programiv(GLuint program, GLenum name, GLint* value)
{
    record("glGetProgramiv", {double(program), double(name)});
    // `failed` and the answer are both taken before failures_left drops, so the attempt that
    // spends the last failure still sees it. A compile-only failure still answers GL_TRUE here.
    // For example, with failures_left 1 and GL_FRAGMENT_SHADER failing, the first attempt fails to
    // compile and the second succeeds.
    if (name == GL_LINK_STATUS)
    {
        // The end of one build attempt: a failed attempt uses up one failure.
        const bool failed = link_failed() || g_attempt_failed;
        *value = link_failed() ? GL_FALSE : GL_TRUE;
        if (failed)
            --gl_shader_fake::failures_left;
        // Clearing here starts the next build attempt unmarked.
        g_attempt_failed = false;
    }
    else if (name == GL_INFO_LOG_LENGTH)
        *value = GLint(gl_shader_fake::link_log.size() + 1);
}
void GLAPIENTRY fake_get_program_log(GLuint program, GLsizei size, GLsizei* length, GLchar* out)
{
    record("glGetProgramInfoLog", {double(program), double(size)});
    copy_log(gl_shader_fake::link_log, size, length, out);
}
void GLAPIENTRY fake_bind_attrib(GLuint program, GLuint index, const GLchar* name)
{
    record("glBindAttribLocation", {double(program), double(index), name_arg(name)});
}
GLint GLAPIENTRY fake_get_attrib(GLuint program, const GLchar* name)
{
    record("glGetAttribLocation", {double(program), name_arg(name)});
    return gl_shader_fake::location_of(name);
}
GLint GLAPIENTRY fake_get_uniform(GLuint program, const GLchar* name)
{
    record("glGetUniformLocation", {double(program), name_arg(name)});
    return gl_shader_fake::location_of(name);
}
void GLAPIENTRY fake_use_program(GLuint program)
{
    record("glUseProgram", {double(program)});
}
void GLAPIENTRY fake_uniform1i(GLint location, GLint value)
{
    record("glUniform1i", {double(location), double(value)});
}
void GLAPIENTRY fake_uniform2f(GLint location, GLfloat x, GLfloat y)
{
    record("glUniform2f", {double(location), x, y});
}
// Records the location and count, then only the first N floats, that is the first element whatever
// `count` is. For example, glUniform3fv with count 2 records {location, 2, v[0], v[1], v[2]}.
template <int N> void record_floats(const char* name, GLint location, GLsizei count, const GLfloat* v)
{
    std::vector<double> args{double(location), double(count)};
    args.insert(args.end(), v, v + N);
    record(name, args);
}
void GLAPIENTRY fake_uniform1fv(GLint l, GLsizei c, const GLfloat* v)
{
    record_floats<1>("glUniform1fv", l, c, v);
}
void GLAPIENTRY fake_uniform2fv(GLint l, GLsizei c, const GLfloat* v)
{
    record_floats<2>("glUniform2fv", l, c, v);
}
void GLAPIENTRY fake_uniform3fv(GLint l, GLsizei c, const GLfloat* v)
{
    record_floats<3>("glUniform3fv", l, c, v);
}
void GLAPIENTRY fake_uniform4fv(GLint l, GLsizei c, const GLfloat* v)
{
    record_floats<4>("glUniform4fv", l, c, v);
}
void GLAPIENTRY fake_uniform1iv(GLint l, GLsizei c, const GLint* v)
{
    // As with the float arrays, only the first value is recorded.
    record("glUniform1iv", {double(l), double(c), double(v[0])});
}
GLuint GLAPIENTRY fake_block_index(GLuint program, const GLchar* name)
{
    record("glGetUniformBlockIndex", {double(program), name_arg(name)});
    // A block index is the same number a uniform of that name would get as its location. A missing
    // name gives GL_INVALID_INDEX.
    const int location = gl_shader_fake::location_of(name);
    return location == -1 ? GL_INVALID_INDEX : GLuint(location);
}
void GLAPIENTRY fake_block_binding(GLuint program, GLuint index, GLuint binding)
{
    record("glUniformBlockBinding", {double(program), double(index), double(binding)});
}
void GLAPIENTRY fake_bind_buffer_base(GLenum target, GLuint index, GLuint buffer)
{
    record("glBindBufferBase", {double(target), double(index), double(buffer)});
}
void GLAPIENTRY fake_gen_buffers(GLsizei count, GLuint* buffers)
{
    record("glGenBuffers", {double(count)});
    // Buffer names come from the same counter as programs and shaders.
    for (GLsizei i = 0; i < count; ++i)
        buffers[i] = g_next_name++;
}
void GLAPIENTRY fake_bind_buffer(GLenum target, GLuint buffer)
{
    record("glBindBuffer", {double(target), double(buffer)});
}
void GLAPIENTRY fake_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // The data pointer is recorded only as present (1) or null (0), so recorded calls do not
    // depend on addresses.
    record("glBufferData", {double(target), double(size), data ? 1.0 : 0.0, double(usage)});
}
void GLAPIENTRY fake_buffer_sub_data(GLenum target, GLintptr offset, GLsizeiptr size, const void*)
{
    record("glBufferSubData", {double(target), double(offset), double(size)});
}
void GLAPIENTRY fake_delete_buffers(GLsizei count, const GLuint* buffers)
{
    // Only the count and the first name are recorded.
    record("glDeleteBuffers", {double(count), double(buffers[0])});
}
} // namespace

// A missing name answers -1 without being added. Otherwise the result is the name's index plus 1,
// and a new name is added at the end. For example, starting empty, "a" gives 1, "b" gives 2 and
// "a" again gives 1.
int gl_shader_fake::location_of(const std::string& name)
{
    if (missing.count(name))
        return -1;
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        found = names.insert(names.end(), name);
    return int(found - names.begin()) + 1;
}

gl_shader_fake::gl_shader_fake()
{
// The slots are saved before any fake overwrites them, so the destructor restores what was
// installed before this fake.
#define SAVE_SLOT(name) g_saved.name = glExt.name;
    FAKE_SLOTS(SAVE_SLOT)
#undef SAVE_SLOT
    sources.clear();
    last_pieces.clear();
    shader_types.clear();
    failing_stages.clear();
    failures_left = 0;
    compile_log.clear();
    link_fails = false;
    link_log.clear();
    missing.clear();
    names.clear();
    g_attempt_failed = false;
    // Each slot listed in FAKE_SLOTS gets its fake. The saved pointers are not called, so nothing
    // reaches a driver through these slots while the fake lives.
    glExt.glCreateProgram = fake_create_program;
    glExt.glCreateShader = fake_create_shader;
    glExt.glShaderSource = fake_shader_source;
    glExt.glCompileShader = fake_compile_shader;
    glExt.glGetShaderiv = fake_get_shaderiv;
    glExt.glGetShaderInfoLog = fake_get_shader_log;
    glExt.glAttachShader = fake_attach;
    glExt.glDetachShader = fake_detach;
    glExt.glDeleteShader = fake_delete_shader;
    glExt.glDeleteProgram = fake_delete_program;
    glExt.glLinkProgram = fake_link;
    glExt.glGetProgramiv = fake_get_programiv;
    glExt.glGetProgramInfoLog = fake_get_program_log;
    glExt.glBindAttribLocation = fake_bind_attrib;
    glExt.glGetAttribLocation = fake_get_attrib;
    glExt.glGetUniformLocation = fake_get_uniform;
    glExt.glUseProgram = fake_use_program;
    glExt.glUniform1i = fake_uniform1i;
    glExt.glUniform2f = fake_uniform2f;
    glExt.glUniform1fv = fake_uniform1fv;
    glExt.glUniform2fv = fake_uniform2fv;
    glExt.glUniform3fv = fake_uniform3fv;
    glExt.glUniform4fv = fake_uniform4fv;
    glExt.glUniform1iv = fake_uniform1iv;
    glExt.glGetUniformBlockIndex = fake_block_index;
    glExt.glUniformBlockBinding = fake_block_binding;
    glExt.glBindBufferBase = fake_bind_buffer_base;
    glExt.glGenBuffers = fake_gen_buffers;
    glExt.glBindBuffer = fake_bind_buffer;
    glExt.glBufferData = fake_buffer_data;
    glExt.glBufferSubData = fake_buffer_sub_data;
    glExt.glDeleteBuffers = fake_delete_buffers;
}

gl_shader_fake::~gl_shader_fake()
{
// Only the slots are restored; the static state stays as the last test left it until the next fake
// clears it.
#define RESTORE_SLOT(name) glExt.name = g_saved.name;
    FAKE_SLOTS(RESTORE_SLOT)
#undef RESTORE_SLOT
}
