// labels: xvfb
// Textures on a real X server with Mesa: start-up's memory textures and the line texture's levels as GL
// holds them, a memory picture with odd rows read back unchanged, a missing texture bound as the grey one
// and the alpha mask made in video memory.
#include "core/TEX/TEX_alpha_mask.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/tman.h"
#include "core/types/hl_reno.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_window.h"
#include "tests/support/test_support.h"
#include "tests/tex/tex_fixture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Queries the texture bound to GL_TEXTURE_2D. The -1 remains if the query fails, since GL leaves
// the output unwritten on error.
int level_parameter(int level, GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

// Pack alignment 1 makes GL write rows tightly, so a 3-pixel RGB row takes 9 bytes rather than 12.
// The 0xEE fill marks any byte GL did not write, and bytes must cover the whole level.
std::vector<unsigned char> read_level(int level, GLenum format, size_t bytes)
{
    std::vector<unsigned char> out(bytes, 0xEE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// An RGB PNG file of width x height in `dir`, every pixel (200, 100, 50); its path. Loaded raw (0x400000),
// so that no gamma correction changes the values.
std::string write_png(const test_temp_dir& dir, int width, int height)
{
    std::string row;
    for (int x = 0; x < width; ++x)
        row += "\xC8\x64\x32";
    const std::string path = dir + "picture.png";
    // Bit depth 8 with PNG colour type 2 gives an RGB file, made of one copy of the same row per
    // line of height.
    EXPECT_TRUE(test_write_file(path, png_file(width, height, 8, 2, std::vector<std::string>(height, row))));
    return path;
}

class TexturesOnGL : public testing::Test
{
protected:
    // Runs once for the whole suite. Without DISPLAY nothing is opened and s_made stays false;
    // TEX_init runs only when the first window was made.
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        MACIBM_open_display();
        s_made = MACIBM_make_first_window();
        reno.tex_res = 5; // as start-up sets it
        if (s_made)
            tman.TEX_init();
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        // The manager keeps its textures to the end of the program; these go while their context lives.
        for (int ref : {1, 2, 3, 5})
            tman.unload_texture(ref);
        MACIBM_close_windows();
    }
    void SetUp() override
    {
        // The skip comes before the assert, so a missing X server skips each test, while a failed
        // window fails each one.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        // Each test starts with an empty bind cache.
        TEX_reset_bind();
    }
    static bool s_made;
};
bool TexturesOnGL::s_made = false;

TEST_F(TexturesOnGL, TheRenderLayerFilledTheTable)
{
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // The texture code's recorded limit matches the server's own GL_MAX_TEXTURE_SIZE.
    EXPECT_EQ(g_tex_gl.max_texture_size, max_size);
    EXPECT_EQ(g_tex_gl.texture_rg, 1);
}

TEST_F(TexturesOnGL, StartUpTexturesLiveInVideoMemory)
{
    const struct
    {
        int ref;
        GLint internal;
        unsigned char first_byte;
    } fixed[] = {{3, GL_RGB, 130}, {1, GL_RGBA, 0}, {2, GL_RGBA, 255}};
    // Refs 3, 1 and 2 are 2 x 2 textures: grey RGB reading 130, then black and white RGBA reading
    // 0 and 255 in their first byte.
    for (const auto& f : fixed)
    {
        SCOPED_TRACE(f.ref);
        tman.bind_ref(f.ref, 0, 0);
        EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 2);
        EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 2);
        EXPECT_EQ(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT), f.internal);
        EXPECT_EQ(read_level(0, GL_RGBA, 16)[0], f.first_byte);
    }
    tman.bind_ref(1, 0, 0);
    EXPECT_EQ(read_level(0, GL_RGBA, 16)[3], 255); // black is opaque
}

