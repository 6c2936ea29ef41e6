// labels: unit
// The framebuffer's decisions without GL: the textures it makes (references, flags, sizes and names of
// any length), the kind it renders as, which copies may blit, the legacy shader's gamma variant by the
// kind in force, and the fatal alert of an incomplete framebuffer.
#include "core/OGL/OGL_framebuffer.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/types/UTL_alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Shifts 1 left by n, so bit(10) is 1024 and bit(21) is 2097152; the tests build their expected
// flag words from these.
constexpr int bit(int n)
{
    return 1 << n;
}

// With the G-buffer and depth arguments both false the plan holds one entry: reference, width,
// height and depth pass through unchanged, the flags are the given flags with bits 10, 16 and 21
// added, and the name is "fbo-" + label + "-fbo".
TEST(FramebufferPlan, AColourTargetMakesOneTextureWithTheAddedBits)
{
    const int cube_rgba_mipmapped = 2 | 0x20 | 0x40;
    const auto plan = OGL_fbo_texture_plan(40, cube_rgba_mipmapped, false, false, 128, 64, 1, "sky");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].ref, 40);
    EXPECT_EQ(plan[0].flags, cube_rgba_mipmapped | bit(10) | bit(16) | bit(21));
    EXPECT_EQ(plan[0].width, 128);
    EXPECT_EQ(plan[0].height, 64);
    EXPECT_EQ(plan[0].depth, 1);
    EXPECT_EQ(plan[0].name, "fbo-sky-fbo");
}

// With the fourth argument true a second entry follows at 40 + 1 = 41; it is expected to carry
// flags 7 plus the same three added bits, keep the passed depth 4, and end its name in
// "-fbo_depth_tex".
TEST(FramebufferPlan, ADepthTextureFollowsAtTheNextReference)
{
    const auto plan = OGL_fbo_texture_plan(40, 2, false, true, 32, 32, 4, "shadow");
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[1].ref, 41);
    EXPECT_EQ(plan[1].flags, 7 | bit(10) | bit(16) | bit(21));
    EXPECT_EQ(plan[1].depth, 4);
    EXPECT_EQ(plan[1].name, "fbo-shadow-fbo_depth_tex");
}

// With the third argument true the plan has five entries at references 100 to 104, all at the
// given width and height but depth 1, whatever depth (8) or flags (2 | 0x10) were passed; the
// depth request (true) adds no sixth entry.
TEST(FramebufferPlan, AGBufferMakesFiveTwoDimensionalTexturesWhateverTheFlags)
{
    const int common = bit(7) | bit(10) | bit(11) | bit(16) | bit(17) | bit(21);
    struct expected_texture
    {
        int kind;
        bool float_texels;
        const char* suffix;
    };
    // Positional: entry i of the plan must match expected[i], so only indices 2 and 4 have kind 10
    // and get bit 13 added to the common bits.
    const expected_texture expected[5] = {{2, false, "-fbo_gbuf1_alb"},
                                          {2, false, "-fbo_gbuf1_mat"},
                                          {10, true, "-fbo_gbuf2_nrm"},
                                          {2, false, "-fbo_gbuf3_lit"},
                                          {10, true, "-fbo_gbuf4_pos"}};
    const auto plan = OGL_fbo_texture_plan(100, 2 | 0x10, true, true, 256, 128, 8, "deferred");
    ASSERT_EQ(plan.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan[i].ref, 100 + i);
        EXPECT_EQ(plan[i].flags, expected[i].kind | common | (expected[i].float_texels ? bit(13) : 0));
        EXPECT_EQ(plan[i].depth, 1);
        EXPECT_EQ(plan[i].width, 256);
        EXPECT_EQ(plan[i].height, 128);
        EXPECT_EQ(plan[i].name, std::string("fbo-deferred") + expected[i].suffix);
    }
}

// A 5000-character label appears whole in the fifth G-buffer name, and a null label leaves the
// middle empty, giving "fbo--fbo".
TEST(FramebufferPlan, NamesOfAnyLengthAreKeptWhole)
{
    const std::string long_name(5000, 'n');
    const auto plan = OGL_fbo_texture_plan(1, 2, true, false, 4, 4, 1, long_name.c_str());
    EXPECT_EQ(plan[4].name, "fbo-" + long_name + "-fbo_gbuf4_pos");
    EXPECT_EQ(OGL_fbo_texture_plan(1, 2, false, false, 4, 4, 1, nullptr)[0].name, "fbo--fbo");
}

// Precedence: the G-buffer argument wins over bit 13, bit 13 alone picks the float kind, and flags
// without it give the window or 8-bit kind.
TEST(FramebufferKind, GBufferThenFloatTexelsThenEightBit)
{
    EXPECT_EQ(OGL_fbo_kind(true, 2 | bit(13)), FBO_KIND_GBUFFER);
    EXPECT_EQ(OGL_fbo_kind(false, 2 | bit(13)), FBO_KIND_FLOAT);
    EXPECT_EQ(OGL_fbo_kind(false, 2 | 0x20 | 0x40), FBO_KIND_WINDOW_OR_8BIT);
}

