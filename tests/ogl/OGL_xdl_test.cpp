// labels: unit
// Draw lists without a GL driver: the vertex format tables, index generation per GL mode, recording
// through every entry point, bounding spheres, finalisation, and the GL calls of drawing (recorded on
// stubs, with fake buffers for GL storage), both instancing paths and the decisions that pick them.
#include "core/OGL/OGL_xdl.h"

#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_xdl_draw.h"
#include "core/files/UTL_cmdline.h"
#include "core/types/UTL_alert.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_xdl_fake_buffers_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace
{
// A fresh state record current on this thread, GL calls recorded on stubs, buffers faked.
class XdlOnStubs : public testing::Test
{
protected:
    // Makes a fresh OGL_context current on this thread, so the cached bindings the draw code keeps
    // (cur_vbo, cur_ibo, client_tex_unit) start from their defaults and tests can inspect them on
    // m_ctx.
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        // The two capability fields tests overwrite are saved here and restored in TearDown, since
        // `glExt` is shared by every test.
        m_saved_instancing = glExt.instance_avail;
        m_saved_idx = glExt.idx_in_vram;
        // Clears both texture masks and the colour switch, so no test inherits texture arrays from
        // another.
        xdl_texmap(0, 0, 0);
    }
    void TearDown() override
    {
        glExt.instance_avail = m_saved_instancing;
        glExt.idx_in_vram = m_saved_idx;
        // Puts back whatever context was current before, possibly null.
        OGL_swap_ctx_for_thread(m_previous);
    }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    int m_saved_instancing = 0, m_saved_idx = 0;
    // Members are built in declaration order, so the recorder exists before the fake buffers and
    // is destroyed after them; the fakes then restore their slots while the recorder's are still
    // in place.
    gl_call_recorder m_gl{false};
    gl_fake_buffers m_buffers;
};

// The indices a finalised client-memory list holds.
std::vector<int> indices_of(xdl* list)
{
    const int* indices = nullptr;
    int count = 0;
    // The seventh argument receives the index pointer and the ninth the index count; for
    // client-memory lists the pointer aims into the group's block, so the copy must be taken
    // before the list is destroyed.
    xdl_get_data(list, nullptr, nullptr, nullptr, nullptr, nullptr, &indices, nullptr, &count, nullptr);
    return std::vector<int>(indices, indices + count);
}

// `n` vertices' worth of distinct floats for a component of `width` floats.
std::vector<float> ramp(int n, int width, float start)
{
    // Consecutive values, for example ramp(2, 3, 10) gives 10 to 15, so every float differs and a
    // misplaced component shows up as a wrong number.
    std::vector<float> values(static_cast<size_t>(n * width));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = start + float(i);
    return values;
}

TEST(XdlFormats, SizeAndOffsetTablesFollowTheComponentOrder)
{
    // Bytes a vertex for each of the sixteen component combinations, indexed by the bit mask
    // decoded below.
    const int documented_sizes[16] = {12, 24, 28, 40, 20, 32, 36, 48, 20, 32, 36, 48, 28, 40, 44, 56};
    for (int bits = 0; bits < 16; ++bits)
    {
        SCOPED_TRACE(bits);
        // Bit 0 adds a normal, bit 1 a colour, bit 2 the first texture set, bit 3 the second; for
        // example mask 5 is normal plus first set: 12 + 12 + 8 = 32 bytes.
        const int n = bits & 1, c = (bits >> 1) & 1, t0 = (bits >> 2) & 1, t1 = (bits >> 3) & 1;
        EXPECT_EQ(vertex_size_table[bits], 12 + 12 * n + 16 * c + 8 * t0 + 8 * t1);
        EXPECT_EQ(vertex_size_table[bits], documented_sizes[bits]);
        EXPECT_EQ(vertex_pos_offset_table[bits], 0);
        // The normal offset is 12 even where the mask has no normal, so an absent component still
        // reports where it would start.
        EXPECT_EQ(vertex_nrm_offset_table[bits], 12);
        // Each present component starts where the ones before it end.
        int at = 12;
        at += 12 * n;
        // Worked for mask 3 (normal and colour): colour at 24, both texture sets at 40 with zero
        // width, and the size 40.
        EXPECT_EQ(vertex_col_offset_table[bits], at);
        at += 16 * c;
        EXPECT_EQ(vertex_st0_offset_table[bits], at);
        at += 8 * t0;
        EXPECT_EQ(vertex_st1_offset_table[bits], at);
        at += 8 * t1;
        EXPECT_EQ(at, vertex_size_table[bits]);
    }
}

struct index_case
{
    const char* label;
    int mode;
    int count;
    int counter; // the counter before the command
    bool indexed_list;
    std::vector<int> indices;
    // The list's vertex_counter expected after the command.
    int counter_after;
};

// Lets googletest print a parameter by its label instead of its raw bytes.
void PrintTo(const index_case& c, std::ostream* out)
{
    *out << c.label;
}

class XdlIndexGeneration : public testing::TestWithParam<index_case>
{
};

