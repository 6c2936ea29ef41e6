// labels: unit
// The fixed-function emulation's state call over a stand-in GL: the variant key of each state, the cached
// enables, the sampler and gamma uniforms sent once per variant, and the legacy sync's matrix upload.
#include "core/OGL/OGL_legacy_shader.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_shader_conditional.h"
#include "core/TEX/colr.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// One state and the key it must give; srgb and tone_mapping are module-wide switches, set before
// the key is computed rather than passed to it.
struct key_case
{
    const char* label;
    ogl_fog_mode fog;
    int tex_units;
    ogl_lit_mode lit;
    ogl_al_mode alpha;
    int srgb;
    int tone_mapping;
    uint64_t key;
};

class LegacyShaderKey : public testing::TestWithParam<key_case>
{
};

// The weights the table implies: fog ×1, texture units ×2 (0 to 2), gamma ×6, lit ×12, tone
// mapping ×24, alpha ×48, where opaque and blend give 0, test and blend test 1, solid 2. Fog on,
// two units and blend test give 1 + 4 + 48 = 53; every digit at its top gives 1 + 4 + 6 + 12 + 24
// + 96 = 143, the last of 144 keys.
TEST_P(LegacyShaderKey, MixedRadixWithFogLowest)
{
    const key_case& c = GetParam();
    // The switches outlive the test, so they are reset afterwards; otherwise a later case would
    // inherit them.
    OGL_set_srgb_on_legacy_shader(c.srgb);
    OGL_set_tone_mapping_on_legacy_shader(c.tone_mapping);
    EXPECT_EQ(OGL_legacy_shader_key(c.fog, c.tex_units, c.lit, c.alpha), c.key);
    OGL_set_srgb_on_legacy_shader(0);
    OGL_set_tone_mapping_on_legacy_shader(0);
}

// Each label becomes the test's name suffix, so labels must stay unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    States, LegacyShaderKey,
    testing::Values(
        // The render-state reset: no fog, no texture, unlit, opaque.
        key_case{"reset_state", ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, 0, 0, 0},
        key_case{"fog_two_units_blend_test", ogl_fog_on, 2, ogl_lit_off, ogl_al_blend_test, 0, 0, 53},
        key_case{"blend_only", ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, 0, 0, 2},
        key_case{"alpha_test", ogl_fog_off, 0, ogl_lit_off, ogl_al_test, 0, 0, 48},
        key_case{"solid_only", ogl_fog_off, 1, ogl_lit_off, ogl_al_solid, 0, 0, 98},
        key_case{"lit", ogl_fog_off, 0, ogl_lit_on, ogl_al_opaque, 0, 0, 12},
        key_case{"srgb_switch", ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, 1, 0, 6},
        key_case{"tone_mapping_switch", ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, 0, 1, 24},
        key_case{"every_flag_high", ogl_fog_on, 2, ogl_lit_on, ogl_al_solid, 1, 1, 143}),
    [](const testing::TestParamInfo<key_case>& param) { return std::string(param.param.label); });

// Each test runs on a context of its own made current for this thread, with a recorder taking the
// GL calls and a shader fake answering the build and uniform queries.
class LegacyShader : public testing::Test
{
protected:
    void SetUp() override
    {
        // The previous context is kept to be restored in TearDown; current_shader is cleared so no
        // program from an earlier test counts as already bound.
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        OGL_shader::current_shader = nullptr;
    }
    void TearDown() override
    {
        // Dropping the family's variants makes the next test build again and send its uniforms
        // again, which the expected call lists count on.
        OGL_destroy_legacy_shader();
        OGL_set_srgb_on_legacy_shader(0);
        OGL_swap_ctx_for_thread(m_previous);
    }

    // take() hands over the recorded calls and empties the recorder, so a bare calls() discards
    // everything made so far.
    std::vector<gl_call> calls() { return m_recorder.take(); }
    // The calls other than the build of a new variant (which the shader tests cover).
    std::vector<gl_call> state_calls()
    {
        // A build ends with its uniform lookups: everything up to and including the last
        // glGetUniformLocation is dropped, leaving the bind and the uniforms set after it; with no
        // lookup in the list nothing is dropped.
        std::vector<gl_call> made = calls();
        const auto built = std::find_if(made.begin(), made.end(),
                                        [](const gl_call& c) { return c.name == "glGetUniformLocation"; });
        if (built != made.end())
        {
            const auto last = std::find_if(made.rbegin(), made.rend(),
                                           [](const gl_call& c) { return c.name == "glGetUniformLocation"; });
            // The reverse iterator's base() points one past the last lookup, so the erase removes
            // that lookup too.
            made.erase(made.begin(), last.base());
        }
        return made;
    }
    // The third vertex-shader piece of the latest build holds the variant's #define prefix.
    std::string prefix() { return gl_shader_fake::last_pieces[GL_VERTEX_SHADER][2]; }
    // Returned as double because recorded call arguments are compared as doubles.
    double program() { return OGL_shader::current_shader->get_gl_id(); }
    static double loc(const char* name) { return gl_shader_fake::location_of(name); }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_fake;
};

