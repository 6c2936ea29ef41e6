// The PNG reader and writer: final formats by colour type, alpha mode and request; padding and row
// order; gamma; normal-map modes; malformed files; writing and reading back.
#include "core/TEX/TEX_png.h"
#include "core/TEX/colr.h"
#include "core/memory/UTL_memory.h"
#include "tests/support/test_support.h"
#include "tests/tex/tex_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The pictures of the table: 3 x 3; the bottom-left pixel carries the colour the cases check, every
// other pixel is (7, 7, 7), opaque, so that each conversion keeps it at 7.
enum picture_kind
{
    grey,        // bottom-left 90
    grey_alpha,  // (90, alpha 80)
    grey16,      // 16 bits, bottom-left 90 in the high byte
    rgb,         // (200, 100, 50)
    rgba,        // (200, 100, 50, 80)
    palette_trns // palette entry 0 = (200, 100, 50) with tRNS alpha 80, entry 1 = (7, 7, 7)
};

// Each int becomes one char; the callers pass values from 0 to 255.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string repeat(const std::string& pixel, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += pixel;
    return out;
}

// Builds a 3 x 3 PNG whose rows are written top first, so the special pixel that begins the third
// row is the bottom-left one. For the palette picture, the PLTE and tRNS chunks go in as extra
// chunks ahead of the image data.
std::string picture(picture_kind kind)
{
    struct layout
    {
        int depth, type;
        std::string plain, special, extra;
    };
    const layout l = [&]() -> layout
    {
        switch (kind)
        {
        case grey:
            return {8, 0, bytes({7}), bytes({90}), ""};
        case grey_alpha:
            return {8, 4, bytes({7, 255}), bytes({90, 80}), ""};
        case grey16:
            // 16-bit samples are big-endian, so plain pixels have 7 in the high byte and the
            // special one 90.
            return {16, 0, bytes({7, 0}), bytes({90, 1}), ""};
        case rgb:
            return {8, 2, bytes({7, 7, 7}), bytes({200, 100, 50}), ""};
        case rgba:
            return {8, 6, bytes({7, 7, 7, 255}), bytes({200, 100, 50, 80}), ""};
        case palette_trns:
            return {8, 3, bytes({1}), bytes({0}),
                    png_chunk("PLTE", bytes({200, 100, 50, 7, 7, 7})) + png_chunk("tRNS", bytes({80}))};
        }
        // Only reached for a value outside the enumeration; it yields an empty layout.
        return {};
    }();
    const std::vector<std::string> rows{repeat(l.plain, 3), repeat(l.plain, 3),
                                        l.special + repeat(l.plain, 2)};
    return png_file(3, 3, l.depth, l.type, rows, l.extra);
}

// mode is cast to png_alpha_mode. The case names call 0 exact, 1 by alpha and 2 by file, and 7 is
// expected to behave like exact.
struct format_case
{
    const char* name;
    picture_kind kind;
    int mode;
    unsigned requested;
    unsigned final_format;
    int decode_bpp;               // bytes a pixel while decoding (3 for GL_RG)
    std::vector<int> bottom_left; // bytes of the bottom-left pixel in the result
};

const unsigned A = TEX_GL_ALPHA, RGB = TEX_GL_RGB, RGBA = TEX_GL_RGBA, RG = TEX_GL_RG;

