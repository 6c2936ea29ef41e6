// labels: unit
#include "core/OGL/OGL_vbo.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A fresh record current on this thread with GL calls recorded on stubs; the stub names buffers 1, 2, ...
class StaticBuffers : public testing::Test
{
protected:
    // The fixture's fresh context is made current for this thread so that cur_vbo, cur_ibo and
    // attrib_owner can be read straight from m_ctx, and the earlier context is kept so TearDown
    // can put it back.
    void SetUp() override { m_previous = OGL_swap_ctx_for_thread(&m_ctx); }
    void TearDown() override { OGL_swap_ctx_for_thread(m_previous); }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_gl{false};
};

// Recorded call arguments are compared as doubles, so the GL type enum is converted once here for
// the expected lists.
constexpr double k_float = GL_FLOAT;

// Fills vertex and index data the way the owner does, then checks the calls, the pointers and that every
// write stays inside the mapped storage (the stub's storage is exactly what glBufferData asked for).
TEST_F(StaticBuffers, FillingHandsOutComponentPointersIntoTheMapping)
{
    // Positions take 3 floats and the first texture coordinates 2, so a vertex is 5 floats (20
    // bytes); vertices use static storage and indices use stream storage.
    OGL_indexed_vbo quad(ogl_vbo_static, ogl_vbo_stream, 3, 0, 0, 2, 0);
    float volatile *pos = nullptr, *nrm = nullptr, *col = nullptr, *tex0 = nullptr;
    // The returned 5 is the vertex stride in floats, so every component pointer steps by 5 per
    // vertex.
    EXPECT_EQ(quad.begin_specify_verts(4, &pos, &nrm, &col, &tex0, nullptr), 5);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(nrm, nullptr);
    EXPECT_EQ(col, nullptr);
    // The 12 bytes are the three position floats, so tex0 is interleaved into the same vertex
    // right after the position.
    EXPECT_EQ(reinterpret_cast<volatile char*>(tex0) - reinterpret_cast<volatile char*>(pos), 12);
    // 4 vertices times 20 bytes gives 80.
    EXPECT_EQ(m_gl.mapped_size(GL_ARRAY_BUFFER), 80u);
    for (int i = 0; i < 4; ++i)
    {
        // The furthest write is tex0[3 * 5 + 1], which is float 19 counted from pos, or bytes 76
        // to 80, so it ends exactly at the end of the 80-byte mapping.
        pos[i * 5] = pos[i * 5 + 1] = pos[i * 5 + 2] = float(i);
        tex0[i * 5] = tex0[i * 5 + 1] = 1;
    }
    quad.end_specify_verts();

    unsigned int volatile* indices = nullptr;
    quad.begin_specify_indices(4, &indices);
    ASSERT_NE(indices, nullptr);
    // 4 unsigned int indices at 4 bytes each give 16.
    EXPECT_EQ(m_gl.mapped_size(GL_ELEMENT_ARRAY_BUFFER), 16u);
    for (unsigned i = 0; i < 4; ++i)
        indices[i] = i;
    quad.end_specify_indices();

    // A name is made on the first fill, 1 for vertices and then 2 for indices; storage is reserved
    // with null data and then mapped write-only, and the usage hints follow the constructor
    // arguments.
    const std::vector<gl_call> expected = {{"glGenBuffers", {1, 1}},
                                           {"glBindBuffer", {GL_ARRAY_BUFFER, 1}},
                                           {"glBufferData", {GL_ARRAY_BUFFER, 80, 0, GL_STATIC_DRAW}},
                                           {"glMapBuffer", {GL_ARRAY_BUFFER, GL_WRITE_ONLY}},
                                           {"glUnmapBuffer", {GL_ARRAY_BUFFER}},
                                           {"glGenBuffers", {1, 2}},
                                           {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 2}},
                                           {"glBufferData", {GL_ELEMENT_ARRAY_BUFFER, 16, 0, GL_STREAM_DRAW}},
                                           {"glMapBuffer", {GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY}},
                                           {"glUnmapBuffer", {GL_ELEMENT_ARRAY_BUFFER}}};
    EXPECT_EQ(m_gl.take(), expected);
    // After the fills the context records the last name bound to each target, which lets later
    // binds be skipped.
    EXPECT_EQ(m_ctx.cur_vbo, 1u);
    EXPECT_EQ(m_ctx.cur_ibo, 2u);
}

