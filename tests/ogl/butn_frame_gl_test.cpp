// labels: unit
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn_frame.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// The legacy frames drawn for real on the stub GL: the sheet bound through the texture manager, the colour
// of index 62, and one quad batch whose vertices carry the window's offset and the sheet's texture
// coordinates.
namespace
{
// The GL names bound on texture unit 0 through the texture code's table; glGenTextures hands out 100, 101...
std::vector<unsigned> g_bound;
unsigned g_next_name = 100;

// A memory texture of 2 x 2 RGBA texels at `ref`; returns its GL name.
unsigned load_sheet(int ref)
{
    auto* pixels = static_cast<unsigned char*>(std::calloc(16, 1));
    tman.load_texture_mem_idx(ref, 0x402, pixels, 2, 2, 1, "sheet");
    return tman.get_known_obj(ref)->gl_name;
}

class FramesOnGL : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        g_vbo.init(131072, 32768);
        m_colr = colr;
        m_wins = wins;
        g_bound.clear();
        m_tex_gl = g_tex_gl;
        g_tex_gl.glGenTextures = [](GLsizei n, GLuint* names)
        {
            for (GLsizei i = 0; i < n; ++i)
                names[i] = g_next_name++;
        };
        g_tex_gl.glBindTexture = [](GLenum, GLuint name) { g_bound.push_back(name); };
        TEX_reset_bind();
        m_interface = load_sheet(451);
        m_language = load_sheet(452);
        g_bound.clear();
        TEX_reset_bind();
    }
    void TearDown() override
    {
        tman.unload_texture(451);
        tman.unload_texture(452);
        g_tex_gl = m_tex_gl;
        TEX_reset_bind();
        OGL_destroy_legacy_shader();
        g_vbo.kill();
        g_vbo.set_format(0, 0, 0, 0, 0);
        colr = m_colr;
        wins = m_wins;
        OGL_swap_ctx_for_thread(m_previous);
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
    colr_class m_colr;
    wins_class m_wins;
    TEX_gl_table m_tex_gl;
    unsigned m_interface = 0, m_language = 0;
};
} // namespace

TEST_F(FramesOnGL, ABarIsOneBatchOfQuadsOffsetByTheWindow)
{
    wins.win_x = 100;
    wins.win_y = 50;
    colr.col_assign(62, 0.25f, 0.5f, 0.75f);
    BTN_frame1(3, 50, 100, 100, 62, 1); // caps and three tiles: 5 quads
    const std::vector<gl_call> calls = m_recorder.take();
    EXPECT_EQ(g_bound, (std::vector<unsigned>{m_interface}));
    int draws = 0;
    std::vector<double> colour;
    for (const gl_call& call : calls)
    {
        if (call.name == "glVertexAttrib4f")
            colour.assign(call.args.begin() + 1, call.args.end());
        if (call.name != "glDrawElements")
            continue;
        ++draws;
        EXPECT_EQ(call.args[1], 5 * 6) << "two triangles a quad";
        const float* vertices = g_vbo.vertex_stream()->client_memory();
        const auto* ix = reinterpret_cast<const unsigned*>(uintptr_t(call.args[3]));
        // The first quad: the left cap from (100, 137) to (110, 163), texels 304..314 by 486..512.
        const float* bottom_left = vertices + 12 * ix[0];
        EXPECT_FLOAT_EQ(bottom_left[0], 100);
        EXPECT_FLOAT_EQ(bottom_left[1], 137);
        EXPECT_FLOAT_EQ(bottom_left[10], 304.0f / 512);
        EXPECT_FLOAT_EQ(bottom_left[11], 486.0f / 512);
        const float* top_right = vertices + 12 * ix[2];
        EXPECT_FLOAT_EQ(top_right[0], 110);
        EXPECT_FLOAT_EQ(top_right[1], 163);
        EXPECT_FLOAT_EQ(top_right[10], 314.0f / 512);
        EXPECT_FLOAT_EQ(top_right[11], 512.0f / 512);
    }
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(colour, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
}

TEST_F(FramesOnGL, ABoxIsOneBatchPerRowOnItsSheet)
{
    BTN_frame2(23, 0, 0, 100, 100, "", 1);
    int draws = 0;
    for (const gl_call& call : m_recorder.take())
        draws += call.name == "glDrawElements";
    EXPECT_EQ(draws, 7) << "bottom cap, five tile rows (102 high), top cap";
    // Every row binds the language sheet; the bind cache lets only the first bind reach GL.
    EXPECT_EQ(g_bound, (std::vector<unsigned>{m_language}));
}