// In the alpha cases from RGB, 117 equals (200 + 100 + 50) / 3 rounded to the nearest integer, the
// grey level the reader is expected to produce.
const format_case s_format_cases[] = {
    {"exact rgb as rgb", rgb, 0, RGB, RGB, 3, {200, 100, 50}},
    {"exact rgb as rgba gets opaque alpha", rgb, 0, RGBA, RGBA, 4, {200, 100, 50, 255}},
    {"exact rgba as rgb drops alpha", rgba, 0, RGB, RGB, 3, {200, 100, 50}},
    {"exact rgba as rgba", rgba, 0, RGBA, RGBA, 4, {200, 100, 50, 80}},
    {"exact grey as rgb", grey, 0, RGB, RGB, 3, {90, 90, 90}},
    {"exact grey as rgba", grey, 0, RGBA, RGBA, 4, {90, 90, 90, 255}},
    {"exact grey alpha as rgba", grey_alpha, 0, RGBA, RGBA, 4, {90, 90, 90, 80}},
    {"exact grey as alpha", grey, 0, A, A, 1, {90}},
    {"exact grey alpha as alpha", grey_alpha, 0, A, A, 1, {90}},
    {"exact rgb as alpha is grey", rgb, 0, A, A, 1, {117}},
    {"exact sixteen bits", grey16, 0, RGB, RGB, 3, {90, 90, 90}},
    {"exact palette trns as rgba", palette_trns, 0, RGBA, RGBA, 4, {200, 100, 50, 80}},
    {"exact palette trns as rgb", palette_trns, 0, RGB, RGB, 3, {200, 100, 50}},
    {"exact rgb as rg", rgb, 0, RG, RG, 3, {200, 100}},
    {"exact rgba as rg", rgba, 0, RG, RG, 3, {200, 100}},
    {"by alpha palette trns rgb to rgba", palette_trns, 1, RGB, RGBA, 4, {200, 100, 50, 80}},
    {"by alpha rgb rgba to rgb", rgb, 1, RGBA, RGB, 3, {200, 100, 50}},
    {"by alpha rgba stays rgba", rgba, 1, RGB, RGBA, 4, {200, 100, 50, 80}},
    {"by alpha grey rgba to rgb", grey, 1, RGBA, RGB, 3, {90, 90, 90}},
    {"by alpha alpha request drops alpha", rgba, 1, A, A, 1, {117}},
    {"by file grey is alpha", grey, 2, RGBA, A, 1, {90}},
    {"by file grey alpha is rgba", grey_alpha, 2, RGB, RGBA, 4, {90, 90, 90, 80}},
    {"by file rgb is rgb", rgb, 2, A, RGB, 3, {200, 100, 50}},
    {"by file rgba is rgba", rgba, 2, RGB, RGBA, 4, {200, 100, 50, 80}},
    {"unknown mode is exact", rgb, 7, RGBA, RGBA, 4, {200, 100, 50, 255}},
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const format_case& c, std::ostream* out)
{
    *out << c.name;
}

class png_formats : public testing::TestWithParam<format_case>
{
};

// Final format, padding, row order and the bottom-left pixel, with and without power-of-two padding.
TEST_P(png_formats, final_format_layout_and_pixels)
{
    const format_case& c = GetParam();
    for (int pow2 = 0; pow2 <= 1; ++pow2)
    {
        SCOPED_TRACE(pow2 ? "pow2" : "plain");
        memory_map map(picture(c.kind));
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        // Set to 1 first, so that the later check for 0 shows the reader clears it.
        desc.has_mips = 1;
        // Preset to a value the reader must overwrite: alpha results report normal_mode_alpha, all
        // others normal_mode_default.
        OGL_normal_mode normal = normal_mode_separate_alpha;
        ASSERT_EQ(TEX_load_png("table.png", &map, pixels, c.requested, 0, pow2,
                               static_cast<png_alpha_mode>(c.mode), 0, desc, &normal),
                  1);
        EXPECT_EQ(desc.format, c.final_format);
        EXPECT_EQ(desc.width, 3);
        EXPECT_EQ(desc.height, 3);
        EXPECT_EQ(desc.has_mips, 0);
        // With power-of-two padding, the width of 3 grows to 4, so each row carries one extra
        // pixel's worth of bytes at the decode size.
        EXPECT_EQ(desc.pad, pow2 ? c.decode_bpp : 0);
        EXPECT_EQ(normal, c.final_format == A ? normal_mode_alpha : normal_mode_default);
        // RG pixels are decoded as 3 bytes and stored as 2, while the reported pad keeps the
        // decode size, so the padded stride is 3 x 2 + 3 = 9, and 6 without padding.
        const int stored_bpp = c.final_format == RG ? 2 : c.decode_bpp;
        const size_t stride = 3 * stored_bpp + desc.pad;
        for (size_t k = 0; k < c.bottom_left.size(); ++k)
            EXPECT_EQ(pixels[k], c.bottom_left[k]) << k;
        // Rows are bottom first: buffer rows 1 and 2 are the plain top rows.
        for (int row = 1; row < 3; ++row)
        {
            EXPECT_EQ(pixels[row * stride], 7) << row;
            if (c.final_format == RGBA)
            {
                EXPECT_EQ(pixels[row * stride + 3], 255) << row;
            }
        }
        // Padding also raises the height from 3 to 4, so a whole zeroed fourth row follows the
        // three picture rows.
        if (pow2)
        {
            for (int row = 0; row < 3; ++row)
                for (size_t k = 3 * stored_bpp; k < stride; ++k)
                    ASSERT_EQ(pixels[row * stride + k], 0) << "pad of row " << row;
            for (size_t k = 0; k < stride; ++k)
                ASSERT_EQ(pixels[3 * stride + k], 0) << "extra row";
        }
        free(pixels);
    }
}

