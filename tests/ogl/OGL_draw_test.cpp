// labels: unit
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/colr.h"
#include "core/types/hl_wins.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// A fresh GL state record over the stub recorder (with the shader entry points the drawing's state call
// uses to build and bind the legacy shader), the shared buffer sized as at start-up, and a colour table,
// window offset and light settings put back after each test.
class Draw2D : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
        m_colr = colr;
        m_win_x = wins.win_x, m_win_y = wins.win_y;
    }
    void TearDown() override
    {
        // The programs go with the stand-in GL that made them.
        OGL_destroy_legacy_shader();
        g_vbo.kill();
        g_vbo.set_format(0, 0, 0, 0, 0);
        colr = m_colr;
        wins.win_x = m_win_x, wins.win_y = m_win_y;
        OGL_swap_ctx_for_thread(m_previous);
    }

    // The colour the last draw used, from the constant colour attribute.
    std::vector<double> last_colour(const std::vector<gl_call>& calls)
    {
        std::vector<double> colour;
        for (const gl_call& call : calls)
            if (call.name == "glVertexAttrib4f")
                colour.assign(call.args.begin() + 1, call.args.end());
        return colour;
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
    colr_class m_colr;
    float m_win_x = 0, m_win_y = 0;
};

struct colour_case
{
    const char* name;
    int index;
    float rgb[3];
    float red_shift;
    int mono;
    float lit_red;
    float expected[3];
};

const colour_case k_colour_cases[] = {
    {"plain entry", 43, {0.2f, 0.3f, 0.4f}, 0, 0, 1, {0.2f, 0.3f, 0.4f}},
    {"entry 42 is lit", 42, {0.5f, 0.5f, 0.5f}, 0, 0, 0.5f, {0.25f, 0.5f, 0.5f}},
    {"entry 43 is not lit", 43, {0.5f, 0.5f, 0.5f}, 0, 0, 0.5f, {0.5f, 0.5f, 0.5f}},
    {"full red tint", 10, {0.2f, 0.3f, 0.4f}, 0.5f, 0, 1, {0.9f, 0, 0}},
    {"quarter red tint", 10, {0.2f, 0.3f, 0.4f}, 0.25f, 0, 1, {0.55f, 0.15f, 0.2f}},
    {"monochrome, dark", 10, {0.002f, 0.002f, 0.002f}, 0, 1, 1, {0, 0.01f, 0}},
    {"monochrome, bright", 10, {0.8f, 0.7f, 0.6f}, 0, 1, 1, {0, 1, 0}},
    {"tint wins over monochrome", 10, {0.2f, 0.3f, 0.4f}, 0.5f, 1, 1, {0.9f, 0, 0}},
    {"index outside the table", COLR_COUNT, {1, 1, 1}, 0, 0, 1, {0, 0, 0}},
};

TEST_F(Draw2D, ColourIndexRule)
{
    for (const colour_case& c : k_colour_cases)
    {
        SCOPED_TRACE(c.name);
        if (c.index < COLR_COUNT)
            colr.col_assign(c.index, c.rgb[0], c.rgb[1], c.rgb[2]);
        colr.red_shift = c.red_shift;
        colr.mono_green = c.mono;
        colr.lit_mult[0] = c.lit_red;
        float rgb[3];
        OGL_index_rgb(c.index, rgb);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], c.expected[i], 1e-6f) << i;
    }
}

