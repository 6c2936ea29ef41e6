// labels: unit
#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// A fresh GL state record, current on this thread, over the stub recorder (client-memory streams).
class Streaming : public testing::Test
{
protected:
    // The recorder member is already built with the fixture, before SetUp runs, so recording
    // starts ahead of the context swap.
    void SetUp() override { m_previous = OGL_swap_ctx_for_thread(&m_ctx); }
    void TearDown() override { OGL_swap_ctx_for_thread(m_previous); }

    // The draws that reached GL.
    std::vector<gl_call> draws()
    {
        // Drains every recorded call but keeps only the two draw kinds.
        std::vector<gl_call> out;
        for (const gl_call& call : m_recorder.take())
            if (call.name == "glDrawElements" || call.name == "glDrawArrays")
                out.push_back(call);
        return out;
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    // false means calls are recorded and not forwarded.
    gl_call_recorder m_recorder{false};
};

using draw_call = OGL_sub_vbo::draw_call_t;

// Compares the four fields that matter. A size mismatch stops the function so the loop cannot
// index past the queue.
void expect_queue(const OGL_sub_vbo& vbo, const std::vector<draw_call>& expected)
{
    const std::vector<draw_call>& queued = vbo.draw_calls();
    ASSERT_EQ(queued.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i].type, expected[i].type);
        EXPECT_EQ(queued[i].vertex_count, expected[i].vertex_count);
        EXPECT_EQ(queued[i].index_count, expected[i].index_count);
        EXPECT_EQ(queued[i].first, expected[i].first);
    }
}

// 67 bytes hold 16 four-byte elements. get_memory returns the element offset of the reservation,
// or -1 if it does not fit; flush does not rewind, take_back returns room at the end, and restart
// rewinds to 0.
TEST_F(Streaming, BufferRangeReservesUntilFullAndFlushKeepsGoing)
{
    OGL_vertex_range range(GL_ARRAY_BUFFER, 64 + 3); // 16 elements; the odd bytes round down
    ASSERT_EQ(range.capacity(), 16);
    ASSERT_NE(range.client_memory(), nullptr);
    float* first = nullptr;
    float* second = nullptr;
    EXPECT_EQ(range.get_memory(8, &first), 0);
    EXPECT_EQ(range.get_memory(4, &second), 8);
    EXPECT_EQ(second, first + 8);
    range.flush();
    range.flush(); // nothing open: nothing happens
    float* third = nullptr;
    EXPECT_EQ(range.get_memory(4, &third), 12); // exactly the room left
    EXPECT_EQ(third, first + 12);
    // Any non-null value works here; the test only checks it is left as is when the request is
    // refused.
    float* untouched = reinterpret_cast<float*>(uintptr_t(0x1234));
    EXPECT_EQ(range.get_memory(1, &untouched), -1);
    EXPECT_EQ(untouched, reinterpret_cast<float*>(uintptr_t(0x1234)));
    // A negative count is refused the same way.
    EXPECT_EQ(range.get_memory(-1, &untouched), -1);
    range.take_back(4);
    EXPECT_EQ(range.get_memory(4, &third), 12);
    range.restart();
    EXPECT_EQ(range.get_memory(16, &third), 0);
    EXPECT_EQ(third, first);
    EXPECT_TRUE(m_recorder.take().empty()) << "client memory needs no GL";
}

// The array and element-array bindings are cached apart, so binding 5 to the element target still
// issues a call.
TEST_F(Streaming, BindCacheIssuesOneCallPerChange)
{
    OGL_bind_vbo(5);
    OGL_bind_vbo(5);
    OGL_bind_vbo_ind(5);
    OGL_bind_vbo(0);
    EXPECT_EQ(m_recorder.take(), (std::vector<gl_call>{{"glBindBuffer", {GL_ARRAY_BUFFER, 5}},
                                                       {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 5}},
                                                       {"glBindBuffer", {GL_ARRAY_BUFFER, 0}}}));
}

// A buffer of room for `vertices` vertices of `stride` floats and `indices` indices.
std::unique_ptr<OGL_sub_vbo> make_vbo(int vertices, int stride, int indices)
{
    // Vertex bytes are vertices × floats per vertex × 4, and index bytes are indices × 4, for
    // 32-bit unsigned indices.
    auto vbo = std::make_unique<OGL_sub_vbo>();
    vbo->init(vertices * stride * 4, indices * 4);
    vbo->set_format(stride, 0, 0, 0, 0);
    return vbo;
}

