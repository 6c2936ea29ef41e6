// labels: xvfb
// The debug pictures on a real driver (Mesa under Xvfb): the atlas's layout of one texture read back from
// the window, and the spherical-harmonics picture of an RGB function beside its projection, in the shared
// image buffer and in the texture manager.
#include "core/OGL/OGL_atlas.h"
#include "core/OGL/OGL_sh.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_shader.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/tman.h"
#include "core/types/hl_globals.h"
#include "external/WIN/WIN_window.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Opens the Mesa window once for the whole suite. SetUp skips a test when no X server is named.
// TearDown unbinds shaders and unloads texture 4, where the harmonics test finds its picture
// loaded, so no test inherits it.
class DebugPicturesOnMesa : public testing::Test
{
protected:
    static void SetUpTestSuite() { mesa_window_open(true, true); }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
    }
    void TearDown() override
    {
        OGL_shader::unbind_shaders();
        tman.unload_texture(4);
    }
    static void TearDownTestSuite() { mesa_window_close(); }
};

// The frame holds MESA_W pixels per row at four bytes each, so pixel (x, y) starts at (y * MESA_W
// + x) * 4; for example (1, 0) starts at byte 4. The fourth byte is not compared.
std::array<int, 3> rgb_at(const std::vector<unsigned char>& rgba, int x, int y)
{
    const size_t at = (size_t(y) * MESA_W + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

TEST_F(DebugPicturesOnMesa, TheAtlasLayoutShowsTheTextureInBlueAndEachSlotInsideInBlack)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(100, 50, 1, 0);
    atlas.reserve_slot(100, 40, 2, 0);
    atlas.calculate_locations();
    mesa_window_2d();
    // Clearing to grey first means a probe that reads pure black or pure blue was drawn by
    // debug_draw_tex, not left over from the clear.
    mesa_window_clear(0.5f);
    // Fog and lighting are off and alpha is opaque, so the colours read back are the ones drawn.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    atlas.debug_draw_tex(0);
    const std::vector<unsigned char> frame = mesa_window_read();
    const std::array<int, 3> black{0, 0, 0}, blue{0, 0, 255};
    struct probe
    {
        int x, y;
        std::array<int, 3> colour;
    };
    // The texture is 256 x 64; slot 1 covers (0, 0)-(100, 50), slot 2 (101, 0)-(201, 40).
    const probe probes[] = {
        {50, 25, black},   {150, 20, black}, // insides of the slots
        {0, 10, blue},     {99, 10, blue},   // slot 1's outer pixel columns
        {100, 10, blue},   {101, 10, blue},  // the gutter and slot 2's first column
        {150, 45, blue},   {250, 60, blue},  // texture beyond the slots
        {300, 300, black}, {700, 500, black} // the atlas area beyond the texture
    };
    for (const probe& p : probes)
        EXPECT_EQ(rgb_at(frame, p.x, p.y), p.colour) << p.x << ", " << p.y;
}

// Red follows the direction's z, so it is 0 over the whole lower half of the sphere.
float red_of(const float* d, void*)
{
    return std::max(0.0f, d[2]);
}
// Green runs from 0 at x = -1 to 1 at x = 1; blue is a constant 0.25.
float green_of(const float* d, void*)
{
    return 0.5f + 0.5f * d[0];
}
float blue_of(const float*, void*)
{
    return 0.25f;
}

// Scales to 0..255, clamps, then truncates: 0.25 gives 63.75 and so 63. A projection that
// undershoots below 0 or overshoots above 1 lands on 0 or 255.
unsigned char byte_of(double v)
{
    return static_cast<unsigned char>(std::clamp(v * 255.0, 0.0, 255.0));
}

TEST_F(DebugPicturesOnMesa, TheHarmonicsPictureShowsTheFunctionsBesideTheirProjections)
{
    // With g_debug set, SH_make_basis_rgb also writes the picture into scratch_array and texture
    // 4, as the checks below show. Both globals are put back to 0 and 100 straight after the call,
    // so later tests see those values.
    g_debug.value = 1;
    g_sh_sample_count.value = 500;
    float cr[16], cg[16], cb[16];
    SH_make_basis_rgb(red_of, green_of, blue_of, nullptr, nullptr, nullptr, cr, cg, cb);
    g_debug.value = 0;
    g_sh_sample_count.value = 100;

    const SH_function f[3] = {red_of, green_of, blue_of};
    const float* c[3] = {cr, cg, cb};
    for (int row : {0, 77, 128, 255})
        for (int col : {0, 100, 256, 511})
        {
            // 0.703125 is both 180 / 256 and 360 / 512. Row 0 is latitude -90 and row 128 the
            // equator; column 0 is longitude -180 and column 256 is 0. So (128, 256) looks along
            // (1, 0, 0).
            const double lat = (0.703125 * row - 90) * M_PI / 180, lon = (0.703125 * col - 180) * M_PI / 180;
            const float dir[3] = {float(std::cos(lon) * std::cos(lat)), float(std::sin(lon) * std::cos(lat)),
                                  float(std::sin(lat))};
            float basis[16];
            SH_basis(dir[0], dir[1], dir[2], basis);
            for (int ch = 0; ch < 3; ++ch)
            {
                double rebuilt = 0;
                // The projection at this direction is the dot product of the 16 coefficients with
                // the 16 basis values there.
                for (int i = 0; i < 16; ++i)
                    rebuilt += double(c[ch][i]) * basis[i];
                // Each picture row is 1024 RGB pixels: columns 0..511 show the function and
                // 512..1023 its projection. The tolerance of 1 covers rounding between this double
                // sum and the picture's own.
                const unsigned char* line = scratch_array + size_t(row) * 1024 * 3;
                EXPECT_NEAR(line[col * 3 + ch], byte_of(f[ch](dir, nullptr)), 1) << row << " " << col;
                EXPECT_NEAR(line[(512 + col) * 3 + ch], byte_of(rebuilt), 1) << row << " " << col;
            }
        }
    ASSERT_TRUE(tman.tex_loaded(4));
    EXPECT_EQ(tman.get_path(4), "debug_spectrum");
    EXPECT_EQ(tman.tex_dx_tot(4), 1024.0f);
    EXPECT_EQ(tman.tex_dy_tot(4), 256.0f);
    std::vector<unsigned char> texels(1024 * 256 * 3);
    tman.bind_ref(4, 0, 0);
    // Pack alignment 1 keeps the read-back rows tightly packed, matching the 1024 * 256 * 3 buffer
    // byte for byte.
    g_tex_gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_tex_gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), scratch_array)) << "the texture holds the picture";
}
TEST_F(DebugPicturesOnMesa, AnEmptySampleSetShowsItsProjectionBlack)
{
    // No samples: every coefficient is not a number, and the picture's right half stays black.
    g_debug.value = 1;
    g_sh_sample_count.value = 0;
    float cr[16], cg[16], cb[16];
    SH_make_basis_rgb(blue_of, blue_of, blue_of, nullptr, nullptr, nullptr, cr, cg, cb);
    g_debug.value = 0;
    g_sh_sample_count.value = 100;
    EXPECT_TRUE(std::isnan(cr[0]));
    const unsigned char* line = scratch_array + size_t(100) * 1024 * 3;
    // All three channels use blue_of here, so the left half's red byte is byte_of(0.25), that is
    // 63, even with no samples.
    EXPECT_EQ(line[10 * 3], byte_of(0.25));
    for (int col : {512, 700, 1023})
        EXPECT_EQ(line[col * 3 + 2], 0) << col;
}
} // namespace
