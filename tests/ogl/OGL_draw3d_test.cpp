// labels: unit
// The 3-D and debug drawing functions over the counting stubs: the vertices each primitive carries
// (position, normal, colour, texture coordinate), read from the shared buffer after the draws, the matrix in
// effect at the draw, and the GL calls of the array draw and of the debug overlay.
#include "core/OGL/OGL_draw3d.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/types/hl_globals.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
// One immediate-mode vertex as drawn.
struct drawn_vertex
{
    // Twelve floats per vertex, the same stride take_primitives uses when it reads the shared
    // buffer.
    float pos[3], normal[3], colour[4], st[2];
};

// The vertices of one draw in the order they were given.
using drawn_primitive = std::vector<drawn_vertex>;

std::vector<float> values(const float* v, int n)
{
    return std::vector<float>(v, v + n);
}

// The fixture gives each test its own context and a freshly initialised shared VBO. Teardown
// purges the debug lists, drops the legacy shader, kills the VBO and resets its format, then
// restores the previous context, so nothing drawn or recorded leaks into the next test.
class Draw3D : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        // Must run before any draw, because take_primitives reads the client memory of this
        // buffer's vertex stream.
        g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
        // Fills 361 whole-degree entries so that index 360 is valid; the disc code and the disc
        // expectations both read these tables.
        for (int degree = 0; degree <= 360; ++degree)
        {
            lookup_sin[degree] = float(std::sin(degree * M_PI / 180));
            lookup_cos[degree] = float(std::cos(degree * M_PI / 180));
        }
    }
    void TearDown() override
    {
        // Purging empties the debug lists, so shapes shown in one test never appear in another
        // test's overlay.
        OGL_draw_and_purge_physics(true);
        OGL_destroy_legacy_shader();
        g_vbo.kill();
        g_vbo.set_format(0, 0, 0, 0, 0);
        OGL_swap_ctx_for_thread(m_previous);
    }

    // The primitives drawn since the last take, each with its vertices in the order given (the indices
    // of an immediate-mode draw cover its vertices, which lie in order in the shared buffer).
    std::vector<drawn_primitive> take_primitives()
    {
        // For each recorded draw, collects the vertex indices it used in a std::set and then reads
        // them from the buffer. The set sorts and removes duplicates, so vertices come out in
        // buffer order. That equals the order they were given only because immediate mode writes
        // vertices one after another.
        std::vector<drawn_primitive> out;
        const float* memory = g_vbo.vertex_stream()->client_memory();
        for (const gl_call& call : m_recorder.take())
        {
            std::set<unsigned> used;
            if (call.name == "glDrawElements")
            {
                // The recorder stores pointer arguments as doubles; going back through uintptr_t
                // recovers the client index array. args[1] is the count and args[3] the indices,
                // which are read as unsigned ints.
                const auto* ix = reinterpret_cast<const unsigned*>(uintptr_t(call.args[3]));
                used.insert(ix, ix + int(call.args[1]));
            }
            else if (call.name == "glDrawArrays") // points are drawn unindexed
                for (int i = 0; i < int(call.args[2]); ++i)
                    used.insert(unsigned(call.args[1]) + unsigned(i));
            else
                continue;
            drawn_primitive primitive;
            for (unsigned i : used)
            {
                // Each vertex holds 3 floats of position, 3 of normal, 4 of colour and 2 of
                // texture coordinate.
                const float* v = memory + 12 * i;
                drawn_vertex d;
                std::copy(v, v + 3, d.pos);
                std::copy(v + 3, v + 6, d.normal);
                std::copy(v + 6, v + 10, d.colour);
                std::copy(v + 10, v + 12, d.st);
                primitive.push_back(d);
            }
            out.push_back(primitive);
        }
        return out;
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
};