TEST_P(XdlIndexGeneration, CommandsAppendTheIndicesOfTheirMode)
{
    const index_case& c = GetParam();
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    // The four flags after the mode choose normal, colour and the two texture sets; the last is 1
    // for a list that keeps no indices.
    xdl* list = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, c.indexed_list ? 0 : 1);
    // Stands in for vertices recorded earlier; an indexed list offsets each generated index by
    // this counter.
    list->vertex_counter = c.counter;
    const std::vector<float> positions = ramp(c.count, 3, 0);
    xdl_add_command(list, c.mode, c.count, positions.data(), nullptr, nullptr, nullptr, nullptr);
    // An indexed list advances the counter by the command's vertex count even when the mode yields
    // no indices ("strip_too_short": 0 to 2); a list without indices leaves it unchanged.
    EXPECT_EQ(list->vertex_counter, c.counter_after);
    xdl_finish(list, nullptr);
    ASSERT_EQ(xdl_finalize_group(group), group);
    const float* stored = nullptr;
    int vertices = 0;
    xdl_get_data(list, &stored, nullptr, nullptr, nullptr, nullptr, nullptr, &vertices, nullptr, nullptr);
    EXPECT_EQ(vertices, c.count);
    EXPECT_EQ(std::vector<float>(stored, stored + 3 * vertices), positions);
    // The index part's length is in bytes, four per index, so it also checks that lists without
    // indices reserve none.
    EXPECT_EQ(list->index_part.range[1] / 4, c.indices.size());
    if (c.indexed_list)
    {
        EXPECT_EQ(indices_of(list), c.indices);
    }
    xdl_destroy(list);
}

// Worked cases: a strip of 5 at counter 10 gives three triangles with alternating order, (10, 11,
// 12), (11, 13, 12), (12, 13, 14); a quad strip of 6 gives two quads, each as four indices around
// its edge; a fan of 4 gives (0, 1, 2) and (0, 2, 3); a line strip of 4 at 2 gives the segments
// 2-3, 3-4 and 4-5; a strip of 2 makes no triangle and so no indices.
INSTANTIATE_TEST_SUITE_P(
    Modes, XdlIndexGeneration,
    testing::Values(index_case{"triangle_strip_of_5_at_10",
                               GL_TRIANGLE_STRIP,
                               5,
                               10,
                               true,
                               {10, 11, 12, 11, 13, 12, 12, 13, 14},
                               15},
                    index_case{"quad_strip_of_6", GL_QUAD_STRIP, 6, 0, true, {0, 1, 3, 2, 2, 3, 5, 4}, 6},
                    index_case{"fan_of_4", GL_TRIANGLE_FAN, 4, 0, true, {0, 1, 2, 0, 2, 3}, 4},
                    index_case{"line_strip_of_4_at_2", GL_LINE_STRIP, 4, 2, true, {2, 3, 3, 4, 4, 5}, 6},
                    index_case{"triangles_indexed_at_3", GL_TRIANGLES, 3, 3, true, {3, 4, 5}, 6},
                    index_case{"points_indexed", GL_POINTS, 2, 0, true, {0, 1}, 2},
                    index_case{"triangles_without_indices", GL_TRIANGLES, 6, 0, false, {}, 0},
                    index_case{"lines_without_indices", GL_LINES, 4, 0, false, {}, 0},
                    index_case{"strip_too_short", GL_TRIANGLE_STRIP, 2, 0, true, {}, 2}),
    [](const testing::TestParamInfo<index_case>& param_info) { return std::string(param_info.param.label); });

// Vertices interleave the format's components in table order, straddling chunk boundaries; the indexed
// command adds the counter to its indices and reads every array with the given stride.
TEST_F(XdlOnStubs, RecordingInterleavesComponentsAndOffsetsIndexedCommands)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* list = xdl_allocate(group, GL_TRIANGLES, 1, 1, 1, 1, 0);
    const int n = 40; // 40 vertices of 56 bytes cross a 1 KB chunk boundary
    // Each component starts at its own thousand, so values from different components can never be
    // confused.
    const std::vector<float> p = ramp(n, 3, 0), nr = ramp(n, 3, 1000), c = ramp(n, 4, 2000),
                             s0 = ramp(n, 2, 3000), s1 = ramp(n, 2, 4000);
    xdl_add_command(list, GL_TRIANGLES, n, p.data(), nr.data(), c.data(), s0.data(), s1.data());
    // Three vertices given with a stride of 16 floats in every array.
    std::vector<float> wide(3 * 16);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = 5000 + float(i);
    const int local[3] = {2, 0, 1};
    // The five array pointers sit 0, 3, 6, 10 and 12 floats into the same array, so with a stride
    // of 16 floats vertex i's component reads wide[16 * i + offset].
    xdl_add_command_indexed(list, GL_TRIANGLES, 3, 3, wide.data(), wide.data() + 3, wide.data() + 6,
                            wide.data() + 10, wide.data() + 12, local, 16);
    // Forty vertices from the first command plus three from the second: 43.
    EXPECT_EQ(list->vertex_counter, n + 3);
    xdl_finish(list, nullptr);
    xdl_finalize_group(group);

    const float *pos = nullptr, *nrm = nullptr, *col = nullptr, *st0 = nullptr, *st1 = nullptr;
    int count = 0, stride = 0;
    xdl_get_data(list, &pos, &nrm, &col, &st0, &st1, nullptr, &count, nullptr, &stride);
    ASSERT_EQ(count, n + 3);
    // The stride comes back in floats: 56 bytes a vertex for all five components is 14 floats.
    EXPECT_EQ(stride, 14);
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(i);
        // Each returned pointer is already offset to its component, so vertex i's part starts i *
        // 14 floats further on; the last float of each component is compared.
        EXPECT_EQ(std::vector<float>(pos + i * 14, pos + i * 14 + 3),
                  std::vector<float>(&p[i * 3], &p[i * 3] + 3));
        EXPECT_EQ(nrm[i * 14 + 2], nr[size_t(i * 3 + 2)]);
        EXPECT_EQ(col[i * 14 + 3], c[size_t(i * 4 + 3)]);
        EXPECT_EQ(st0[i * 14 + 1], s0[size_t(i * 2 + 1)]);
        EXPECT_EQ(st1[i * 14 + 1], s1[size_t(i * 2 + 1)]);
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pos[(n + i) * 14], wide[size_t(i * 16)]);
        // The second texture set starts 12 floats into each wide vertex, so its second float is
        // wide[16 * i + 13].
        EXPECT_EQ(st1[(n + i) * 14 + 1], wide[size_t(i * 16 + 13)]);
    }
    std::vector<int> want;
    for (int i = 0; i < n; ++i)
        want.push_back(i);
    // The indexed command's local indices {2, 0, 1} come back offset by the 40 vertices before
    // them: 42, 40, 41.
    for (int k : local)
        want.push_back(n + k);
    EXPECT_EQ(indices_of(list), want);
    xdl_destroy(list);
}

