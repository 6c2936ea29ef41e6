// labels: unit
// The chunky buffer without a GL driver: chunk layout, the arithmetic of alignment, what finalisation into
// client memory and into a (fake) GL buffer makes of the recorded bytes, the statistic, and a refused
// mapping that falls back to a client copy.
#include "core/OGL/OGL_chunky_buffer.h"

#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_xdl_fake_buffers_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
using chunk_t = OGL_chunkybuffer::chunk_t;
using subregion_t = OGL_chunkybuffer::subregion_t;

// Appends `bytes` (a multiple of 4) as 4-byte words.
void append_bytes(subregion_t* s, const std::vector<unsigned char>& bytes)
{
    for (size_t i = 0; i < bytes.size(); i += 4)
        s->append4(bytes.data() + i);
}

// `n` bytes that tell their subregion and position apart.
std::vector<unsigned char> pattern(int n, int seed)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[size_t(i)] = static_cast<unsigned char>(seed * 37 + i * 7 + i / 251);
    return bytes;
}

struct region_case
{
    int bytes;
    int alignment;
};

struct layout_case
{
    const char* label;
    std::vector<region_case> regions;
};

// The offsets a layout must give, by the definition: each offset is the running end rounded up to a
// multiple of the alignment.
std::vector<int64_t> expected_offsets(const std::vector<region_case>& regions, int64_t* total)
{
    std::vector<int64_t> offsets;
    int64_t end = 0;
    for (const region_case& r : regions)
    {
        if (r.alignment != 0)
            while (end % r.alignment != 0)
                ++end;
        offsets.push_back(end);
        end += r.bytes;
    }
    *total = end;
    return offsets;
}

void PrintTo(const layout_case& c, std::ostream* out)
{
    *out << c.label;
}

class ChunkyLayout : public testing::TestWithParam<layout_case>
{
};

// Alignment is arithmetic, not a mask: 28 after 24 bytes gives 28, 24 after 48 gives 48. Regions span
// several chunks, empty regions sit between others, and the block holds every byte at its offset.
TEST_P(ChunkyLayout, FinalizeMemPlacesEveryRegionAtItsAlignedOffset)
{
    const layout_case& c = GetParam();
    const float stat_before = g_mem_used.value;
    {
        OGL_chunkybuffer buffer;
        std::vector<unsigned> offsets(c.regions.size(), 0xFFFF), sizes(c.regions.size(), 0xFFFF);
        std::vector<std::vector<unsigned char>> data;
        for (size_t i = 0; i < c.regions.size(); ++i)
        {
            subregion_t* s = buffer.new_subregion(&offsets[i], &sizes[i], c.regions[i].alignment);
            data.push_back(pattern(c.regions[i].bytes, int(i)));
            append_bytes(s, data.back());
            EXPECT_EQ(OGL_chunkybuffer::subregion_size_debug(s), unsigned(c.regions[i].bytes));
        }
        buffer.finalize_mem();

        int64_t total = 0;
        const std::vector<int64_t> want = expected_offsets(c.regions, &total);
        EXPECT_EQ(buffer.total_size, total);
        EXPECT_EQ(buffer.first_subregion, nullptr);
        EXPECT_EQ(buffer.buffer, 0u);
        EXPECT_FALSE(buffer.is_mapped());
        EXPECT_FLOAT_EQ(g_mem_used.value - stat_before, float(total));
        EXPECT_EQ(buffer.memory == nullptr, total == 0);
        for (size_t i = 0; i < c.regions.size(); ++i)
        {
            SCOPED_TRACE("region " + std::to_string(i));
            EXPECT_EQ(offsets[i], unsigned(want[i]));
            EXPECT_EQ(sizes[i], unsigned(c.regions[i].bytes));
            if (!data[i].empty())
            {
                EXPECT_EQ(std::vector<unsigned char>(buffer.memory + offsets[i],
                                                     buffer.memory + offsets[i] + sizes[i]),
                          data[i]);
            }
        }
        // Client storage has nothing to map.
        unsigned char* block = buffer.memory;
        buffer.map();
        EXPECT_EQ(buffer.memory, block);
        buffer.unmap();
        EXPECT_EQ(buffer.memory, block);
        EXPECT_FALSE(buffer.is_mapped());
    }
    EXPECT_FLOAT_EQ(g_mem_used.value, stat_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkyLayout,
    testing::Values(layout_case{"no_regions", {}}, layout_case{"only_empty", {{0, 0}, {0, 16}, {0, 7}}},
                    layout_case{"align_28_after_24", {{24, 0}, {4, 28}}},
                    layout_case{"align_24_after_48", {{48, 0}, {8, 24}}},
                    layout_case{"unaligned_then_odd_alignments",
                                {{12, 0}, {40, 7}, {4, 0}, {36, 12}, {20, 40}}},
                    layout_case{"regions_over_several_chunks", {{3000, 0}, {1028, 28}, {0, 24}, {2052, 48}}}),
    [](const testing::TestParamInfo<layout_case>& param_info)
    { return std::string(param_info.param.label); });

TEST(ChunkyChunks, HeadersAre16BytesAndSmallAppendsFillKilobyteChunks)
{
    EXPECT_EQ(sizeof(chunk_t), 16u);
    OGL_chunkybuffer buffer;
    unsigned offset = 0, size = 0;
    subregion_t* s = buffer.new_subregion(&offset, &size, 0);
    chunk_t* first = s->first_chunk;
    EXPECT_EQ(first->capacity, 1024u);
    EXPECT_EQ(first->free_bytes, 1024u);
    EXPECT_EQ(s->write_pos, reinterpret_cast<unsigned char*>(first) + 16);

    const std::vector<unsigned char> data = pattern(1200, 3);
    append_bytes(s, data);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->free_bytes, 0u);
    EXPECT_EQ(first->next, s->last_chunk);
    EXPECT_EQ(s->last_chunk->capacity, 1024u);
    EXPECT_EQ(s->last_chunk->used(), 1200u - 1024u);
    // Recording never moved the bytes already written.
    EXPECT_EQ(std::vector<unsigned char>(first->data(), first->data() + 1024),
              std::vector<unsigned char>(data.begin(), data.begin() + 1024));
}

