// labels: unit
// The vertex stream without a GL driver: batching, drawing order and attribute set-up, recycling without
// allocation, GL batches mapped while open (with glMapBuffer, glMapBufferRange, or a client copy when the
// driver refuses), and both ways of drawing instances.
#include "core/OGL/OGL_vertex_stream.h"

#include "core/OGL/OGL_extensions.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_xdl_fake_buffers_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Each test gets its own context installed for the thread, and the instancing flag and the use_mbr
// setting are saved here because tests change both globals; TearDown puts all three back.
class StreamOnStubs : public testing::Test
{
protected:
    void SetUp() override
    {
        // The swap returns the context that was current before, which TearDown reinstalls.
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        m_saved_instancing = glExt.instance_avail;
        m_saved_mbr = g_use_mbr.value;
    }
    void TearDown() override
    {
        // The globals are restored before the context so that nothing later in TearDown runs with
        // a test's settings.
        glExt.instance_avail = m_saved_instancing;
        g_use_mbr.value = m_saved_mbr;
        OGL_swap_ctx_for_thread(m_previous);
    }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    int m_saved_instancing = 0;
    float m_saved_mbr = 0;
    gl_call_recorder m_gl{false};
    gl_fake_buffers m_buffers;
};

// Fills `count` records whose floats are record * 100 + float index; returns where each went.
std::vector<float*> fill_records(OGL_vertex_stream& stream, int count, int first = 0)
{
    // Each record holds r * 100 + k, so any float names its record and slot; record 9, float 4
    // holds 904.
    std::vector<float*> at;
    for (int r = first; r < first + count; ++r)
    {
        float* record = stream.fill();
        for (int k = 0; k < stream.record_size; ++k)
            record[k] = float(r * 100 + k);
        at.push_back(record);
    }
    return at;
}

// Ten records in batches of four fill batches of 4, 4 and 2, and plot_all draws them newest first,
// so the counts come out 2, 4, 4; the stride is 5 floats * 4 bytes = 20.
TEST_F(StreamOnStubs, TenRecordsInBatchesOfFourDrawNewestBatchFirst)
{
    OGL_vertex_stream stream(5, 4, stream_storage_sys);
    stream.pos_offset = 0;
    stream.st0_offset = 3;
    const std::vector<float*> at = fill_records(stream, 10);
    EXPECT_EQ(stream.count(), 10);
    // Records inside one batch sit next to each other, one record_size (5 floats) apart.
    EXPECT_EQ(at[1] - at[0], 5);
    // Calls made while filling are discarded so only plot_all's calls are compared.
    m_gl.take();
    stream.plot_all(GL_POINTS);
    const std::vector<gl_call> calls = m_gl.take();
    EXPECT_EQ(gl_calls_named(calls, "glDrawArrays"),
              std::vector<gl_call>({{"glDrawArrays", {GL_POINTS, 0, 2}},
                                    {"glDrawArrays", {GL_POINTS, 0, 4}},
                                    {"glDrawArrays", {GL_POINTS, 0, 4}}}));
    // Each batch is pointed at from its first record: at[8], at[4], at[0]. Position takes 3 floats
    // at offset 0, and st0 takes the 2 floats that remain at offset 3 on attribute 8.
    const std::vector<gl_call> pointers = {
        {"glVertexAttribPointer", {0, 3, GL_FLOAT, 0, 20, gl_call_address(at[8])}},
        {"glVertexAttribPointer", {8, 2, GL_FLOAT, 0, 20, gl_call_address(at[8] + 3)}},
        {"glVertexAttribPointer", {0, 3, GL_FLOAT, 0, 20, gl_call_address(at[4])}},
        {"glVertexAttribPointer", {8, 2, GL_FLOAT, 0, 20, gl_call_address(at[4] + 3)}},
        {"glVertexAttribPointer", {0, 3, GL_FLOAT, 0, 20, gl_call_address(at[0])}},
        {"glVertexAttribPointer", {8, 2, GL_FLOAT, 0, 20, gl_call_address(at[0] + 3)}},
    };
    EXPECT_EQ(gl_calls_named(calls, "glVertexAttribPointer"), pointers);
    // The records stay where fill put them.
    EXPECT_EQ(at[9][4], 904.0f);
}

// Offsets are counted in floats, and -1 marks a component that the record does not carry.
struct layout_case
{
    const char* label;
    int pos, nrm, col, st0, st1;
};