TEST_F(XdlOnStubs, ReservedCommandsHandOutContiguousRunsAndTheBaseIndex)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* list = xdl_allocate(group, GL_TRIANGLES, 0, 1, 0, 0, 0);
    const float first[3] = {1, 2, 3};
    const float colour[4] = {4, 5, 6, 7};
    xdl_add_command(list, GL_POINTS, 1, first, nullptr, colour, nullptr, nullptr);
    float *pos, *nrm, *col, *st0, *st1;
    int* indices = nullptr;
    int base = -1, stride = 0;
    // Reserves 100 vertices and 6 indices in one run; `base` is the counter before the
    // reservation, 1 here because the single point already took index 0.
    xdl_reserve_command(list, 100, 6, &pos, &nrm, &col, &st0, &st1, &indices, &base, &stride);
    EXPECT_EQ(base, 1);
    // Position plus colour is 3 + 4 floats.
    EXPECT_EQ(stride, 7);
    EXPECT_EQ(col - pos, 3);
    EXPECT_EQ(st0 - pos, 7); // absent components still get the offset at which they would start
    // Each float gets 100 * i + k, so the last float of the last reserved vertex is 100 * 99 + 6 =
    // 9906; behind the first point it lands at stored[7 * 100 + 6].
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 7; ++k)
            pos[i * 7 + k] = float(100 * i + k);
    // Reserved indices are written as whole-list indices, so they must include `base`: 100, 99,
    // down to 95.
    for (int k = 0; k < 6; ++k)
        indices[k] = base + 99 - k;
    EXPECT_EQ(list->vertex_counter, 101);
    xdl_finish(list, nullptr);
    xdl_finalize_group(group);

    const float* stored = nullptr;
    int count = 0;
    xdl_get_data(list, &stored, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr);
    ASSERT_EQ(count, 101);
    EXPECT_EQ(std::vector<float>(stored, stored + 7), std::vector<float>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(stored[7 * 100 + 6], 9906.0f);
    // Index 0 comes from the first point's command, then the six written by hand follow unchanged.
    EXPECT_EQ(indices_of(list), std::vector<int>({0, 100, 99, 98, 97, 96, 95}));
    xdl_destroy(list);
}

TEST_F(XdlOnStubs, ListsOfDifferentFormatsAlignToTheirVertexSize)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* a = xdl_allocate(group, GL_TRIANGLES, 1, 0, 0, 0, 1); // 24 bytes a vertex
    xdl* b = xdl_allocate(group, GL_TRIANGLES, 0, 1, 0, 0, 1); // 28 bytes a vertex
    const std::vector<float> p = ramp(3, 3, 0), n = ramp(3, 3, 0), c = ramp(3, 4, 0);
    xdl_add_command(a, GL_TRIANGLES, 3, p.data(), n.data(), nullptr, nullptr, nullptr);
    xdl_add_command(b, GL_TRIANGLES, 3, p.data(), nullptr, c.data(), nullptr, nullptr);
    xdl_finish(a, nullptr);
    xdl_finish(b, nullptr);
    xdl_finalize_group(group);
    EXPECT_EQ(a->vertex_part.range[0], 0u);
    // Three vertices of 24 bytes end the first list at byte 72.
    EXPECT_EQ(a->vertex_part.range[1], 72u);
    // The second list starts at a multiple of its own 28-byte vertex at or after 72 and below 100,
    // which leaves 84 as the only place.
    EXPECT_EQ(b->vertex_part.range[0] % 28, 0u);
    EXPECT_GE(b->vertex_part.range[0], 72u);
    EXPECT_LT(b->vertex_part.range[0], 72u + 28u);
    const float* stored = nullptr;
    xdl_get_data(b, &stored, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // With a stride of 7 floats, stored[7] is the x of the second vertex, p[3].
    EXPECT_EQ(stored[7], p[1 * 3]);
    xdl_destroy(a);
    xdl_destroy(b);
}

