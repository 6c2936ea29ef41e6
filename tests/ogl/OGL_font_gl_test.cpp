// labels: unit
#include "core/OGL/OGL_font.h"

#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_quad_stream.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/tman.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The atlas upload and bind of a font drawn on the stub GL: the texture code's calls join the render
// layer's in one record, so the order of drawing, uploading and binding shows.
namespace
{
// Fake texture names start here and only rise, so g_next_name - 1 is always the name the latest
// glGenTextures handed out.
unsigned g_next_name = 100;
// The texels of every glTexImage2D, in call order.
std::vector<std::vector<unsigned char>> g_images;
// What glMapBuffer hands out: room for a whole batch of vertices (or the index pattern).
float g_mapped[1024 * 16];

// Each test runs on its own GL context with the texture entry points and glMapBuffer swapped for
// recorders, and TearDown restores every one of them in turn.
class FontOnGL : public testing::Test
{
protected:
    void SetUp() override
    {
        // The swap returns the thread's previous context, which TearDown puts back.
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        // The whole table is saved before any entry is replaced, so TearDown can restore it in one
        // assignment.
        m_tex_gl = g_tex_gl;
        g_images.clear();
        g_tex_gl.glGenTextures = [](GLsizei n, GLuint* names)
        {
            for (GLsizei i = 0; i < n; ++i)
                names[i] = g_next_name++;
        };
        g_tex_gl.glBindTexture = [](GLenum, GLuint name) { gl_call_record({"bind", {double(name)}}); };
        g_tex_gl.glDeleteTextures = [](GLsizei n, const GLuint* names)
        {
            for (GLsizei i = 0; i < n; ++i)
                gl_call_record({"delete", {double(names[i])}});
        };
        g_tex_gl.glTexImage2D =
            [](GLenum, GLint level, GLint, GLsizei w, GLsizei h, GLint, GLenum, GLenum, const void* pixels)
        {
            gl_call_record({"upload", {double(level), double(w), double(h)}});
            const auto* bytes = static_cast<const unsigned char*>(pixels);
            // One byte per texel is copied, matching a one-channel upload; the first test compares
            // these bytes with the font's atlas_pixels.
            g_images.emplace_back(bytes, bytes + size_t(w) * size_t(h));
        };
        m_map_buffer = glExt.glMapBuffer;
        glExt.glMapBuffer = [](GLenum target, GLenum access) -> void*
        {
            gl_call_record({"glMapBuffer", {double(target), double(access)}});
            // Every mapping shares this one array, and its contents are never checked.
            return g_mapped;
        };
        // Binding state is reset both here and in TearDown, so no test starts with a bind left by
        // another.
        TEX_reset_bind();
        m_font.clear(k_font_std_face, font_fx_solid, 0, 0, 10.5f, 1.0f);
        m_font.add_face(k_font_fallback_face, 10.5f);
    }
    void TearDown() override
    {
        // A batch still open (write_ptr set) is ended here, so its quads do not carry over into
        // the next test.
        OGL_quad_stream* stream = OGL_quad_stream::shared();
        if (stream->write_ptr != nullptr)
            stream->end();
        if (m_font.tex != nullptr)
            m_font.tex->release_kill();
        m_font.tex = nullptr;
        g_tex_gl = m_tex_gl;
        glExt.glMapBuffer = m_map_buffer;
        // Only the last test sets a grey texture name; it is cleared so the other tests never see
        // it.
        g_blank_gray = 0;
        TEX_reset_bind();
        OGL_swap_ctx_for_thread(m_previous);
    }

    // The names of the recorded calls, with bind, delete and upload followed by their first argument.
    std::vector<std::string> steps()
    {
        std::vector<std::string> out;
        // take() drains the record, so each call of steps() sees only the calls made since the
        // previous take.
        for (const gl_call& call : m_recorder.take())
        {
            // Other recorded calls are dropped; a bind of name 101 becomes "bind 101".
            if (call.name == "bind" || call.name == "delete")
                out.push_back(call.name + " " + std::to_string(int(call.args[0])));
            else if (call.name == "upload" || call.name == "glDrawElements")
                out.push_back(call.name);
        }
        return out;
    }

