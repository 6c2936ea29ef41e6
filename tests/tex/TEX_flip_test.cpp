// Vertical flips of pixel rows and S3TC blocks, with gamma correction of colours and block end points.
#include "core/TEX/TEX_utils.h"
#include "core/TEX/colr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{

// One 8-byte DXT1 colour block, or the colour half of a DXT3 or DXT5 block: two 16-bit 565 end
// points, then four bytes of 2-bit texel indices, one byte per row from top to bottom.
typedef std::array<unsigned char, 8> block8;

// End points are laid out low byte first, so 0xF81F becomes 0x1F, 0xF8. In each index row, texel
// column 0 takes the lowest two bits.
block8 colour_block(uint16_t c0, uint16_t c1, unsigned char r0, unsigned char r1, unsigned char r2,
                    unsigned char r3)
{
    return {static_cast<unsigned char>(c0),
            static_cast<unsigned char>(c0 >> 8),
            static_cast<unsigned char>(c1),
            static_cast<unsigned char>(c1 >> 8),
            r0,
            r1,
            r2,
            r3};
}

// Only format, size and the mip flag are set here; the padding test sets pad itself after this
// returns.
TEX_image_desc make_desc(unsigned format, int width, int height, int has_mips = 0)
{
    TEX_image_desc d;
    d.format = format;
    d.width = width;
    d.height = height;
    d.has_mips = has_mips;
    return d;
}