TEST_F(Draw2D, AlphaAbove99HundredthsDrawsOpaque)
{
    EXPECT_EQ(OGL_draw_alpha(0.995f), 1.0f);
    EXPECT_EQ(OGL_draw_alpha(0.99f), 1.0f); // the float nearest 0.99 lies above it
    EXPECT_EQ(OGL_draw_alpha(0.98f), 0.98f);
    colr.col_assign(5, 0.25f, 0.5f, 0.75f);
    OGL_fillrect(5, 0.995f, 0, 0, 1, 1);
    EXPECT_EQ(last_colour(m_recorder.take()), (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
}

// The vertices of the last immediate primitive, x and y of each in index order.
std::vector<float> drawn_xy(const std::vector<gl_call>& calls)
{
    std::vector<float> xy;
    const float* vertices = g_vbo.vertex_stream()->client_memory();
    for (const gl_call& call : calls)
        if (call.name == "glDrawElements")
        {
            xy.clear();
            const auto* ix = reinterpret_cast<const unsigned*>(uintptr_t(call.args[3]));
            for (int i = 0; i < int(call.args[1]); ++i)
                xy.insert(xy.end(), {vertices[12 * ix[i]], vertices[12 * ix[i] + 1]});
        }
    return xy;
}

TEST_F(Draw2D, RectanglesAreRelativeToTheWindowAndFramesOnPixelCentres)
{
    wins.win_x = 100, wins.win_y = 50;
    OGL_framerect(3, 1, 10, 20, 30, 40);
    // The loop (110.5, 70.5), (110.5, 110.5), (140.5, 110.5), (140.5, 70.5) as four segments.
    EXPECT_EQ(drawn_xy(m_recorder.take()),
              (std::vector<float>{110.5f, 70.5f, 110.5f, 110.5f, 110.5f, 110.5f, 140.5f, 110.5f, 140.5f,
                                  110.5f, 140.5f, 70.5f, 140.5f, 70.5f, 110.5f, 70.5f}));
    OGL_fillrect(3, 1, 10, 20, 30, 40);
    EXPECT_EQ(drawn_xy(m_recorder.take()),
              (std::vector<float>{110, 70, 110, 110, 140, 110, 110, 70, 140, 110, 140, 70}));
    OGL_line(3, 1, 0, 0, 5, 0);
    EXPECT_EQ(drawn_xy(m_recorder.take()), (std::vector<float>{100.5f, 50.5f, 105.5f, 50.5f}));
}

TEST_F(Draw2D, FlatShapesSetTheirStateOnceThroughTheCache)
{
    OGL_fillrect(3, 1, 0, 0, 1, 1);
    int enables = 0;
    for (const gl_call& call : m_recorder.take())
        enables += call.name == "glEnable";
    EXPECT_EQ(enables, 1) << "blending turned on";
    // The same state again: no enable, no program bind, no uniform; only the colour and the draw.
    OGL_fillrect(3, 1, 0, 0, 1, 1);
    std::vector<std::string> names;
    for (const gl_call& call : m_recorder.take())
        names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"glVertexAttrib4f", "glDrawElements"}));
}

TEST_F(Draw2D, CirclesAndArcs)
{
    OGL_fillcircle(3, 1, 0, 0, -1);
    EXPECT_TRUE(drawn_xy(m_recorder.take()).empty());
    OGL_fillcircle(3, 1, 7, 9, 0);
    EXPECT_EQ(drawn_xy(m_recorder.take()), (std::vector<float>{7.5f, 9.5f, 7.5f, 9.5f}));
    OGL_framecircle(3, 1, 0, 0, 10);
    const std::vector<float> circle = drawn_xy(m_recorder.take());
    EXPECT_EQ(circle.size(), 2u * 2 * 72) << "72 segments of a 73-vertex strip";
    EXPECT_EQ(circle[0], circle[circle.size() - 2]);
    EXPECT_EQ(circle[1], circle[circle.size() - 1]);
    OGL_arc(3, 0, 0, 5, 10, 0, 90);
    EXPECT_EQ(drawn_xy(m_recorder.take()).size(), 2u * 6 * 90) << "91 pairs make 90 quads";
    OGL_arc(3, 0, 0, 5, 10, 90, 0);
    EXPECT_TRUE(drawn_xy(m_recorder.take()).empty());
}

TEST_F(Draw2D, RoundedOutline)
{
    const int box[4] = {0, 0, 20, 10};
    float points[2 * OGL_ROUNDED_POINTS];
    OGL_rounded_outline(box, 0, false, points);
    for (int i = 0; i < OGL_ROUNDED_POINTS; ++i)
    {
        const int corner = i / 11;
        EXPECT_NEAR(points[2 * i], corner == 0 || corner == 3 ? 0 : 20, 1e-5) << i;
        EXPECT_NEAR(points[2 * i + 1], corner < 2 ? 10 : 0, 1e-5) << i;
    }
    OGL_rounded_outline(box, 15, true, points);
    for (int i = 0; i < OGL_ROUNDED_POINTS; ++i)
    {
        EXPECT_GE(points[2 * i], 0.5f);
        EXPECT_LE(points[2 * i], 19.5f);
        EXPECT_GE(points[2 * i + 1], 0.5f);
        EXPECT_LE(points[2 * i + 1], 9.5f);
    }
    const int round[4] = {0, 0, 40, 40};
    OGL_rounded_outline(round, 10, false, points);
    EXPECT_NEAR(points[0], 0, 1e-5); // corner 1 starts at 180 degrees
    EXPECT_NEAR(points[1], 30, 1e-5);
    EXPECT_NEAR(points[20], 10, 1e-5); // and ends at 90
    EXPECT_NEAR(points[21], 40, 1e-5);
    OGL_draw_rounded_box(round, 10, 3, 1);
    bool fan = false;
    for (const gl_call& call : m_recorder.take())
        fan |= call == gl_call{"glDrawArrays", {GL_TRIANGLE_FAN, 0, 44}};
    EXPECT_TRUE(fan);
}

