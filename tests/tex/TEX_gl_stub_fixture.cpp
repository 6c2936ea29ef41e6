/*
 * Swaps the texture code's GL function table for recorders that append each call's name and
 * numeric arguments to one file-level list. It also provides the fixture that empties the texture
 * manager around each test. A tex_gl_stub copies the whole table on construction and points s_stub
 * at itself, so the free recorders can read its canned answers and store sub-image bytes; its
 * destructor puts the table back. take and calls_of read the same list the recorders fill.
 * TexManagerTest's stub member is built before SetUp runs, so the start-up textures' calls are
 * recorded too, and SetUp drops them.
 */
#include "tests/tex/TEX_gl_stub_fixture.h"

#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/types/hl_reno.h"

#include <cstring>

namespace
{
// Non-null only while a stub lives. The sub-image, level-parameter and readback recorders
// dereference it, so the table must not be called through after the destructor.
tex_gl_stub* s_stub = nullptr;
std::vector<tex_gl_call> s_calls;
// Restarted at 100 by each constructor, so the texture names in expected calls do not depend on
// earlier tests.
GLuint s_next_name = 100;

// Pointers become 0 or 1, so a recorded call compares equal across runs whatever the address.
double ptr(const void* p)
{
    return p != nullptr ? 1 : 0;
}

void record(const char* name, std::vector<double> args)
{
    s_calls.push_back({name, std::move(args)});
}

void gen_textures(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        names[i] = s_next_name++;
    record("glGenTextures", {static_cast<double>(n)});
}

// One record per name, so deleting three textures in one call yields three glDeleteTextures
// entries, while glGenTextures records once with its count.
void delete_textures(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        record("glDeleteTextures", {static_cast<double>(names[i])});
}

void bind_texture(GLenum target, GLuint name)
{
    record("glBindTexture", {static_cast<double>(target), static_cast<double>(name)});
}

void tex_image_2d(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                  GLenum format, GLenum type, const void* data)
{
    record("glTexImage2D",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(internal),
            static_cast<double>(w), static_cast<double>(h), static_cast<double>(border),
            static_cast<double>(format), static_cast<double>(type), ptr(data)});
}

void tex_sub_image_2d(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                      GLenum type, const void* data)
{
    record("glTexSubImage2D",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(x),
            static_cast<double>(y), static_cast<double>(w), static_cast<double>(h),
            static_cast<double>(format), static_cast<double>(type), ptr(data)});
    // Only byte data with a pointer is kept. The size is width x height x channels, with 4 for
    // GL_RGBA, 3 for GL_RGB and 1 for any other format; for example, 3 x 5 GL_RGB gives 45 bytes,
    // with no row alignment added.
    if (data == nullptr || type != GL_UNSIGNED_BYTE)
        return;
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) *
                   (format == GL_RGBA  ? 4
                    : format == GL_RGB ? 3
                                       : 1);
    auto* p = static_cast<const unsigned char*>(data);
    s_stub->sub_images.emplace_back(p, p + bytes);
}

void tex_parameter_i(GLenum target, GLenum name, GLint value)
{
    record("glTexParameteri",
           {static_cast<double>(target), static_cast<double>(name), static_cast<double>(value)});
}

void tex_parameter_f(GLenum target, GLenum name, GLfloat value)
{
    record("glTexParameterf", {static_cast<double>(target), static_cast<double>(name), value});
}

void pixel_store_i(GLenum name, GLint value)
{
    record("glPixelStorei", {static_cast<double>(name), static_cast<double>(value)});
}

// Any name other than GL_TEXTURE_COMPRESSED is answered with compressed_size.
void get_tex_level_parameter(GLenum target, GLint level, GLenum name, GLint* value)
{
    record("glGetTexLevelParameteriv",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(name)});
    *value = name == GL_TEXTURE_COMPRESSED ? s_stub->compressed : s_stub->compressed_size;
}

void get_tex_image(GLenum target, GLint level, GLenum format, GLenum type, void* out)
{
    record("glGetTexImage", {static_cast<double>(target), static_cast<double>(level),
                             static_cast<double>(format), static_cast<double>(type)});
    // Copies all of readback whatever level or format was asked for, so the destination must hold
    // at least readback.size() bytes.
    std::memcpy(out, s_stub->readback.data(), s_stub->readback.size());
}

void flush()
{
    record("glFlush", {});
}

void active_texture(GLenum unit)
{
    record("glActiveTexture", {static_cast<double>(unit)});
}