// Return values are first vertex indices: 0, 3, 6. Same-type triangle and point chunks merge; fans
// stay separate; a change of type starts a new draw.
TEST_F(Streaming, ContiguousPointLineTriangleChunksMerge)
{
    auto vbo = make_vbo(100, 2, 100);
    float* v = nullptr;
    unsigned* ix = nullptr;
    EXPECT_EQ(vbo->get_chunk_indexed(GL_TRIANGLES, 3, 3, &v, &ix), 0);
    EXPECT_EQ(vbo->get_chunk_indexed(GL_TRIANGLES, 3, 3, &v, &ix), 3);
    EXPECT_EQ(vbo->get_chunk_indexed(GL_LINES, 2, 2, &v, &ix), 6);
    vbo->get_chunk(GL_TRIANGLE_FAN, 4, &v);
    vbo->get_chunk(GL_TRIANGLE_FAN, 4, &v);
    vbo->get_chunk(GL_POINTS, 2, &v);
    vbo->get_chunk(GL_POINTS, 3, &v);
    expect_queue(*vbo, {{GL_TRIANGLES, 6, 6, 0},
                        {GL_LINES, 2, 2, 6},
                        {GL_TRIANGLE_FAN, 4, 0, 8},
                        {GL_TRIANGLE_FAN, 4, 0, 12},
                        {GL_POINTS, 5, 0, 16}});
    // Issuing the queue empties it. The lines' indices begin 6 indices, 24 bytes, past the start
    // of the index memory.
    vbo->flush();
    EXPECT_TRUE(vbo->draw_calls().empty());
    const uintptr_t base = reinterpret_cast<uintptr_t>(vbo->index_stream()->client_memory());
    EXPECT_EQ(draws(), (std::vector<gl_call>{
                           {"glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_INT, double(base)}},
                           {"glDrawElements", {GL_LINES, 2, GL_UNSIGNED_INT, double(base + 24)}},
                           {"glDrawArrays", {GL_TRIANGLE_FAN, 8, 4}},
                           {"glDrawArrays", {GL_TRIANGLE_FAN, 12, 4}},
                           {"glDrawArrays", {GL_POINTS, 16, 5}},
                       }));
}

// Room for 10 vertices and 12 indices; the first chunk uses 8 vertices.
TEST_F(Streaming, AReservationThatDoesNotFitIssuesTheQueueAndStartsAtZero)
{
    auto vbo = make_vbo(10, 2, 12);
    float* v = nullptr;
    unsigned* ix = nullptr;
    vbo->get_chunk_indexed(GL_TRIANGLES, 8, 3, &v, &ix);
    float* const start = v;
    // 8 + 3 > 10, so the queued draw is issued and the new chunk begins at vertex 0.
    EXPECT_EQ(vbo->get_chunk_indexed(GL_TRIANGLES, 3, 3, &v, &ix), 0) << "vertices do not fit";
    EXPECT_EQ(v, start);
    EXPECT_EQ(draws().size(), 1u);
    expect_queue(*vbo, {{GL_TRIANGLES, 3, 3, 0}});

    // The vertices fit behind the chunk but the indices do not: the vertices start at 0 as well.
    EXPECT_EQ(vbo->get_chunk_indexed(GL_TRIANGLES, 3, 12, &v, &ix), 0);
    EXPECT_EQ(v, start);
    EXPECT_EQ(vbo->vertex_stream()->used(), 6);
    EXPECT_EQ(draws().size(), 1u);
    expect_queue(*vbo, {{GL_TRIANGLES, 3, 12, 0}});
}

// put_back returns vertices and indices from the end of the last reservation.
TEST_F(Streaming, PutBackShrinksOrRemovesTheLastDraw)
{
    auto vbo = make_vbo(100, 2, 100);
    float* v = nullptr;
    unsigned* ix = nullptr;
    vbo->get_chunk_indexed(GL_LINES, 4, 4, &v, &ix);
    vbo->get_chunk_indexed(GL_TRIANGLE_FAN, 10, 24, &v, &ix);
    // 10 − 6 = 4 vertices and 24 − 12 = 12 indices remain in the fan.
    vbo->put_back_chunk_indexed(6, 12);
    expect_queue(*vbo, {{GL_LINES, 4, 4, 0}, {GL_TRIANGLE_FAN, 4, 12, 4}});
    // With no indices left, the indexed draw is dropped, and the index stream is back at the
    // lines' 4.
    vbo->put_back_chunk_indexed(0, 12);
    expect_queue(*vbo, {{GL_LINES, 4, 4, 0}});
    EXPECT_EQ(vbo->index_stream()->used(), 4);
    vbo->get_chunk(GL_POINTS, 5, &v);
    vbo->put_back_chunk(5);
    expect_queue(*vbo, {{GL_LINES, 4, 4, 0}});
    // The fan's 4 remaining vertices stay reserved, so 4 + 4 = 8 of 100 are used, while the 5
    // returned points are given back.
    EXPECT_EQ(vbo->avail_vertices(), 100 - 8);
}

TEST_F(Streaming, LayoutChangeFlushesAndRestarts)
{
    auto vbo = make_vbo(100, 2, 100);
    float* v = nullptr;
    vbo->get_chunk(GL_TRIANGLES, 3, &v);
    // The same layout keeps the queue and issues nothing.
    vbo->set_format(2, 0, 0, 0, 0);
    EXPECT_EQ(vbo->draw_calls().size(), 1u);
    EXPECT_TRUE(draws().empty());
    // A different layout issues the queued draw and rewinds. The stride is 3 + 3 + 4 + 2 = 12
    // floats.
    vbo->set_format(3, 3, 4, 2, 0);
    EXPECT_EQ(draws().size(), 1u);
    EXPECT_EQ(vbo->vertex_stream()->used(), 0);
    EXPECT_EQ(vbo->stride(), 12);
}

TEST_F(Streaming, SizesOfTheStartUpBuffer)
{
    OGL_sub_vbo vbo;
    vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
    vbo.set_format(3, 3, 4, 2, 0);
    // 2730 vertices of 12 floats. The test expects avail_shapes(4, 6) of 682, which is 2730/4
    // rounded down and below 8192/6.
    EXPECT_EQ(vbo.max_vertices(), 2730);
    EXPECT_EQ(vbo.max_indices(), 8192);
    EXPECT_EQ(vbo.avail_shapes(4, 6), 682);
    float* v = nullptr;
    unsigned* ix = nullptr;
    // A chunk larger than the whole buffer is refused rather than written past its end.
    EXPECT_EQ(vbo.get_chunk_indexed(GL_TRIANGLES, 2731, 3, &v, &ix), -1);
    EXPECT_EQ(v, nullptr);
    // The non-indexed path refuses oversize requests too, leaving v null and queuing nothing.
    vbo.get_chunk(GL_POINTS, 2731, &v);
    EXPECT_EQ(v, nullptr);
    EXPECT_TRUE(vbo.draw_calls().empty());
}

// Only the first flush sets the pointers, since this format has a single attribute. A repeat flush
// sets none until attrib_owner names someone else.
TEST_F(Streaming, AttributePointersAreSetOnlyWhenAnotherUserTookThem)
{
    auto vbo = make_vbo(100, 2, 100);
    float* v = nullptr;
    const auto pointer_calls = [this]
    {
        int count = 0;
        for (const gl_call& call : m_recorder.take())
            count += call.name == "glVertexAttribPointer";
        return count;
    };
    vbo->get_chunk(GL_TRIANGLES, 3, &v);
    vbo->flush();
    EXPECT_EQ(pointer_calls(), 1);
    vbo->get_chunk(GL_TRIANGLES, 3, &v);
    vbo->flush();
    EXPECT_EQ(pointer_calls(), 0);
    m_ctx.attrib_owner = &m_ctx;
    vbo->get_chunk(GL_TRIANGLES, 3, &v);
    vbo->flush();
    EXPECT_EQ(pointer_calls(), 1);
}

// What one GL draw of immediate mode drew, read when it was issued (a later chunk may reuse the memory):
// its primitive, its indices made chunk-relative, and the x of the vertex each index names.
struct drawn
{
    // The primitive passed to the GL draw.
    GLenum type;
    std::vector<unsigned> indices;
    std::vector<float> xs;
};

std::vector<drawn> g_drawn;
// The recorder's entry points, saved so the readers can pass each draw on to them.
decltype(g_gl11.glDrawElements) g_recorded_draw_elements = nullptr;
decltype(g_gl11.glDrawArrays) g_recorded_draw_arrays = nullptr;

void GLAPIENTRY read_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    // Vertices are 12 floats each, so x of vertex n is element 12n.
    const float* vertices = g_vbo.vertex_stream()->client_memory();
    const auto* ix = static_cast<const unsigned*>(indices);
    drawn d{mode, {}, {}};
    // The smallest index is the chunk's first vertex. An empty draw skips min_element, which would
    // return an end iterator that cannot be dereferenced.
    const unsigned base = count > 0 ? *std::min_element(ix, ix + count) : 0;
    for (int i = 0; i < count; ++i)
    {
        d.indices.push_back(ix[i] - base);
        d.xs.push_back(vertices[12 * ix[i]]);
    }
    g_drawn.push_back(d);
    // Passes the draw on so the recorder still logs it for draws().
    g_recorded_draw_elements(mode, count, type, indices);
}