TEST_F(TexturesOnGL, TheLineTextureHoldsNineDrawnLevels)
{
    tman.bind_ref(5, 0, 0);
    // A full chain at 256 x 128: the width halves 8 times to reach 1, so level 8 is 1 x 1, and the
    // height stays at 1 from level 7. Level 6 is 4 x 2, which is 8 alpha bytes.
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 128);
    EXPECT_EQ(level_parameter(8, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(level_parameter(8, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(read_level(6, GL_ALPHA, 8), (std::vector<unsigned char>{255, 0, 255, 0, 0, 0, 0, 0}));
    std::vector<unsigned char> level0 = read_level(0, GL_ALPHA, 256 * 128);
    // Indexed as row * 256 + column: texel (31, 31) and row 10 column 150 are drawn, while row 100
    // column 150 is not.
    EXPECT_EQ(level0[31 * 256 + 31], 255);
    EXPECT_EQ(level0[10 * 256 + 150], 255);
    EXPECT_EQ(level0[100 * 256 + 150], 0);
}

TEST_F(TexturesOnGL, OddRowsComeBackUnchanged)
{
    // 3 x 5 RGB is 45 bytes in 9-byte rows, which are not a multiple of 4. picture stays as the
    // expected bytes, while pixels is the buffer handed to the manager.
    std::vector<unsigned char> picture(3 * 5 * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<unsigned char>(i * 5);
    auto* pixels = static_cast<unsigned char*>(std::malloc(picture.size()));
    std::memcpy(pixels, picture.data(), picture.size());
    ASSERT_EQ(tman.load_texture_mem_idx(60, 0x401, pixels, 3, 5, 1, "odd rows"), 60);
    tman.bind_ref(60, 0, 0);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(read_level(0, GL_RGB, picture.size()), picture);
    tman.unload_texture(60);
}

TEST_F(TexturesOnGL, AMissingTextureBindsTheGreyTexture)
{
    // The file does not exist, so the load returns 0. Ref 470 then binds g_blank_gray, whose 2 x 2
    // RGB level reads as 12 bytes of 130.
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 470, 0x240482, 2, "Resources/none/map.png"), 0);
    tman.bind_ref(470, 0, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), g_blank_gray);
    EXPECT_EQ(read_level(0, GL_RGB, 12), std::vector<unsigned char>(12, 130));
    tman.unload_texture(470);
}

TEST_F(TexturesOnGL, AFilePictureIsPaddedToPowersOfTwo)
{
    test_temp_dir dir("gl_png");
    const std::string path = write_png(dir, 300, 200);
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x640401, 2, path), 470);
    tman.bind_ref(470, 0, 0);
    // 300 x 200 rounds up to 512 x 256, while tex_dx_vis reports the picture's own width of 300.
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(tman.tex_dx_vis(470), 300.0f);
    std::vector<unsigned char> level = read_level(0, GL_RGB, 512 * 256 * 3);
    // The picture sits in the bottom-left corner with zeros around it.
    EXPECT_EQ(level[0], 200);
    EXPECT_EQ(level[299 * 3 + 1], 100);
    EXPECT_EQ(level[300 * 3], 0);
    EXPECT_EQ(level[(200 * 512) * 3], 0);
    tman.unload_texture(470);
}

TEST_F(TexturesOnGL, ASmallSizeLimitHalvesThePicture)
{
    test_temp_dir dir("gl_png");
    const std::string path = write_png(dir, 300, 200);
    const int real_limit = g_tex_gl.max_texture_size;
    g_tex_gl.max_texture_size = 256;
    const int ref = tman.load_texture(tex_fail_silent, 471, 0x640401, 2, path);
    // The limit is put back before the assert, since a failing ASSERT returns from the test and
    // would leave the global at 256.
    g_tex_gl.max_texture_size = real_limit;
    ASSERT_EQ(ref, 471);
    tman.bind_ref(471, 0, 0);
    // A width of 300 would need 512, which is over 256, so the picture is halved to 150 x 100 and
    // padded to 256 x 128.
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 128);
    EXPECT_EQ(tman.tex_dx_vis(471), 150.0f);
    EXPECT_EQ(tman.tex_dy_vis(471), 100.0f);
    EXPECT_EQ(read_level(0, GL_RGB, 256 * 128 * 3)[0], 200);
    tman.unload_texture(471);
}

TEST_F(TexturesOnGL, TheAlphaMaskIsMadeInVideoMemory)
{
    auto* pixels = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
    for (int pixel = 0; pixel < 16; ++pixel)
    {
        // Pixel 5 has red 0 and every other pixel has red 255, all with green and blue 77 and
        // alpha 255.
        pixels[pixel * 4] = pixel == 5 ? 0 : 255;
        pixels[pixel * 4 + 1] = pixels[pixel * 4 + 2] = 77;
        pixels[pixel * 4 + 3] = 255;
    }
    ASSERT_EQ(tman.load_texture_mem_idx(61, 0x402, pixels, 4, 4, 1, "mask"), 61);
    TEX_make_alpha_mask(61, 0);
    TEX_reset_bind();
    tman.bind_ref(61, 0, 0);
    // Read back from GL rather than from the loaded pixels, so the checks see what video memory
    // holds after the mask.
    std::vector<unsigned char> out = read_level(0, GL_RGBA, 64);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[5 * 4 + 3], 255);
    tman.unload_texture(61);
}
} // namespace