// Turns each case's name into a valid test name.
INSTANTIATE_TEST_SUITE_P(table, png_formats, testing::ValuesIn(s_format_cases),
                         [](const testing::TestParamInfo<format_case>& p)
                         { return test_param_name(p.param.name); });

// Padding makes a 3 x 5 picture 4 x 8, so rows are 12 bytes and the buffer needs 96 bytes. A
// non-null buffer is filled in place. Rows are stored bottom first: buffer row 0 holds PNG row 4,
// so its first byte is 10 + 4 = 14.
TEST(png, pow2_padding_of_a_3x5_rgb_picture)
{
    std::vector<std::string> rows;
    for (int y = 0; y < 5; ++y)
        rows.push_back(repeat(bytes({10 + y, 20 + y, 30 + y}), 3));
    memory_map map(png_file(3, 5, 8, 2, rows));
    std::vector<unsigned char> buffer(96, 0xEE);
    unsigned char* pixels = buffer.data();
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_png("p.png", &map, pixels, RGB, 0, 1, png_alpha_exact, 0, desc, nullptr), 1);
    EXPECT_EQ(pixels, buffer.data());
    EXPECT_EQ(desc.pad, 3);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 12; ++k)
        {
            const int expected = r >= 5 || k >= 9 ? 0 : (k % 3 + 1) * 10 + (4 - r);
            ASSERT_EQ(buffer[r * 12 + k], expected) << r << "/" << k;
        }
}

// An explicit row length of 5 for 2-byte alpha rows gives a pad of 3, and unlike power-of-two
// padding the pad bytes keep their old 0xEE.
TEST(png, row_length_pads_rows_without_clearing)
{
    memory_map map(png_file(2, 1, 8, 0, {bytes({5, 6})}));
    std::vector<unsigned char> buffer(5, 0xEE);
    unsigned char* pixels = buffer.data();
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_png("p.png", &map, pixels, A, 5, 0, png_alpha_exact, 0, desc, nullptr), 1);
    EXPECT_EQ(desc.pad, 3);
    EXPECT_EQ(buffer, (std::vector<unsigned char>{5, 6, 0xEE, 0xEE, 0xEE}));
}

// A 1 x 1 picture is already a power of two, so nothing is added.
TEST(png, one_pixel_with_pow2_needs_no_clearing)
{
    memory_map map(png_file(1, 1, 8, 2, {bytes({1, 2, 3})}));
    unsigned char* pixels = nullptr;
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_png("p.png", &map, pixels, RGB, 0, 1, png_alpha_exact, 0, desc, nullptr), 1);
    EXPECT_EQ(desc.pad, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pixels), 3), bytes({1, 2, 3}));
    free(pixels);
}

struct gamma_case
{
    const char* name;
    std::string extra;
    int gamma_flag;
    unsigned format;
    int expected;
};

// A mid grey of 128 becomes 145 when the file counts as gamma 1.8 and correction is on. It stays
// 128 when the file says 1/2.2, when the flag is off, or when only alpha is asked for.
TEST(png, gamma_correction)
{
    const std::string gama_22 = png_chunk("gAMA", bytes({0, 0, 0xB1, 0x8F})); // 45455 = 1/2.2
    const std::string gama_18 = png_chunk("gAMA", bytes({0, 0, 0xD9, 0x03})); // 55555 = 1/1.8
    const gamma_case cases[] = {
        {"no gAMA counts as 1.8", "", 1, RGB, 145},  {"gAMA 1/2.2 is left alone", gama_22, 1, RGB, 128},
        {"gAMA 1/1.8", gama_18, 1, RGB, 145},        {"flag off", "", 0, RGB, 128},
        {"alpha is never corrected", "", 1, A, 128},
    };
    for (const gamma_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory_map map(png_file(1, 1, 8, 2, {bytes({128, 128, 128})}, c.extra));
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        ASSERT_EQ(
            TEX_load_png("g.png", &map, pixels, c.format, 0, 0, png_alpha_exact, c.gamma_flag, desc, nullptr),
            1);
        EXPECT_EQ(pixels[0], c.expected);
        free(pixels);
    }
}

