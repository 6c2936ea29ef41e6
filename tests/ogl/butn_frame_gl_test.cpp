// labels: unit
#include "core/OGL/OGL_draw_hooks.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/colr.h"
#include "core/types/hl_wins.h"
#include "core/ui/butn_frame.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The legacy frames drawn for real on the stub GL: the sheet bound through the texture hook, the colour of
// index 62, and one quad batch whose vertices carry the window's offset and the sheet's texture coordinates.
namespace
{
std::vector<int> g_bound;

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
        OGL_draw_hooks hooks = {};
        hooks.bind_ref = [](int ref, int unit) { g_bound.push_back(ref * 10 + unit); };
        OGL_set_draw_hooks(&hooks);
    }
    void TearDown() override
    {
        OGL_set_draw_hooks(nullptr);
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
};
} // namespace

TEST_F(FramesOnGL, ABarIsOneBatchOfQuadsOffsetByTheWindow)
{
    wins.win_x = 100;
    wins.win_y = 50;
    colr.col_assign(62, 0.25f, 0.5f, 0.75f);
    BTN_frame1(3, 50, 100, 100, 62, 1); // caps and three tiles: 5 quads
    const std::vector<gl_call> calls = m_recorder.take();
    EXPECT_EQ(g_bound, (std::vector<int>{4510}));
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
    EXPECT_EQ(g_bound, std::vector<int>(7, 4520));
}