// The ASSERT on sizes returns from this helper only, not from the test. The element checks that
// follow allow an error of 1e-5 each.
void expect_near(const std::vector<float>& got, const std::vector<float>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

TEST_F(Draw3D, QuadsCarryTheFaceNormalAndTheirTextureCorners)
{
    struct quad_case
    {
        const char* what;
        float p[4][3];
        bool st; // OGL_3dquad_st with (1, 1, 0, 0)
        float normal[3];
    };
    // Worked example for the floor quad: (p3 - p2) x (p2 - p1) = (1, 0, 0) x (0, 0, 1) = (0, -1,
    // 0). In the collinear case, the first three corners give a zero cross product, yet the
    // expected normal is (0, 1, 0).
    const quad_case cases[] = {
        // (p3 - p2) x (p2 - p1) = (1, 0, 0) x (0, 2, 0) = (0, 0, 2), normalised.
        {"upright quad", {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0}}, false, {0, 0, 1}},
        {"upright quad, coordinates given", {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0}}, true, {0, 0, 1}},
        {"first three corners in a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, false, {0, 1, 0}},
        {"floor quad", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, false, {0, -1, 0}},
    };
    for (const quad_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OGL_glBegin(GL_QUADS);
        if (c.st)
            OGL_3dquad_st(c.p[0], c.p[1], c.p[2], c.p[3], 1, 1, 0, 0);
        else
            OGL_3dquad(c.p[0], c.p[1], c.p[2], c.p[3]);
        OGL_glEnd();
        const std::vector<drawn_primitive> drawn = take_primitives();
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].size(), 4u);
        // The default corners equal OGL_3dquad_st with s1 = 1, t1 = 1, s2 = 0, t2 = 0 under the
        // mapping p1 (s1, t1), p2 (s1, t2), p3 (s2, t2), p4 (s2, t1).
        const float st[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            expect_near(values(drawn[0][i].pos, 3), values(c.p[i], 3), "corner");
            expect_near(values(drawn[0][i].normal, 3), values(c.normal, 3), "normal");
            expect_near(values(drawn[0][i].st, 2), values(st[i], 2), "texture coordinate");
        }
    }
    // Coordinates of the caller's choosing go to p1 (s1, t1), p2 (s1, t2), p3 (s2, t2), p4 (s2, t1).
    const float a[3] = {0, 0, 0}, b[3] = {0, 1, 0}, c[3] = {1, 1, 0}, d[3] = {1, 0, 0};
    OGL_glBegin(GL_QUADS);
    OGL_3dquad_st(a, b, c, d, 0.25f, 0.5f, 0.75f, 1);
    OGL_glEnd();
    const std::vector<drawn_primitive> drawn = take_primitives();
    ASSERT_EQ(drawn.size(), 1u);
    // With (0.25, 0.5, 0.75, 1) the mapping gives p1 (0.25, 0.5), p2 (0.25, 1), p3 (0.75, 1) and
    // p4 (0.75, 0.5).
    const float st[4][2] = {{0.25f, 0.5f}, {0.25f, 1}, {0.75f, 1}, {0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i)
        expect_near(values(drawn[0][i].st, 2), values(st[i], 2), "chosen coordinates");
}

TEST_F(Draw3D, LinesAreTwoVerticesOfTheCallersPrimitive)
{
    // OGL_3dline adds to the caller's Begin/End instead of drawing on its own, so two lines make
    // one draw of four vertices.
    OGL_glBegin(GL_LINES);
    OGL_3dline(1, 2, 3, 4, 5, 6);
    OGL_3dline(-1, -2, -3, 0, 0, 0);
    OGL_glEnd();
    const std::vector<drawn_primitive> drawn = take_primitives();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 4u);
    expect_near(values(drawn[0][1].pos, 3), {4, 5, 6}, "end of the first line");
    expect_near(values(drawn[0][2].pos, 3), {-1, -2, -3}, "start of the second line");
}

// The modelview in effect at each draw, from a shader-sync callback.
std::vector<std::vector<float>> g_draw_matrices;
// Runs at each shader sync and copies the current context's 16-float modelview, so g_draw_matrices
// holds the matrix each draw actually saw. Elements 12 to 14 hold the translation, as the cube
// test reads them.
void capture_modelview(GLenum, void*)
{
    const OGL_context* gl = OGL_current_ctx_for_thread();
    g_draw_matrices.emplace_back(gl->mv, gl->mv + 16);
}