// The comment keyword is matched without regard to case and other keywords are ignored. An empty
// comment is skipped, and the first non-empty comment alone decides. Both tags together give
// separate alpha. The mode starts as alpha, so even "none" must overwrite it.
TEST(png, normal_mode_from_the_comment_text)
{
    struct normal_case
    {
        const char* name;
        std::string chunks;
        OGL_normal_mode expected;
    };
    const std::string both = "x NORMAL_HIGH_PRECISION NORMAL_SEPARATE_ALPHA";
    const normal_case cases[] = {
        {"none", "", normal_mode_default},
        {"capital keyword, both tags", png_chunk("tEXt", std::string("COMMENT\0", 8) + both),
         normal_mode_separate_alpha},
        {"high precision", png_chunk("tEXt", std::string("cOmMeNt\0", 8) + "NORMAL_HIGH_PRECISION"),
         normal_mode_high_precision},
        {"other keyword", png_chunk("tEXt", std::string("Title\0", 6) + both), normal_mode_default},
        {"empty comment, then a full one",
         png_chunk("tEXt", std::string("comment\0", 8)) +
             png_chunk("tEXt", std::string("comment\0", 8) + "NORMAL_SEPARATE_ALPHA"),
         normal_mode_separate_alpha},
        {"only the first full comment counts",
         png_chunk("tEXt", std::string("comment\0", 8) + "plain") +
             png_chunk("tEXt", std::string("comment\0", 8) + "NORMAL_SEPARATE_ALPHA"),
         normal_mode_default},
    };
    for (const normal_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory_map map(png_file(1, 1, 8, 2, {bytes({1, 2, 3})}, c.chunks));
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        OGL_normal_mode mode = normal_mode_alpha;
        ASSERT_EQ(TEX_load_png("n.png", &map, pixels, RGB, 0, 0, png_alpha_exact, 0, desc, &mode), 1);
        EXPECT_EQ(mode, c.expected);
        free(pixels);
    }
}

// Each bit becomes 0 or 255. Rows come out bottom first, so the second PNG row, 0x5A, gives the
// first eight bytes 0, 255, 0, 255, 255, 0, 255, 0, and 0xA5 gives the next eight.
TEST(png, one_bit_grey_is_unpacked_to_bytes)
{
    memory_map bits(png_file(8, 2, 1, 0, {bytes({0xA5}), bytes({0x5A})}));
    unsigned char* pixels = nullptr;
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_png("b.png", &bits, pixels, A, 0, 0, png_alpha_exact, 0, desc, nullptr), 1);
    const std::string expected = bytes({0, 255, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 255});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pixels), 16), expected);
    free(pixels);
}

// Every committed malformed file must return 0, leave pixels null and raise at most warnings.
TEST(png, malformed_files_fail_cleanly)
{
    const auto files = tex_fixture_files("png");
    ASSERT_FALSE(files.empty());
    for (const auto& [name, data] : files)
    {
        SCOPED_TRACE(name);
        alert_log alerts;
        memory_map map(data);
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        EXPECT_EQ(TEX_load_png(name, &map, pixels, RGBA, 0, 1, png_alpha_exact, 1, desc, nullptr), 0);
        EXPECT_EQ(pixels, nullptr);
        for (const alert_record& r : alerts.records)
            EXPECT_EQ(r.mode, alert_mode_warning) << r.line1;
        // Files of 8 bytes or more are named in a warning; shorter ones are quietly not pictures.
        EXPECT_EQ(alerts.records.empty(), data.size() < 8);
    }
}