TEST_F(StaticBuffers, RefillKeepsTheNameAndGetsFreshStorage)
{
    // 2 position floats plus 4 colour floats make a 6-float stride, so col sits 2 floats after
    // pos.
    OGL_vbo lines(ogl_vbo_stream, 2, 0, 4, 0, 0);
    float volatile *pos = nullptr, *col = nullptr;
    lines.begin_specify_verts(10, &pos, nullptr, &col, nullptr, nullptr);
    EXPECT_EQ(col - pos, 2);
    lines.end_specify_verts();
    m_gl.take();
    // Because the record now names another buffer, the refill has to bind buffer 1 again before it
    // can touch it.
    m_ctx.cur_vbo = 7; // someone else's buffer is bound now

    // 3 vertices times 24 bytes give the 72 bytes expected below; the list has no glGenBuffers, so
    // the name is reused while glBufferData supplies new storage.
    EXPECT_EQ(lines.begin_specify_verts(3, &pos, nullptr, &col, nullptr, nullptr), 6);
    lines.end_specify_verts();
    const std::vector<gl_call> expected = {{"glBindBuffer", {GL_ARRAY_BUFFER, 1}},
                                           {"glBufferData", {GL_ARRAY_BUFFER, 72, 0, GL_STREAM_DRAW}},
                                           {"glMapBuffer", {GL_ARRAY_BUFFER, GL_WRITE_ONLY}},
                                           {"glUnmapBuffer", {GL_ARRAY_BUFFER}}};
    EXPECT_EQ(m_gl.take(), expected);
}

TEST_F(StaticBuffers, RefusedMappingHandsOutNoPointer)
{
    m_gl.refuse_mapping(true);
    OGL_indexed_vbo mesh(ogl_vbo_static, ogl_vbo_static, 3, 3, 0, 2, 2);
    float volatile *pos = nullptr, *nrm = nullptr, *tex1 = nullptr;
    mesh.begin_specify_verts(4, &pos, &nrm, nullptr, nullptr, &tex1);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(nrm, nullptr);
    EXPECT_EQ(tex1, nullptr);
    // Starting from a non-null address shows that a refused mapping actively writes null here
    // rather than leaving the pointer untouched.
    unsigned int volatile* indices = &m_ctx.cur_vbo;
    mesh.begin_specify_indices(6, &indices);
    EXPECT_EQ(indices, nullptr);
}