TEST_F(Draw3D, CubeSidesTopAndBottomUnderItsTranslation)
{
    g_draw_matrices.clear();
    OGL_set_shader_sync_cb(capture_modelview, nullptr);
    // With size (4, 6, 2), x runs over -2..2 and z over -1..1 around the origin, while y runs from
    // 0 to 6, so the box stands on its base. s alternates between 0.1 and 0.9, and t is 0.8 at the
    // top and 0.2 at the bottom. The vertices are local; (10, 20, 30) reaches the draw only
    // through the modelview.
    OGL_cube(10, 20, 30, 4, 6, 2, 0.1f, 0.9f, 0.2f, 0.8f);
    const std::vector<drawn_primitive> drawn = take_primitives();
    ASSERT_EQ(drawn.size(), 2u);
    // The sides: top then bottom at each of the five positions around, normals -z, -z, +x, +z, -x.
    const float around[5][2] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}, {-2, -1}};
    const float s[5] = {0.1f, 0.9f, 0.1f, 0.9f, 0.1f};
    const float normals[5][3] = {{0, 0, -1}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    // The side strip repeats its first position at the end to close, so four faces take 10
    // vertices.
    ASSERT_EQ(drawn[0].size(), 10u);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE("side position " + std::to_string(i));
        const drawn_vertex& top = drawn[0][2 * i];
        const drawn_vertex& bottom = drawn[0][2 * i + 1];
        expect_near(values(top.pos, 3), {around[i][0], 6, around[i][1]}, "top");
        expect_near(values(bottom.pos, 3), {around[i][0], 0, around[i][1]}, "bottom");
        expect_near(values(top.st, 2), {s[i], 0.8f}, "top coordinates");
        expect_near(values(bottom.st, 2), {s[i], 0.2f}, "bottom coordinates");
        expect_near(values(top.normal, 3), values(normals[i], 3), "top normal");
        expect_near(values(bottom.normal, 3), values(normals[i], 3), "bottom normal");
    }
    // Top and bottom come as one draw of 8 vertices: corners 0 to 3 at y = 6 with normal +y, and
    // corners 4 to 7 at y = 0 with normal -y.
    ASSERT_EQ(drawn[1].size(), 8u);
    expect_near(values(drawn[1][0].pos, 3), {-2, 6, -1}, "first top corner");
    expect_near(values(drawn[1][0].normal, 3), {0, 1, 0}, "top normal");
    expect_near(values(drawn[1][2].st, 2), {0.9f, 0.8f}, "third top corner");
    expect_near(values(drawn[1][4].pos, 3), {-2, 0, 1}, "first bottom corner");
    expect_near(values(drawn[1][4].normal, 3), {0, -1, 0}, "bottom normal");
    expect_near(values(drawn[1][7].st, 2), {0.1f, 0.2f}, "last bottom corner");
    // Both draws saw the translation; afterwards the modelview is what it was.
    ASSERT_FALSE(g_draw_matrices.empty());
    EXPECT_EQ(g_draw_matrices[0][12], 10);
    EXPECT_EQ(g_draw_matrices[0][13], 20);
    EXPECT_EQ(g_draw_matrices[0][14], 30);
    EXPECT_EQ(m_ctx.mv[12], 0);
    // A stack top of 0 shows that every push made during the cube was popped.
    EXPECT_EQ(m_ctx.mv_stack_top, 0);
    // Unhooks the callback so that later draws do not append to the global.
    OGL_set_shader_sync_cb(nullptr, nullptr);
}

