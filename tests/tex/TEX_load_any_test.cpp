// Loading pictures by content and by name, and the S3TC conversions.
#include "core/TEX/TEX_load_any.h"
#include "tests/support/test_support.h"
#include "tests/tex/tex_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// The expectations show the rule: a final .png, .dds or .bmp is cut at the last dot, while a bare
// ".png", a name with no dot and a ".jpeg" name come back unchanged and make nuke_ext return
// false.
TEST(load_any, nuke_ext)
{
    struct ext_case
    {
        const char* in;
        bool removed;
        const char* out;
    };
    const ext_case cases[] = {
        {"a.png", true, "a"},
        {".png", false, ".png"},
        {"abc", false, "abc"},
        {"pic.jpeg", false, "pic.jpeg"},
        {"dir/pic.dds", true, "dir/pic"},
        {"x.y.bmp", true, "x.y"},
    };
    // Each name is copied into a mutable string because nuke_ext edits its argument in place;
    // streaming c.in names the failing input.
    for (const ext_case& c : cases)
    {
        std::string name = c.in;
        EXPECT_EQ(nuke_ext(name), c.removed) << c.in;
        EXPECT_EQ(name, c.out) << c.in;
    }
}

// What one load produced: the reader's return value, the image description it filled, and the
// bytes of the first pixel.
struct loaded
{
    int result = 0;
    TEX_image_desc desc;
    std::vector<unsigned char> pixels;
};

// Always asks for RGB with no row length, exact alpha and no gamma, by content through
// TEX_load_any or by name through TEX_load_any_ext. It copies three bytes, one RGB pixel, which is
// all the 1 x 1 fixtures hold, then frees the reader's buffer; free accepts the null left by a
// failed load.
loaded load(const std::string& path, bool by_name = false)
{
    loaded l;
    unsigned char* pixels = nullptr;
    l.result = by_name ? TEX_load_any_ext(path, pixels, TEX_GL_RGB, 0, png_alpha_exact, 0, l.desc)
                       : TEX_load_any(path, pixels, TEX_GL_RGB, 0, png_alpha_exact, 0, l.desc);
    if (pixels)
        l.pixels.assign(pixels, pixels + 3);
    free(pixels);
    return l;
}

TEST(load_any, chooses_the_reader_by_content)
{
    const test_temp_dir dir("any");
    // A 1 x 1, 8-bit, colour-type-2 (truecolour) PNG whose single pixel is 1, 2, 3.
    const std::string png = png_file(1, 1, 8, 2, {std::string("\x01\x02\x03", 3)});
    // A PNG named .bmp and a bitmap named .png: the bytes decide.
    ASSERT_TRUE(test_write_file(dir + "png.bmp", png));
    ASSERT_TRUE(test_write_file(dir + "bmp.png", bmp_file(1, 1, std::string("\x30\x20\x10\x00", 4))));
    // Seven bytes starting like a bitmap, one short of the eight needed before any reader is
    // tried.
    ASSERT_TRUE(test_write_file(dir + "seven", std::string("BM12345")));
    ASSERT_TRUE(test_write_file(dir + "text.txt", std::string("just some text")));
    // Starts with the bitmap magic and is long enough to reach a reader, but the bitmap reader
    // refuses it and the PNG signature check fails, so the result is 0.
    ASSERT_TRUE(test_write_file(dir + "bm_not_png", std::string("BM") + std::string(20, '\0')));

    const loaded from_png = load(dir + "png.bmp");
    EXPECT_EQ(from_png.result, 1);
    EXPECT_EQ(from_png.pixels, (std::vector<unsigned char>{1, 2, 3}));
    const loaded from_bmp = load(dir + "bmp.png");
    EXPECT_EQ(from_bmp.result, 1);
    EXPECT_EQ(from_bmp.desc.width, 1);
    // A one-pixel bitmap row read as RGB is expected to report no padding.
    EXPECT_EQ(from_bmp.desc.pad, 0);

    alert_log alerts;
    EXPECT_EQ(load(dir + "seven").result, 0);
    EXPECT_TRUE(alerts.records.empty()); // under 8 bytes: no reader runs
    EXPECT_EQ(load(dir + "text.txt").result, 0);
    EXPECT_EQ(load(dir + "missing.png").result, 0);
    EXPECT_EQ(load(dir + "bm_not_png").result, 0); // refused by the bitmap reader, no PNG signature
}