// Array draws carry no indices to read.
void GLAPIENTRY read_draw_arrays(GLenum mode, GLint first, GLsizei count)
{
    g_drawn.push_back({mode, {}, {}});
    g_recorded_draw_arrays(mode, first, count);
}

// Immediate mode on the shared buffer with its start-up sizes.
class Immediate : public Streaming
{
protected:
    // The shared buffer gets its start-up sizes, and the draw entry points are wrapped only after
    // saving the recorder's.
    void SetUp() override
    {
        Streaming::SetUp();
        g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
        g_recorded_draw_elements = g_gl11.glDrawElements;
        g_recorded_draw_arrays = g_gl11.glDrawArrays;
        g_gl11.glDrawElements = read_draw_elements;
        g_gl11.glDrawArrays = read_draw_arrays;
    }
    // Reverses SetUp. The format is reset to zeros so the next test's set_format call sees a
    // layout change.
    void TearDown() override
    {
        g_gl11.glDrawElements = g_recorded_draw_elements;
        g_gl11.glDrawArrays = g_recorded_draw_arrays;
        g_vbo.kill();
        g_vbo.set_format(0, 0, 0, 0, 0);
        Streaming::TearDown();
    }

    // Draws `n` vertices (vertex i at (i, 0)) in `mode`; returns the GL draws.
    std::vector<drawn> draw_primitive(GLenum mode, int n)
    {
        // glEnd issues the primitive; draining the recorder afterwards keeps later draws() calls
        // clean.
        g_drawn.clear();
        OGL_glBegin(mode);
        for (int i = 0; i < n; ++i)
            OGL_Vertex2i(i, 0);
        OGL_glEnd();
        m_recorder.take();
        return g_drawn;
    }
};