// Concatenates the blocks in order, so block i starts at byte 8 * i. The tests list an image's
// blocks row by row, left to right.
std::vector<unsigned char> join(const std::vector<block8>& blocks)
{
    std::vector<unsigned char> out;
    for (const block8& b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A four-colour block with index rows 1, 2, 3, 4 tagged so that the row order shows.
block8 tagged(uint16_t c0)
{
    return colour_block(c0, 0x0001, 0x01, 0x02, 0x03, 0x04);
}

// What tagged(c0) becomes when its 4 x 4 block is flipped with no gamma table: the same end points
// with the index rows reversed.
block8 tagged_flipped(uint16_t c0)
{
    return colour_block(c0, 0x0001, 0x04, 0x03, 0x02, 0x01);
}

// Tagged blocks have colour 0 (0x?000) above colour 1 (0x0001), so each is in four-colour mode and
// the flip reports 0.
TEST(flip, dxt1_block_rows_exchange_and_flip)
{
    // 8 x 8: two block rows of two blocks.
    std::vector<unsigned char> data = join({tagged(0x1000), tagged(0x2000), tagged(0x3000), tagged(0x4000)});
    EXPECT_EQ(TEX_flip_y(make_desc(TEX_GL_DXT1_RGB, 8, 8), data.data(), nullptr), 0);
    // In an 8 x 8 image the two block rows change places, and each block's own four index rows are
    // reversed as well.
    EXPECT_EQ(data, join({tagged_flipped(0x3000), tagged_flipped(0x4000), tagged_flipped(0x1000),
                          tagged_flipped(0x2000)}));

    // 8 x 12: the middle block row is flipped in place.
    data = join(
        {tagged(0x1000), tagged(0x2000), tagged(0x3000), tagged(0x4000), tagged(0x5000), tagged(0x6000)});
    TEX_flip_y(make_desc(TEX_GL_DXT1_RGB, 8, 12), data.data(), nullptr);
    EXPECT_EQ(data, join({tagged_flipped(0x5000), tagged_flipped(0x6000), tagged_flipped(0x3000),
                          tagged_flipped(0x4000), tagged_flipped(0x1000), tagged_flipped(0x2000)}));
}

TEST(flip, dxt1_transparency_is_found_in_three_colour_blocks)
{
    struct transparency_case
    {
        const char* name;
        block8 block;
        int expected;
    };
    // A DXT1 block is in three-colour mode when colour 0 is not above colour 1, and there index 3
    // marks a transparent texel. Worked cases: 0xC0 sets bits 6-7 of row 2, which is index 3 in
    // column 3; 0x99 reads as indices 1, 2, 1, 2, with no 3; in the four-colour case, 0xFF is
    // index 3 everywhere but names a colour.
    const transparency_case cases[] = {
        {"three colours, index 3 used", colour_block(0x0000, 0xFFFF, 0x00, 0x00, 0xC0, 0x00), 1},
        {"three colours, no index 3", colour_block(0x0000, 0xFFFF, 0x00, 0x99, 0x00, 0x00), 0},
        {"four colours, index 3 is a colour", colour_block(0xFFFF, 0x0000, 0xFF, 0xFF, 0xFF, 0xFF), 0},
        {"equal end points count as three", colour_block(0x1234, 0x1234, 0x03, 0, 0, 0), 1},
    };
    for (const transparency_case& c : cases)
    {
        std::vector<unsigned char> data(c.block.begin(), c.block.end());
        EXPECT_EQ(TEX_flip_y(make_desc(TEX_GL_DXT1_RGB, 4, 4), data.data(), nullptr), c.expected) << c.name;
    }
    // Found in any block of the image, with later blocks still flipped.
    std::vector<unsigned char> data = join({tagged(0x8000), colour_block(0x0000, 0xFFFF, 3, 0, 0, 0)});
    // The second block has index 3 in its top-left texel. data[4] is the first block's top index
    // row, which reads 0x04 only after that block has been flipped.
    EXPECT_EQ(TEX_flip_y(make_desc(TEX_GL_DXT1_RGB, 8, 4), data.data(), nullptr), 1);
    EXPECT_EQ(data[4], 0x04);
}

// A gamma table is 256 bytes indexed by an 8-bit channel value; this one sends every value to the
// same level.
std::vector<unsigned char> flat_table(unsigned char value)
{
    return std::vector<unsigned char>(256, value);
}

std::vector<unsigned char> identity_table()
{
    std::vector<unsigned char> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    return t;
}

// Maps each i to 255 - i, so the brighter end point comes out darker and the two end points arrive
// in the other order.
std::vector<unsigned char> inverting_table()
{
    std::vector<unsigned char> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(255 - i);
    return t;
}

// After correction the end points must keep the order that chose the block's mode. The expected
// rows are the flipped rows XORed with 0x55, which turns index 0 into 1, 1 into 0, 2 into 3 and 3
// into 2.
TEST(flip, end_point_gamma_keeps_the_colour_mode)
{
    struct gamma_case
    {
        const char* name;
        std::vector<unsigned char> table;
        block8 in;
        block8 out; // after the row flip too
    };
    // Mid grey 128 packs to red 16, green 32, blue 16, which is 0x8410 for both ends; one green
    // step gives 0x8430. White packs both ends to 0xFFFF, and one green step down gives 0xFFDF. In
    // the three-colour case, 0xE4 holds indices 0, 1, 2, 3; exchanging only 0 and 1 gives 1, 0, 2,
    // 3 = 0xE1, and the zero rows become 0x55.
    const gamma_case cases[] = {
        {"identity changes nothing but the rows", identity_table(), colour_block(0xF81F, 0x07E0, 1, 2, 3, 4),
         colour_block(0xF81F, 0x07E0, 4, 3, 2, 1)},
        {"both mid grey: colour 0 one green step up", flat_table(128),
         colour_block(0xFFFF, 0x0000, 0, 0x1B, 0, 0),
         colour_block(0x8430, 0x8410, 0x55, 0x55, 0x1B ^ 0x55, 0x55)},
        {"both white: colour 1 one green step down", flat_table(255),
         colour_block(0xFFFF, 0x0000, 0, 0, 0, 0), colour_block(0xFFFF, 0xFFDF, 0x55, 0x55, 0x55, 0x55)},
        {"four colours turned around are swapped back", inverting_table(),
         colour_block(0xFFFF, 0x0000, 0xE4, 0, 0, 0),
         colour_block(0xFFFF, 0x0000, 0x55, 0x55, 0x55, 0xE4 ^ 0x55)},
        {"three colours swap indices 0 and 1 only", inverting_table(),
         colour_block(0x0000, 0xFFFF, 0xE4, 0, 0, 0), colour_block(0x0000, 0xFFFF, 0x55, 0x55, 0x55, 0xE1)},
    };
    for (const gamma_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> data(c.in.begin(), c.in.end());
        TEX_flip_y(make_desc(TEX_GL_DXT1_RGB, 4, 4), data.data(), c.table.data());
        EXPECT_EQ(data, std::vector<unsigned char>(c.out.begin(), c.out.end()));
    }
}

TEST(flip, dxt3_and_dxt5_alpha_rows_reverse)
{
    // DXT3: four 16-bit alpha rows, then the colour block.
    const block8 colour = tagged(0x8000);
    std::vector<unsigned char> dxt3{0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0x41, 0x42};
    dxt3.insert(dxt3.end(), colour.begin(), colour.end());
    // A DXT3 block's first 8 bytes are four 16-bit rows of 4-bit alphas; the flip moves whole byte
    // pairs.
    TEX_flip_y(make_desc(TEX_GL_DXT3, 4, 4), dxt3.data(), nullptr);
    EXPECT_EQ(std::vector<unsigned char>(dxt3.begin(), dxt3.begin() + 8),
              (std::vector<unsigned char>{0x41, 0x42, 0x31, 0x32, 0x21, 0x22, 0x11, 0x12}));
    // Byte 12 is the colour half's top index row, 8 alpha bytes plus 4 end-point bytes in.
    EXPECT_EQ(dxt3[12], 0x04);

    // DXT5: rows of 12 bits r0 = 0x001, r1 = 0x023, r2 = 0x456, r3 = 0x789.
    DXT5AlphaBlock alpha{7, 9, {0x01, 0x30, 0x02, 0x56, 0x94, 0x78}};
    // The six bytes are 48 bits read low byte first: 0x001 | 0x023 << 12 | 0x456 << 24 | 0x789 <<
    // 36 = 0x789456023001, that is 01 30 02 56 94 78. With the rows reversed the value is
    // 0x001023456789, bytes 89 67 45 23 10 00, while alpha0 and alpha1 stay untouched.
    nv_flip_dxt5_alpha(&alpha);
    EXPECT_EQ(alpha.alpha0, 7);
    EXPECT_EQ(alpha.alpha1, 9);
    const DXT5AlphaBlock expected{7, 9, {0x89, 0x67, 0x45, 0x23, 0x10, 0x00}};
    EXPECT_EQ(0, memcmp(alpha.bits, expected.bits, 6));

    std::vector<unsigned char> dxt5{7, 9, 0x01, 0x30, 0x02, 0x56, 0x94, 0x78};
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    TEX_flip_y(make_desc(TEX_GL_DXT5, 4, 4), dxt5.data(), nullptr);
    // TEX_flip_y gives the DXT5 alpha half the same row reversal and also flips the colour half
    // after it.
    EXPECT_EQ(0, memcmp(dxt5.data() + 2, expected.bits, 6));
    EXPECT_EQ(dxt5[12], 0x04);
}

TEST(flip, pixel_rows_and_channel_gamma)
{
    std::vector<unsigned char> rgba{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // One pixel wide in RGBA, so each row is 4 bytes and the three rows reverse.
    TEX_flip_y(make_desc(TEX_GL_RGBA, 1, 3), rgba.data(), nullptr);
    EXPECT_EQ(rgba, (std::vector<unsigned char>{90, 100, 110, 120, 50, 60, 70, 80, 10, 20, 30, 40}));

    const std::vector<unsigned char> invert = inverting_table();
    TEX_flip_y(make_desc(TEX_GL_BGRA, 1, 3), rgba.data(), invert.data());
    // With a table, the three colour bytes are looked up and the fourth is kept: 10, 20, 30 become
    // 245, 235, 225, while 40 stays.
    EXPECT_EQ(rgba, (std::vector<unsigned char>{245, 235, 225, 40, 205, 195, 185, 80, 165, 155, 145, 120}));

    // Rows carry their padding along; GL_ALPHA is never corrected.
    TEX_image_desc padded = make_desc(TEX_GL_ALPHA, 2, 2);
    // With pad 1 each 2-byte row occupies 3 bytes here, so the flip moves 3-byte rows.
    padded.pad = 1;
    std::vector<unsigned char> alpha{1, 2, 0xE1, 3, 4, 0xE2};
    TEX_flip_y(padded, alpha.data(), invert.data());
    EXPECT_EQ(alpha, (std::vector<unsigned char>{3, 4, 0xE2, 1, 2, 0xE1}));
}

TEST(flip, every_mip_level_is_turned_over_and_corrected)
{
    // RGB 2 x 2 with mips: the 2 x 2 level, then the 1 x 1 level.
    std::vector<unsigned char> rgb{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 9, 9, 9};
    const std::vector<unsigned char> invert = inverting_table();
    TEX_flip_y(make_desc(TEX_GL_RGB, 2, 2, 1), rgb.data(), invert.data());
    // Level 0 is flipped and inverted, so rows 3, 4 and 1, 2 become 252, 251 and 254, 253. The 1 x
    // 1 level's 9 becomes 246.
    EXPECT_EQ(rgb, (std::vector<unsigned char>{252, 252, 252, 251, 251, 251, 254, 254, 254, 253, 253, 253,
                                               246, 246, 246}));

    // DXT1 4 x 4 with mips: the 2 x 2 level exchanges its two rows inside its block, the 1 x 1 level
    // keeps its one row; both have their end points corrected.
    std::vector<unsigned char> dxt1 = join({tagged(0x8000), tagged(0x8000), tagged(0x8000)});
    const std::vector<unsigned char> grey = flat_table(128);
    // Grey packs both end points to 0x8410 in every level, so each level gets colour 0 = 0x8430
    // and index rows XORed with 0x55.
    TEX_flip_y(make_desc(TEX_GL_DXT1_RGB, 4, 4, 1), dxt1.data(), grey.data());
    const block8 top = colour_block(0x8430, 0x8410, 0x04 ^ 0x55, 0x03 ^ 0x55, 0x02 ^ 0x55, 0x01 ^ 0x55);
    const block8 two = colour_block(0x8430, 0x8410, 0x02 ^ 0x55, 0x01 ^ 0x55, 0x03 ^ 0x55, 0x04 ^ 0x55);
    const block8 one = colour_block(0x8430, 0x8410, 0x01 ^ 0x55, 0x02 ^ 0x55, 0x03 ^ 0x55, 0x04 ^ 0x55);
    EXPECT_EQ(dxt1, join({top, two, one}));

    // In a 2 x 2 level only its own texels count for transparency.
    std::vector<unsigned char> small = join({colour_block(0x0000, 0xFFFF, 0x30, 0x30, 0xFF, 0xFF)});
    // 0x30 puts index 3 in column 2, and 0xFF fills rows 2 and 3; all of these lie outside the 2 x
    // 2 texels, so the result is 0 even though the block is in three-colour mode.
    EXPECT_EQ(TEX_flip_y(make_desc(TEX_GL_DXT1_RGB, 2, 2), small.data(), nullptr), 0);
}

TEST(flip, colour_steps)
{
    struct step_case
    {
        uint16_t in;
        bool inc_changed;
        uint16_t inc;
        bool dec_changed;
        uint16_t dec;
    };
    // IncColor565 and DecColor565 step the value in place and return whether it changed. The cases
    // show green tried first, then blue, then red: 0xFFFF cannot rise, and falls by taking green
    // from 63 to 62 (0xFFDF). 0xF800 has green and blue at 0, so its decrease takes red from 31 to
    // 30 (0xF000).
    const step_case cases[] = {
        {0xFFFF, false, 0xFFFF, true, 0xFFDF}, {0x0000, true, 0x0020, false, 0x0000},
        {0x07E0, true, 0x07E1, true, 0x07C0}, // green full: blue goes up
        {0x001F, true, 0x003F, true, 0x001E}, // green empty: blue goes down
        {0xF800, true, 0xF820, true, 0xF000}, // only red left to lower
        {0x07FF, true, 0x0FFF, true, 0x07DF}, // green and blue full: red goes up
    };
    for (const step_case& c : cases)
    {
        uint16_t up = c.in, down = c.in;
        EXPECT_EQ(IncColor565(up), c.inc_changed) << std::hex << c.in;
        EXPECT_EQ(up, c.inc) << std::hex << c.in;
        EXPECT_EQ(DecColor565(down), c.dec_changed) << std::hex << c.in;
        EXPECT_EQ(down, c.dec) << std::hex << c.in;
    }
}

} // namespace