// Present components get pointers at their offsets (set 1 on attribute 9), absent ones none, and the state
// call switches exactly the present arrays on.
TEST_F(StreamOnStubs, AbsentComponentsGetNoPointerAndTheirArraysOff)
{
    // In "everything" the 14 floats are split as position 3, normal 3, colour 4, set 0 two and set
    // 1 two, so the stride is 14 * 4 = 56 bytes.
    const layout_case cases[] = {
        {"everything", 0, 3, 6, 10, 12},
        {"position_and_colour", 0, -1, 3, -1, -1},
        {"set1_only_texture", 2, -1, -1, -1, 0},
    };
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        OGL_vertex_stream stream(14, 8, stream_storage_sys);
        stream.pos_offset = c.pos;
        stream.nrm_offset = c.nrm;
        stream.col_offset = c.col;
        stream.st0_offset = c.st0;
        stream.st1_offset = c.st1;
        const float* base = fill_records(stream, 3)[0];
        m_gl.take();
        stream.bind_first_batch();
        const std::vector<gl_call> calls = m_gl.take();
        std::vector<gl_call> want;
        // Only the normal pointer (attribute 1) is normalised, and the expected order is position,
        // normal, colour, set 1, then set 0.
        auto pointer = [&](int attribute, int components, bool normalised, int offset)
        {
            want.push_back({"glVertexAttribPointer",
                            {double(attribute), double(components), GL_FLOAT, double(normalised), 56,
                             gl_call_address(base + offset)}});
        };
        if (c.pos >= 0)
            pointer(0, 3, false, c.pos);
        if (c.nrm >= 0)
            pointer(1, 3, true, c.nrm);
        if (c.col >= 0)
            pointer(2, 4, false, c.col);
        if (c.st1 >= 0)
            pointer(9, 2, false, c.st1);
        if (c.st0 >= 0)
            pointer(8, 2, false, c.st0);
        EXPECT_EQ(gl_calls_named(calls, "glVertexAttribPointer"), want);
        std::vector<gl_call> enabled;
        // Attribute 0 is not expected among the enabled arrays here; only 1, 2, 8 and 9 are
        // switched by this call.
        for (int attribute : {1, 2, 8, 9})
        {
            const int offset = attribute == 1   ? c.nrm
                               : attribute == 2 ? c.col
                               : attribute == 8 ? c.st0
                                                : c.st1;
            if (offset >= 0)
                enabled.push_back({"glEnableVertexAttribArray", {double(attribute)}});
        }
        EXPECT_EQ(gl_calls_named(calls, "glEnableVertexAttribArray"), enabled);
        EXPECT_TRUE(gl_calls_named(calls, "glDrawArrays").empty());
        // Setting up the set 1 pointer must leave the client texture unit at 0.
        EXPECT_EQ(m_ctx.client_tex_unit, 0);
    }
}

