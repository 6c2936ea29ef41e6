// labels: unit
// Uniform blocks: the std140 layout of a descriptor, the GL buffer's life with uniform buffer objects, the
// binding table, and the upload as plain uniforms without them.
#include "core/OGL/OGL_uniform_block.h"

#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct layout_case
{
    const char* label;
    std::vector<uni_desc_entry_t> desc; // without the closing entry
    std::vector<int> offsets;
    int size;
};

class UniformBlockLayout : public testing::TestWithParam<layout_case>
{
};

TEST_P(UniformBlockLayout, OffsetsFollowStd140AndTheSizeIsTheLastEnd)
{
    std::vector<uni_desc_entry_t> desc = GetParam().desc;
    desc.push_back({0, nullptr});
    for (size_t i = 0; i < GetParam().offsets.size(); ++i)
        EXPECT_EQ(OGL_offset_for_desc(desc.data(), int(i)), GetParam().offsets[i]) << "member " << i;
    EXPECT_EQ(OGL_size_for_desc(desc.data()), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, UniformBlockLayout,
    testing::Values(
        // A mat4 aligns to 16 bytes, as std140 lays it out, so it follows the vec3 at 32.
        layout_case{"float_vec3_mat4", {{1, "a"}, {3, "b"}, {6, "c"}}, {0, 16, 32}, 96},
        layout_case{"vec4_float", {{4, "a"}, {1, "b"}}, {0, 16}, 20},
        // A member of kind 0 occupies nothing but moves the next one to a multiple of 16.
        layout_case{"float_none_float", {{1, "a"}, {0, "gap"}, {1, "b"}}, {0, 16, 16}, 20},
        layout_case{"empty", {}, {}, 0},
        layout_case{"float_vec2_int_vec3", {{1, "a"}, {2, "b"}, {5, "c"}, {3, "d"}}, {0, 8, 16, 32}, 44},
        layout_case{"mat4_after_float", {{1, "a"}, {6, "m"}, {2, "v"}}, {0, 16, 80}, 88}),
    [](const testing::TestParamInfo<layout_case>& param) { return std::string(param.param.label); });

const uni_desc_entry_t k_desc[] = {{1, "scale"}, {3, "tint"}, {6, "matrix"}, {5, "mode"}, {0, nullptr}};

// Every GL call recorded against the stand-in GL; `ubo_avail` as the case sets it.
class UniformBlocks : public testing::Test
{
protected:
    void SetUp() override { m_saved_ubo = glExt.ubo_avail; }
    void TearDown() override { glExt.ubo_avail = m_saved_ubo; }

    gl_call_recorder m_recorder{false};
    gl_shader_fake m_fake;
    int m_saved_ubo = 0;
};

TEST_F(UniformBlocks, WithUniformBuffersTheBlockOwnsABufferUploadedAtEachUnmap)
{
    glExt.ubo_avail = 1;
    OGL_ubo* ubo = OGL_ubo_create(k_desc);
    ASSERT_NE(ubo->buffer, 0u);
    const double buffer = ubo->buffer;
    EXPECT_EQ(ubo->size, 100);
    EXPECT_EQ(ubo->generation, 0u);
    EXPECT_EQ(m_recorder.take(),
              (std::vector<gl_call>{{"glGenBuffers", {1}},
                                    {"glBindBuffer", {GL_UNIFORM_BUFFER, buffer}},
                                    {"glBufferData", {GL_UNIFORM_BUFFER, 100, 0, GL_STATIC_DRAW}},
                                    {"glBindBuffer", {GL_UNIFORM_BUFFER, 0}}}));
    OGL_ubo_unmap(ubo);
    EXPECT_EQ(m_recorder.take(), (std::vector<gl_call>{{"glBindBuffer", {GL_UNIFORM_BUFFER, buffer}},
                                                       {"glBufferSubData", {GL_UNIFORM_BUFFER, 0, 100}},
                                                       {"glBindBuffer", {GL_UNIFORM_BUFFER, 0}}}));
    // Binding is skipped while the same buffer sits at the point.
    OGL_bind_ubo(3, ubo);
    OGL_bind_ubo(3, ubo);
    EXPECT_EQ(m_recorder.take(),
              (std::vector<gl_call>{{"glBindBufferBase", {GL_UNIFORM_BUFFER, 3, buffer}}}));
    OGL_ubo_destroy(ubo);
    EXPECT_EQ(m_recorder.take(), (std::vector<gl_call>{{"glDeleteBuffers", {1, buffer}}}));
}

TEST_F(UniformBlocks, ADestroyedBufferIsForgottenAtItsBindingPoint)
{
    glExt.ubo_avail = 1;
    OGL_ubo* first = OGL_ubo_create(k_desc);
    OGL_bind_ubo(5, first);
    const unsigned name = first->buffer;
    OGL_ubo_destroy(first);
    OGL_ubo* second = OGL_ubo_create(k_desc);
    second->buffer = name; // GL may hand the same name out again
    m_recorder.take();
    OGL_bind_ubo(5, second);
    EXPECT_EQ(m_recorder.take(),
              (std::vector<gl_call>{{"glBindBufferBase", {GL_UNIFORM_BUFFER, 5, double(name)}}}));
    OGL_ubo_destroy(second);
}

TEST_F(UniformBlocks, EveryUnmapTakesAHigherGeneration)
{
    glExt.ubo_avail = 0;
    OGL_ubo* a = OGL_ubo_create(k_desc);
    OGL_ubo* b = OGL_ubo_create(k_desc);
    EXPECT_EQ(a->buffer, 0u);
    OGL_ubo_unmap(a);
    const uint64_t first = a->generation;
    OGL_ubo_unmap(b);
    OGL_ubo_unmap(a);
    EXPECT_GT(first, 0u);
    EXPECT_GT(b->generation, first);
    EXPECT_GT(a->generation, b->generation);
    // Without a buffer, neither creation nor unmap calls GL.
    EXPECT_EQ(m_recorder.take(), std::vector<gl_call>{});
    OGL_ubo_destroy(a);
    OGL_ubo_destroy(b);
}

TEST_F(UniformBlocks, WithoutUniformBuffersChangedValuesReachTheMembersTheProgramHas)
{
    glExt.ubo_avail = 0;
    gl_shader_fake::missing = {"light.tint"}; // removed by the compiler
    const double scale = gl_shader_fake::location_of("light.scale");
    const double matrix = gl_shader_fake::location_of("light.matrix");
    const double mode = gl_shader_fake::location_of("light.mode");
    std::unique_ptr<uni_desc_for_shader_t, decltype(&std::free)> desc(
        OGL_apply_desc_to_shader(7, "light", k_desc), std::free);
    ASSERT_EQ(desc->count, 3);
    EXPECT_EQ(desc->program, 7u);
    EXPECT_EQ(desc->entries[1].offset, 32);
    m_recorder.take();

    OGL_ubo* ubo = OGL_ubo_create(k_desc);
    uint64_t last = 0;
    // Never unmapped: generation 0 equals a fresh program's, so nothing is sent.
    OGL_legacy_apply(desc.get(), ubo, &last);
    EXPECT_EQ(m_recorder.take(), std::vector<gl_call>{});

    auto* values = static_cast<unsigned char*>(OGL_ubo_map(ubo));
    const float scale_value = 2.5f;
    float matrix_value[16];
    for (int i = 0; i < 16; ++i)
        matrix_value[i] = float(i);
    const int mode_value = 9;
    std::memcpy(values + 0, &scale_value, 4);
    std::memcpy(values + 32, matrix_value, 64);
    std::memcpy(values + 96, &mode_value, 4);
    OGL_ubo_unmap(ubo);
    OGL_legacy_apply(desc.get(), ubo, &last);
    std::vector<double> matrix_args{matrix, 1, GL_FALSE};
    matrix_args.insert(matrix_args.end(), matrix_value, matrix_value + 16);
    EXPECT_EQ(m_recorder.take(), (std::vector<gl_call>{{"glUniform1fv", {scale, 1, 2.5}},
                                                       {"glUniformMatrix4fv", matrix_args},
                                                       {"glUniform1iv", {mode, 1, 9}}}));
    EXPECT_EQ(last, ubo->generation);
    // Unchanged since: nothing.
    OGL_legacy_apply(desc.get(), ubo, &last);
    EXPECT_EQ(m_recorder.take(), std::vector<gl_call>{});
    OGL_ubo_destroy(ubo);
}
} // namespace
