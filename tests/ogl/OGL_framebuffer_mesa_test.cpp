// labels: xvfb
// Framebuffers on a real driver (Mesa under Xvfb): every target renders where it should (2-D texture, cube
// face, 3-D slice, array layer, the five-target G-buffer), brackets nest and restore the window state,
// reused textures are not attached or checked again, blits take the fast or the quad path as the targets
// allow (the window's multisampling through the stubbed sample count), the status report, mipmaps at each
// end and the legacy shader's gamma variant inside a float-colour framebuffer.
#include "core/OGL/OGL_framebuffer.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_shader.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/tman.h"
#include "core/files/UTL_cmdline.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_wins.h"
#include "external/WIN/WIN_window.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
using clear_color_fn = void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
using clear_fn = void(GLAPIENTRY*)(GLbitfield);

// Counters behind the entry points whose calls the tests count; each forwards to the driver.
int s_status_checks = 0, s_texture_attaches = 0, s_blits = 0, s_mipmaps = 0;
// Driver entry points saved by SetUp before the counting wrappers replace them in glExt. The
// wrappers call through these, and TearDown puts them back. A null s_real_status tells TearDown
// that SetUp never got past the display check.
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC s_real_status = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC s_real_attach = nullptr;
PFNGLBLITFRAMEBUFFEREXTPROC s_real_blit = nullptr;
PFNGLGENERATEMIPMAPEXTPROC s_real_mipmap = nullptr;
// The sample count stub_fsaa reports once a blit case installs it as the window's query.
int s_fsaa_level = 0;

// Each wrapper increments its own counter and then forwards, so GL behaves as before while tests
// count calls since the last reset.
GLenum GLAPIENTRY counting_status(GLenum target)
{
    ++s_status_checks;
    return s_real_status(target);
}
void GLAPIENTRY counting_attach(GLenum target, GLenum point, GLenum tex_target, GLuint tex, GLint level)
{
    ++s_texture_attaches;
    s_real_attach(target, point, tex_target, tex, level);
}
void GLAPIENTRY counting_blit(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h,
                              GLbitfield m, GLenum filter)
{
    ++s_blits;
    s_real_blit(a, b, c, d, e, f, g, h, m, filter);
}
void GLAPIENTRY counting_mipmap(GLenum target)
{
    ++s_mipmaps;
    s_real_mipmap(target);
}
int stub_fsaa()
{
    return s_fsaa_level;
}

// The two entry points are looked up through the window's loader on each call. The clear affects
// the bound draw framebuffer with alpha 1, so every colour checked below has alpha 255.
void clear_to(float r, float g, float b)
{
    reinterpret_cast<clear_color_fn>(WIN_gl_get_proc("glClearColor"))(r, g, b, 1);
    reinterpret_cast<clear_fn>(WIN_gl_get_proc("glClear"))(GL_COLOR_BUFFER_BIT);
}

// The pixel at (x, y) of the framebuffer bound for reading.
std::array<int, 4> pixel_at(int x, int y)
{
    unsigned char p[4] = {};
    // One texel read as unsigned bytes, so a channel cleared to 1.0 reads back as 255.
    reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"))(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                                                      p);
    return {p[0], p[1], p[2], p[3]};
}

// Queries whatever framebuffer is bound to GL_FRAMEBUFFER_EXT at the time. value starts at -1 in
// case the query writes nothing.
GLint attachment_param(GLenum point, GLenum param)
{
    GLint value = -1;
    glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, point, param, &value);
    return value;
}

// Returns 0 for a ref the texture manager does not know. Since GL never names a texture 0, a
// missing texture fails the comparison.
unsigned tex_name(int ref)
{
    TEX_obj* tex = tman.get_known_obj(ref);
    return tex == nullptr ? 0 : tex->gl_name;
}

const std::array<int, 4> k_red{255, 0, 0, 255}, k_green{0, 255, 0, 255}, k_blue{0, 0, 255, 255};