// A reservation that does not fit gets a chunk of exactly its size; the free tail it skipped is not data,
// and later small appends go on in a fresh 1 KB chunk.
TEST(ChunkyChunks, LargeReservationGetsItsOwnChunkAndSkippedSpaceIsNotData)
{
    OGL_chunkybuffer buffer;
    unsigned offset = 0, size = 0;
    subregion_t* s = buffer.new_subregion(&offset, &size, 0);
    const std::vector<unsigned char> head = pattern(12, 1), big = pattern(5000, 2), tail = pattern(8, 3);
    append_bytes(s, head);
    unsigned char* run = s->reserve(5000);
    std::copy(big.begin(), big.end(), run);
    EXPECT_EQ(s->last_chunk->capacity, 5000u);
    EXPECT_EQ(s->last_chunk->free_bytes, 0u);
    EXPECT_EQ(run, s->last_chunk->data());
    EXPECT_EQ(s->first_chunk->used(), 12u);
    append_bytes(s, tail);
    EXPECT_EQ(s->last_chunk->capacity, 1024u);
    // A reservation that fits stays in the current chunk.
    chunk_t* current = s->last_chunk;
    unsigned char* small = s->reserve(100);
    EXPECT_EQ(s->last_chunk, current);
    std::fill(small, small + 100, 0x5A);

    buffer.finalize_mem();
    std::vector<unsigned char> want = head;
    want.insert(want.end(), big.begin(), big.end());
    want.insert(want.end(), tail.begin(), tail.end());
    want.insert(want.end(), 100, 0x5A);
    EXPECT_EQ(size, want.size());
    EXPECT_EQ(std::vector<unsigned char>(buffer.memory, buffer.memory + size), want);
}

TEST(ChunkyStatistic, OnlyFinalisedBytesAreCountedAndTakenBack)
{
    const float before = g_mem_used.value;
    {
        OGL_chunkybuffer recording;
        unsigned offset = 0, size = 0;
        append_bytes(recording.new_subregion(&offset, &size, 0), pattern(2048, 1));
        recording.calc_offsets();
        EXPECT_EQ(recording.total_size, 2048);
        EXPECT_EQ(size, 2048u);
    }
    EXPECT_FLOAT_EQ(g_mem_used.value, before);
}

// The GL finalisation on a fake driver: one buffer, storage of the total size, one upload per chunk at the
// running offset, the caller's binding back in force, and the buffer's bytes equal to what was recorded.
class ChunkyOnFakeGl : public testing::Test
{
protected:
    void SetUp() override { m_previous = OGL_swap_ctx_for_thread(&m_ctx); }
    void TearDown() override { OGL_swap_ctx_for_thread(m_previous); }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_gl{false};
    gl_fake_buffers m_buffers;
};