struct index_case
{
    const char* name;
    GLenum mode;
    int vertices;
    // A zero here means the case expects no draw at all.
    GLenum drawn_as; // 0: nothing drawn
    std::vector<unsigned> indices;
};

// A line loop closes back to vertex 0. Strips alternate winding as (2, 1, 3). Quads over 6
// vertices draw only the first whole quad. A quad strip of 6 makes two quads. Too few vertices, or
// a polygon, draws nothing.
const index_case k_index_cases[] = {
    {"lines", GL_LINES, 4, GL_LINES, {0, 1, 2, 3}},
    {"line loop of one vertex", GL_LINE_LOOP, 1, GL_LINES, {0, 0}},
    {"line loop", GL_LINE_LOOP, 3, GL_LINES, {0, 1, 1, 2, 2, 0}},
    {"line strip", GL_LINE_STRIP, 3, GL_LINES, {0, 1, 1, 2}},
    {"line strip of one vertex", GL_LINE_STRIP, 1, 0, {}},
    {"triangles", GL_TRIANGLES, 3, GL_TRIANGLES, {0, 1, 2}},
    {"triangle strip of two", GL_TRIANGLE_STRIP, 2, 0, {}},
    {"triangle strip", GL_TRIANGLE_STRIP, 5, GL_TRIANGLES, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
    {"triangle fan", GL_TRIANGLE_FAN, 4, GL_TRIANGLES, {0, 1, 2, 0, 2, 3}},
    {"quads: the first of six vertices", GL_QUADS, 6, GL_TRIANGLES, {0, 1, 2, 0, 2, 3}},
    {"quad strip", GL_QUAD_STRIP, 6, GL_TRIANGLES, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
    {"polygon", GL_POLYGON, 5, 0, {}},
};

TEST_F(Immediate, EachModeBecomesLinesOrTriangles)
{
    for (const index_case& c : k_index_cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<drawn> d = draw_primitive(c.mode, c.vertices);
        // Cases with nothing to draw check that the reader saw no draw.
        if (c.drawn_as == 0)
        {
            EXPECT_TRUE(d.empty());
            continue;
        }
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].type, c.drawn_as);
        EXPECT_EQ(d[0].indices, c.indices);
    }
}

TEST_F(Immediate, PointsAreAPlainArrayDraw)
{
    // Leaves one vertex in the buffer, so the next points draw starts at first 1.
    draw_primitive(GL_POINTS, 1); // leaves the buffer behind one vertex
    OGL_glBegin(GL_POINTS);
    OGL_Vertex2f(1, 2);
    OGL_Vertex2f(3, 4);
    OGL_glEnd();
    EXPECT_EQ(draws(), (std::vector<gl_call>{{"glDrawArrays", {GL_POINTS, 1, 2}}}));
}

