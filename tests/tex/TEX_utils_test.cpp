// Image utilities: storage sizes, downscaling, edge cleaning, chroma key, gradients, copy and composite.
#include "core/TEX/TEX_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEX_image_desc make_desc(unsigned format, int width, int height, int pad = 0, int has_mips = 0)
{
    TEX_image_desc d;
    d.format = format;
    d.width = width;
    d.height = height;
    d.pad = pad;
    d.has_mips = has_mips;
    return d;
}

struct size_case
{
    const char* name;
    unsigned format;
    int width, height, pad, has_mips;
    int bytes;
};

TEST(image_utils, bytes_needed_for_image)
{
    // Padding is added to every row of every mip level: at pad 2, the 8 × 4 levels have rows of
    // 34, 18, 10 and 6 bytes. Block formats round each side up to 4, so a 5 × 5 DXT1 image takes 2
    // × 2 blocks of 8 bytes, and each level below 4 × 4 still costs one whole block. The 4096 case
    // sums 13 levels: 4 × (4^13 − 1) / 3 = 89478484.
    const size_case cases[] = {
        {"rgb row of 300 with pad 4", TEX_GL_RGB, 300, 1, 4, 0, 904},
        {"rgba 8x4 with mips", TEX_GL_RGBA, 8, 4, 0, 1, 128 + 32 + 8 + 4},
        {"rgba 8x4 pad 2 with mips", TEX_GL_RGBA, 8, 4, 2, 1, 4 * 34 + 2 * 18 + 1 * 10 + 1 * 6},
        {"alpha 3x3", TEX_GL_ALPHA, 3, 3, 1, 0, 12},
        {"rg 4x2", TEX_GL_RG, 4, 2, 0, 0, 16},
        {"bgr 2x2", TEX_GL_BGR, 2, 2, 0, 0, 12},
        {"bgra 1x1", TEX_GL_BGRA, 1, 1, 0, 0, 4},
        {"sixteen bytes a pixel", 0x8814, 2, 1, 3, 0, 35},
        {"depth 16 ignores pad", 0x81A5, 2, 2, 7, 0, 8},
        {"dxt1 4x4", TEX_GL_DXT1_RGB, 4, 4, 0, 0, 8},
        {"dxt1 with alpha 8x8 mips", TEX_GL_DXT1_RGBA, 8, 8, 0, 1, 32 + 8 + 8 + 8},
        {"dxt1 partial block", TEX_GL_DXT1_RGB, 5, 5, 0, 0, 32},
        {"dxt3 4x4", TEX_GL_DXT3, 4, 4, 0, 0, 16},
        {"dxt5 8x4 mips", TEX_GL_DXT5, 8, 4, 0, 1, 32 + 16 + 16 + 16},
        {"unknown format", 0, 4, 4, 0, 1, 0},
        {"4096 rgba with mips", TEX_GL_RGBA, 4096, 4096, 0, 1, 89478484},
    };
    for (const size_case& c : cases)
        EXPECT_EQ(TEX_bytes_needed_for_image(make_desc(c.format, c.width, c.height, c.pad, c.has_mips)),
                  c.bytes)
            << c.name;
}

TEST(image_utils, downscale_averages_whole_blocks)
{
    // 4 x 2 RGBA by 2 x 2: exact averages of the two blocks.
    std::vector<unsigned char> rgba(32);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<unsigned char>(i * 4);
    TEX_image_desc d = make_desc(TEX_GL_RGBA, 4, 2);
    // TEX_downscale works in place and updates the descriptor. Channel 0 of the first block
    // averages 0, 16, 64 and 80 to 40, and the second block averages 32, 48, 96 and 112 to 72.
    TEX_downscale(d, rgba.data(), 2, 2);
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.height, 1);
    for (int c = 0; c < 4; ++c)
    {
        // Pixel p holds 16 p + 4 c: the blocks are pixels 0, 1, 4, 5 and 2, 3, 6, 7.
        EXPECT_EQ(rgba[c], 40 + 4 * c) << c;
        EXPECT_EQ(rgba[4 + c], 72 + 4 * c) << c;
    }

    // 3 x 1 GL_ALPHA by 3 x 1: the sum divided by 4 (the next power of two).
    std::vector<unsigned char> alpha{40, 80, 120};
    d = make_desc(TEX_GL_ALPHA, 3, 1);
    TEX_downscale(d, alpha.data(), 3, 1);
    EXPECT_EQ(d.width, 1);
    // 40 + 80 + 120 = 240, and 240 / 4 = 60 rather than the three-pixel mean 80.
    EXPECT_EQ(alpha[0], 60);

    // 5 x 4 RGB by 2 x 2: blocks at columns 0 and 2 of rows 0 and 2; column 4 is ignored.
    std::vector<unsigned char> rgb(5 * 4 * 3);
    // Column 4 is set to 255 so any sample taken from it would push an average above the expected
    // values.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(y * 5 + x) * 3 + c] = static_cast<unsigned char>(x == 4 ? 255 : 10 * x + 50 * y + c);
    d = make_desc(TEX_GL_RGB, 5, 4);
    TEX_downscale(d, rgb.data(), 2, 2);
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.height, 2);
    const int expected[4] = {30, 50, 130, 150}; // (0 + 10 + 50 + 60) / 4, ...
    // Columns 2–3 of rows 0–1 give (20 + 30 + 70 + 80) / 4 = 50. Rows 2–3 add 100 to each column
    // pair, giving 130 and 150.
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(rgb[p * 3], expected[p]) << p;
}