// Every point lies in the sphere, and two points give their midpoint and half their distance.
TEST_F(XdlOnStubs, BoundingSpheresHoldEveryPosition)
{
    struct sphere_case
    {
        const char* label;
        std::vector<float> points;
    };
    std::vector<float> scattered;
    // A fixed seed makes the scattered points the same on every run; each coordinate lies in -100
    // to 100 in steps of 0.1.
    srand(7);
    for (int i = 0; i < 3 * 500; ++i)
        scattered.push_back(float(rand() % 2001 - 1000) / 10.0f);
    const sphere_case cases[] = {
        {"two_points", {1, 2, 3, 7, 10, -5}}, {"one_point", {4, 5, 6}}, {"scattered", scattered}};
    for (const sphere_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        xdl_group* group = xdl_allocate_group(xdl_storage_sys);
        xdl* list = xdl_allocate(group, GL_POINTS, 1, 0, 1, 0, 1); // positions among other components
        const int n = int(c.points.size() / 3);
        // Normals and texture coordinates sit between the positions, so the sphere must be
        // computed through the vertex stride.
        const std::vector<float> normals = ramp(n, 3, 0), st = ramp(n, 2, 0);
        xdl_add_command(list, GL_POINTS, n, c.points.data(), normals.data(), nullptr, st.data(), nullptr);
        float sphere[4] = {};
        xdl_finish(list, sphere);
        ASSERT_GE(sphere[3], 0.0f);
        double farthest = 0;
        for (int i = 0; i < n; ++i)
        {
            const double dx = c.points[size_t(3 * i)] - sphere[0],
                         dy = c.points[size_t(3 * i + 1)] - sphere[1],
                         dz = c.points[size_t(3 * i + 2)] - sphere[2];
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        // A relative and an absolute allowance of 1e-5 leave room for float rounding in the stored
        // radius.
        EXPECT_LE(farthest, sphere[3] * (1 + 1e-5) + 1e-5);
        if (n == 2)
        {
            // The two points differ by (7 - 1, 10 - 2, -5 - 3) = (6, 8, -8), length sqrt(164),
            // about 12.81, so the radius is about 6.40 and the centre (4, 6, -1).
            const double dx = 6, dy = 8, dz = -8;
            EXPECT_NEAR(sphere[3], std::sqrt(dx * dx + dy * dy + dz * dz) / 2, 1e-5);
            EXPECT_NEAR(sphere[0], 4, 1e-5);
            EXPECT_NEAR(sphere[1], 6, 1e-5);
            EXPECT_NEAR(sphere[2], -1, 1e-5);
        }
        if (n == 1)
        {
            EXPECT_EQ(std::vector<float>(sphere, sphere + 4), std::vector<float>({4, 5, 6, 0}));
        }
        // The sphere is already filled by xdl_finish; finalising afterwards only completes the
        // group so it can be destroyed.
        xdl_finalize_group(group);
        xdl_destroy(list);
    }
}

TEST_F(XdlOnStubs, ListWithoutVerticesHasNoSphereAndIsEmpty)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* list = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 0);
    float sphere[4] = {9, 9, 9, 9};
    xdl_finish(list, sphere);
    // With no vertices the centre is left as given and the radius becomes -1.
    EXPECT_EQ(std::vector<float>(sphere, sphere + 4), std::vector<float>({9, 9, 9, -1}));
    xdl_finalize_group(group);
    EXPECT_TRUE(xdl_is_empty(list));
    xdl_destroy(list);
}

TEST_F(XdlOnStubs, GroupLivesUntilItsLastFinishedList)
{
    // The counters are shared settings, so the test compares them with their values at the start
    // rather than with fixed numbers.
    const float groups = num_xdl_group.value, lists = num_xdl.value;
    xdl_group* unfinished = xdl_allocate_group(xdl_storage_agp);
    xdl* orphan = xdl_allocate(unfinished, GL_TRIANGLES, 0, 0, 0, 0, 0);
    // A group with an unfinished list does not finalise; it answers null, and the checks after it
    // show it made no buffers and no longer counts.
    EXPECT_EQ(xdl_finalize_group(unfinished), nullptr);
    EXPECT_EQ(m_buffers.live_buffers(), 0u);
    EXPECT_FLOAT_EQ(num_xdl_group.value, groups);
    delete orphan; // its group is gone; the record alone is left
    // Deleting the record directly skips xdl_destroy, so the list count is brought back by hand.
    num_xdl.value -= 1;

    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* a = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 0);
    xdl* b = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 0);
    const std::vector<float> p = ramp(3, 3, 0);
    xdl_add_command(a, GL_TRIANGLES, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
    xdl_finish(a, nullptr);
    xdl_finish(b, nullptr);
    // A group counts as finalised only after xdl_finalize_group, even once all its lists are
    // finished.
    EXPECT_FALSE(xdl_group_is_finalized(group));
    ASSERT_EQ(xdl_finalize_group(group), group);
    EXPECT_TRUE(xdl_group_is_finalized(group));
    EXPECT_FALSE(xdl_is_empty(a));
    EXPECT_TRUE(xdl_is_empty(b));
    EXPECT_FLOAT_EQ(num_xdl.value, lists + 2);
    xdl_destroy(a);
    // Destroying the first list leaves the group for the second; destroying the last list frees
    // the group.
    EXPECT_FLOAT_EQ(num_xdl_group.value, groups + 1);
    xdl_destroy(b);
    EXPECT_FLOAT_EQ(num_xdl_group.value, groups);
    EXPECT_FLOAT_EQ(num_xdl.value, lists);
}