TEST_F(Draw3D, DiscIsTwoHubsAndThreeRingsOfTwelveSegments)
{
    // With size 10 the hub radius f is 3.8. The draws come as two hub fans followed by three ring
    // strips.
    OGL_disc(1, 2, 3, 10);
    const std::vector<drawn_primitive> drawn = take_primitives();
    ASSERT_EQ(drawn.size(), 5u);
    const float f = float(0.38 * 10.0);
    // Hubs: a centre and 13 rim points at radius 0.38 size; the first from 360 degrees down, facing -x.
    ASSERT_EQ(drawn[0].size(), 14u);
    expect_near(values(drawn[0][0].pos, 3), {-10, 0, 0}, "first hub centre");
    expect_near(values(drawn[0][1].pos, 3), {-10, f, 0}, "360 degrees");
    // A rim point at angle a is (x, f cos a, -f sin a). The first hub steps down from 360 degrees
    // by 30 degrees, so 12 segments plus the closing point make 13 rim points. In the second hub,
    // index 2 sits at 30 degrees, so that hub runs upward.
    expect_near(values(drawn[0][2].pos, 3), {-10, f * lookup_cos[330], -f * lookup_sin[330]}, "330 degrees");
    expect_near(values(drawn[0][5].normal, 3), {-1, 0, 0}, "first hub faces -x");
    ASSERT_EQ(drawn[1].size(), 14u);
    expect_near(values(drawn[1][0].pos, 3), {10, 0, 0}, "second hub centre");
    expect_near(values(drawn[1][2].pos, 3), {10, f * lookup_cos[30], -f * lookup_sin[30]}, "30 degrees");
    expect_near(values(drawn[1][5].normal, 3), {1, 0, 0}, "second hub faces +x");
    // Rings: 13 steps of two points from one (x0, r) to the next.
    const float rings[3][4] = {{-10, f, -f, 10}, {-f, 10, f, 10}, {f, 10, 10, f}};
    for (int ring = 0; ring < 3; ++ring)
    {
        SCOPED_TRACE("ring " + std::to_string(ring));
        const drawn_primitive& strip = drawn[2 + ring];
        ASSERT_EQ(strip.size(), 26u);
        expect_near(values(strip[0].pos, 3), {rings[ring][0], rings[ring][1], 0}, "first point");
        expect_near(values(strip[1].pos, 3), {rings[ring][2], rings[ring][3], 0}, "its partner");
        expect_near(values(strip[25].pos, 3), {rings[ring][2], rings[ring][3], 0}, "closed at 0 degrees");
        expect_near(values(strip[7].normal, 3), {1, 0, 0}, "the normal stays +x");
    }
    EXPECT_EQ(m_ctx.mv[12], 0) << "the matrix is put back";
}