// The extension in the given path is ignored: the base name is tried with .png first, then .bmp,
// and a name without an extension works the same way.
TEST(load_any, by_name_tries_png_then_bmp)
{
    const test_temp_dir dir("any");
    ASSERT_TRUE(test_write_file(dir + "only_bmp.bmp", bmp_file(1, 1, std::string("\x30\x20\x10\x00", 4))));
    ASSERT_TRUE(test_write_file(dir + "both.png", png_file(1, 1, 8, 2, {std::string("\x07\x08\x09", 3)})));
    ASSERT_TRUE(test_write_file(dir + "both.bmp", bmp_file(1, 1, std::string("\x30\x20\x10\x00", 4))));
    ASSERT_TRUE(test_write_file(dir + "plain.png", png_file(1, 1, 8, 2, {std::string("\x04\x05\x06", 3)})));

    EXPECT_EQ(load(dir + "only_bmp.dds", true).result, 1);
    // Both files exist, and the PNG pixel 7, 8, 9 comes back, which shows the PNG is tried first.
    const loaded both = load(dir + "both.dds", true);
    EXPECT_EQ(both.result, 1);
    EXPECT_EQ(both.pixels, (std::vector<unsigned char>{7, 8, 9}));
    EXPECT_EQ(load(dir + "plain", true).pixels, (std::vector<unsigned char>{4, 5, 6}));
    EXPECT_EQ(load(dir + "none.dds", true).result, 0);
}

// Each case encodes one 4 x 4 RGBA block. DXT1 blocks take 8 bytes and DXT3 or DXT5 blocks take
// 16. An unknown format with an out-of-range quality value is expected to give a 16-byte DXT5
// block.
TEST(s3tc, encode_sizes_and_round_trip)
{
    struct s3tc_case
    {
        const char* name;
        unsigned format;
        TEX_s3tc_quality quality;
        size_t block_bytes;
    };
    const s3tc_case cases[] = {
        {"dxt1 range fit", TEX_GL_DXT1_RGB, s3tc_range_fit, 8},
        {"dxt1 alpha best", TEX_GL_DXT1_RGBA, s3tc_iterative_cluster_fit, 8},
        {"dxt3", TEX_GL_DXT3, s3tc_cluster_fit, 16},
        {"dxt5 range fit", TEX_GL_DXT5, s3tc_range_fit, 16},
        {"other format is dxt5", 0x1234, static_cast<TEX_s3tc_quality>(9), 16},
    };
    for (const s3tc_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TEX_image_desc src;
        src.format = TEX_GL_RGBA;
        src.width = 4;
        src.height = 4;
        TEX_image_desc dst = src;
        dst.format = c.format;
        // 16 pixels of 4 bytes each.
        std::vector<unsigned char> rgba(64);
        for (int i = 0; i < 16; ++i)
        {
            const unsigned char v = i < 8 ? 255 : 0; // a yellow half and a black half
            rgba[i * 4 + 0] = v;
            rgba[i * 4 + 1] = v;
            rgba[i * 4 + 2] = 0;
            rgba[i * 4 + 3] = 255;
        }
        // 0xCD marks bytes not yet written; 32 bytes is room for one block of either size plus the
        // byte that must stay untouched.
        std::vector<unsigned char> blocks(32, 0xCD);
        TEX_encode_s3tc(src, dst, rgba.data(), blocks.data(), c.quality);
        // The block's last byte must have been written; for this picture the encoder is expected
        // not to produce 0xCD there.
        EXPECT_NE(blocks[c.block_bytes - 1], 0xCD);
        EXPECT_EQ(blocks[c.block_bytes], 0xCD); // nothing beyond the one block
        std::vector<unsigned char> back(64, 0);
        // The descriptions swap roles: dst now describes the compressed input and src the RGBA
        // output.
        TEX_decode_s3tc(dst, src, blocks.data(), back.data());
        // Two flat colours survive within the fitting's rounding.
        for (size_t k = 0; k < back.size(); ++k)
            ASSERT_NEAR(back[k], rgba[k], 8) << k;
    }
}

} // namespace