TEST_F(ChunkyOnFakeGl, FinalizeVboUploadsChunkByChunkAndRestoresTheBinding)
{
    struct usage_case
    {
        int static_usage;
        GLenum usage;
    };
    for (const usage_case& u : {usage_case{1, GL_STATIC_DRAW}, usage_case{0, GL_STREAM_DRAW}})
    {
        SCOPED_TRACE(u.static_usage);
        const float before = g_mem_used.value;
        {
            auto buffer = std::make_unique<OGL_chunkybuffer>();
            unsigned offsets[2] = {}, sizes[2] = {};
            const std::vector<unsigned char> a = pattern(1100, 1), b = pattern(40, 2);
            append_bytes(buffer->new_subregion(&offsets[0], &sizes[0], 0), a);
            append_bytes(buffer->new_subregion(&offsets[1], &sizes[1], 24), b);
            m_ctx.cur_vbo = 7;
            m_gl.take();
            buffer->finalize_vbo(u.static_usage);

            const unsigned name = buffer->buffer;
            ASSERT_NE(name, 0u);
            EXPECT_EQ(buffer->memory, nullptr);
            EXPECT_EQ(m_ctx.cur_vbo, 7u);
            EXPECT_EQ(offsets[1], 1104u);
            EXPECT_EQ(buffer->total_size, 1144);
            EXPECT_FLOAT_EQ(g_mem_used.value - before, 1144.0f);
            const std::vector<gl_call> want = {
                {"glGenBuffers", {1, double(name)}},
                {"glBindBuffer", {GL_ARRAY_BUFFER, double(name)}},
                {"glBufferData", {GL_ARRAY_BUFFER, 1144, 0, double(u.usage)}},
                {"glBufferSubData", {GL_ARRAY_BUFFER, 0, 1024}},
                {"glBufferSubData", {GL_ARRAY_BUFFER, 1024, 76}},
                {"glBufferSubData", {GL_ARRAY_BUFFER, 1104, 40}},
                {"glBindBuffer", {GL_ARRAY_BUFFER, 7}},
            };
            EXPECT_EQ(m_gl.take(), want);
            const std::vector<unsigned char> stored = m_buffers.bytes(name);
            EXPECT_EQ(std::vector<unsigned char>(stored.begin(), stored.begin() + 1100), a);
            EXPECT_EQ(std::vector<unsigned char>(stored.begin() + 1104, stored.end()), b);

            // Destruction unbinds what the cache shows bound, then deletes the buffer.
            m_ctx.cur_ibo = 9;
            buffer.reset();
            const std::vector<gl_call> gone = {{"glBindBuffer", {GL_ARRAY_BUFFER, 0}},
                                               {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}},
                                               {"glDeleteBuffers", {1, double(name)}}};
            EXPECT_EQ(m_gl.take(), gone);
            EXPECT_EQ(m_ctx.cur_vbo, 0u);
            EXPECT_EQ(m_ctx.cur_ibo, 0u);
        }
        EXPECT_FLOAT_EQ(g_mem_used.value, before);
    }
}

TEST_F(ChunkyOnFakeGl, EmptyLayoutMakesNoGlBuffer)
{
    OGL_chunkybuffer buffer;
    unsigned offset = 5, size = 5;
    buffer.new_subregion(&offset, &size, 16);
    m_gl.take();
    buffer.finalize_vbo(1);
    EXPECT_TRUE(m_gl.take().empty());
    EXPECT_EQ(buffer.buffer, 0u);
    EXPECT_EQ(buffer.memory, nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m_buffers.live_buffers(), 0u);
}

TEST_F(ChunkyOnFakeGl, MappingWritesThroughToTheBuffer)
{
    OGL_chunkybuffer buffer;
    unsigned offset = 0, size = 0;
    append_bytes(buffer.new_subregion(&offset, &size, 0), pattern(64, 4));
    buffer.finalize_vbo(0);
    buffer.map();
    ASSERT_TRUE(buffer.is_mapped());
    EXPECT_TRUE(m_buffers.mapped(buffer.buffer));
    buffer.memory[10] = 0xEE;
    buffer.unmap();
    EXPECT_FALSE(buffer.is_mapped());
    EXPECT_FALSE(m_buffers.mapped(buffer.buffer));
    EXPECT_EQ(m_ctx.cur_vbo, 0u);
    EXPECT_EQ(m_buffers.bytes(buffer.buffer)[10], 0xEE);
}

// A refused mapping hands out a client copy of the buffer's bytes; unmap sends it back with
// glBufferSubData. The refusal is logged once per buffer, with the GL error and its name.
TEST_F(ChunkyOnFakeGl, RefusedMappingFallsBackToAClientCopyLoggedOnce)
{
    xer_log_capture log;
    OGL_chunkybuffer buffer;
    unsigned offset = 0, size = 0;
    const std::vector<unsigned char> data = pattern(96, 5);
    append_bytes(buffer.new_subregion(&offset, &size, 0), data);
    buffer.finalize_vbo(1);
    m_buffers.refuse_mapping(true);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        m_gl.take();
        buffer.map();
        ASSERT_TRUE(buffer.is_mapped());
        EXPECT_EQ(std::vector<unsigned char>(buffer.memory, buffer.memory + 96),
                  m_buffers.bytes(buffer.buffer));
        buffer.memory[round] = static_cast<unsigned char>(0xA0 + round);
        buffer.unmap();
        EXPECT_EQ(buffer.memory, nullptr);
        EXPECT_EQ(m_buffers.bytes(buffer.buffer)[size_t(round)], 0xA0 + round);
        bool sent_back = false;
        for (const gl_call& call : m_gl.take())
        {
            EXPECT_NE(call.name, "glUnmapBuffer");
            sent_back = sent_back || call == gl_call{"glBufferSubData", {GL_ARRAY_BUFFER, 0, 96}};
        }
        EXPECT_TRUE(sent_back);
    }
    const std::string line = "Map Buffer failed for VBO " + std::to_string(buffer.buffer) + ", error " +
                             std::to_string(GL_OUT_OF_MEMORY) + " (GL_OUT_OF_MEMORY)\n";
    EXPECT_EQ(log.text(), line);
}

} // namespace