// The client array has a stride of 20 bytes (5 floats): position as attribute 0 at offset 0 and
// the texture coordinate as attribute 8 at offset 12. Binding 0 to both buffer targets makes these
// pointers client addresses. The cached bindings and attrib_owner are cleared, so the next draw
// sets its attributes again.
TEST_F(Draw3D, ArrayDrawUnbindsBuffersAndPointsAtTheClientArray)
{
    OGL_bind_vbo(7);
    OGL_bind_vbo_ind(8);
    // Marks this context's attribute setup as current, so the test can see the array draw drop it.
    m_ctx.attrib_owner = &m_ctx;
    m_recorder.take();
    const float strip[4 * 5] = {};
    OGL_DrawArraysVT(strip, 3, 4, GL_TRIANGLE_STRIP);
    const std::vector<gl_call> calls = m_recorder.take();
    EXPECT_EQ(m_ctx.attrib_owner, nullptr);
    EXPECT_EQ(m_ctx.cur_vbo, 0u);
    EXPECT_EQ(m_ctx.cur_ibo, 0u);
    auto has = [&](const gl_call& wanted)
    { return std::find(calls.begin(), calls.end(), wanted) != calls.end(); };
    EXPECT_TRUE(has({"glBindBuffer", {GL_ARRAY_BUFFER, 0}}));
    EXPECT_TRUE(has({"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}}));
    // The recorder turns pointer arguments into numbers, so the client address is compared as a
    // double.
    const double base = double(uintptr_t(strip));
    EXPECT_TRUE(has({"glVertexAttribPointer", {0, 3, GL_FLOAT, GL_FALSE, 20, base}}));
    EXPECT_TRUE(has({"glVertexAttribPointer", {8, 2, GL_FLOAT, GL_FALSE, 20, base + 12}}));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (gl_call{"glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4}}));
}

std::vector<double> point_sizes(const std::vector<gl_call>& calls)
{
    std::vector<double> sizes;
    for (const gl_call& call : calls)
        if (call.name == "glPointSize")
            sizes.push_back(call.args[0]);
    return sizes;
}

TEST_F(Draw3D, EmptyOverlayStillSetsItsStateAndPointSizes)
{
    // Even with nothing to show, the overlay sets point size 4 and then back to 1, turns blending
    // on, and turns depth test and depth writes off, all without any draw call.
    OGL_draw_and_purge_physics(false);
    const std::vector<gl_call> taken = m_recorder.take();
    EXPECT_EQ(point_sizes(taken), (std::vector<double>{4, 1}));
    EXPECT_TRUE(m_ctx.blend_on);
    EXPECT_FALSE(m_ctx.depth_test_on);
    EXPECT_FALSE(m_ctx.depth_write_on);
    for (const gl_call& call : taken)
        EXPECT_TRUE(call.name != "glDrawElements" && call.name != "glDrawArrays") << "nothing to draw";
}

// The OGL_show_* calls only record shapes. Every overlay draw draws all four lists: a false purge
// keeps them for the next call, while a true purge empties them after drawing, so the third call
// draws nothing.
TEST_F(Draw3D, OverlayDrawsEveryListAndKeepsThemUntilAPurge)
{
    const float origin[3] = {1, 2, 3}, force[3] = {0, 10, 0};
    const float p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {0, 1, 0};
    const float cg[3] = {5, 5, 5}, probe[3] = {7, 7, 7};
    OGL_show_force(origin, force);
    OGL_show_tri(p1, p2, p3);
    OGL_show_cg(cg);
    OGL_show_probe(probe);
    for (bool purge : {false, true})
    {
        SCOPED_TRACE(purge ? "second draw, purging" : "first draw, keeping");
        OGL_draw_and_purge_physics(purge);
        const std::vector<drawn_primitive> drawn = take_primitives();
        ASSERT_EQ(drawn.size(), 4u) << "lines, triangles, centre of gravity, probe";
        // Lines: the force green to red, then the three edges in light blue.
        ASSERT_EQ(drawn[0].size(), 8u);
        expect_near(values(drawn[0][0].pos, 3), {1, 2, 3}, "force origin");
        expect_near(values(drawn[0][0].colour, 4), {0, 1, 0, 1}, "green origin");
        // The tip is origin plus force: (1, 2, 3) + (0, 10, 0) = (1, 12, 3).
        expect_near(values(drawn[0][1].pos, 3), {1, 12, 3}, "force tip");
        expect_near(values(drawn[0][1].colour, 4), {1, 0, 0, 1}, "red tip");
        // The triangle's edges p1-p2, p2-p3 and p3-p1 take vertices 2 to 7, which is why the last
        // of them is back at p1.
        expect_near(values(drawn[0][2].pos, 3), {0, 0, 0}, "first edge");
        expect_near(values(drawn[0][7].pos, 3), {0, 0, 0}, "last edge back to p1");
        expect_near(values(drawn[0][4].colour, 4), {0.4f, 0.4f, 1, 1}, "edge colour");
        ASSERT_EQ(drawn[1].size(), 3u);
        expect_near(values(drawn[1][1].colour, 4), {0.5f, 0.5f, 0.5f, 0.2f}, "faint triangle");
        ASSERT_EQ(drawn[2].size(), 1u);
        expect_near(values(drawn[2][0].pos, 3), {5, 5, 5}, "centre of gravity");
        expect_near(values(drawn[2][0].colour, 4), {1, 0.8f, 0, 1}, "yellow");
        ASSERT_EQ(drawn[3].size(), 1u);
        expect_near(values(drawn[3][0].colour, 4), {1, 1, 1, 0.9f}, "white probe");
    }
    OGL_draw_and_purge_physics(false);
    EXPECT_TRUE(take_primitives().empty()) << "the purge emptied every list";
}
} // namespace