// With no records, none of the three draw paths issues a single GL call, whether storage is client
// memory or a GL buffer.
TEST_F(StreamOnStubs, DrawingAnEmptyStreamTouchesNothing)
{
    for (stream_storage_option storage : {stream_storage_sys, stream_storage_agp})
    {
        OGL_vertex_stream stream(12, 4, storage);
        stream.pos_offset = 0;
        m_gl.take();
        stream.plot_all(GL_TRIANGLES);
        stream.bind_first_batch();
        stream.plot_instances(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        EXPECT_TRUE(m_gl.take().empty());
    }
}

// Frames of fill, draw and reset: after the first frame nothing is allocated, GL names included.
TEST_F(StreamOnStubs, RecycledBatchesMeanNoAllocationAfterTheFirstFrame)
{
    // The recorder is not drained inside the frame loop, so the glGenBuffers count below covers
    // all five frames of one storage.
    for (stream_storage_option storage : {stream_storage_sys, stream_storage_agp, stream_storage_vram})
    {
        SCOPED_TRACE(int(storage));
        OGL_vertex_stream stream(12, 16, storage);
        stream.pos_offset = 0;
        int after_first = -1;
        for (int frame = 0; frame < 5; ++frame)
        {
            fill_records(stream, 100, frame * 100);
            EXPECT_EQ(stream.count(), 100);
            stream.plot_all(GL_POINTS);
            stream.reset();
            EXPECT_EQ(stream.count(), 0);
            if (frame == 0)
                after_first = stream.allocations();
        }
        // 100 records in batches of 16 round up to 7 batches.
        const int batches = (100 + 15) / 16;
        // Client storage allocates once per batch, while GL storage counts two allocations per
        // batch.
        EXPECT_EQ(after_first, storage == stream_storage_sys ? batches : 2 * batches);
        EXPECT_EQ(stream.allocations(), after_first);
        EXPECT_EQ(gl_calls_named(m_gl.take(), "glGenBuffers").size(),
                  storage == stream_storage_sys ? 0u : size_t(batches));
    }
    // Checked once all three streams are destroyed: every fake buffer they made has been deleted.
    EXPECT_EQ(m_buffers.live_buffers(), 0u);
}

// A GL batch is mapped exactly while it is open: its storage is given anew (usage by the stream's
// storage) and mapped write-only; closing unmaps it, and the buffer holds what was filled.
TEST_F(StreamOnStubs, GlBatchesAreMappedWhileOpenAndHoldTheirRecords)
{
    // agp storage asks for GL_DYNAMIC_DRAW and vram for GL_STATIC_DRAW.
    struct usage_case
    {
        stream_storage_option storage;
        GLenum usage;
    };
    for (const usage_case& u :
         {usage_case{stream_storage_agp, GL_DYNAMIC_DRAW}, usage_case{stream_storage_vram, GL_STATIC_DRAW}})
    {
        SCOPED_TRACE(int(u.storage));
        // Two records of 3 floats make a 2 * 3 * 4 = 24 byte buffer.
        OGL_vertex_stream stream(3, 2, u.storage);
        m_gl.take();
        fill_records(stream, 1);
        // The batch's buffer name is taken from the binding that the first fill leaves in the
        // context.
        const unsigned name = m_ctx.cur_vbo;
        const std::vector<gl_call> open = {
            {"glGenBuffers", {1, double(name)}},
            {"glBindBuffer", {GL_ARRAY_BUFFER, double(name)}},
            {"glBufferData", {GL_ARRAY_BUFFER, 24, 0, double(u.usage)}},
            {"glMapBuffer", {GL_ARRAY_BUFFER, GL_WRITE_ONLY}},
        };
        // glBufferData with a null pointer (0) gives the buffer fresh storage before it is mapped.
        EXPECT_EQ(m_gl.take(), open);
        EXPECT_TRUE(m_buffers.mapped(name));
        // The second record fills the batch; the buffer stays mapped until close_batch.
        fill_records(stream, 1, 1);
        stream.close_batch();
        EXPECT_FALSE(m_buffers.mapped(name));
        const std::vector<unsigned char> bytes = m_buffers.bytes(name);
        const auto* floats = reinterpret_cast<const float*>(bytes.data());
        // Record 0 holds 0, 1, 2 and record 1 holds 100, 101, 102.
        EXPECT_EQ(std::vector<float>(floats, floats + 6), std::vector<float>({0, 1, 2, 100, 101, 102}));
    }
}

// stream_maps_range is a pure decision over the capabilities, reuse and the setting: it is true
// only when the batch is reused, the entry point exists and use_mbr is above 0, so 0 and -1 both
// say no.
TEST(StreamPaths, RangeMappingOnlyForReusedBatchesWithTheEntryPointAndTheSetting)
{
    struct range_case
    {
        bool reused, entry_point;
        float use_mbr;
        bool ranged;
    };
    const range_case cases[] = {{true, true, 1, true},
                                {false, true, 1, false},
                                {true, false, 1, false},
                                {true, true, 0, false},
                                {true, true, -1, false}};
    auto map_range = [](GLenum, GLintptr, GLsizeiptr, GLbitfield) -> void* { return nullptr; };
    for (const range_case& c : cases)
    {
        OGL_extensions caps;
        caps.glMapBufferRange = c.entry_point ? +map_range : nullptr;
        EXPECT_EQ(stream_maps_range(caps, c.reused, c.use_mbr), c.ranged)
            << c.reused << c.entry_point << c.use_mbr;
    }
}

// With "vbo_stream/use_mbr" above 0 and the entry point present, a batch reused in a later frame is
// mapped with glMapBufferRange (invalidating, unsynchronised) and its storage is not given anew.
TEST_F(StreamOnStubs, ReusedBatchesMapTheirRangeWhenTheSettingAsks)
{
    m_buffers.offer_map_range(true);
    g_use_mbr.value = 1;
    OGL_vertex_stream stream(12, 4, stream_storage_agp);
    // The first frame fills one batch of four records; after reset the second frame reuses that
    // batch's buffer.
    fill_records(stream, 4);
    stream.reset();
    m_gl.take();
    fill_records(stream, 4, 50);
    const std::vector<gl_call> calls = m_gl.take();
    EXPECT_TRUE(gl_calls_named(calls, "glBufferData").empty());
    EXPECT_TRUE(gl_calls_named(calls, "glMapBuffer").empty());
    // Length 192 is 4 records * 12 floats * 4 bytes.
    EXPECT_EQ(gl_calls_named(calls, "glMapBufferRange"),
              std::vector<gl_call>(
                  {{"glMapBufferRange",
                    {GL_ARRAY_BUFFER, 0, 192,
                     GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT}}}));
    stream.close_batch();
    const std::vector<unsigned char> bytes = m_buffers.bytes(m_ctx.cur_vbo);
    // Float 12 * 3 + 1 is record 3, float 1; the second frame numbered its records 50 to 53, so it
    // holds 5301.
    EXPECT_EQ(reinterpret_cast<const float*>(bytes.data())[12 * 3 + 1], 5301.0f);
}

// A refused mapping never hands out null: the batch is written in a client copy and sent with
// glBufferSubData when it closes; the refusal is logged once for the stream.
TEST_F(StreamOnStubs, RefusedMappingWritesAClientCopySentAtClose)
{
    xer_log_capture log;
    m_buffers.refuse_mapping(true);
    // A full batch is 4 records * 3 floats * 4 bytes = 48 bytes; the third batch holds only 2
    // records, so 24.
    OGL_vertex_stream stream(3, 4, stream_storage_agp);
    std::vector<unsigned> names;
    for (int batch = 0; batch < 3; ++batch)
    {
        // Even with mapping refused, fill must return a usable pointer; the batches start at
        // records 0, 4 and 8.
        const std::vector<float*> at = fill_records(stream, batch == 2 ? 2 : 4, 4 * batch);
        ASSERT_NE(at[0], nullptr);
        names.push_back(m_ctx.cur_vbo);
    }
    // Only the last batch is still open; the recorder collects the sends of all three batches.
    stream.close_batch();
    const std::vector<gl_call> sent = gl_calls_named(m_gl.take(), "glBufferSubData");
    EXPECT_EQ(sent, std::vector<gl_call>({{"glBufferSubData", {GL_ARRAY_BUFFER, 0, 48}},
                                          {"glBufferSubData", {GL_ARRAY_BUFFER, 0, 48}},
                                          {"glBufferSubData", {GL_ARRAY_BUFFER, 0, 24}}}));
    for (int batch = 0; batch < 3; ++batch)
    {
        const std::vector<unsigned char> bytes = m_buffers.bytes(names[size_t(batch)]);
        // Float 4 is record 1, float 1 of the batch, that is (4 * batch + 1) * 100 + 1: 101, 501
        // and 901.
        EXPECT_EQ(reinterpret_cast<const float*>(bytes.data())[4], float(400 * batch + 101)) << batch;
    }
    // Three mappings were refused, yet only one line appears, naming the first batch's buffer.
    const std::string line = "Map Buffer failed for VBO " + std::to_string(names[0]) + ", error " +
                             std::to_string(GL_OUT_OF_MEMORY) + " (GL_OUT_OF_MEMORY)\n";
    EXPECT_EQ(log.text(), line);
}

// Client records: each instance's three rows become the current values of attributes 3 to 5 before its
// draw, and the identity rows are put back afterwards.
std::vector<gl_call> one_by_one(int first, int count, double indices)
{
    // A 12-float record splits into three rows of four; row n starts at float 4n and goes to
    // attribute 3 + n, and 36 indices are drawn per instance.
    std::vector<gl_call> want;
    for (int r = first; r < first + count; ++r)
    {
        for (int row = 0; row < 3; ++row)
        {
            const double v = r * 100 + 4 * row;
            want.push_back({"glVertexAttrib4fv", {3.0 + row, v, v + 1, v + 2, v + 3}});
        }
        want.push_back({"glDrawElements", {GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, indices}});
    }
    return want;
}

std::vector<gl_call> identity_rows()
{
    // The identity rows are put back with glVertexAttrib4f, not the fv form used for instances.
    return {{"glVertexAttrib4f", {3, 1, 0, 0, 0}},
            {"glVertexAttrib4f", {4, 0, 1, 0, 0}},
            {"glVertexAttrib4f", {5, 0, 0, 1, 0}}};
}

TEST_F(StreamOnStubs, ClientInstancesDrawOneByOneAndLeaveTheIdentity)
{
    // Instancing is reported as available, yet client records are still drawn one at a time.
    glExt.instance_avail = 1;
    OGL_vertex_stream stream(12, 2, stream_storage_sys);
    fill_records(stream, 3);
    const unsigned short mesh_indices[36] = {};
    m_gl.take();
    stream.plot_instances(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, mesh_indices);
    // With batches of two, the newest batch (record 2) is drawn first, then records 0 and 1.
    std::vector<gl_call> want = one_by_one(2, 1, gl_call_address(mesh_indices));
    const std::vector<gl_call> older = one_by_one(0, 2, gl_call_address(mesh_indices));
    want.insert(want.end(), older.begin(), older.end());
    const std::vector<gl_call> identity = identity_rows();
    want.insert(want.end(), identity.begin(), identity.end());
    EXPECT_EQ(m_gl.take(), want);
}

// GL batches: one instanced call a batch with the rows as per-instance arrays; without instancing
// ("--no_instancing") each batch is read back and drawn record by record.
TEST_F(StreamOnStubs, GlInstancesUseOneCallABatchOrReadBackWithoutInstancing)
{
    for (int instancing : {1, 0})
    {
        SCOPED_TRACE(instancing);
        glExt.instance_avail = instancing;
        OGL_vertex_stream stream(12, 2, stream_storage_agp);
        fill_records(stream, 3);
        m_gl.take();
        stream.plot_instances(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        const std::vector<gl_call> calls = m_gl.take();
        if (instancing)
        {
            // Newest first: the batch with one instance, then the full batch of two; the index
            // pointer 0 is an offset, because null was passed.
            EXPECT_EQ(gl_calls_named(calls, "glDrawElementsInstancedARB"),
                      std::vector<gl_call>(
                          {{"glDrawElementsInstancedARB", {GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 0, 1}},
                           {"glDrawElementsInstancedARB", {GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 0, 2}}}));
            // Six divisor calls are issued over the two batches.
            EXPECT_EQ(gl_calls_named(calls, "glVertexAttribDivisorARB").size(), 6u);
            // The third pointer is row 2 on attribute 5: 4 floats at byte 8 * 4 = 32 of a 12 * 4 =
            // 48 byte record.
            EXPECT_EQ(gl_calls_named(calls, "glVertexAttribPointer")[2],
                      (gl_call{"glVertexAttribPointer", {5, 4, GL_FLOAT, 0, 48, 32}}));
            // Three per-instance arrays are switched off afterwards.
            EXPECT_EQ(gl_calls_named(calls, "glDisableVertexAttribArray").size(), 3u);
            EXPECT_TRUE(gl_calls_named(calls, "glDrawElements").empty());
        }
        else
        {
            // Without instancing the calls are the same as for client records, after one buffer
            // read-back per batch.
            std::vector<gl_call> drawn;
            for (const gl_call& call : calls)
                if (call.name == "glVertexAttrib4fv" || call.name == "glDrawElements")
                    drawn.push_back(call);
            std::vector<gl_call> want = one_by_one(2, 1, 0);
            const std::vector<gl_call> older = one_by_one(0, 2, 0);
            want.insert(want.end(), older.begin(), older.end());
            EXPECT_EQ(drawn, want);
            EXPECT_EQ(gl_calls_named(calls, "glGetBufferSubData").size(), 2u);
            EXPECT_TRUE(gl_calls_named(calls, "glDrawElementsInstancedARB").empty());
        }
    }
}

TEST_F(StreamOnStubs, DestructionDeletesEveryBufferAndForgetsTheBinding)
{
    {
        // Five records in batches of two need three buffers; after reset the single new record
        // reuses one, so three stay live.
        OGL_vertex_stream stream(4, 2, stream_storage_agp);
        fill_records(stream, 5);
        stream.plot_all(GL_POINTS);
        stream.reset();
        fill_records(stream, 1);
        EXPECT_EQ(m_buffers.live_buffers(), 3u);
        EXPECT_NE(m_ctx.cur_vbo, 0u);
    }
    EXPECT_EQ(m_buffers.live_buffers(), 0u);
    // Destruction also clears the context's buffer binding, so later code does not use a deleted
    // name.
    EXPECT_EQ(m_ctx.cur_vbo, 0u);
}

} // namespace