TEST(png, reports_of_a_cut_file_and_an_oversized_one)
{
    // A 16 x 16 RGB picture; dropping its last 20 bytes makes the reader overrun the buffer.
    const std::string whole =
        png_file(16, 16, 8, 2, std::vector<std::string>(16, repeat(bytes({1, 2, 3}), 16)));
    struct report_case
    {
        const char* name;
        std::string data;
        std::string line1, line2;
        bool path_on_line4; // else on line 3
    };
    // Whole pictures a side too large for a texture, which libpng's own limit would call bad headers.
    const std::string too_wide = png_file(4097, 1, 8, 0, {std::string(4097, '\0')});
    const std::string too_tall =
        png_file(1, 5000, 8, 0, std::vector<std::string>(5000, std::string(1, '\0')));
    const report_case cases[] = {
        {"cut", whole.substr(0, whole.size() - 20), "PNG error!", "PNG Read Error, overran end of buffer!",
         false},
        {"too wide", too_wide, "Too large a texture!", "I can't load this!", true},
        {"too tall", too_tall, "Too large a texture!", "I can't load this!", true},
        {"no signature", "NOTAPNG!" + whole.substr(8), "PING-FILE ERROR!",
         "is_png=!png_sig_cmp(png_io_buf,0,8)", false},
    };
    for (const report_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        alert_log alerts;
        memory_map map(c.data);
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        EXPECT_EQ(TEX_load_png("cut.png", &map, pixels, RGB, 0, 0, png_alpha_exact, 0, desc, nullptr), 0);
        EXPECT_EQ(pixels, nullptr);
        ASSERT_EQ(alerts.records.size(), 1u);
        EXPECT_EQ(alerts.records[0].mode, alert_mode_warning);
        EXPECT_EQ(alerts.records[0].line1, c.line1);
        EXPECT_EQ(alerts.records[0].line2, c.line2);
        EXPECT_EQ(c.path_on_line4 ? alerts.records[0].line4 : alerts.records[0].line3, "cut.png");
    }
    // The widest picture a texture takes still decodes.
    const std::string widest = png_file(4096, 1, 8, 0, {std::string(4096, '\7')});
    // 4096 is the largest side accepted, so this 4096 x 1 alpha picture decodes in full.
    memory_map map(widest);
    unsigned char* pixels = nullptr;
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_png("widest.png", &map, pixels, A, 0, 0, png_alpha_exact, 0, desc, nullptr), 1);
    EXPECT_EQ(desc.width, 4096);
    EXPECT_EQ(pixels[4095], 7);
    free(pixels);
}

// The quiet check says whether the reader would take the bytes, and never raises an alert: a whole picture
// decodes; the committed malformed files, a cut one, one too wide and bytes that are no PNG do not.
TEST(png, the_quiet_check_takes_whole_pictures_only)
{
    const std::string whole =
        png_file(16, 16, 8, 2, std::vector<std::string>(16, repeat(bytes({1, 2, 3}), 16)));
    std::vector<std::pair<std::string, std::string>> bad = tex_fixture_files("png");
    ASSERT_FALSE(bad.empty());
    bad.push_back({"cut", whole.substr(0, whole.size() - 20)});
    bad.push_back({"header only", whole.substr(0, 8 + 25)});
    bad.push_back({"too wide", png_file(4097, 1, 8, 0, {std::string(4097, '\0')})});
    bad.push_back({"no signature", "NOTAPNG!" + whole.substr(8)});
    bad.push_back({"empty", ""});
    alert_log alerts;
    // Adapts a string to the pointer and length that the quiet check takes.
    const auto decodes = [](const std::string& data)
    { return TEX_png_decodes(reinterpret_cast<const unsigned char*>(data.data()), data.size()); };
    EXPECT_TRUE(decodes(whole));
    EXPECT_TRUE(decodes(picture(palette_trns)));
    for (const auto& [name, data] : bad)
        EXPECT_FALSE(decodes(data)) << name;
    EXPECT_FALSE(TEX_png_decodes(nullptr, 0));
    // googletest streams the message only on failure, so records[0] is read only when the log is
    // not empty.
    EXPECT_TRUE(alerts.records.empty()) << alerts.records[0].line1;
}

// The largest single request made through the reader's allocator while it is installed.
size_t s_largest_request = 0;

// Keeps the largest size requested and forwards the request to malloc; it is installed only around
// one load.
void* measuring_malloc(size_t size)
{
    if (size > s_largest_request)
        s_largest_request = size;
    return malloc(size);
}

// The 4 bytes of v, most significant first, as PNG length fields are stored.
std::string big_endian(uint32_t v)
{
    return bytes({static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
                  static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)});
}

// A chunk whose length field claims far more than the file holds; only `data` follows, without a CRC.
std::string lying_chunk(const char* kind, uint32_t claimed, const std::string& data)
{
    // The length is followed by the 4-byte type; the missing CRC and the short data leave the
    // claimed length unsatisfiable.
    return big_endian(claimed) + std::string(kind, 4) + data;
}