void tex_image_3d(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLsizei d, GLint border,
                  GLenum format, GLenum type, const void* data)
{
    record("glTexImage3D",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(internal),
            static_cast<double>(w), static_cast<double>(h), static_cast<double>(d),
            static_cast<double>(border), static_cast<double>(format), static_cast<double>(type), ptr(data)});
}

void compressed_tex_image_2d(GLenum target, GLint level, GLenum format, GLsizei w, GLsizei h, GLint border,
                             GLsizei size, const void* data)
{
    record("glCompressedTexImage2D",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(format),
            static_cast<double>(w), static_cast<double>(h), static_cast<double>(border),
            static_cast<double>(size), ptr(data)});
}

void finish_loading_objects()
{
    record("finish_loading_objects", {});
}

void set_textured_state()
{
    record("set_textured_state", {});
}
} // namespace

// Lets gtest print a call as name(arg, arg, ...), for example glBindTexture(3553, 100).
void PrintTo(const tex_gl_call& call, std::ostream* out)
{
    *out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
        *out << (i ? ", " : "") << call.args[i];
    *out << ")";
}

// m_saved copies the table first, so capability fields and any entry not replaced below keep their
// values.
tex_gl_stub::tex_gl_stub() : m_saved(g_tex_gl)
{
    s_stub = this;
    s_calls.clear();
    s_next_name = 100;
    g_tex_gl.glGenTextures = gen_textures;
    g_tex_gl.glDeleteTextures = delete_textures;
    g_tex_gl.glBindTexture = bind_texture;
    g_tex_gl.glTexImage2D = tex_image_2d;
    g_tex_gl.glTexSubImage2D = tex_sub_image_2d;
    g_tex_gl.glTexParameteri = tex_parameter_i;
    g_tex_gl.glTexParameterf = tex_parameter_f;
    g_tex_gl.glPixelStorei = pixel_store_i;
    g_tex_gl.glGetTexLevelParameteriv = get_tex_level_parameter;
    g_tex_gl.glGetTexImage = get_tex_image;
    g_tex_gl.glFlush = flush;
    g_tex_gl.glActiveTexture = active_texture;
    g_tex_gl.glTexImage3D = tex_image_3d;
    g_tex_gl.glCompressedTexImage2D = compressed_tex_image_2d;
    g_tex_gl.finish_loading_objects = finish_loading_objects;
    g_tex_gl.set_textured_state = set_textured_state;
}

tex_gl_stub::~tex_gl_stub()
{
    // Restores every entry, which also undoes any capability values a test changed on g_tex_gl.
    g_tex_gl = m_saved;
    s_stub = nullptr;
}

std::vector<tex_gl_call> tex_gl_stub::take()
{
    std::vector<tex_gl_call> out;
    // Swapping leaves s_calls empty, so the next take returns only the calls made after this one.
    out.swap(s_calls);
    return out;
}

std::vector<tex_gl_call> tex_gl_stub::calls_of(const std::string& name) const
{
    std::vector<tex_gl_call> out;
    for (const tex_gl_call& call : s_calls)
        if (call.name == name)
            out.push_back(call);
    return out;
}

void tex_reset_manager()
{
    std::vector<TEX_obj*> all;
    // The texture list is swapped out before the deletes, so tman.texes is already empty while
    // each object is destroyed.
    all.swap(tman.texes);
    tman.path_map.clear();
    for (TEX_obj* tex : all)
        delete tex;
    tman.blank_gray_tex = tman.white_tex = tman.black_tex = nullptr;
    for (auto* flag : {&tman.scene_fail, &tman.scene_mute, &tman.plane_fail, &tman.plane_mute,
                       &tman.instl_fail, &tman.instl_mute})
        flag->store(0);
    g_blank_gray = 0;
    // 5 is the tex_res that start-up sets, as the GL tests also note.
    reno.tex_res = 5;
    reno.comp_texes = 0;
    TEX_reset_bind();
}

void TexManagerTest::SetUp()
{
    // The reset comes first so that init_texes starts from an empty manager; take then discards
    // its calls, leaving each test only its own.
    tex_reset_manager();
    TEX_obj::init_texes();
    gl.take();
}

void TexManagerTest::TearDown()
{
    // The stub member outlives TearDown, so any GL calls the reset makes still go to the
    // recorders; the stub's destructor then restores the table.
    tex_reset_manager();
}