TEST_F(Draw2D, TheBackgroundFillStillReachesTheRecorder)
{
    std::vector<draw_kind> kinds;
    OGL_set_draw_recorder([&](const draw_record& record) { kinds.push_back(record.kind); });
    OGL_plot_back_col();
    OGL_set_draw_recorder(nullptr);
    EXPECT_EQ(kinds, std::vector<draw_kind>{DRAW_BACK_FILL});
    EXPECT_FALSE(drawn_xy(m_recorder.take()).empty());
}

// Scissors: one GL call per change, nested scopes that restore and never widen.
TEST_F(Draw2D, ScissorCache)
{
    OGL_scissors_pix(10.5f, 20.2f, 5, 5);
    OGL_scissors_pix(10.5f, 20.2f, 5, 5);
    EXPECT_EQ(m_recorder.take(),
              (std::vector<gl_call>{{"glScissor", {10, 20, 6, 6}}, {"glEnable", {GL_SCISSOR_TEST}}}));
    OGL_scissors_pix(0, 0, -4, 3);
    EXPECT_EQ(m_recorder.take(), (std::vector<gl_call>{{"glScissor", {0, 0, 0, 3}}}));
    OGL_scissors_end();
    OGL_scissors_end();
    EXPECT_EQ(m_recorder.take(), (std::vector<gl_call>{{"glDisable", {GL_SCISSOR_TEST}}}));
}

TEST_F(Draw2D, NestedScissors)
{
    // Identity matrices and a 100 x 100 viewport: modelview (-1..1) spans the pixels 0..100.
    m_ctx.viewport[2] = 100, m_ctx.viewport[3] = 100;
    {
        OGL_nest_scissors outer;
        OGL_scissors_pix(10, 10, 20, 20);
        {
            OGL_nest_scissors inner(-1, -1, 2, 2); // the whole viewport, cut to the outer rectangle
            EXPECT_EQ(std::vector<int>(m_ctx.scissor, m_ctx.scissor + 4), (std::vector<int>{10, 10, 30, 30}));
            OGL_scissors_pix(0, 0, 5, 5);
        }
        EXPECT_EQ(std::vector<int>(m_ctx.scissor, m_ctx.scissor + 4), (std::vector<int>{10, 10, 30, 30}));
        EXPECT_TRUE(m_ctx.scissor_on);
    }
    EXPECT_FALSE(m_ctx.scissor_on);
}