// One row of the blit table: the six inputs in the order OGL_fbo_blit_allowed takes them, then the
// expected answer; label becomes the test name suffix, so labels must be unique and valid as
// identifiers.
struct blit_rule
{
    const char* label;
    bool avail;
    int source_kind, destination_kind;
    bool source_gbuffer, source_fsaa, destination_fsaa;
    bool fast;
};

class FramebufferBlitRule : public testing::TestWithParam<blit_rule>
{
};

// Across the rows, fast copying is expected only when blitting is available, both kinds match, the
// source is no G-buffer and the destination is not multisampled; source_fsaa is false in every
// row.
TEST_P(FramebufferBlitRule, FastOnlyWhenEverythingAgrees)
{
    const blit_rule& c = GetParam();
    EXPECT_EQ(OGL_fbo_blit_allowed(c.avail, c.source_kind, c.destination_kind, c.source_gbuffer,
                                   c.source_fsaa, c.destination_fsaa),
              c.fast);
}

INSTANTIATE_TEST_SUITE_P(Rules, FramebufferBlitRule,
                         testing::Values(blit_rule{"eight_bit_pair", true, 0, 0, false, false, false, true},
                                         blit_rule{"no_blitting", false, 0, 0, false, false, false, false},
                                         blit_rule{"float_to_window", true, 1, 0, false, false, false, false},
                                         blit_rule{"float_pair", true, 1, 1, false, false, false, true},
                                         blit_rule{"gbuffer_source", true, 2, 2, true, false, false, false},
                                         blit_rule{"multisampled_window", true, 0, 0, false, false, true,
                                                   false}),
                         [](const testing::TestParamInfo<blit_rule>& p)
                         { return std::string(p.param.label); });

// is_fsaa(nullptr) reads the window level through the replaceable s_window_fsaa hook; the lambda
// captures nothing and reads a static instead, so the level can change after the hook is
// installed. Level 0 reads as off, 2 as on.
TEST(FramebufferFsaa, OnlyTheWindowCanBeMultisampled)
{
    static int level = 0;
    OGL_framebuffer::s_window_fsaa = [] { return level; };
    EXPECT_FALSE(OGL_framebuffer::is_fsaa(nullptr));
    level = 2;
    EXPECT_TRUE(OGL_framebuffer::is_fsaa(nullptr));
    // Puts the real hook back so later tests see the actual level; EXPECT failures do not return
    // early, so this always runs.
    OGL_framebuffer::s_window_fsaa = OGL_actual_fsaa;
}

struct gamma_case
{
    int kind;
    int srgb;
    uint64_t key;
};

// With fog, lighting and alpha settings off, the expected key changes from 0 to 6 for the float
// kind whatever the sRGB flag, and for the G-buffer kind only with sRGB on. Each case sets the
// global mTypeNow and the sRGB flag before asking for the key.
TEST(FramebufferGamma, TheLegacyKeyTakesGammaForFloatColourOnly)
{
    const gamma_case cases[] = {{FBO_KIND_WINDOW_OR_8BIT, 0, 0},
                                {FBO_KIND_FLOAT, 0, 6},
                                {FBO_KIND_GBUFFER, 0, 0},
                                {FBO_KIND_GBUFFER, 1, 6},
                                {FBO_KIND_FLOAT, 1, 6}};
    for (const gamma_case& c : cases)
    {
        OGL_framebuffer::mTypeNow = c.kind;
        OGL_set_srgb_on_legacy_shader(c.srgb);
        EXPECT_EQ(OGL_legacy_shader_key(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque), c.key)
            << "kind " << c.kind << " srgb " << c.srgb;
    }
    // Resets both globals so later tests start from the window kind with sRGB off.
    OGL_framebuffer::mTypeNow = FBO_KIND_WINDOW_OR_8BIT;
    OGL_set_srgb_on_legacy_shader(0);
}

// Prints the alert's mode, four lines and source to stderr, then ends the process with code 1;
// _Exit skips atexit handlers and static destructors, so nothing after the alert runs.
void print_alert(const alert_record& a)
{
    std::fprintf(stderr, "alert %d [%s] [%s] [%s] [%s] %s\n", a.mode, a.line1.c_str(), a.line2.c_str(),
                 a.line3.c_str(), a.line4.c_str(), a.source.c_str());
    std::_Exit(1);
}

// EXPECT_EXIT runs the block in a separate process, so installing the recorder there leaves this
// process untouched. The pattern escapes brackets and parentheses and expects mode 3, empty second
// and fourth lines, and a source naming the extensions file.
TEST(FramebufferFailure, TheAlertAsksForTheProgramsLogAndEnds)
{
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(print_alert);
            glExt.framebuf_failed();
        },
        testing::ExitedWithCode(1),
        "alert 3 \\[There was a problem setting up OpenGL.\\] \\[\\] \\[\\(Please send your Nimbrel "
        "Installer "
        "Log.txt file to Corvane Research for debugging purposes.\\)\\] \\[\\] core/OGL/OGL_extensions");
}
} // namespace
