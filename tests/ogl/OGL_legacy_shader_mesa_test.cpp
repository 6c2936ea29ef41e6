// labels: xvfb
// The fixed-function emulation on a real driver (Mesa under Xvfb): every variant of the family without tone
// mapping (whose include is not built in) compiles and links with the uniforms its flags call for, the
// installer's states among them; and the alpha modes keep or discard fragments as they say, read back
// with glReadPixels.
#include "core/OGL/OGL_legacy_shader.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_shader_conditional.h"
#include "external/WIN/WIN_window.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cstdlib>
#include <string>

namespace
{
using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
using clear_color_fn = void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
using clear_fn = void(GLAPIENTRY*)(GLbitfield);

class LegacyShaderOnMesa : public testing::Test
{
protected:
    static void SetUpTestSuite() { mesa_window_open(false, false); }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_NE(glExt.glCreateProgram, nullptr);
    }
};

TEST_F(LegacyShaderOnMesa, EveryVariantWithoutToneMappingBuildsWithTheUniformsOfItsFlags)
{
    OGL_shader_conditional& family = OGL_legacy_shader_family();
    for (uint64_t key = 0; key < 144; ++key)
    {
        int flags[6];
        family.flags_from_id(key, flags);
        const int num_tu = flags[1], gamma = flags[2], lit = flags[3], tone_mapping = flags[4];
        if (tone_mapping)
            continue;
        SCOPED_TRACE("key " + std::to_string(key));
        OGL_shader* variant = family.bind(key);
        GLint linked = GL_FALSE;
        glExt.glGetProgramiv(variant->get_gl_id(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_NE(variant->get_uniform_loc(3), -1);               // u_mvp_matrix
        EXPECT_EQ(variant->get_uniform_loc(0) != -1, num_tu > 0); // u_tex0
        EXPECT_EQ(variant->get_uniform_loc(1) != -1, num_tu > 1); // u_tex1
        EXPECT_EQ(variant->get_uniform_loc(2) != -1, gamma == 1); // u_gamma
        // The modelview feeds the clip vertex always, and the normal when lit.
        EXPECT_NE(variant->get_uniform_loc(4), -1) << "lit " << lit;
    }
    OGL_shader::unbind_shaders();
}

struct alpha_case
{
    const char* label;
    ogl_al_mode mode;
    float alpha;
    bool drawn;
};

const alpha_case k_alpha_cases[] = {
    {"opaque_half", ogl_al_opaque, 0.5f, true}, {"test_zero", ogl_al_test, 0.0f, false},
    {"test_half", ogl_al_test, 0.5f, true},     {"blend_test_zero", ogl_al_blend_test, 0.0f, false},
    {"solid_half", ogl_al_solid, 0.5f, false},  {"solid_almost", ogl_al_solid, 0.99f, false},
    {"solid_one", ogl_al_solid, 1.0f, true},
};

TEST_F(LegacyShaderOnMesa, AlphaModesKeepOrDiscardFragments)
{
    auto read_pixels = reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"));
    auto clear_color = reinterpret_cast<clear_color_fn>(WIN_gl_get_proc("glClearColor"));
    auto clear = reinterpret_cast<clear_fn>(WIN_gl_get_proc("glClear"));
    ASSERT_NE(read_pixels, nullptr);
    OGL_Viewport(0, 0, 400, 100);
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadIdentity();
    OGL_Ortho(0, 400, 0, 100, -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
    clear_color(0, 0, 1, 1);
    clear(GL_COLOR_BUFFER_BIT);

    const int count = int(sizeof(k_alpha_cases) / sizeof(k_alpha_cases[0]));
    for (int i = 0; i < count; ++i)
    {
        const float x = 10.0f + 50.0f * i;
        // Clockwise, like the 2-D drawing: every window starts with clockwise front faces and back faces
        // culled.
        const float quad[8] = {x, 10, x, 50, x + 40, 10, x + 40, 50};
        OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, k_alpha_cases[i].mode, ogl_deR_off, ogl_deW_off);
        // Blending would mix in the background; the point here is which fragments survive.
        OGL_set_blending(false);
        OGL_Color4f(1, 0, 0, k_alpha_cases[i].alpha);
        __OGL_set_pointers_uncached(0, 0, quad, 2, 0, 0, 0, 0, 0, 0);
        glExt.glEnableVertexAttribArray(0);
        OGL_DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(k_alpha_cases[i].label);
        unsigned char pixel[4] = {};
        read_pixels(30 + 50 * i, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], k_alpha_cases[i].drawn ? 255 : 0);
        EXPECT_EQ(pixel[2], k_alpha_cases[i].drawn ? 0 : 255);
    }
    glExt.glDisableVertexAttribArray(0);
    OGL_shader::unbind_shaders();
}
} // namespace