TEST_F(LegacyShader, ResetStateBindsKeyZeroWithEverythingOff)
{
    // The cache claims blend, depth test and depth write are on, so the reset has to emit the
    // calls that turn each of them off.
    m_ctx.blend_on = m_ctx.depth_test_on = m_ctx.depth_write_on = true;
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(prefix(), "#define FOG 0\n#define NUM_TU 0\n#define GAMMA 0\n#define LIT 0\n"
                        "#define TONE_MAPPING 0\n#define ALPHA_TEST 0\n");
    const std::vector<gl_call> made = calls();
    // The enable changes come first, in the order blend, depth test, depth write, before the
    // program bind at the end.
    EXPECT_EQ(std::vector<gl_call>(made.begin(), made.begin() + 3),
              (std::vector<gl_call>{
                  {"glDisable", {GL_BLEND}}, {"glDisable", {GL_DEPTH_TEST}}, {"glDepthMask", {0}}}));
    EXPECT_EQ(made.back(), (gl_call{"glUseProgram", {program()}}));
    EXPECT_EQ(OGL_legacy_shader_family().cache_from_id(0), OGL_shader::current_shader);
    // A state call installs legacy_sync with no argument as the context's sync callback.
    EXPECT_EQ(m_ctx.sync_cb, legacy_sync);
    EXPECT_EQ(m_ctx.sync_arg, nullptr);
}

TEST_F(LegacyShader, BlendedAlphaTestWithTwoUnitsAndFogIsKey53)
{
    // Key 53 is fog 1 + two units 4 + blend test 48; depth read and write on give
    // glEnable(GL_DEPTH_TEST) and glDepthMask(1).
    OGL_setstate_NIMBRELBAD(ogl_fog_on, 2, ogl_lit_off, ogl_al_blend_test, ogl_deR_on, ogl_deW_on);
    EXPECT_EQ(prefix(), "#define FOG 1\n#define NUM_TU 2\n#define GAMMA 0\n#define LIT 0\n"
                        "#define TONE_MAPPING 0\n#define ALPHA_TEST 1\n");
    EXPECT_EQ(OGL_legacy_shader_family().cache_from_id(53), OGL_shader::current_shader);
    const std::vector<gl_call> made = calls();
    EXPECT_EQ(std::vector<gl_call>(made.begin(), made.begin() + 3),
              (std::vector<gl_call>{
                  {"glEnable", {GL_BLEND}}, {"glEnable", {GL_DEPTH_TEST}}, {"glDepthMask", {1}}}));
    // With two units each sampler gets its unit number right after the bind: u_tex0 to 0, u_tex1
    // to 1.
    EXPECT_EQ(std::vector<gl_call>(made.end() - 3, made.end()),
              (std::vector<gl_call>{{"glUseProgram", {program()}},
                                    {"glUniform1i", {loc("u_tex0"), 0}},
                                    {"glUniform1i", {loc("u_tex1"), 1}}}));
}

TEST_F(LegacyShader, SolidOnlyTurnsBlendingOffAndDiscardsAlphaBelowOne)
{
    m_ctx.blend_on = true;
    // Solid is alpha digit 2, shown as ALPHA_TEST 2, and turns blending off both in GL and in the
    // context's cache.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_solid, ogl_deR_off, ogl_deW_off);
    EXPECT_NE(prefix().find("#define ALPHA_TEST 2\n"), std::string::npos);
    EXPECT_EQ(calls().front(), (gl_call{"glDisable", {GL_BLEND}}));
    EXPECT_FALSE(m_ctx.blend_on);
}

TEST_F(LegacyShader, ARepeatedStateCallMakesNoGLCallAndKeepsTheDirtyBits)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    calls();
    // The dirty bits left by the first call, to show that a repeat neither adds nor clears any.
    const uint32_t dirty = m_ctx.dirty;
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(calls(), std::vector<gl_call>{});
    EXPECT_EQ(m_ctx.dirty, dirty);
    // With the bits cleared, a repeat still sets none, so an unchanged state marks nothing for the
    // next draw.
    m_ctx.dirty = 0;
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(calls(), std::vector<gl_call>{});
    EXPECT_EQ(m_ctx.dirty, 0u);
}