// One window for every suite of the program, closed at the end.
class MesaWindow : public testing::Environment
{
public:
    void SetUp() override { mesa_window_open(true, true); }
    void TearDown() override { mesa_window_close(); }
};

// Registered at static initialisation, so gtest runs its SetUp before the first test and its
// TearDown after the last; gtest owns the object from here on.
testing::Environment* const s_window = testing::AddGlobalTestEnvironment(new MesaWindow);

class FramebufferOnMesa : public testing::Test
{
protected:
    // Without an X server every test is skipped before any entry point is swapped, which leaves
    // TearDown with nothing to restore.
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_NE(glExt.glGenFramebuffersEXT, nullptr);
        s_real_status = glExt.glCheckFramebufferStatusEXT;
        s_real_attach = glExt.glFramebufferTexture2DEXT;
        s_real_blit = glExt.glBlitFramebufferEXT;
        s_real_mipmap = glExt.glGenerateMipmapEXT;
        glExt.glCheckFramebufferStatusEXT = counting_status;
        glExt.glFramebufferTexture2DEXT = counting_attach;
        glExt.glBlitFramebufferEXT = counting_blit;
        glExt.glGenerateMipmapEXT = counting_mipmap;
        // Counters are reset only after all wrappers are installed. Calls made while the window is
        // set up below are counted but cleared by each test before it counts.
        s_status_checks = s_texture_attaches = s_blits = s_mipmaps = 0;
        m_frameblit = glExt.frameblit_avail;
        mesa_window_2d();
        // The window starts black so a later check can tell a window that was not drawn into.
        clear_to(0, 0, 0);
    }
    void TearDown() override
    {
        if (s_real_status == nullptr)
            return;
        glExt.glCheckFramebufferStatusEXT = s_real_status;
        glExt.glFramebufferTexture2DEXT = s_real_attach;
        glExt.glBlitFramebufferEXT = s_real_blit;
        glExt.glGenerateMipmapEXT = s_real_mipmap;
        glExt.frameblit_avail = m_frameblit;
        // The real sample-count query comes back here because the blit cases replace it with
        // stub_fsaa.
        OGL_framebuffer::s_window_fsaa = OGL_actual_fsaa;
        OGL_shader::unbind_shaders();
        // The textures stay with the manager after their framebuffers; every test here uses refs 300 to 399.
        for (int ref = 300; ref < 400; ++ref)
            tman.unload_texture(ref);
    }

    int m_frameblit = 0;
};