// A client-memory list: pointers at the block plus the list's offset, texture sets on the units the masks
// name (units 0 to 3 only), the indexed draw scaled by the fraction and the statistics unscaled.
TEST_F(XdlOnStubs, DrawPointsAttributesAndScalesTheDraw)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* first = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 0);
    xdl* list = xdl_allocate(group, GL_TRIANGLES, 1, 1, 1, 1, 0);
    const std::vector<float> p = ramp(9, 3, 0), n = ramp(9, 3, 0), c = ramp(9, 4, 0), s = ramp(9, 2, 0);
    xdl_add_command(first, GL_TRIANGLES, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
    xdl_add_command(list, GL_TRIANGLES, 9, p.data(), n.data(), c.data(), s.data(), s.data());
    xdl_finish(first, nullptr);
    xdl_finish(list, nullptr);
    xdl_finalize_group(group);
    // Client-memory pointers are the block's address plus the list's byte offset, since the first
    // list occupies the start of the block.
    const double base = gl_call_address(group->vertices.memory) + list->vertex_part.range[0];
    const double index_base = gl_call_address(group->indices.memory) + list->index_part.range[0];

    // Set 0 on units 0, 2 and 4; set 1 on units 2 and 3: unit 2 takes set 1, unit 4 has no array.
    xdl_texmap(0x15, 0x0C, 1);
    const float draws = num_xdl_draw.value, verts = num_xdl_vert.value, geo = num_sys_xdl_geo_bytes.value,
                idx = num_sys_xdl_idx_bytes.value;
    // Discards the calls recorded so far, so the next take holds only the draw's calls.
    m_gl.take();
    xdl_draw(list, 0.5f);
    const std::vector<gl_call> calls = m_gl.take();
    // All five components at stride 56: position at 0, normal at 12 with the normalise flag set,
    // colour at 24, set 0 at 40 for unit 0 (attribute 8), and set 1 at 48 for units 2 and 3
    // (attributes 10 and 11); unit 4 gets no array.
    const std::vector<gl_call> pointers = {
        {"glVertexAttribPointer", {0, 3, GL_FLOAT, 0, 56, base}},
        {"glVertexAttribPointer", {1, 3, GL_FLOAT, 1, 56, base + 12}},
        {"glVertexAttribPointer", {2, 4, GL_FLOAT, 0, 56, base + 24}},
        {"glVertexAttribPointer", {8, 2, GL_FLOAT, 0, 56, base + 40}},
        {"glVertexAttribPointer", {10, 2, GL_FLOAT, 0, 56, base + 48}},
        {"glVertexAttribPointer", {11, 2, GL_FLOAT, 0, 56, base + 48}},
    };
    EXPECT_EQ(gl_calls_named(calls, "glVertexAttribPointer"), pointers);
    // No enable is recorded for attribute 0, only for the optional components in use.
    EXPECT_EQ(gl_calls_named(calls, "glEnableVertexAttribArray"),
              std::vector<gl_call>({{"glEnableVertexAttribArray", {1}},
                                    {"glEnableVertexAttribArray", {2}},
                                    {"glEnableVertexAttribArray", {8}},
                                    {"glEnableVertexAttribArray", {10}},
                                    {"glEnableVertexAttribArray", {11}}}));
    // Half of 9 indices is 4.5, drawn as 4.
    EXPECT_EQ(gl_calls_named(calls, "glDrawElements"),
              std::vector<gl_call>({{"glDrawElements", {GL_TRIANGLES, 4, GL_UNSIGNED_INT, index_base}}}));
    // The client texture unit ends at 0 after the arrays for other units are set.
    EXPECT_EQ(m_ctx.client_tex_unit, 0);
    EXPECT_FLOAT_EQ(num_xdl_draw.value - draws, 1);
    // The vertex count is not scaled, while the byte statistics are: 9 * 56 * 0.5 = 252 and 9 * 4
    // * 0.5 = 18.
    EXPECT_FLOAT_EQ(num_xdl_vert.value - verts, 9);
    EXPECT_FLOAT_EQ(num_sys_xdl_geo_bytes.value - geo, 9 * 56 * 0.5f);
    EXPECT_FLOAT_EQ(num_sys_xdl_idx_bytes.value - idx, 9 * 4 * 0.5f);

    // Without the colour switch the colour array stays off; a redraw makes the draw call alone.
    xdl_texmap(0, 0, 0);
    xdl_draw(list, 0);
    const std::vector<gl_call> plain = m_gl.take();
    // With both texture masks empty and colour off, only position and normal get pointers.
    EXPECT_EQ(gl_calls_named(plain, "glVertexAttribPointer").size(), 2u);
    EXPECT_EQ(gl_calls_named(plain, "glDisableVertexAttribArray").front(),
              (gl_call{"glDisableVertexAttribArray", {2}}));
    // A redraw reuses the pointers already set and draws the whole list, 9 indices, at fraction 0.
    xdl_redraw(list, 0);
    EXPECT_EQ(m_gl.take(),
              std::vector<gl_call>({{"glDrawElements", {GL_TRIANGLES, 9, GL_UNSIGNED_INT, index_base}}}));
    xdl_destroy(first);
    xdl_destroy(list);
}

TEST_F(XdlOnStubs, ListWithoutIndicesDrawsArrays)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* list = xdl_allocate(group, GL_LINES, 0, 0, 0, 0, 1);
    const std::vector<float> p = ramp(10, 3, 0);
    xdl_add_command(list, GL_LINES, 10, p.data(), nullptr, nullptr, nullptr, nullptr);
    xdl_finish(list, nullptr);
    xdl_finalize_group(group);
    m_gl.take();
    // Ten vertices at a quarter is 2.5, drawn as 2.
    xdl_draw(list, 0.25f);
    EXPECT_EQ(gl_calls_named(m_gl.take(), "glDrawArrays"),
              std::vector<gl_call>({{"glDrawArrays", {GL_LINES, 0, 2}}}));
    xdl_destroy(list);
}