    void draw(const std::string& text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        m_font.draw_range(62, 10, 20, p, p + text.size(), 0, 9999, JUST_LEFT, 1);
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
    TEX_gl_table m_tex_gl;
    PFNGLMAPBUFFERPROC m_map_buffer = nullptr;
    OGL_font m_font{2};
};
} // namespace

TEST_F(FontOnGL, TheAtlasIsUploadedFromItsOwnBufferAsOneChannelTextureAndBound)
{
    draw("AB");
    const std::string bind = "bind " + std::to_string(g_next_name - 1);
    const std::vector<std::string> seen = steps();
    const auto upload = std::find(seen.begin(), seen.end(), "upload");
    // The search for the draw starts at the upload, so a draw only counts if it follows the
    // upload. With no upload, both finds return end and the assertion fails.
    const auto drawn = std::find(upload, seen.end(), "glDrawElements");
    ASSERT_NE(drawn, seen.end()) << "uploaded before the quads are drawn";
    std::string bound;
    // The last bind before that draw is the texture the quads are drawn with, and it must be the
    // newest name.
    for (auto step = seen.begin(); step != drawn; ++step)
        if (step->rfind("bind ", 0) == 0)
            bound = *step;
    EXPECT_EQ(bound, bind) << "the atlas is what the quads are drawn with";
    ASSERT_NE(m_font.tex, nullptr);
    EXPECT_EQ(m_font.tex->path, "fontmgr");
    EXPECT_EQ(m_font.tex->flags, 0x220C03);
    EXPECT_EQ(m_font.tex->dx_tot, m_font.tex_width);
    EXPECT_EQ(m_font.tex->dy_tot, m_font.tex_height);
    EXPECT_GE(m_font.tex->ref, TMAN_FIRST_DYNAMIC_REF);
    ASSERT_EQ(g_images.size(), 1u);
    // The upload hands over the font's own atlas bytes unchanged, tex_width by tex_height of them.
    EXPECT_EQ(g_images[0],
              std::vector<unsigned char>(m_font.atlas_pixels,
                                         m_font.atlas_pixels + m_font.tex_width * m_font.tex_height));
    EXPECT_EQ(m_font.tex_dirty, 0);
    EXPECT_EQ(m_font.uploads, 1u);
    // Same glyphs again: the atlas is not dirty, so the upload count stays at one.
    draw("BA");
    EXPECT_EQ(m_font.uploads, 1u) << "no new glyph, no upload";
}

TEST_F(FontOnGL, QuadsOfTheOldAtlasAreDrawnBeforeANewGlyphReplacesIt)
{
    // Inside this scope, quads from several draws are batched rather than drawn at once.
    m_font.begin_multi_draw_range(62, 1);
    draw("A");
    const unsigned first = g_next_name - 1;
    // The calls from the first draw are discarded, so seen holds only the second draw's steps.
    m_recorder.take();
    draw("\xe4\xb8\xad"); // a new glyph from the fallback face
    const unsigned second = g_next_name - 1;
    ASSERT_NE(first, second);
    const std::vector<std::string> seen = steps();
    // A missing step gets index seen.size(), so it compares as later than every step that was
    // found.
    const auto at = [&](const std::string& step)
    { return std::find(seen.begin(), seen.end(), step) - seen.begin(); };
    ASSERT_LT(at("glDrawElements"), long(seen.size())) << "the first line's quad is drawn";
    EXPECT_LT(at("glDrawElements"), at("delete " + std::to_string(first))) << "drawn with the old atlas";
    EXPECT_LT(at("delete " + std::to_string(first)), at("upload"));
    std::string bound;
    for (const std::string& step : seen)
        if (step.rfind("bind ", 0) == 0)
            bound = step;
    EXPECT_EQ(bound, "bind " + std::to_string(second)) << "the second line's quads go to the new atlas";
    EXPECT_EQ(tman.get_known_obj(m_font.tex->ref), m_font.tex);
    // Closing the scope flushes the second line's quads: exactly one draw, with no bind, upload or
    // delete around it.
    m_font.end_multi_draw_range();
    EXPECT_EQ(steps(), std::vector<std::string>{"glDrawElements"})
        << "the second line at the end of the scope";
}

TEST_F(FontOnGL, WithoutAnAtlasTheGreyTextureIsBound)
{
    // With no atlas, drawing a tab neither creates a texture nor uploads, and the grey texture is
    // bound instead.
    OGL_font empty(9); // preloads nothing
    empty.clear(k_font_std_face, font_fx_solid, 0, 0, 10.5f, 1.0f);
    // 55 lies below the first generated name, 100, so "bind 55" cannot come from a generated
    // texture.
    g_blank_gray = 55;
    const unsigned char tab[] = "\t";
    empty.draw_range(62, 0, 0, tab, tab + 1, 0, 9999, JUST_LEFT, 1);
    EXPECT_EQ(empty.tex, nullptr);
    const std::vector<std::string> seen = steps();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "bind 55"), seen.end());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "upload"), 0);
}