TEST(image_utils, downscale_keeps_the_row_padding)
{
    // 4 x 2 GL_ALPHA rows of 6 bytes: output rows of 2 pixels + 2 pad bytes.
    std::vector<unsigned char> alpha{10, 20, 30, 40, 0, 0, 50, 60, 70, 80, 0, 0};
    // Input rows are 4 pixels plus 2 pad bytes. Halving the width keeps pad 2, so output row two
    // starts at byte 2 + 2 = 4.
    TEX_image_desc d = make_desc(TEX_GL_ALPHA, 4, 2, 2);
    TEX_downscale(d, alpha.data(), 2, 1);
    EXPECT_EQ(d.pad, 2);
    EXPECT_EQ(alpha[0], 15);
    EXPECT_EQ(alpha[1], 35);
    EXPECT_EQ(alpha[4], 55);
    EXPECT_EQ(alpha[5], 75);
}

TEST(image_utils, clean_edge_bleeds_colour_two_pixels_far)
{
    // A single transparent pixel has no opaque neighbour, so nothing changes.
    std::vector<unsigned char> one{9, 9, 9, 0};
    TEX_clean_edge(make_desc(TEX_GL_RGBA, 1, 1), one.data());
    EXPECT_EQ(one, (std::vector<unsigned char>{9, 9, 9, 0}));

    // Row: red opaque, then four transparent pixels of colour (1, 2, 3).
    std::vector<unsigned char> row{200, 0, 0, 255};
    for (int i = 0; i < 4; ++i)
        row.insert(row.end(), {1, 2, 3, 0});
    // Pixels one and two steps from the opaque red take its colour but keep alpha 0. The pixel
    // three steps away keeps its own colour.
    TEX_clean_edge(make_desc(TEX_GL_RGBA, 5, 1), row.data());
    EXPECT_EQ(std::vector<unsigned char>(row.begin() + 4, row.begin() + 8),
              (std::vector<unsigned char>{200, 0, 0, 0}));
    EXPECT_EQ(std::vector<unsigned char>(row.begin() + 8, row.begin() + 12),
              (std::vector<unsigned char>{200, 0, 0, 0}));
    EXPECT_EQ(std::vector<unsigned char>(row.begin() + 12, row.begin() + 16),
              (std::vector<unsigned char>{1, 2, 3, 0}));

    // Two opaque neighbours average with truncation.
    std::vector<unsigned char> mix{10, 0, 0, 255, 0, 0, 0, 0, 21, 0, 0, 1};
    // The middle pixel's neighbours have alpha 255 and 1, and both count: red becomes (10 + 21) /
    // 2 = 15.
    TEX_clean_edge(make_desc(TEX_GL_RGBA, 3, 1), mix.data());
    EXPECT_EQ(mix[4], 15);
}

TEST(image_utils, zap_alpha_and_chroma_key)
{
    std::vector<unsigned char> px{10, 20, 30, 0, 10, 20, 30, 1, 0xEE, 0xEE};
    // Only the fully transparent pixel is zeroed in all four bytes. Alpha 1 keeps its colour, and
    // the two 0xEE pad bytes after the row stay as they are.
    TEX_zap_alpha(make_desc(TEX_GL_RGBA, 2, 1, 2), px.data());
    EXPECT_EQ(px, (std::vector<unsigned char>{0, 0, 0, 0, 10, 20, 30, 1, 0xEE, 0xEE}));

    const unsigned char key[3] = {100, 100, 100};
    std::vector<unsigned char> keyed{100, 100, 100, 255, 101, 101, 100, 255, 103, 100, 100, 255};
    // The expected distances are sums of per-channel differences from the key: 0, 1 + 1 = 2 and 3
    // for the three pixels.
    TEX_chroma_key(make_desc(TEX_GL_RGBA, 3, 1), keyed.data(), key, 0);
    EXPECT_EQ(keyed[3] + keyed[7] + keyed[11], 3 * 255); // tolerance 0 changes nothing
    TEX_chroma_key(make_desc(TEX_GL_RGBA, 3, 1), keyed.data(), key, 3);
    EXPECT_EQ(keyed[3], 0);
    EXPECT_EQ(keyed[7], 0);    // distance 2
    EXPECT_EQ(keyed[11], 255); // distance 3 is not below 3
}