// A text, profile or unknown chunk that claims gigabytes must end the load as a damaged picture before
// anything near its claimed size is allocated.
TEST(png, a_chunk_claiming_gigabytes_fails_without_a_large_allocation)
{
    const std::string whole = png_file(2, 2, 8, 2, std::vector<std::string>(2, repeat(bytes({1, 2, 3}), 2)));
    // 8 signature bytes plus the IHDR chunk: a 4-byte length, 4-byte type, 13 data bytes and a
    // 4-byte CRC make 25.
    const std::string head = whole.substr(0, 8 + 25); // signature and IHDR
    const std::string tail = whole.substr(8 + 25);
    struct lying_case
    {
        const char* kind;
        uint32_t claimed;
        std::string data;
    };
    const lying_case cases[] = {
        {"tEXt", 0x40000000u, std::string("comment\0NORMAL_HIGH_PRECISION", 29)},
        {"tEXt", 0x7fffffffu, std::string("Title\0x", 7)},
        {"zTXt", 0x40000000u, std::string("comment\0\0x\x9c", 11)},
        {"iTXt", 0x40000000u, std::string("comment\0\0\0\0\0abc", 16)},
        {"iCCP", 0x40000000u, std::string("icc\0\0x\x9c", 7)},
        {"prVt", 0x40000000u, "private"},
    };
    // 2 << 20 is 2,097,152 bytes, far below the gigabyte claims.
    const size_t limit = 2u << 20;
    for (const lying_case& c : cases)
    {
        // The lying chunk either ends the file or is followed by the real image chunks, which its
        // claimed length would swallow.
        for (const bool with_rest : {false, true})
        {
            SCOPED_TRACE(std::string(c.kind) + (with_rest ? " followed by the image" : " at the end"));
            const std::string file = head + lying_chunk(c.kind, c.claimed, c.data) + (with_rest ? tail : "");
            alert_log alerts;
            memory_map map(file);
            unsigned char* pixels = nullptr;
            TEX_image_desc desc;
            s_largest_request = 0;
            // Installed just for this load and removed right after, so that allocations made
            // elsewhere in the test are not counted.
            UTL_memory_set_malloc_for_test(measuring_malloc);
            const int ok =
                TEX_load_png("lying.png", &map, pixels, RGBA, 0, 0, png_alpha_exact, 0, desc, nullptr);
            UTL_memory_set_malloc_for_test(nullptr);
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(pixels, nullptr);
            EXPECT_LE(s_largest_request, limit);
            ASSERT_EQ(alerts.records.size(), 1u);
            EXPECT_EQ(alerts.records[0].mode, alert_mode_warning);
            EXPECT_EQ(alerts.records[0].line1, "PNG error!");
        }
    }
}

TEST(png, short_map_is_quietly_refused)
{
    alert_log alerts;
    // The first seven bytes of the PNG signature, one short of the eight checked, so the load
    // fails without an alert.
    memory_map map(std::string("\x89PNG\r\n\x1a", 7));
    unsigned char* pixels = nullptr;
    TEX_image_desc desc;
    EXPECT_EQ(TEX_load_png("s.png", &map, pixels, RGB, 0, 0, png_alpha_exact, 0, desc, nullptr), 0);
    EXPECT_TRUE(alerts.records.empty());
}

struct written
{
    std::string bytes;
    TEX_image_desc desc;
    std::vector<unsigned char> pixels;
};

// Saves the picture, keeps the raw file bytes, then reads the file back in read_format. It copies
// width x height pixels at 4, 3 or 1 bytes each, for RGBA, RGB or anything else.
written write_and_read(const TEX_image_desc& desc, const std::vector<unsigned char>& pixels,
                       unsigned read_format)
{
    const test_temp_dir dir("png");
    written w;
    EXPECT_TRUE(TEX_save_png(dir + "out.png", desc, pixels.data()));
    w.bytes = test_read_file(dir + "out.png");
    memory_map map(w.bytes);
    unsigned char* out = nullptr;
    EXPECT_EQ(TEX_load_png("out.png", &map, out, read_format, 0, 0, png_alpha_exact, 0, w.desc, nullptr), 1);
    if (out)
        w.pixels.assign(out, out + (w.desc.width * (read_format == RGBA  ? 4
                                                    : read_format == RGB ? 3
                                                                         : 1)) *
                                       static_cast<size_t>(w.desc.height));
    free(out);
    return w;
}