// Drawing: the buffers are bound and the attributes pointed once; an unindexed buffer drawn after an
// indexed one unbinds the index buffer.
TEST_F(StaticBuffers, SetupForDrawIsCachedByOwnerAndBinding)
{
    // The mesh gets buffers 1 and 2 and the strip gets buffer 3, in fill order; the strides are 20
    // and 12 bytes.
    OGL_indexed_vbo mesh(ogl_vbo_static, ogl_vbo_static, 3, 0, 0, 2, 0);
    OGL_vbo strip(ogl_vbo_static, 3, 0, 0, 0, 0);
    float volatile* p = nullptr;
    unsigned int volatile* indices = nullptr;
    mesh.begin_specify_verts(4, &p, nullptr, nullptr, nullptr, nullptr);
    mesh.end_specify_verts();
    mesh.begin_specify_indices(6, &indices);
    mesh.end_specify_indices();
    strip.begin_specify_verts(4, &p, nullptr, nullptr, nullptr, nullptr);
    strip.end_specify_verts();
    m_gl.take();

    mesh.setup_for_draw();
    // The first index 2 becomes the byte offset 8 into the index buffer, since each index is 4
    // bytes.
    mesh.draw(GL_TRIANGLES, 2, 3);
    // No calls come from this repeat, because the mesh already owns the attribute pointers and its
    // buffer is still bound.
    mesh.setup_for_draw();
    mesh.draw_direct(GL_TRIANGLE_FAN, 0, 4);
    // Buffer 1 needs rebinding because the strip's fill left 3 recorded, while the index buffer is
    // still 2; attributes without components are disabled, and the tex0 pointer starts 12 bytes
    // in.
    const std::vector<gl_call> indexed = {{"glBindBuffer", {GL_ARRAY_BUFFER, 1}},
                                          {"glVertexAttribPointer", {0, 3, k_float, 0, 20, 0}},
                                          {"glDisableVertexAttribArray", {1}},
                                          {"glDisableVertexAttribArray", {2}},
                                          {"glVertexAttribPointer", {8, 2, k_float, 0, 20, 12}},
                                          {"glEnableVertexAttribArray", {8}},
                                          {"glDisableVertexAttribArray", {9}},
                                          {"glDisableVertexAttribArray", {10}},
                                          {"glDisableVertexAttribArray", {11}},
                                          {"glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, 8}},
                                          {"glDrawArrays", {GL_TRIANGLE_FAN, 0, 4}}};
    EXPECT_EQ(m_gl.take(), indexed);
    EXPECT_EQ(m_ctx.cur_ibo, 2u) << "the index buffer was still bound from its fill";
    EXPECT_EQ(m_ctx.attrib_owner, &mesh);

    strip.setup_for_draw();
    strip.draw(GL_LINE_STRIP, 1, 3);
    std::vector<gl_call> calls = m_gl.take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (gl_call{"glBindBuffer", {GL_ARRAY_BUFFER, 3}}));
    // The strip has no index buffer, so it binds 0 to the element target.
    EXPECT_EQ(calls[1], (gl_call{"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}}));
    EXPECT_EQ(calls[2], (gl_call{"glVertexAttribPointer", {0, 3, k_float, 0, 12, 0}}));
    EXPECT_EQ(calls.back(), (gl_call{"glDrawArrays", {GL_LINE_STRIP, 1, 3}}));
    EXPECT_EQ(m_ctx.cur_ibo, 0u);
}

TEST_F(StaticBuffers, DestructionDeletesWhatWasMade)
{
    {
        OGL_vbo never_filled(ogl_vbo_static, 3, 0, 0, 0, 0);
        OGL_indexed_vbo never_filled_either(ogl_vbo_static, ogl_vbo_static, 3, 0, 0, 0, 0);
    }
    // Objects that were never filled hold no buffer names, so destroying them makes no GL calls.
    EXPECT_TRUE(m_gl.take().empty());

    float volatile* p = nullptr;
    unsigned int volatile* indices = nullptr;
    auto mesh = std::make_unique<OGL_indexed_vbo>(ogl_vbo_static, ogl_vbo_static, 3, 0, 0, 0, 0);
    mesh->begin_specify_verts(3, &p, nullptr, nullptr, nullptr, nullptr);
    mesh->end_specify_verts();
    mesh->begin_specify_indices(3, &indices);
    mesh->end_specify_indices();
    mesh->setup_for_draw();
    m_gl.take();
    mesh.reset();
    // Buffers 1 and 2 are still recorded as bound, so each target is unbound before its buffer is
    // deleted, and the record goes back to 0.
    const std::vector<gl_call> expected = {{"glBindBuffer", {GL_ARRAY_BUFFER, 0}},
                                           {"glDeleteBuffers", {1, 1}},
                                           {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}},
                                           {"glDeleteBuffers", {1, 2}}};
    EXPECT_EQ(m_gl.take(), expected);
    EXPECT_EQ(m_ctx.cur_vbo, 0u);
    EXPECT_EQ(m_ctx.cur_ibo, 0u);
    EXPECT_EQ(m_ctx.attrib_owner, nullptr) << "a later object at the same address sets its own pointers";

    auto strip = std::make_unique<OGL_vbo>(ogl_vbo_static, 3, 0, 0, 0, 0);
    strip->begin_specify_verts(3, &p, nullptr, nullptr, nullptr, nullptr);
    strip->end_specify_verts();
    // The real binding is still 3; the destructor checks only the record, so it skips the unbind.
    m_ctx.cur_vbo = 0; // already unbound: only the delete remains
    m_gl.take();
    strip.reset();
    EXPECT_EQ(m_gl.take(), (std::vector<gl_call>{{"glDeleteBuffers", {1, 3}}}));
}

} // namespace