TEST_F(Draw2D, BlendModesReapplyTheKindAppliedLast)
{
    OGL_nrml_colors();
    OGL_set_blend_func(ogl_blend_alpha);
    OGL_glow_colors();
    OGL_set_blend_func(ogl_blend_alpha);
    OGL_push_blend_func();
    OGL_set_blend_func(ogl_blend_normal);
    OGL_pop_blend_func();
    OGL_pop_blend_func(); // empty: nothing
    EXPECT_EQ(m_recorder.take(),
              (std::vector<gl_call>{{"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                                    {"glBlendFuncSeparate",
                                     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
                                    {"glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE}},
                                    {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}},
                                    {"glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE}}}));
    OGL_set_blend_func(ogl_blend_normal);
    OGL_nrml_colors();
    m_recorder.take();
}

TEST_F(Draw2D, PluginHandOverOnlyOnce)
{
    float saved[32];
    EXPECT_EQ(OGL_state_from_plugins(nullptr), 0);
    EXPECT_EQ(OGL_state_to_plugins(saved), 1);
    EXPECT_EQ(saved[0], 1.0f);
    m_recorder.take();
    EXPECT_EQ(OGL_state_to_plugins(saved), 0);
    EXPECT_TRUE(m_recorder.take().empty());
    m_ctx.dirty = 0;
    EXPECT_EQ(OGL_state_from_plugins(saved), 1);
    EXPECT_NE(m_ctx.dirty & OGL_DIRTY_MATRIX, 0u);
}

// The batched draw context.
class DrawContext : public Draw2D
{
protected:
    void SetUp() override
    {
        Draw2D::SetUp();
        m_dc.init(40 * 16, 64);
    }
    void TearDown() override
    {
        m_dc.kill();
        Draw2D::TearDown();
    }
    std::vector<int> kinds() const
    {
        std::vector<int> out;
        for (const auto& cmd : m_dc.commands())
            out.push_back(cmd.kind);
        return out;
    }
    OGL_draw_context m_dc;
};

TEST_F(DrawContext, StateCacheDropsRepeats)
{
    m_dc.set_texture(nullptr);
    m_dc.set_color(0.1f, 0.2f, 0.3f, 1);
    m_dc.set_color(0.1f, 0.2f, 0.3f, 1);
    m_dc.set_color(3, 0.995f);
    EXPECT_EQ(m_dc.commands().back().color[3], 0.995f);
    EXPECT_EQ(kinds(), (std::vector<int>{1, 1}));
    m_dc.stop_using_ctx();
    m_dc.set_color(0.1f, 0.2f, 0.3f, 1);
    EXPECT_EQ(kinds(), (std::vector<int>{1}));
}

TEST_F(DrawContext, ChunksCaptureTheMatrixAndWrapWhenFull)
{
    m_ctx.dirty = OGL_DIRTY_MATRIX;
    float* v = nullptr;
    unsigned* ix = nullptr;
    m_dc.get_chunk(GL_TRIANGLES, 0, &v);
    EXPECT_EQ(kinds(), (std::vector<int>{2, 3}));
    EXPECT_EQ(m_ctx.dirty & OGL_DIRTY_MATRIX, 0u);
    m_dc.get_chunk(GL_TRIANGLES, 30, &v);
    m_dc.draw_string(0, nullptr, 3, 0, 1, 2, "queued", nullptr, 0, 0, 0, 1);
    EXPECT_EQ(m_dc.get_chunk_indexed(GL_TRIANGLES, 11, 3, &v, &ix), 0u) << "10 vertices were free";
    EXPECT_EQ(m_dc.layers().size(), 1u) << "text stays queued";
    EXPECT_EQ(m_dc.get_chunk_indexed(GL_TRIANGLES, 3, 3, &v, &ix), 11u);
    m_dc.get_chunk(GL_TRIANGLES, 41, &v);
    EXPECT_EQ(v, nullptr) << "larger than the stream";
}

TEST_F(DrawContext, StringsQueueByLayerAndStyle)
{
    m_dc.draw_string(0, nullptr, 3, 0, 0, 0, "", nullptr, 0, 0, 0, 1);
    const char text[] = "\0abc";
    m_dc.draw_string(0, nullptr, 3, 0, 0, 0, text, text + 4, 0, 0, 0, 1);
    EXPECT_TRUE(m_dc.layers().empty());
    m_dc.draw_string(3, nullptr, 3, 0, 0, 0, "hello world", nullptr, 0, 0, 0, 1);
    const char hello[] = "hello";
    m_dc.draw_string(3, nullptr, 3, 0, 5, 0, hello, hello + 2, 0, 0, 0, 1);
    ASSERT_EQ(m_dc.layers().size(), 4u);
    const auto& calls = m_dc.layers()[3].begin()->second;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "he");
    m_dc.flush_layers_if_needed();
    EXPECT_TRUE(m_dc.layers().empty());
}

TEST_F(DrawContext, ScissorAndDepthChangesFlushOnlyOnChange)
{
    m_ctx.viewport[2] = 100, m_ctx.viewport[3] = 100;
    m_dc.set_scissors_none();
    m_dc.set_scissors_none();
    EXPECT_EQ(m_recorder.take(), std::vector<gl_call>{}) << "scissoring was off already";
    m_dc.set_scissors_mv(-1, -1, 1, 1);
    m_recorder.take();
    m_dc.set_scissors_mv(-1, -1, 1, 1);
    m_dc.set_depth_testing(0);
    EXPECT_TRUE(m_recorder.take().empty());
}

TEST_F(DrawContext, RecordedRoundedBox)
{
    m_dc.init(64 * 16, 64);
    const int box[4] = {0, 0, 20, 20};
    OGL_draw_rounded_box(&m_dc, box, 4, 3, 1);
    EXPECT_EQ(kinds(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_dc.commands()[1].draw.mode, unsigned(GL_TRIANGLE_FAN));
    EXPECT_EQ(m_dc.commands()[1].draw.count, 44);
    m_dc.stop_using_ctx();
    bool drawn = false;
    for (const gl_call& call : m_recorder.take())
        drawn |= call == gl_call{"glDrawArrays", {GL_TRIANGLE_FAN, 0, 44}};
    EXPECT_TRUE(drawn);
}

} // namespace