TEST_F(FramebufferOnMesa, ATwoDimensionalTargetIsCompleteAndTakesWhatIsDrawn)
{
    // The first constructor argument is the texture ref the colour target takes, which the manager
    // then names after the "plain" label.
    OGL_framebuffer fbo(300, 2, FBO_ATTACH_DEPTH_RB, 64, 32, 1, 0, 0, "plain", false);
    // The textures are made and attached when rendering first begins, which is why the status and
    // attachment checks follow begin_render.
    fbo.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(s_real_status(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    EXPECT_EQ(attachment_param(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT),
              GLint(tex_name(300)));
    EXPECT_EQ(attachment_param(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT),
              GL_RENDERBUFFER_EXT);
    EXPECT_EQ(tman.get_path(300), "fbo-plain-fbo");
    clear_to(1, 0, 0);
    // The far corner of the 64 × 32 target shows the clear reached its whole size.
    EXPECT_EQ(pixel_at(63, 31), k_red);
    fbo.end_render();
    // After end_render the window is the read framebuffer again and is still black.
    EXPECT_EQ(pixel_at(10, 10), (std::array<int, 4>{0, 0, 0, 255})) << "the window is untouched";
}

TEST_F(FramebufferOnMesa, EachCubeFaceIsAttachedWhenBegunEvenWithReusedTextures)
{
    // Adding 0x20 to 2 makes a cube-map target, as the face attachments checked below show.
    OGL_framebuffer fbo(310, 2 | 0x20, 0, 16, 16, 1, 0, 0, "cube", false);
    const float colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        s_texture_attaches = 0;
        // For a cube target the last argument selects the face, and each begin attaches that face
        // even after the textures exist.
        fbo.begin_render(fbo_begin_token{}, false, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        EXPECT_EQ(s_texture_attaches, 1);
        EXPECT_EQ(
            attachment_param(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT),
            GLint(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face));
        clear_to(colours[face][0], colours[face][1], colours[face][2]);
        const std::array<int, 4> expected{int(colours[face][0] * 255), int(colours[face][1] * 255),
                                          int(colours[face][2] * 255), 255};
        EXPECT_EQ(pixel_at(8, 8), expected);
        fbo.end_render();
    }
    // The textures are made and checked in the first bracket only; the later five reuse them.
    EXPECT_EQ(s_status_checks, 1) << "only the first bracket made the textures";
}

struct layered_case
{
    const char* label;
    int target_bits;
    GLenum layer_param;
};

class LayeredTargets : public FramebufferOnMesa, public testing::WithParamInterface<layered_case>
{
};

TEST_P(LayeredTargets, EachSliceOrLayerTakesItsOwnClear)
{
    const layered_case& c = GetParam();
    // The depth argument 3 gives three slices or layers, and the last begin_render argument picks
    // one.
    OGL_framebuffer fbo(320, 2 | c.target_bits, 0, 8, 8, 3, 0, 0, c.label, false);
    const std::array<int, 4> colours[3] = {k_red, k_green, k_blue};
    for (int layer = 0; layer < 3; ++layer)
    {
        fbo.begin_render(fbo_begin_token{}, false, layer);
        EXPECT_EQ(attachment_param(GL_COLOR_ATTACHMENT0_EXT, c.layer_param), layer);
        clear_to(colours[layer][0] / 255.0f, colours[layer][1] / 255.0f, colours[layer][2] / 255.0f);
        fbo.end_render();
    }
    // Each layer still holds its own colour after the others were drawn.
    for (int layer = 0; layer < 3; ++layer)
    {
        fbo.begin_render(fbo_begin_token{}, false, layer);
        EXPECT_EQ(pixel_at(4, 4), colours[layer]) << "layer " << layer;
        fbo.end_render();
    }
    // The managed texture keeps all three slices or layers.
    EXPECT_EQ(tman.tex_dz_tot(320), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LayeredTargets,
    testing::Values(layered_case{"slices", 0x10, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_3D_ZOFFSET_EXT},
                    layered_case{"layers", 0x30, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER_EXT}),
    [](const testing::TestParamInfo<layered_case>& p) { return std::string(p.param.label); });

TEST_F(FramebufferOnMesa, AGBufferAttachesFiveTexturesAndDrawsIntoAll)
{
    // With FBO_ATTACH_GBUFFER the target takes five textures, at refs 330 to 334.
    OGL_framebuffer fbo(330, 2, FBO_ATTACH_GBUFFER | FBO_ATTACH_DEPTH_RB, 16, 16, 1, 0, 0, "gb", false);
    fbo.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(OGL_framebuffer::mTypeNow, FBO_KIND_GBUFFER);
    EXPECT_EQ(s_real_status(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    const char* suffixes[5] = {"-fbo_gbuf1_alb", "-fbo_gbuf1_mat", "-fbo_gbuf2_nrm", "-fbo_gbuf3_lit",
                               "-fbo_gbuf4_pos"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(attachment_param(GL_COLOR_ATTACHMENT0_EXT + i, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT),
                  GLint(tex_name(330 + i)));
        EXPECT_EQ(tman.get_path(330 + i), std::string("fbo-gb") + suffixes[i]);
    }
    clear_to(0, 1, 0);
    // A clear reaches every draw buffer; the last target (position, two float channels) shows it too.
    reinterpret_cast<void(GLAPIENTRY*)(GLenum)>(WIN_gl_get_proc("glReadBuffer"))(GL_COLOR_ATTACHMENT4_EXT);
    // The green channel is checked because it is the one the clear sets to 1.0.
    EXPECT_EQ(pixel_at(3, 3)[1], 255);
    fbo.end_render();
    // end_render sets the kind back to the window's.
    EXPECT_EQ(OGL_framebuffer::mTypeNow, FBO_KIND_WINDOW_OR_8BIT);
}

TEST_F(FramebufferOnMesa, NestedBracketsRestoreTheOuterTargetAndThenTheWindow)
{
    const wins_class before = wins;
    OGL_framebuffer a(340, 2 | 0x2000, 0, 64, 32, 1, 0, 0, "outer", false);
    // The last argument and the true passed to begin_render make this the split target described
    // below; 1025 / 2 gives 512.
    OGL_framebuffer b(341, 2, 0, 1025, 16, 1, 0, 0, "inner", true);
    a.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(OGL_framebuffer::mTypeNow, FBO_KIND_FLOAT);
    b.begin_render(fbo_begin_token{}, true, 0);
    EXPECT_EQ(OGL_framebuffer::mObjNow, &b);
    EXPECT_EQ(OGL_framebuffer::mTypeNow, FBO_KIND_WINDOW_OR_8BIT);
    // A split target of width 1025 draws 512 wide; its right half starts at 512.
    EXPECT_EQ(wins.scr_w, 512);
    EXPECT_EQ(wins.ortho_l, 512.0f);
    EXPECT_EQ(wins.ortho_r, 1024.0f);
    EXPECT_EQ(wins.ortho_t, 16.0f);
    b.end_render();
    EXPECT_EQ(OGL_framebuffer::mObjNow, &a);
    EXPECT_EQ(OGL_framebuffer::mTypeNow, FBO_KIND_FLOAT);
    // Ending the inner bracket binds the outer framebuffer again and restores its 64 × 32 window
    // state.
    EXPECT_EQ(OGL_current_ctx_for_thread()->cur_fbo, a.gl_name());
    EXPECT_EQ(wins.scr_w, 64);
    EXPECT_EQ(wins.scr_h, 32);
    EXPECT_EQ(wins.ortho_l, 0.0f);
    EXPECT_EQ(wins.ortho_r, 64.0f);
    const float flushes = g_fbo_flushes.value;
    a.end_render();
    // Only ending the outermost bracket counts one flush.
    EXPECT_EQ(g_fbo_flushes.value, flushes + 1);
    EXPECT_EQ(OGL_framebuffer::mObjNow, nullptr);
    // With no bracket open, framebuffer 0, the window, is bound again and the saved window state
    // is back.
    EXPECT_EQ(OGL_current_ctx_for_thread()->cur_fbo, 0u);
    EXPECT_EQ(wins.scr_w, before.scr_w);
    EXPECT_EQ(wins.scr_h, before.scr_h);
    EXPECT_EQ(wins.ortho_r, before.ortho_r);
    EXPECT_EQ(wins.ortho_t, before.ortho_t);
    EXPECT_EQ(wins.ref_off_x, before.ref_off_x);
}

TEST_F(FramebufferOnMesa, ASecondBracketOfUnchangedSizeAttachesAndChecksNothing)
{
    OGL_framebuffer fbo(350, 2, 0, 32, 32, 1, 0, 0, "again", false);
    fbo.begin_render(fbo_begin_token{}, false, 0);
    fbo.end_render();
    EXPECT_EQ(s_status_checks, 1);
    EXPECT_EQ(s_texture_attaches, 1);
    fbo.begin_render(fbo_begin_token{}, false, 0);
    fbo.end_render();
    EXPECT_EQ(s_status_checks, 1);
    EXPECT_EQ(s_texture_attaches, 1);
    // A new size makes the textures again.
    fbo.set_render_size(16, 16, 1);
    fbo.begin_render(fbo_begin_token{}, false, 0);
    EXPECT_EQ(tman.tex_dx_tot(350), 16.0f);
    fbo.end_render();
    EXPECT_EQ(s_status_checks, 2);
}

TEST_F(FramebufferOnMesa, AMipmappedTargetRegeneratesItsMipmapsAtEveryEnd)
{
    // Adding 0x40 to 2 gives the mipmapped target whose mipmaps are counted below.
    OGL_framebuffer fbo(360, 2 | 0x40, 0, 32, 32, 1, 0, 0, "mips", false);
    for (int round = 1; round <= 2; ++round)
    {
        fbo.begin_render(fbo_begin_token{}, false, 0);
        clear_to(0, 0, 1);
        fbo.end_render();
        EXPECT_EQ(s_mipmaps, round);
    }
    // The smallest level holds the colour drawn into the largest.
    unsigned char texel[4] = {};
    tman.bind_ref(360, 0, 0);
    // Level 5 of a 32 × 32 texture is its 1 × 1 level, since 32 >> 5 = 1.
    g_tex_gl.glGetTexImage(GL_TEXTURE_2D, 5, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[2], 255);
    EXPECT_EQ(texel[0], 0);
}

struct blit_case
{
    const char* label;
    int source_flags;
    bool to_window;
    bool no_fbo_blit; // the program was started with "--no_fbo_blit"
    int window_fsaa;
    int blits; // framebuffer blits made
};

class Blits : public FramebufferOnMesa, public testing::WithParamInterface<blit_case>
{
};

TEST_P(Blits, TheColourArrivesByThePathTheTargetsAllow)
{
    const blit_case& c = GetParam();
    // Framebuffer blits are forced on so that only the case's own settings can turn them off.
    glExt.frameblit_avail = 1;
    if (c.no_fbo_blit)
    {
        const char* const argv[] = {"nimbrel-installer", "--no_fbo_blit"};
        UTL_cmdline options;
        // Parsed as a command line would be, then applied to glExt the way startup applies it, so
        // the switch turns framebuffer blits off.
        options.parse_unix(2, argv);
        OGL_apply_capability_switches(glExt, options);
    }
    s_fsaa_level = c.window_fsaa;
    OGL_framebuffer::s_window_fsaa = stub_fsaa;
    OGL_framebuffer source(370, c.source_flags, 0, 32, 32, 1, 0, 0, "source", false);
    OGL_framebuffer destination(371, 2, 0, 32, 32, 1, 0, 0, "destination", false);
    source.begin_render(fbo_begin_token{}, false, 0);
    clear_to(0, 1, 0);
    source.end_render();
    s_blits = 0;
    // A null destination copies to the window.
    source.blit_to(c.to_window ? nullptr : &destination, false, false, false);
    // One blit means the fast path was taken; 0 means the colour came by drawing a quad. The
    // float-colour source, the multisampled window and the switch each force the quad.
    EXPECT_EQ(s_blits, c.blits);
    if (c.to_window)
    {
        // The window is MESA_W x MESA_H; the copy is stretched over all of it.
        EXPECT_EQ(pixel_at(MESA_W / 2, MESA_H / 2), k_green);
        EXPECT_EQ(pixel_at(2, 2), k_green);
    }
    else
    {
        destination.begin_render(fbo_begin_token{}, false, 0);
        EXPECT_EQ(pixel_at(16, 16), k_green);
        destination.end_render();
    }
    // Whichever path is taken, the copy leaves the window bound.
    EXPECT_EQ(OGL_current_ctx_for_thread()->cur_fbo, 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, Blits,
                         testing::Values(blit_case{"eight_bit_to_eight_bit", 2, false, false, 0, 1},
                                         blit_case{"eight_bit_to_window", 2, true, false, 0, 1},
                                         blit_case{"float_to_window_draws_a_quad", 2 | 0x2000, true, false, 0,
                                                   0},
                                         blit_case{"multisampled_window_draws_a_quad", 2, true, false, 1, 0},
                                         blit_case{"no_fbo_blit_draws_a_quad", 2, false, true, 0, 0}),
                         [](const testing::TestParamInfo<blit_case>& p)
                         { return std::string(p.param.label); });

TEST_F(FramebufferOnMesa, TheStatusReportListsEveryAttachment)
{
    OGL_framebuffer fbo(380, 2, FBO_ATTACH_DEPTH_RB, 64, 32, 1, 0, 0, "probe", false);
    fbo.begin_render(fbo_begin_token{}, false, 0);
    GLint rb = attachment_param(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT);
    const std::string id = std::to_string(fbo.gl_name());
    // Every attachment point is listed, and a point with nothing attached shows 0.
    std::string expected =
        "Info for FBO: " + id + " (probe)\n" + "   Attachment GL_COLOR_ATTACHMENT0_EXT: GL_TEXTURE " +
        std::to_string(tex_name(380)) + "\n" + "       Mip level 0: 64 x 32 format = GL_RGBA8\n" +
        "       Red: 8, Green: 8, Blue: 8 Alpha: 8\n" + "       Depth bits: 0 Stencil: 0\n";
    for (int i = 1; i < 5; ++i)
        expected += "   Attachment GL_COLOR_ATTACHMENT" + std::to_string(i) + "_EXT: 0\n";
    expected += "   Attachment GL_STENCIL_ATTACHMENT_EXT: 0\n";
    expected += "   Attachment GL_DEPTH_ATTACHMENT_EXT: GL_RENDERBUFFER " + std::to_string(rb) + "\n" +
                "       64 x 32 format = GL_DEPTH_COMPONENT24_ARB\n" +
                "       Red: 0, Green: 0, Blue: 0 Alpha: 0\n" + "       Depth bits: 24 Stencil: 0\n";
    EXPECT_EQ(OGL_fbo_status_text("probe", GL_FRAMEBUFFER_COMPLETE_EXT), expected);
    // A status other than complete appends a line naming it.
    EXPECT_EQ(OGL_fbo_status_text("probe", GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT),
              expected + "Failed with: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT\n");
    EXPECT_EQ(fbo_status("probe", GL_FRAMEBUFFER_UNSUPPORTED_EXT), "GL_FRAMEBUFFER_UNSUPPORTED_EXT");
    fbo.end_render();
    // The window is no framebuffer object; a null name leaves its place empty.
    EXPECT_EQ(OGL_fbo_status_text(nullptr, GL_FRAMEBUFFER_COMPLETE_EXT),
              "FBO  ID: 0 is not a real FBO object.\n");
}

// Answers false for any name, so the report treats each attachment as not being an object.
GLboolean GLAPIENTRY denies_renderbuffer(GLuint)
{
    return GL_FALSE;
}
GLboolean GLAPIENTRY denies_texture(GLuint)
{
    return GL_FALSE;
}

TEST_F(FramebufferOnMesa, TheReportWarnsOfAttachmentsThatAreNotObjects)
{
    OGL_framebuffer fbo(385, 2, FBO_ATTACH_DEPTH_RB, 8, 8, 1, 0, 0, "odd", false);
    fbo.begin_render(fbo_begin_token{}, false, 0);
    const auto real_is_renderbuffer = glExt.glIsRenderbufferEXT;
    const auto real_is_texture = g_gl11.glIsTexture;
    glExt.glIsRenderbufferEXT = denies_renderbuffer;
    g_gl11.glIsTexture = denies_texture;
    // The report is made while both queries are replaced. They are restored before end_render and
    // before any check, so a failing check cannot leave them in place.
    const std::string text = OGL_fbo_status_text("odd", GL_FRAMEBUFFER_COMPLETE_EXT);
    glExt.glIsRenderbufferEXT = real_is_renderbuffer;
    g_gl11.glIsTexture = real_is_texture;
    fbo.end_render();
    // The warnings end without a line end, so the next attachment's line follows on the same line.
    EXPECT_NE(
        text.find(": GL_TEXTURE " + std::to_string(tex_name(385)) +
                  "\n       WARNING: this is nota valid texture!   Attachment GL_COLOR_ATTACHMENT1_EXT: 0\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\n       WARNING: this is not a valid Render Buffer!"), std::string::npos) << text;
    // The depth renderbuffer's warning comes last, so the report ends on its '!'.
    EXPECT_EQ(text.back(), '!');
}

// Reports every framebuffer as incomplete, so begin_render takes its failure path.
GLenum GLAPIENTRY incomplete_status(GLenum)
{
    return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
}

// Prints what the log holds and the alert's lines, then ends as the fatal alert would.
void print_log_and_alert(const alert_record& alert)
{
    // The log is flushed so the report is in the file before it is read back.
    xer.flush();
    std::ifstream log(testing::TempDir() + "fbo_failure_log.txt");
    std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    std::fprintf(stderr, "alert %d %s | %s | %s\n", alert.mode, alert.line1.c_str(), alert.line3.c_str(),
                 alert.source.c_str());
    // _Exit ends the child with code 1 without running atexit handlers or destructors, the exit
    // the death test expects.
    std::_Exit(1);
}

TEST_F(FramebufferOnMesa, AnIncompleteFramebufferWritesItsReportAndRaisesTheFatalAlert)
{
    // The child starts afresh with a window of its own rather than sharing this one's display connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the child begin_render finds the framebuffer incomplete, writes its report to the log and
    // raises the alert, whose recorder prints both and exits. The pattern requires the report's
    // header, the failure line and the alert's mode and text, in that order.
    EXPECT_EXIT(
        {
            xer.open(testing::TempDir() + "fbo_failure_log.txt");
            MACIBM_alert_set_recorder(print_log_and_alert);
            glExt.glCheckFramebufferStatusEXT = incomplete_status;
            OGL_framebuffer fbo(395, 2, 0, 8, 8, 1, 0, 0, "broken", false);
            fbo.begin_render(fbo_begin_token{}, false, 0);
        },
        testing::ExitedWithCode(1),
        "Info for FBO: [0-9]+ \\(broken\\).*Failed with: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT.*alert 3 "
        "There was a "
        "problem setting up OpenGL. \\| \\(Please send your Nimbrel Installer Log.txt file");
}

TEST_F(FramebufferOnMesa, TheLegacyShaderTakesItsGammaVariantOnlyInsideAFloatColourTarget)
{
    OGL_framebuffer float_fbo(390, 2 | 0x2000, 0, 16, 16, 1, 0, 0, "float", false);
    OGL_framebuffer byte_fbo(391, 2, 0, 16, 16, 1, 0, 0, "byte", false);
    struct inside
    {
        OGL_framebuffer* fbo;
        bool gamma;
    };
    // The three cases are inside a float-colour target, inside an eight-bit target and on the
    // window with no bracket open.
    for (const inside& c : {inside{&float_fbo, true}, inside{&byte_fbo, false}, inside{nullptr, false}})
    {
        if (c.fbo != nullptr)
            c.fbo->begin_render(fbo_begin_token{}, false, 0);
        // Setting the state binds the legacy shader variant that fits the current target.
        OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
        // The bound variant has the gamma uniform exactly when it is the gamma variant.
        EXPECT_EQ(OGL_shader::current_shader->get_uniform_loc(2) != -1, c.gamma);
        // The key for the same state is 6 exactly when the gamma variant is expected, so the key
        // and the bound variant agree in every case.
        EXPECT_EQ(OGL_legacy_shader_key(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque) == 6, c.gamma);
        if (c.fbo != nullptr)
            c.fbo->end_render();
    }
}
} // namespace