TEST_F(LegacyShader, TheSamplerIsSetOncePerVariant)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    const double first = program();
    EXPECT_EQ(state_calls(),
              (std::vector<gl_call>{{"glUseProgram", {first}}, {"glUniform1i", {loc("u_tex0"), 0}}}));
    // Blending alone keeps the variant; alpha testing is another variant, which gets its own.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    // Opaque and blend share alpha digit 0, so the variant stays: only the blend enable, no bind
    // and no sampler.
    EXPECT_EQ(calls(), (std::vector<gl_call>{{"glEnable", {GL_BLEND}}}));
    // Blend test moves the alpha digit to 1, a new variant that is built, bound and given its
    // sampler.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend_test, ogl_deR_off, ogl_deW_off);
    const double second = program();
    EXPECT_EQ(state_calls(),
              (std::vector<gl_call>{{"glUseProgram", {second}}, {"glUniform1i", {loc("u_tex0"), 0}}}));
    // Back on the first: only the program change and the blend switch.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    // The first variant already has its sampler set, so returning to it sends only the blend
    // disable and the bind.
    EXPECT_EQ(calls(), (std::vector<gl_call>{{"glDisable", {GL_BLEND}}, {"glUseProgram", {first}}}));
}

TEST_F(LegacyShader, GammaIsSentOnceWithTheDisplayGammaAndItsInverse)
{
    // sRGB on sets the gamma digit; u_gamma carries the gamma and its inverse, so a gamma of 2
    // would send 2 and 0.5.
    OGL_set_srgb_on_legacy_shader(1);
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    EXPECT_NE(prefix().find("#define GAMMA 1\n"), std::string::npos);
    EXPECT_EQ(state_calls(),
              (std::vector<gl_call>{{"glUseProgram", {program()}},
                                    {"glUniform2f", {loc("u_gamma"), colr.gamma, 1.0f / colr.gamma}}}));
    // Same state again: no bind and no second u_gamma.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(calls(), std::vector<gl_call>{});
}

// Expected glUniformMatrix4fv arguments: the location, count 1, no transpose, then the 16 floats
// with the translation in elements 12 to 14.
std::vector<double> matrix_call_args(double location, const float* m)
{
    std::vector<double> args{location, 1, GL_FALSE};
    args.insert(args.end(), m, m + 16);
    return args;
}

TEST_F(LegacyShader, MatricesReachANewlyBoundVariantAtTheNextDraw)
{
    // P scales x by 2 and y by 3 and moves by (4, 5, 0); M moves by (10, 20, 30), so P×M moves by
    // (2·10+4, 3·20+5, 30) = (24, 65, 30).
    const float projection[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 4, 5, 0, 1};
    const float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadMatrixf(projection);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadMatrixf(modelview);
    // P x M: the translation (10, 20, 30) scaled by P and moved by P's own.
    const float combined[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 24, 65, 30, 1};
    const std::vector<gl_call> upload{
        {"glUniformMatrix4fv", matrix_call_args(loc("u_mvp_matrix"), combined)},
        {"glUniformMatrix4fv", matrix_call_args(loc("u_modelview_matrix"), modelview)},
        {"glDrawArrays", {GL_TRIANGLES, 0, 3}}};

    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    calls();
    // The first draw after a bind uploads mvp, then modelview, then draws; the second draw, with
    // nothing changed, only draws.
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(calls(), upload);
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(calls(), (std::vector<gl_call>{{"glDrawArrays", {GL_TRIANGLES, 0, 3}}}));
    // Another variant, the matrices unchanged: they are uploaded to it all the same.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_test, ogl_deR_off, ogl_deW_off);
    // The new variant's build and bind are discarded so only the draw's calls are compared.
    calls();
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(calls(), upload);
}

TEST_F(LegacyShader, AVariantWithoutTheMatrixUniformsGetsNoUpload)
{
    // The fake gives no location for these names, so the one unit's sampler is never set and the
    // modelview upload is skipped at the draw.
    gl_shader_fake::missing = {"u_modelview_matrix", "u_tex0"};
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(state_calls(), (std::vector<gl_call>{{"glUseProgram", {program()}}}));
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    const std::vector<gl_call> made = calls();
    // Only the mvp upload and the draw call remain.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].args[0], loc("u_mvp_matrix"));
}
} // namespace