// Vertex layout is 12 floats: position 3 (z 0 for 2D), normal 3, colour 4, texcoord 2. Each vertex
// takes the current values at the time of its own call.
TEST_F(Immediate, VerticesCarryTheCurrentColourNormalAndTexcoord)
{
    OGL_glBegin(GL_LINES);
    m_ctx.color[0] = 0.25f, m_ctx.color[3] = 0.5f;
    m_ctx.normal[2] = 1;
    m_ctx.texcoord[0] = 7, m_ctx.texcoord[1] = 8;
    OGL_Vertex3f(1, 2, 3);
    m_ctx.color[0] = 1;
    OGL_Vertex2f(4, 5);
    OGL_glEnd();
    const float* v = g_vbo.vertex_stream()->client_memory();
    EXPECT_EQ(std::vector<float>(v, v + 24), (std::vector<float>{1, 2, 3, 0, 0, 1, 0.25f, 0, 0, 0.5f, 7, 8,
                                                                 4, 5, 0, 0, 0, 1, 1,     0, 0, 0.5f, 7, 8}));
}

TEST_F(Immediate, ALongFanIsSplitWithoutLosingATriangle)
{
    // 3000 vertices exceed the 2730 that fit: 2728 triangles come from the first part, and 270
    // come from the second part's 272 vertices. 2728 + 270 = 2998 = 3000 − 2.
    const std::vector<drawn> d = draw_primitive(GL_TRIANGLE_FAN, 3000);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].indices.size(), 3u * 2728);
    EXPECT_EQ(d[1].indices.size(), 3u * (272 - 2));
    // Every triangle of the fan, in order, exactly once: (0, k + 1, k + 2) for k = 0 .. 2997.
    std::vector<float> xs = d[0].xs;
    xs.insert(xs.end(), d[1].xs.begin(), d[1].xs.end());
    ASSERT_EQ(xs.size(), 3u * 2998);
    for (int k = 0; k < 2998; ++k)
    {
        ASSERT_EQ(xs[3 * k], 0.0f) << k;
        ASSERT_EQ(xs[3 * k + 1], float(k + 1)) << k;
        ASSERT_EQ(xs[3 * k + 2], float(k + 2)) << k;
    }
}

TEST_F(Immediate, LongStripsKeepTheirWindingAcrossChunks)
{
    // Triangle k of a strip: (k, k+1, k+2) for even k, (k+1, k, k+2) for odd k, over the whole strip.
    const std::vector<drawn> d = draw_primitive(GL_TRIANGLE_STRIP, 3000);
    ASSERT_EQ(d.size(), 2u);
    std::vector<float> xs = d[0].xs;
    xs.insert(xs.end(), d[1].xs.begin(), d[1].xs.end());
    ASSERT_EQ(xs.size(), 3u * 2998);
    for (int k = 0; k < 2998; ++k)
    {
        // Odd triangles swap their first two vertices, so the winding stays consistent even when a
        // chunk boundary falls on an odd triangle.
        const float a = float(k % 2 == 0 ? k : k + 1), b = float(k % 2 == 0 ? k + 1 : k);
        ASSERT_EQ(xs[3 * k], a) << k;
        ASSERT_EQ(xs[3 * k + 1], b) << k;
        ASSERT_EQ(xs[3 * k + 2], float(k + 2)) << k;
    }
    // A line strip carries its last vertex: 2999 segments in all.
    const std::vector<drawn> lines = draw_primitive(GL_LINE_STRIP, 3000);
    // 3000 vertices make 2999 segments, so none may be lost where the strip is split.
    size_t segments = 0;
    for (const drawn& part : lines)
        segments += part.indices.size() / 2;
    EXPECT_EQ(segments, 2999u);
}

TEST_F(Immediate, AShortRemainderStartsTheNextPrimitiveAtTheBufferStart)
{
    // Fill all but 10 vertices' room with one fan that stays queued-then-drawn.
    draw_primitive(GL_TRIANGLE_FAN, 2720);
    EXPECT_EQ(g_vbo.avail_vertices(), 10);
    const std::vector<drawn> d = draw_primitive(GL_TRIANGLES, 3);
    ASSERT_EQ(d.size(), 1u);
    // The three new vertices are expected at the buffer start: 3 × 12 floats used.
    EXPECT_EQ(g_vbo.vertex_stream()->used(), 3 * 12);
}

} // namespace