TEST(png, written_files_read_back_the_same)
{
    TEX_image_desc desc;
    desc.format = RGBA;
    desc.width = 2;
    desc.height = 2;
    const std::vector<unsigned char> rgba{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const written w = write_and_read(desc, rgba, RGBA);
    EXPECT_EQ(w.pixels, rgba);
    // gAMA of 1/2.2, then the header says RGBA, 8 bits.
    EXPECT_NE(w.bytes.find(png_chunk("gAMA", bytes({0, 0, 0xB1, 0x8F}))), std::string::npos);
    // IHDR's bit depth sits at byte 24 (8 signature, 4 length, 4 type, 4 width, 4 height) and the
    // colour type at byte 25; 6 is RGBA.
    EXPECT_EQ(w.bytes[24], 8);
    EXPECT_EQ(w.bytes[25], 6);

    desc.format = A;
    desc.pad = 2; // rows of 4 bytes: 2 pixels and 2 bytes of padding
    const std::vector<unsigned char> grey_rows{10, 20, 0xEE, 0xEE, 30, 40, 0xEE, 0xEE};
    const written g = write_and_read(desc, grey_rows, A);
    // The pad bytes are not written, so they do not come back; colour type 0 is grey.
    EXPECT_EQ(g.pixels, (std::vector<unsigned char>{10, 20, 30, 40}));
    EXPECT_EQ(g.bytes[25], 0);
}

TEST(png, write_png_to_disk_writes_rgb_for_other_channel_counts)
{
    const test_temp_dir dir("png");
    const std::vector<unsigned char> rgb_bytes{1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(write_png_to_disk(dir + "one.png", 2, 1, 1, rgb_bytes.data()));
    const std::string file = test_read_file(dir + "one.png");
    // With these arguments the file's colour type is 2, RGB, and the six bytes read back
    // unchanged.
    EXPECT_EQ(file[25], 2);
    memory_map map(file);
    unsigned char* out = nullptr;
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_png("one.png", &map, out, RGB, 0, 0, png_alpha_exact, 0, desc, nullptr), 1);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 6), rgb_bytes);
    free(out);
}

// Saving over a symbolic link must replace the link with a regular file, creating no target for a
// dangling link and leaving an existing target untouched.
TEST(png, a_link_at_the_path_is_replaced_never_written_through)
{
    const test_temp_dir dir("png"), elsewhere("elsewhere");
    TEX_image_desc desc;
    desc.format = RGB;
    desc.width = 2;
    desc.height = 1;
    const std::vector<unsigned char> rgb_bytes{1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(test_write_file(elsewhere + "kept.png", "kept"));
    struct
    {
        const char* name;
        std::string target;
    } cases[] = {{"dangling.png", elsewhere + "made.png"}, {"to_a_file.png", elsewhere + "kept.png"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(symlink(c.target.c_str(), (dir + c.name).c_str()), 0);
        ASSERT_TRUE(TEX_save_png(dir + c.name, desc, rgb_bytes.data()));
        struct stat info;
        // lstat looks at the link path itself rather than following it.
        ASSERT_EQ(lstat((dir + c.name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link itself is replaced by the picture";
        EXPECT_EQ(test_read_file(dir + c.name).compare(0, 4, "\x89PNG"), 0);
    }
    // The dangling link's target must never have been created.
    EXPECT_NE(access((elsewhere + "made.png").c_str(), F_OK), 0);
    EXPECT_EQ(test_read_file(elsewhere + "kept.png"), "kept");
}

TEST(png, write_failures_are_reported)
{
    const test_temp_dir dir("png");
    TEX_image_desc desc;
    desc.format = RGB;
    desc.width = 256;
    desc.height = 256;
    // Bytes that vary from pixel to pixel, so the compressed file is expected to exceed the
    // 4096-byte limit set below.
    std::vector<unsigned char> noise(256 * 256 * 3);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    // The directory does not exist, so the save must fail.
    EXPECT_FALSE(TEX_save_png(dir + "missing/out.png", desc, noise.data()));

    // A file-size limit makes the writes fail part-way, as a full disk would.
    alert_log alerts;
    // Going past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default; with it ignored,
    // the write fails with an error instead.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved = {};
    // The old limit and signal handler are saved and restored right after the save, so that the
    // rest of the run can write files again.
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = TEX_save_png(dir + "big.png", desc, noise.data());
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(test_read_file(dir + "big.png").empty()); // the partial file is gone
}

} // namespace
