// The 24-bit bitmap reader: padding and strides, formats and gamma, cut-off rows, refused files.
#include "core/TEX/TEX_bmp.h"
#include "core/TEX/colr.h"
#include "core/memory/UTL_memory.h"
#include "tests/tex/tex_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{

// Each int is cast to char, so the values are taken modulo 256 and 0 to 255 are stored as given.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// A picture of `width` x `height` whose file pixel (x, r) is (B, G, R) = (x, r, 100 + x + 10 r), rows
// padded to the file stride with 0xEE.
std::string numbered_pixels(int width, int height)
{
    std::string out;
    // Rows round up to a multiple of four bytes: width 3 needs 9 bytes and gets 12, width 4 needs
    // 12 and keeps it.
    const int stride = (3 * width + 3) & ~3;
    for (int r = 0; r < height; ++r)
    {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += bytes({x, r, 100 + x + 10 * r});
        row.resize(stride, static_cast<char>(0xEE));
        out += row;
    }
    return out;
}

// Runs the reader with the display gamma at 1.8 (no correction) unless told otherwise.
struct bmp_result
{
    // ok is what TEX_load_bmp returned; out is the caller's buffer, filled with `fill` beforehand
    // so bytes the reader leaves alone can be told from bytes it writes.
    int ok = 0;
    TEX_image_desc desc;
    std::vector<unsigned char> out;
};

bmp_result read_bmp(const std::string& file, unsigned format, int row_length, int pow2, size_t buffer_size,
                    unsigned char fill = 0xAA)
{
    memory_map map(file);
    bmp_result r;
    r.out.assign(buffer_size, fill);
    unsigned char* buffer = r.out.data();
    // The buffer pointer is not null, so the reader writes into r.out instead of allocating one.
    r.ok = TEX_load_bmp("t.bmp", &map, buffer, format, row_length, pow2, r.desc);
    return r;
}

class bmp : public testing::Test
{
protected:
    void SetUp() override
    {
        // The gamma is global state: kept here and put back in TearDown so other tests see it
        // unchanged.
        m_gamma = colr.gamma;
        colr.gamma = 1.8f;
    }
    void TearDown() override { colr.gamma = m_gamma; }

private:
    float m_gamma = 0;
};

struct layout_case
{
    const char* name;
    int width, height;
    unsigned format;
    int row_length, pow2;
    // pad is the expected desc.pad in bytes per row, row_bytes and rows the size of the buffer the
    // reader fills.
    int pad, row_bytes, rows;
};

TEST_F(bmp, pad_stride_and_clearing)
{
    // For example 3 x 2 RGB with pow2 widens to 4 texels, 12 bytes with 3 bytes of pad; row length
    // 7 for 5 texels gives 21 bytes and a pad of (7 - 5) * 3 = 6; the alpha case pads 3 x 3 to 4 x
    // 4 at one byte a texel.
    const layout_case cases[] = {
        {"3x2 rgb pow2", 3, 2, TEX_GL_RGB, 0, 1, 3, 12, 2},
        {"1x1 rgba pow2", 1, 1, TEX_GL_RGBA, 0, 1, 0, 4, 1},
        {"3x3 alpha pow2", 3, 3, TEX_GL_ALPHA, 0, 1, 1, 4, 4},
        {"5x2 rgb row length 7", 5, 2, TEX_GL_RGB, 7, 0, 6, 21, 2},
        {"pow2 wins over row length", 3, 2, TEX_GL_RGB, 9, 1, 3, 12, 2},
        {"2x2 rgb plain", 2, 2, TEX_GL_RGB, 0, 0, 0, 6, 2},
    };
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bmp_result r =
            read_bmp(bmp_file(c.width, c.height, numbered_pixels(c.width, c.height)), c.format, c.row_length,
                     c.pow2, static_cast<size_t>(c.row_bytes) * c.rows);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.desc.width, c.width);
        EXPECT_EQ(r.desc.height, c.height);
        EXPECT_EQ(r.desc.format, c.format);
        EXPECT_EQ(r.desc.has_mips, 0);
        EXPECT_EQ(r.desc.pad, c.pad);
        const int bpp = c.format == TEX_GL_RGB ? 3 : c.format == TEX_GL_RGBA ? 4 : 1;
        for (int row = 0; row < c.rows; ++row)
            for (int k = 0; k < c.row_bytes; ++k)
            {
                const unsigned char got = r.out[row * c.row_bytes + k];
                const int x = k / bpp;
                // Bytes past the picture's width or height are padding, not pixels of the file.
                if (row >= c.height || k >= c.width * bpp)
                {
                    // Padding: cleared with pow2, untouched otherwise.
                    ASSERT_EQ(got, c.pow2 ? 0 : 0xAA) << row << "/" << k;
                    continue;
                }
                // The file stores B, G, R; the buffer holds red first, alpha format gets the mean
                // of the three, and RGBA's fourth byte is 255.
                const int b = x, g = row, red = 100 + x + 10 * row;
                const int channel = k % bpp;
                int expected = 255;
                if (c.format == TEX_GL_ALPHA)
                    expected = (b + g + red) / 3;
                else if (channel < 3)
                    expected = channel == 0 ? red : channel == 1 ? g : b;
                ASSERT_EQ(got, expected) << row << "/" << k;
            }
    }
}