TEST(image_utils, gradient_maps)
{
    std::vector<unsigned char> flat(2 * 2 * 4, 77);
    // Equal heights give slopes of 0, which map to (0 + 1) × 127.5 = 127.5, truncated to 127.
    // Channel 2 keeps its 77 and alpha becomes 0.
    TEX_make_gradient(flat.data(), make_desc(TEX_GL_RGBA, 2, 2), 4.0f);
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_EQ(flat[p * 4 + 0], 127);
        EXPECT_EQ(flat[p * 4 + 1], 127);
        EXPECT_EQ(flat[p * 4 + 2], 77);
        EXPECT_EQ(flat[p * 4 + 3], 0);
    }
    // A ramp along x that wraps: heights 0 and 255 in a 2 x 1 RGB picture.
    std::vector<unsigned char> ramp{0, 0, 0, 0, 0, 255};
    // Heights come from channel 2. Each pixel compares with its right neighbour, wrapping at the
    // edge, so pixel 0 sees 255 − 0 and pixel 1 sees 0 − 255, each scaled to ±1.
    TEX_make_gradient(ramp.data(), make_desc(TEX_GL_RGB, 2, 1), 1.0f);
    EXPECT_EQ(ramp[0], 255); // (1 + 1) * 127.5 clamps
    EXPECT_EQ(ramp[3], 0);   // (-1 + 1) * 127.5
    EXPECT_EQ(ramp[1], 127);

    std::vector<float> f{0, 0, 0.25f, 0, 0, 0.75f};
    // Float maps skip the byte mapping: 2 × (0.75 − 0.25) + 0.5 = 1.5, 2 × (0.25 − 0.75) + 0.5 =
    // −0.5, and the zero y slope gives 0.5.
    TEX_make_gradient(f.data(), make_desc(TEX_GL_RGB, 2, 1), 2.0f);
    EXPECT_FLOAT_EQ(f[0], 1.5f);
    EXPECT_FLOAT_EQ(f[3], -0.5f);
    EXPECT_FLOAT_EQ(f[1], 0.5f);
}

TEST(image_utils, copy_places_rows_by_each_stride)
{
    const std::vector<unsigned char> src{1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};
    std::vector<unsigned char> dst(4 * 3 * 3, 0);
    // Source rows are 2 × 3 + 1 = 7 bytes and destination rows 4 × 3 = 12, so placing at (1, 1)
    // starts at byte 12 + 3. The 0xEE pad bytes are never copied.
    TEX_copy(make_desc(TEX_GL_RGB, 2, 2, 1), make_desc(TEX_GL_RGB, 4, 3), src.data(), dst.data(), 1, 1);
    EXPECT_EQ(std::vector<unsigned char>(dst.begin() + 12 + 3, dst.begin() + 12 + 9),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(std::vector<unsigned char>(dst.begin() + 24 + 3, dst.begin() + 24 + 9),
              (std::vector<unsigned char>{7, 8, 9, 10, 11, 12}));
    // The bytes just left and right of the copied block stay 0.
    EXPECT_EQ(dst[12], 0);
    EXPECT_EQ(dst[12 + 9], 0);
}

TEST(image_utils, composite_columns_and_blending)
{
    // A 2 x 1 opaque RGB source over an 8 x 1 RGBA destination.
    const std::vector<unsigned char> src{100, 0, 0, 200, 0, 0};
    std::vector<unsigned char> dst(8 * 4, 10);
    // The formats differ: the RGB source is written into RGBA with alpha 255.
    TEX_composite(make_desc(TEX_GL_RGB, 2, 1), make_desc(TEX_GL_RGBA, 8, 1), src.data(), dst.data(), 5.5f, 0,
                  5.5f, 1);
    for (int x = 0; x < 8; ++x)
    {
        SCOPED_TRACE(x);
        // Only column 5 is visited; it samples source column 1 (width / 2) at fx 0.
        EXPECT_EQ(dst[x * 4], x == 5 ? 200 : 10);
        EXPECT_EQ(dst[x * 4 + 3], x == 5 ? 255 : 10);
    }
    std::vector<unsigned char> untouched(8 * 4, 10);
    // Passing 5 instead of 5.5 for both values visits no column, so the destination is unchanged.
    TEX_composite(make_desc(TEX_GL_RGB, 2, 1), make_desc(TEX_GL_RGBA, 8, 1), src.data(), untouched.data(), 5,
                  0, 5, 1);
    EXPECT_EQ(untouched, std::vector<unsigned char>(8 * 4, 10));

    // An RGBA source with half alpha over black RGBA, one to one.
    const std::vector<unsigned char> half{200, 100, 0, 128};
    std::vector<unsigned char> black{0, 0, 0, 0};
    // Each colour byte is scaled by 128 / 255 and truncated, e.g. 100 × 128 / 255 = 50.2 → 50, and
    // the destination alpha becomes 128.
    TEX_composite(make_desc(TEX_GL_RGBA, 1, 1), make_desc(TEX_GL_RGBA, 1, 1), half.data(), black.data(), 0, 0,
                  1, 1);
    EXPECT_EQ(black[3], 128);
    EXPECT_EQ(black[0], 100); // 200 * 128 / 255, truncated
    EXPECT_EQ(black[1], 50);
}

} // namespace
