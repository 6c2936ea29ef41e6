// labels: unit
// The anti-aliased line texture's pixel functions and the nine levels it uploads, and the alpha mask made
// from a texture read back from GL (both over a recording GL table).
#include "core/TEX/TEX_aa_lines.h"
#include "core/TEX/TEX_alpha_mask.h"
#include "core/TEX/tman.h"
#include "tests/tex/TEX_gl_stub_fixture.h"

#include <gtest/gtest.h>

namespace
{
using LineTexture = TexManagerTest;
using AlphaMask = TexManagerTest;

// The expectations pin the edges: circle_func gives 255 at the centre with 0.1 as its third
// argument, 127 with 0 there or with 0.1 a quarter off the centre, and 0 at the corner;
// square_func is 255 at x 0.75 and y 0.25 but 0 at x 0.76 or y 0.24, so those two values are the
// last covered ones.
TEST(LinePixels, DiscAndSquareEdges)
{
    EXPECT_EQ(circle_func(0.5f, 0.5f, 0.0f), 127);
    EXPECT_EQ(circle_func(0.5f, 0.75f, 0.1f), 127);
    EXPECT_EQ(circle_func(0.5f, 0.5f, 0.1f), 255);
    EXPECT_EQ(circle_func(1.0f, 1.0f, 0.1f), 0);
    EXPECT_EQ(square_func(0.75f, 0.25f), 255);
    EXPECT_EQ(square_func(0.76f, 0.5f), 0);
    EXPECT_EQ(square_func(0.5f, 0.24f), 0);
}

TEST_F(LineTexture, EveryLevelIsDrawnAnew)
{
    setup_texture(5);
    // The nine levels go up smallest first: call i sets level 8 - i, width 1 << i and height half
    // of that but at least 1, so i = 0 is level 8 at 1 x 1 and i = 8 is level 0 at 256 x 128.
    ASSERT_EQ(gl.sub_images.size(), 9u);
    std::vector<tex_gl_call> subs = gl.calls_of("glTexSubImage2D");
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(subs[i].args[1], 8 - i);
        EXPECT_EQ(subs[i].args[4], 1 << i);
        EXPECT_EQ(subs[i].args[5], std::max(1, (1 << i) / 2));
    }
    EXPECT_EQ(gl.sub_images[0], std::vector<unsigned char>{128});
    EXPECT_EQ(gl.sub_images[1], (std::vector<unsigned char>{128, 128}));
    // Level 6 is 4 x 2 at one byte per texel, so its eight bytes are two rows of four.
    EXPECT_EQ(gl.sub_images[2], (std::vector<unsigned char>{255, 0, 255, 0, 0, 0, 0, 0}));
    const std::vector<unsigned char> low = {202, 202, 0, 0, 255, 255, 0, 0};
    // Level 5 is 8 x 4 = 32 bytes: rows 0 and 1 hold the same eight values and rows 2 and 3 are
    // all zero.
    const std::vector<unsigned char>& level5 = gl.sub_images[3];
    ASSERT_EQ(level5.size(), 32u);
    EXPECT_EQ(std::vector<unsigned char>(level5.begin(), level5.begin() + 8), low);
    EXPECT_EQ(std::vector<unsigned char>(level5.begin() + 8, level5.begin() + 16), low);
    EXPECT_EQ(std::vector<unsigned char>(level5.begin() + 16, level5.end()),
              std::vector<unsigned char>(16, 0));

    const std::vector<unsigned char>& level0 = gl.sub_images[8];
    ASSERT_EQ(level0.size(), 256u * 128u);
    // Level 0 is stored row by row, 256 bytes a row, one byte per texel.
    auto at = [&](int row, int column) { return level0[static_cast<size_t>(row * 256 + column)]; };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(31, 31), 255);
    EXPECT_EQ(at(32, 32), 255);
    // Columns 127 and 192 and row 64 lie just outside the lit block, columns 128 to 191 of rows 0
    // to 63.
    for (int row : {0, 63, 64, 127})
        for (int column : {127, 128, 191, 192})
            EXPECT_EQ(at(row, column), row <= 63 && column >= 128 && column <= 191 ? 255 : 0)
                << row << ", " << column;
    EXPECT_EQ(tman.get_path(5), "aa-lines");
    EXPECT_EQ(tman.fetch_ref(5)->flags, 0x200443);
}

TEST_F(LineTexture, ABuildAgainRefillsTheSameObject)
{
    setup_texture(5);
    // A second build must keep the same TEX_obj and generate no second GL name.
    TEX_obj* first = tman.fetch_ref(5);
    setup_texture(5);
    EXPECT_EQ(tman.fetch_ref(5), first);
    EXPECT_EQ(gl.calls_of("glGenTextures").size(), 1u);
}

TEST_F(AlphaMask, RedBecomesInverseAlphaOverBlack)
{
    ASSERT_EQ(tman.load_texture_mem_idx(40, 0x402, nullptr, 4, 4, 1, "mask"), 40);
    // Red 255 everywhere but one pixel of red 0 in the middle.
    gl.readback.assign(4 * 4 * 4, 255);
    // Four bytes per pixel, so byte (1 * 4 + 1) * 4 = 20 is the red channel of the pixel at row 1,
    // column 1.
    gl.readback[(1 * 4 + 1) * 4] = 0;
    for (int blur : {0, 1})
    {
        SCOPED_TRACE(blur);
        // Cleared each pass so the check below sees only this build's single upload.
        gl.sub_images.clear();
        TEX_make_alpha_mask(40, blur);
        ASSERT_EQ(gl.sub_images.size(), 1u);
        const std::vector<unsigned char>& out = gl.sub_images[0];
        auto alpha = [&](int row, int column)
        { return out[static_cast<size_t>((row * 4 + column) * 4 + 3)]; };
        // Whatever the red was, the mask's colour channels all come out zero; only alpha carries
        // it.
        for (size_t pixel = 0; pixel < 16; ++pixel)
            EXPECT_EQ(out[pixel * 4] + out[pixel * 4 + 1] + out[pixel * 4 + 2], 0);
        EXPECT_EQ(alpha(0, 0), 0);
        // Blurred in row order: (1, 1) sees nine alphas with one of 255, (1, 2) the blurred 28 beside it.
        EXPECT_EQ(alpha(1, 1), blur ? 255 / 9 : 255);
        EXPECT_EQ(alpha(1, 2), blur ? 28 / 9 : 0);
        EXPECT_EQ(alpha(3, 3), 0);
    }
    // One textured-state call per mask build, two builds in the loop.
    EXPECT_EQ(gl.calls_of("set_textured_state").size(), 2u);
}
} // namespace