TEST_F(bmp, magenta_is_transparent_black_in_rgba)
{
    // The first pixel is pure magenta (B 255, G 0, R 255); the second has green 1, so it is kept
    // opaque; two zero bytes pad the row to 8.
    const std::string file = bmp_file(2, 1, bytes({255, 0, 255, 255, 1, 255, 0, 0}));
    const bmp_result r = read_bmp(file, TEX_GL_RGBA, 0, 0, 8);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.out, (std::vector<unsigned char>{0, 0, 0, 0, 255, 1, 255, 255}));
    const bmp_result rgb = read_bmp(file, TEX_GL_RGB, 0, 0, 6);
    EXPECT_EQ(rgb.out, (std::vector<unsigned char>{255, 0, 255, 255, 1, 255}));
}

TEST_F(bmp, every_bitmap_counts_as_made_for_gamma_18)
{
    // The green and blue expectations read colr.gamma_ramp_18 although the display gamma is 2.2,
    // so the correction does not follow colr.gamma.
    colr.gamma = 2.2f;
    const std::string file = bmp_file(1, 1, bytes({30, 60, 128, 0}));
    const bmp_result rgb = read_bmp(file, TEX_GL_RGB, 0, 0, 3);
    EXPECT_EQ(rgb.out, (std::vector<unsigned char>{145, colr.gamma_ramp_18[60], colr.gamma_ramp_18[30]}));
    const bmp_result rgba = read_bmp(file, TEX_GL_RGBA, 0, 0, 4);
    EXPECT_EQ(rgba.out[0], 145);
    EXPECT_EQ(rgba.out[3], 255);
    // The mean for GL_ALPHA is never corrected.
    const bmp_result alpha = read_bmp(bmp_file(1, 1, bytes({30, 60, 90, 0})), TEX_GL_ALPHA, 0, 0, 1);
    EXPECT_EQ(alpha.out[0], 60);
}

TEST_F(bmp, rows_cut_off_keep_the_buffer)
{
    const std::string whole = bmp_file(3, 4, numbered_pixels(3, 4));
    // Rows are 12 bytes in the file; five bytes of row 2 are the whole first pixel and two bytes
    // of the second.
    const std::string cut = whole.substr(0, 54 + 2 * 12 + 5); // two rows and one pixel of the third
    for (int pow2 = 0; pow2 <= 1; ++pow2)
    {
        SCOPED_TRACE(pow2);
        // The reader writes 12-byte rows when padding to width 4, else 3 * 3 = 9.
        const int row_bytes = pow2 ? 12 : 9;
        const unsigned char kept = pow2 ? 0 : 0xAA;
        const bmp_result r = read_bmp(cut, TEX_GL_RGB, 0, pow2, 4 * row_bytes);
        ASSERT_EQ(r.ok, 1);
        // Red of pixel (0, 2) is 100 + 0 + 10 * 2 = 120.
        EXPECT_EQ(r.out[2 * row_bytes], 100 + 20); // the first pixel of row 2 is whole
        // Byte 3 of row 2 starts the pixel the file cuts off, so it keeps what the buffer held.
        EXPECT_EQ(r.out[2 * row_bytes + 3], kept);
        for (int k = 3 * row_bytes; k < 4 * row_bytes; ++k)
            ASSERT_EQ(r.out[k], kept);
    }
}

// What the heap may hold in a fresh block: every block handed out starts as 0x5A.
void* stale_malloc(size_t size)
{
    // Filling with 0x5A makes any byte the reader fails to write show up as nonzero.
    void* block = std::malloc(size);
    if (block != nullptr)
        std::memset(block, 0x5A, size);
    return block;
}

