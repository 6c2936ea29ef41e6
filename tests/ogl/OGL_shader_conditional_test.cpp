// labels: unit
// Conditional shader variants over a stand-in GL: the mixed-radix key, the variant prefix, building each
// variant once at its first bind, and binding through the one current-program record.
#include "core/OGL/OGL_shader_conditional.h"

#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Flag A has two values and B has three, so there are six keys; A is the lowest digit, making key
// = a + 2 * b. The entry with a null name ends the table.
const OGL_conditional_t k_ab[] = {{"A", 2}, {"B", 3}, {nullptr, 0}};
// The radices multiply to 2 * 3 * 2 * 2 * 2 * 3 = 144 keys, numbered 0 to 143.
const OGL_conditional_t k_legacy_flags[] = {{"FOG", 2},          {"NUM_TU", 3},     {"GAMMA", 2}, {"LIT", 2},
                                            {"TONE_MAPPING", 2}, {"ALPHA_TEST", 3}, {nullptr, 0}};

TEST(ShaderVariantKeys, FirstFlagIsTheLowestDigitAndKeysRoundTrip)
{
    OGL_shader_conditional ab("v.glsl", nullptr, "v.glsl", nullptr, nullptr, nullptr, k_ab, nullptr);
    const int five[] = {1, 2};
    // The flags {1, 2} give 1 + 2 * 2 = 5.
    EXPECT_EQ(ab.id_from_flags(five), 5u);

    OGL_shader_conditional legacy("v.glsl", nullptr, "v.glsl", nullptr, nullptr, nullptr, k_legacy_flags,
                                  nullptr);
    const int last[] = {1, 2, 1, 1, 1, 2};
    // The last value of every flag gives, from the top digit down, 2, then 1 + 2 * 2 = 5, 11, 23,
    // 2 + 3 * 23 = 71, and 1 + 2 * 71 = 143, the largest key.
    EXPECT_EQ(legacy.id_from_flags(last), 143u);
    const int fog_only[] = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(legacy.id_from_flags(fog_only), 1u);
    // Each of the 144 keys decodes to flag values that encode back to the same key, so
    // flags_from_id inverts id_from_flags.
    for (uint64_t key = 0; key < 144; ++key)
    {
        int values[6];
        legacy.flags_from_id(key, values);
        EXPECT_EQ(legacy.id_from_flags(values), key);
    }
}

TEST(ShaderVariantKeys, ThePrefixDefinesEveryFlagAfterTheBasePrefix)
{
    OGL_shader_conditional ab("v.glsl", nullptr, "v.glsl", nullptr, nullptr, nullptr, k_ab, nullptr);
    // Key 5 splits into A = 5 % 2 = 1 and B = 5 / 2 = 2, with one define line per flag in table
    // order.
    EXPECT_EQ(ab.variant_prefix(5), "#define A 1\n#define B 2\n");
    OGL_shader_conditional based("v.glsl", nullptr, "v.glsl", nullptr, nullptr, nullptr, k_ab,
                                 "#define BASE 7\n");
    // The last constructor argument is the base prefix; it comes first, unchanged, and key 0 sets
    // every flag to 0.
    EXPECT_EQ(based.variant_prefix(0), "#define BASE 7\n#define A 0\n#define B 0\n");
    // No fixed buffer: a long base prefix keeps every flag line.
    const std::string long_base(5000, ' ');
    OGL_shader_conditional big("v.glsl", nullptr, "v.glsl", nullptr, nullptr, nullptr, k_legacy_flags,
                               long_base.c_str());
    EXPECT_EQ(big.variant_prefix(143), long_base +
                                           "#define FOG 1\n#define NUM_TU 2\n#define GAMMA 1\n#define LIT 1\n"
                                           "#define TONE_MAPPING 1\n#define ALPHA_TEST 2\n");
}

// Each test runs on a fresh context for its thread with no current program, and TearDown puts back
// the previous context.
class ShaderVariants : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        OGL_shader::current_shader = nullptr;
    }
    void TearDown() override
    {
        OGL_shader::current_shader = nullptr;
        OGL_swap_ctx_for_thread(m_previous);
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_fake;
};

TEST_F(ShaderVariants, EachKeyIsBuiltOnceAndBindingSwitchesPrograms)
{
    const char* const uniforms[] = {"u_x", nullptr};
    OGL_shader_conditional family("inc_leaf.glsl", nullptr, "inc_leaf.glsl", uniforms, nullptr, nullptr, k_ab,
                                  nullptr);
    EXPECT_EQ(m_recorder.take(), std::vector<gl_call>{}); // nothing before the first bind
    // Variants are built lazily, so before the first bind no key has a program.
    EXPECT_EQ(family.cache_from_id(5), nullptr);
    OGL_shader* five = family.bind(5);
    // Piece 2 of a stage's source is the prefix slot, and it holds the variant prefix of key 5.
    EXPECT_EQ(gl_shader_fake::last_pieces[GL_VERTEX_SHADER][2], "#define A 1\n#define B 2\n");
    family.bind(5);
    family.bind(2);
    family.bind(5);
    const std::vector<gl_call> made = m_recorder.take();
    auto made_count = [&made](const char* name)
    { return std::count_if(made.begin(), made.end(), [name](const gl_call& c) { return c.name == name; }); };
    // Two variants; 5, 2, 5 are three program changes, the repeated 5 none.
    EXPECT_EQ(made_count("glCreateProgram"), 2);
    EXPECT_EQ(made_count("glUseProgram"), 3);
    // The cache keeps the program built at the first bind of a key and returns it on later binds.
    EXPECT_EQ(family.cache_from_id(5), five);
    EXPECT_NE(family.cache_from_id(2), nullptr);
    EXPECT_EQ(OGL_shader::current_shader, five);
    // The family's id and location getters answer for the variant of the key they are given.
    EXPECT_EQ(family.get_gl_id(5), five->get_gl_id());
    EXPECT_EQ(family.get_uniform_loc(5, 0), gl_shader_fake::location_of("u_x"));
}

TEST_F(ShaderVariants, AFamilyWithoutFlagsHasOneVariantWithTheBasePrefixOrNone)
{
    OGL_shader_conditional bare("inc_leaf.glsl", nullptr, "inc_leaf.glsl", nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    // With no flag table the only key is 0, even when no values are given.
    EXPECT_EQ(bare.id_from_flags(nullptr), 0u);
    bare.bind(0);
    // With neither flags nor a base prefix, the prefix slot gets the same placeholder line as a
    // shader whose prefix is empty.
    EXPECT_EQ(gl_shader_fake::last_pieces[GL_FRAGMENT_SHADER][2], "// no prefix\n");
    OGL_shader_conditional based("inc_leaf.glsl", nullptr, "inc_leaf.glsl", nullptr, nullptr, nullptr,
                                 nullptr, "#define BASE 1\n");
    based.bind(0);
    EXPECT_EQ(gl_shader_fake::last_pieces[GL_FRAGMENT_SHADER][2], "#define BASE 1\n");
}
} // namespace