// GL storage: the vertices go to a GL buffer and the indices too while index data in video memory is
// allowed, else into client memory ("--no_idx_vram"); the draw reads GL data at buffer offsets.
TEST_F(XdlOnStubs, GlGroupsKeepIndicesInGlOnlyWhereAllowed)
{
    for (int allowed : {1, 0})
    {
        SCOPED_TRACE(allowed);
        glExt.idx_in_vram = allowed;
        xdl_group* group = xdl_allocate_group(xdl_storage_vram);
        xdl* list = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 0);
        const std::vector<float> p = ramp(3, 3, 1);
        xdl_add_command(list, GL_TRIANGLE_FAN, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
        xdl_finish(list, nullptr);
        xdl_finalize_group(group);
        ASSERT_NE(group->vertices.buffer, 0u);
        EXPECT_EQ(group->indices.buffer != 0, allowed == 1);
        EXPECT_EQ(group->indices.memory != nullptr, allowed == 0);
        const std::vector<unsigned char> stored = m_buffers.bytes(group->vertices.buffer);
        // Three vertices of 12 bytes; the fake buffer holds exactly what was uploaded.
        ASSERT_EQ(stored.size(), 36u);
        EXPECT_EQ(std::vector<float>(reinterpret_cast<const float*>(stored.data()),
                                     reinterpret_cast<const float*>(stored.data()) + 9),
                  p);
        m_gl.take();
        xdl_draw(list, 0);
        const std::vector<gl_call> calls = m_gl.take();
        // GL storage passes buffer offsets instead of addresses: this list starts at offset 0,
        // with a stride of 12 bytes.
        EXPECT_EQ(gl_calls_named(calls, "glVertexAttribPointer").front(),
                  (gl_call{"glVertexAttribPointer", {0, 3, GL_FLOAT, 0, 12, 0}}));
        // Indices in a GL buffer are drawn from offset 0; in client memory, from the block's
        // address.
        const double indices = allowed ? 0.0 : gl_call_address(group->indices.memory);
        EXPECT_EQ(gl_calls_named(calls, "glDrawElements"),
                  std::vector<gl_call>({{"glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, indices}}}));
        EXPECT_EQ(m_ctx.cur_vbo, group->vertices.buffer);
        // With indices in client memory the group's index buffer is 0, so the cached index binding
        // must be 0 too.
        EXPECT_EQ(m_ctx.cur_ibo, group->indices.buffer);
        xdl_destroy(list);
    }
    // Every buffer the groups created is deleted once their lists are destroyed.
    EXPECT_EQ(m_buffers.live_buffers(), 0u);
}

// GL groups upload with stream usage, or static usage for video-memory groups and whenever the setting
// "xdl/always_use_vram" is above 0; vertices and indices alike.
TEST_F(XdlOnStubs, UsageFollowsTheStorageAndTheAlwaysVramSetting)
{
    struct usage_case
    {
        xdl_storage_option storage;
        float always_vram;
        GLenum usage;
    };
    const float saved = vb_in_vram.value;
    glExt.idx_in_vram = 1;
    for (const usage_case& c :
         {usage_case{xdl_storage_agp, 0, GL_STREAM_DRAW}, usage_case{xdl_storage_agp, 1, GL_STATIC_DRAW},
          usage_case{xdl_storage_vram, 0, GL_STATIC_DRAW}})
    {
        // A readable key, such as 11 for stream storage with the setting on.
        SCOPED_TRACE(int(c.storage) * 10 + int(c.always_vram));
        vb_in_vram.value = c.always_vram;
        xdl_group* group = xdl_allocate_group(c.storage);
        xdl* list = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 0);
        const std::vector<float> p = ramp(3, 3, 0);
        xdl_add_command(list, GL_TRIANGLES, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
        xdl_finish(list, nullptr);
        // Discards the recording calls so only the uploads of finalisation are compared.
        m_gl.take();
        xdl_finalize_group(group);
        const std::vector<gl_call> uploads = gl_calls_named(m_gl.take(), "glBufferData");
        // Vertices (3 * 12 = 36 bytes) and indices (3 * 4 = 12 bytes) are both uploaded through
        // GL_ARRAY_BUFFER with the same usage, each with a recorded data address of 0.
        EXPECT_EQ(uploads,
                  std::vector<gl_call>({{"glBufferData", {GL_ARRAY_BUFFER, 36, 0, double(c.usage)}},
                                        {"glBufferData", {GL_ARRAY_BUFFER, 12, 0, double(c.usage)}}}));
        xdl_destroy(list);
    }
    vb_in_vram.value = saved;
}

struct path_case
{
    const char* label;
    const char* switches;
    bool extension;
    xdl_storage_option storage;
    bool instanced;
    bool indices_in_gl;
};

// The decisions over capability records as detection leaves them, the command-line switches applied.
TEST(XdlPaths, CapabilitiesAndSwitchesPickThePaths)
{
    const path_case cases[] = {
        {"instancing_gl", "", true, xdl_storage_agp, true, true},
        {"instancing_client", "", true, xdl_storage_sys, false, false},
        {"no_extension", "", false, xdl_storage_vram, false, true},
        {"no_instancing_switch", "--no_instancing", true, xdl_storage_vram, false, true},
        {"no_idx_vram_switch", "--no_idx_vram", true, xdl_storage_agp, true, false},
        {"both_switches", "--no_instancing --no_idx_vram", true, xdl_storage_vram, false, false},
    };
    for (const path_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        OGL_extensions caps;
        caps.instance_avail = c.extension ? 1 : 0;
        // Lambdas without captures convert to the plain function pointers the capability slots
        // hold.
        auto stand_in = [](GLenum, GLint, GLsizei, GLsizei) {};
        auto divisor = [](GLuint, GLuint) {};
        if (c.extension)
        {
            caps.glDrawArraysInstancedARB = stand_in;
            caps.glVertexAttribDivisorARB = divisor;
        }
        UTL_cmdline options;
        // The switches arrive as one space-separated string, as they would on a Windows command
        // line.
        options.parse_win(c.switches);
        OGL_apply_capability_switches(caps, options);
        // Across the cases, instancing needs the extension, GL storage and no "--no_instancing";
        // indices stay in GL for GL storage unless "--no_idx_vram" is given.
        EXPECT_EQ(xdl_instancing_path(caps, c.storage), c.instanced);
        EXPECT_EQ(xdl_indices_in_gl(caps, c.storage), c.indices_in_gl);
    }
}

// One record a vertex: 12 floats read as three rows of a transform.
xdl* instance_list(xdl_group* group, int instances)
{
    xdl* list = xdl_allocate(group, GL_POINTS, 1, 1, 1, 0, 1); // 48 bytes a vertex
    for (int i = 0; i < instances; ++i)
    {
        // Instance i holds 100 * i up to 100 * i + 11, passed as position (3), normal (3), colour
        // (4) and first texture set (2): 12 floats read as three rows of 4.
        const std::vector<float> rows = ramp(1, 12, float(100 * i));
        xdl_add_command(list, GL_POINTS, 1, rows.data(), rows.data() + 3, rows.data() + 6, rows.data() + 10,
                        nullptr);
    }
    xdl_finish(list, nullptr);
    xdl_finalize_group(group);
    return list;
}

// Without one instanced call: one draw per record with its rows as current values, then the identity rows.
std::vector<gl_call> one_by_one(int instances, int mesh_count)
{
    std::vector<gl_call> want;
    for (int i = 0; i < instances; ++i)
    {
        for (int row = 0; row < 3; ++row)
        {
            // Row r of instance i starts at float 100 * i + 4 * r, so row 0 of instance 1 is 100
            // to 103.
            const double at = 100.0 * i + 4 * row;
            want.push_back({"glVertexAttrib4fv", {3.0 + row, at, at + 1, at + 2, at + 3}});
        }
        // Each per-record draw uses the mesh mode and count given to xdl_set_instance.
        want.push_back({"glDrawArrays", {GL_TRIANGLE_STRIP, 0, double(mesh_count)}});
    }
    // The identity rows are set once after the loop, so later plain draws are not moved by the
    // last record.
    want.push_back({"glVertexAttrib4f", {3, 1, 0, 0, 0}});
    want.push_back({"glVertexAttrib4f", {4, 0, 1, 0, 0}});
    want.push_back({"glVertexAttrib4f", {5, 0, 0, 1, 0}});
    return want;
}

TEST_F(XdlOnStubs, ClientInstancesDrawOneByOneEvenWithInstancing)
{
    // Instancing is available, yet a client-memory list still takes the per-record path.
    glExt.instance_avail = 1;
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* list = instance_list(group, 4);
    xdl_set_instance(GL_TRIANGLE_STRIP, 4);
    const float instances = num_xdl_inst.value;
    m_gl.take();
    xdl_draw_instanced(list, 0.5f);
    // Half of 4 records is 2 draws, and the instance statistic counts those 2.
    EXPECT_EQ(m_gl.take(), one_by_one(2, 4));
    EXPECT_FLOAT_EQ(num_xdl_inst.value - instances, 2);
    xdl_destroy(list);
}

TEST_F(XdlOnStubs, GlInstancesTakeOneInstancedCallOrMapWithoutInstancing)
{
    xdl_set_instance(GL_TRIANGLE_STRIP, 6);
    for (int instancing : {1, 0})
    {
        SCOPED_TRACE(instancing);
        glExt.instance_avail = instancing;
        xdl_group* group = xdl_allocate_group(xdl_storage_agp);
        xdl* first = xdl_allocate(group, GL_POINTS, 0, 0, 0, 0, 1); // moves the instance list off offset 0
        const std::vector<float> p = ramp(1, 3, 0);
        xdl_add_command(first, GL_POINTS, 1, p.data(), nullptr, nullptr, nullptr, nullptr);
        xdl_finish(first, nullptr);
        xdl* list = instance_list(group, 3);
        const double at = list->vertex_part.range[0];
        // The single point ends at byte 12, and the 48-byte instance vertices start at the next
        // multiple of 48.
        ASSERT_EQ(at, 48);
        m_gl.take();
        xdl_draw_instanced(list, 0);
        std::vector<gl_call> calls = m_gl.take();
        if (instancing)
        {
            const unsigned name = group->vertices.buffer;
            // Each row attribute gets a pointer 16 bytes further into the 48-byte record with
            // divisor 1, then one instanced call draws all 3 records; afterwards every divisor
            // returns to 0 and every array is disabled, so the rows no longer step per instance.
            const std::vector<gl_call> want = {
                {"glBindBuffer", {GL_ARRAY_BUFFER, double(name)}},
                {"glVertexAttribPointer", {3, 4, GL_FLOAT, 0, 48, at}},
                {"glVertexAttribDivisorARB", {3, 1}},
                {"glEnableVertexAttribArray", {3}},
                {"glVertexAttribPointer", {4, 4, GL_FLOAT, 0, 48, at + 16}},
                {"glVertexAttribDivisorARB", {4, 1}},
                {"glEnableVertexAttribArray", {4}},
                {"glVertexAttribPointer", {5, 4, GL_FLOAT, 0, 48, at + 32}},
                {"glVertexAttribDivisorARB", {5, 1}},
                {"glEnableVertexAttribArray", {5}},
                {"glDrawArraysInstancedARB", {GL_TRIANGLE_STRIP, 0, 6, 3}},
                {"glVertexAttribDivisorARB", {3, 0}},
                {"glDisableVertexAttribArray", {3}},
                {"glVertexAttribDivisorARB", {4, 0}},
                {"glDisableVertexAttribArray", {4}},
                {"glVertexAttribDivisorARB", {5, 0}},
                {"glDisableVertexAttribArray", {5}},
            };
            EXPECT_EQ(calls, want);
        }
        else
        {
            // Mapped around the loop, and unmapped afterwards.
            ASSERT_GE(calls.size(), 3u);
            // Without instancing the GL buffer is mapped for reading and writing so the records
            // can be read as current values.
            EXPECT_EQ(calls[1], (gl_call{"glMapBuffer", {GL_ARRAY_BUFFER, GL_READ_WRITE}}));
            std::vector<gl_call> loop(calls.begin() + 2, calls.end());
            std::vector<gl_call> want = one_by_one(3, 6);
            for (gl_call& call : want)
                if (call.name == "glDrawArrays")
                    call.args = {GL_TRIANGLE_STRIP, 0, 6};
            // Cuts off the calls after the loop, so only the per-record calls and the identity
            // rows are compared.
            loop.resize(want.size());
            EXPECT_EQ(loop, want);
            // The buffer is unmapped again once the loop is done.
            EXPECT_FALSE(m_buffers.mapped(group->vertices.buffer));
        }
        xdl_destroy(first);
        xdl_destroy(list);
    }
}

// Processing maps a GL group once for consecutive lists of it, hands over positions and then normals in
// place with the stride, and unmaps on the final null call.
TEST_F(XdlOnStubs, ProcessKeepsAGroupMappedAcrossItsLists)
{
    xdl_group* group = xdl_allocate_group(xdl_storage_agp);
    xdl* a = xdl_allocate(group, GL_TRIANGLES, 1, 0, 0, 0, 1);
    xdl* b = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 1);
    const std::vector<float> p = ramp(3, 3, 0), n = ramp(3, 3, 50);
    xdl_add_command(a, GL_TRIANGLES, 3, p.data(), n.data(), nullptr, nullptr, nullptr);
    xdl_add_command(b, GL_TRIANGLES, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
    xdl_finish(a, nullptr);
    xdl_finish(b, nullptr);
    xdl_finalize_group(group);
    struct seen
    {
        // One entry per callback: count, stride in floats, and 0 for positions or 1 for normals.
        std::vector<std::vector<int>> calls; // count, stride, which
    } record;
    auto callback = [](float* data, int count, int stride, int which, void* ref)
    {
        static_cast<seen*>(ref)->calls.push_back({count, stride, which});
        for (int i = 0; i < count; ++i)
            data[i * stride] += 1000; // x of the position, or of the normal
    };
    const float mapped = num_xdl_group_map.value;
    // A null previous list maps the group and raises the mapped-group count by 1.
    xdl_process(nullptr, a, callback, &record);
    EXPECT_FLOAT_EQ(num_xdl_group_map.value - mapped, 1);
    m_gl.take();
    // The same group follows, so the mapping is kept and no glMapBuffer is issued.
    xdl_process(a, b, callback, &record);
    EXPECT_TRUE(gl_calls_named(m_gl.take(), "glMapBuffer").empty());
    EXPECT_TRUE(m_buffers.mapped(group->vertices.buffer));
    // A null next list unmaps the group and brings the count back.
    xdl_process(b, nullptr, callback, &record);
    EXPECT_FLOAT_EQ(num_xdl_group_map.value, mapped);
    EXPECT_FALSE(m_buffers.mapped(group->vertices.buffer));
    // List a has normals (stride 6) and is called for positions, then normals; list b holds
    // positions only (stride 3).
    EXPECT_EQ(record.calls, std::vector<std::vector<int>>({{3, 6, 0}, {3, 6, 1}, {3, 3, 0}}));

    const std::vector<unsigned char> bytes = m_buffers.bytes(group->vertices.buffer);
    const auto* floats = reinterpret_cast<const float*>(bytes.data());
    EXPECT_EQ(floats[0], 1000 + p[0]);
    // The normal of vertex 0 starts 12 bytes, three floats, into the buffer.
    EXPECT_EQ(floats[3], 1000 + n[0]);
    // List b's range starts in bytes, so dividing by 4 gives its first float; its second vertex's
    // x is at plus 3.
    EXPECT_EQ(floats[b->vertex_part.range[0] / 4 + 3], 1000 + p[3]);
    xdl_destroy(a);
    xdl_destroy(b);
}

struct bad_mode_case
{
    const char* label;
    bool indexed;
    int mode;
    const char* line1;
    int line;
};

// In the child: prints every alert on standard error, then records a command in a mode the list refuses.
void record_bad_mode(const bad_mode_case& c)
{
    // Writes each alert's fields separated by '|' to standard error, where the death test's
    // pattern looks for them.
    MACIBM_alert_set_recorder(
        [](const alert_record& r)
        {
            std::fprintf(stderr, "%s|%s|%s|%s|%s:%d|%d\n", r.line1.c_str(), r.line2.c_str(), r.line3.c_str(),
                         r.line4.c_str(), r.source.c_str(), r.line, int(r.mode));
        });
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* list = xdl_allocate(group, GL_TRIANGLES, 0, 0, 0, 0, 0);
    const float p[9] = {};
    const int indices[3] = {0, 1, 2};
    if (c.indexed)
        xdl_add_command_indexed(list, c.mode, 3, 3, p, nullptr, nullptr, nullptr, nullptr, indices, 0);
    else
        xdl_add_command(list, c.mode, 3, p, nullptr, nullptr, nullptr, nullptr);
}

// A mode the list cannot hold ends the program with the assertion alert naming the draw-list source.
TEST(XdlDeathTest, UnknownModesRaiseTheAssertionAlert)
{
    // Plain commands refuse line loops and polygons; indexed commands refuse strips as well.
    const bad_mode_case cases[] = {
        {"line_loop", false, GL_LINE_LOOP, "Polygon or unknown command in XDL.", 395},
        {"polygon", false, GL_POLYGON, "Polygon or unknown command in XDL.", 395},
        {"indexed_strip", true, GL_TRIANGLE_STRIP,
         "Polygon or stripped primitive or unknown command in indexed XDL.", 482},
        {"indexed_line_strip", true, GL_LINE_STRIP,
         "Polygon or stripped primitive or unknown command in indexed XDL.", 482},
    };
    for (const bad_mode_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case must exit with code 1 and print the first alert line, three empty lines, the
        // draw-list source with its line, and mode 3; the '|' separators are escaped for the
        // regular expression.
        EXPECT_EXIT(record_bad_mode(c), testing::ExitedWithCode(1),
                    std::string(c.line1) + "\\|\\|\\|\\|core/OGL/OGL_xdl:" + std::to_string(c.line) + "\\|3");
    }
}

} // namespace