// A buffer the reader allocates never shows heap bytes where a cut file lacks pixels: they read as black,
// with and without padding (4 x 4 needs none).
TEST_F(bmp, rows_cut_off_are_black_in_a_buffer_of_its_own)
{
    const std::string whole = bmp_file(4, 4, numbered_pixels(4, 4));
    const std::string cut = whole.substr(0, 54 + 2 * 12 + 5); // two rows and one pixel of the third
    struct cut_case
    {
        unsigned format;
        int pow2, bpp;
    };
    for (const cut_case& c : {cut_case{TEX_GL_RGB, 0, 3}, cut_case{TEX_GL_RGB, 1, 3},
                              cut_case{TEX_GL_RGBA, 1, 4}, cut_case{TEX_GL_ALPHA, 0, 1}})
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " pow2 " << c.pow2);
        memory_map map(cut);
        unsigned char* buffer = nullptr;
        TEX_image_desc desc;
        // The hook is set only around the call and reset to nullptr right after, so other
        // allocations stay ordinary.
        UTL_memory_set_malloc_for_test(stale_malloc);
        const int ok = TEX_load_bmp("t.bmp", &map, buffer, c.format, 0, c.pow2, desc);
        UTL_memory_set_malloc_for_test(nullptr);
        ASSERT_EQ(ok, 1);
        ASSERT_NE(buffer, nullptr);
        const int row_bytes = 4 * c.bpp;
        // Pixel (0, 2) has red 120, and mean (0 + 2 + 120) / 3 = 40 for alpha, so it is nonzero in
        // each format.
        EXPECT_NE(buffer[2 * row_bytes], 0) << "the first pixel of row 2 is whole";
        for (int k = 2 * row_bytes + c.bpp; k < 4 * row_bytes; ++k)
            ASSERT_EQ(buffer[k], 0) << "byte " << k;
        // The block came from std::malloc through the hook, so free matches it.
        free(buffer);
    }
}

TEST_F(bmp, allocates_when_given_no_buffer)
{
    memory_map map(bmp_file(3, 2, numbered_pixels(3, 2)));
    unsigned char* buffer = nullptr;
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_bmp("t.bmp", &map, buffer, TEX_GL_RGBA, 0, 1, desc), 1);
    ASSERT_NE(buffer, nullptr);
    // Pixel (0, 0) has red 100 + 0 + 0; byte 15 is the alpha of the fourth texel, padding added to
    // reach width 4, cleared to 0 rather than 255.
    EXPECT_EQ(buffer[0], 100);
    EXPECT_EQ(buffer[15], 0); // padding pixel of row 0
    free(buffer);
}

TEST_F(bmp, refused_files_fail_cleanly_before_allocating)
{
    const auto files = tex_fixture_files("bmp");
    ASSERT_FALSE(files.empty());
    for (const auto& [name, data] : files)
    {
        SCOPED_TRACE(name);
        alert_log alerts;
        memory_map map(data);
        unsigned char* buffer = nullptr;
        TEX_image_desc desc;
        EXPECT_EQ(TEX_load_bmp(name, &map, buffer, TEX_GL_RGBA, 0, 1, desc), 0);
        // The pointer staying null shows the refusal came before any allocation.
        EXPECT_EQ(buffer, nullptr);
        ASSERT_FALSE(alerts.records.empty());
        for (const alert_record& r : alerts.records)
            EXPECT_EQ(r.mode, alert_mode_warning) << r.line1;
        // The last alert names the file in its fourth line.
        EXPECT_EQ(alerts.records.back().line4, name);
    }
}

TEST_F(bmp, refusal_texts)
{
    struct refusal
    {
        std::string file;
        const char* line1;
    };
    const refusal cases[] = {
        {bmp_file(2, 2, std::string(16, '\0'), 8), "Wrong bitmap color depth for texture!"},
        {bmp_file(2, 2, std::string(16, '\0'), 24, 1), "Bitmap is compressed!"},
        {bmp_file(2, -2, std::string(16, '\0')), "Wrong bitmap size for texture!"},
        {bmp_file(0, 2, ""), "Wrong bitmap size for texture!"},
        {bmp_file(4097, 1, ""), "Wrong bitmap size for texture!"},
    };
    for (const refusal& c : cases)
    {
        SCOPED_TRACE(c.line1);
        alert_log alerts;
        // A zero-size buffer: every case must be refused before any pixel is written.
        const bmp_result r = read_bmp(c.file, TEX_GL_RGB, 0, 0, 0);
        EXPECT_EQ(r.ok, 0);
        ASSERT_EQ(alerts.records.size(), 1u);
        EXPECT_EQ(alerts.records[0].line1, c.line1);
    }
}

TEST_F(bmp, empty_reader_gives_0_quietly)
{
    alert_log alerts;
    // A default xmap_class has no data; the reader returns 0 without any alert.
    xmap_class empty;
    unsigned char* buffer = nullptr;
    TEX_image_desc desc;
    EXPECT_EQ(TEX_load_bmp("none.bmp", &empty, buffer, TEX_GL_RGB, 0, 0, desc), 0);
    EXPECT_TRUE(alerts.records.empty());
}

} // namespace
