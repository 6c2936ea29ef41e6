// The DDS reader and writer: headers, FourCC precedence, mipmaps, gamma, cut files and written files.
#include "core/TEX/TEX_dds.h"
#include "core/TEX/TEX_utils.h"
#include "tests/support/test_support.h"
#include "tests/tex/tex_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The values differ only by single bits: WITH_MIP_COUNT is BASIC plus 0x20000 and COMPLEX_MIPMAP
// is TEXTURE plus 0x400008.
const unsigned FOURCC = 0x4, RGB_FLAG = 0x40, ALPHA_PIXELS = 0x1;
const unsigned BASIC = 0x1007, WITH_MIP_COUNT = 0x21007;
const unsigned TEXTURE = 0x1000, COMPLEX_MIPMAP = 0x401008;

struct header_case
{
    const char* name;
    unsigned width, height;
    const char* fourcc;
    unsigned pf_flags, flags, caps;
    size_t data_bytes;
    int ok;
    unsigned format;
    int has_mips;
    float gamma;
};

TEST(dds, headers)
{
    // Gamma is 1.8 whenever the mip count flag or the mipmap caps is set but has_mips needs both;
    // data sizes follow the chain, e.g. DXT5 8 x 4 is two 16-byte blocks then one each for 4 x 2,
    // 2 x 1, 1 x 1, and BGR 4 x 2 is 24 + 6 + 3.
    const header_case cases[] = {
        {"dxt1", 4, 4, "DXT1", FOURCC, BASIC, TEXTURE, 8, 1, TEX_GL_DXT1_RGB, 0, 2.2f},
        {"dxt3", 4, 4, "DXT3", FOURCC, BASIC, TEXTURE, 16, 1, TEX_GL_DXT3, 0, 2.2f},
        {"dxt5 with mips", 8, 4, "DXT5", FOURCC, WITH_MIP_COUNT, COMPLEX_MIPMAP, 32 + 16 + 16 + 16, 1,
         TEX_GL_DXT5, 1, 1.8f},
        {"other fourcc", 4, 4, "DXT2", FOURCC, BASIC, TEXTURE, 16, 0, 0, 0, 0},
        {"fourcc flag off ignores the code", 2, 2, "DXT5", 0, BASIC, TEXTURE, 16, 0, 0, 0, 0},
        {"rgb", 2, 2, "\0\0\0\0", RGB_FLAG, BASIC, TEXTURE, 12, 1, TEX_GL_BGR, 0, 2.2f},
        {"rgb with alpha", 2, 2, "\0\0\0\0", RGB_FLAG | ALPHA_PIXELS, BASIC, TEXTURE, 16, 1, TEX_GL_BGRA, 0,
         2.2f},
        {"rgb wins over fourcc", 2, 2, "DXT5", FOURCC | RGB_FLAG | ALPHA_PIXELS, BASIC, TEXTURE, 16, 1,
         TEX_GL_BGRA, 0, 2.2f},
        {"unknown fourcc with rgb still refused", 2, 2, "ABCD", FOURCC | RGB_FLAG, BASIC, TEXTURE, 16, 0, 0,
         0, 0},
        {"mip count flag without mipmap caps", 4, 4, "DXT1", FOURCC, WITH_MIP_COUNT, 0x1008, 8, 1,
         TEX_GL_DXT1_RGB, 0, 1.8f},
        {"mipmap caps without mip count flag", 4, 4, "DXT1", FOURCC, BASIC, COMPLEX_MIPMAP, 8, 1,
         TEX_GL_DXT1_RGB, 0, 1.8f},
        {"rgb mip chain", 4, 2, "\0\0\0\0", RGB_FLAG, WITH_MIP_COUNT, COMPLEX_MIPMAP, 24 + 6 + 3, 1,
         TEX_GL_BGR, 1, 1.8f},
    };
    for (const header_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = dds_file(c.width, c.height, c.fourcc, c.pf_flags, c.flags, c.caps,
                                          std::string(c.data_bytes, 'x'));
        memory_map map(file);
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        // A nonzero pad shows that a successful read resets it to 0.
        desc.pad = 9;
        float gamma = 0;
        ASSERT_EQ(TEX_load_dds("t.dds", &map, pixels, desc, gamma), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(desc.format, c.format);
        EXPECT_EQ(desc.width, static_cast<int>(c.width));
        EXPECT_EQ(desc.height, static_cast<int>(c.height));
        EXPECT_EQ(desc.pad, 0);
        EXPECT_EQ(desc.has_mips, c.has_mips);
        EXPECT_EQ(gamma, c.gamma);
        // Pixels point into the mapped file just past the 128 header bytes.
        EXPECT_EQ(pixels, reinterpret_cast<const unsigned char*>(map.start) + 128); // no copy
    }
}

TEST(dds, files_shorter_than_their_levels_are_refused)
{
    struct cut_case
    {
        const char* name;
        unsigned width, height, flags, caps;
        size_t needed;
    };
    // DXT1 takes 8 bytes per 4 x 4 block: 8 x 8 is 4 blocks, 32 bytes, then 8 each for 4 x 4, 2 x
    // 2, 1 x 1; 16 x 4 is 32, then 16 for 8 x 2 and 8 each for 4 x 1, 2 x 1, 1 x 1.
    const cut_case cases[] = {
        {"top level", 8, 8, BASIC, TEXTURE, 32},
        {"mip chain 8x8", 8, 8, WITH_MIP_COUNT, COMPLEX_MIPMAP, 32 + 8 + 8 + 8},
        {"mip chain 16x4", 16, 4, WITH_MIP_COUNT, COMPLEX_MIPMAP, 32 + 16 + 8 + 8 + 8},
    };
    for (const cut_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One byte short must fail with a single alert; the exact size must pass with none.
        for (size_t size : {c.needed - 1, c.needed})
        {
            alert_log alerts;
            memory_map map(
                dds_file(c.width, c.height, "DXT1", FOURCC, c.flags, c.caps, std::string(size, 'x')));
            unsigned char* pixels = nullptr;
            TEX_image_desc desc;
            float gamma = 0;
            EXPECT_EQ(TEX_load_dds("cut.dds", &map, pixels, desc, gamma), size == c.needed ? 1 : 0) << size;
            EXPECT_EQ(alerts.records.size(), size == c.needed ? 0u : 1u);
        }
    }
}

TEST(dds, malformed_files_fail_cleanly)
{
    const auto files = tex_fixture_files("dds");
    ASSERT_FALSE(files.empty());
    for (const auto& [name, data] : files)
    {
        SCOPED_TRACE(name);
        alert_log alerts;
        memory_map map(data);
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        float gamma = 0;
        EXPECT_EQ(TEX_load_dds(name, &map, pixels, desc, gamma), 0);
        // A refused file leaves the pixel pointer null.
        EXPECT_EQ(pixels, nullptr);
        for (const alert_record& r : alerts.records)
            EXPECT_EQ(r.mode, alert_mode_warning);
    }
}

TEST(dds, not_a_dds_is_quietly_refused)
{
    alert_log alerts;
    // Empty data, the three-letter prefix alone and 200 bytes without the magic are refused
    // without any alert.
    for (const std::string& data : {std::string(), std::string("DDS"), std::string(200, 'x')})
    {
        memory_map map(data);
        unsigned char* pixels = nullptr;
        TEX_image_desc desc;
        float gamma = 0;
        EXPECT_EQ(TEX_load_dds("x.dds", &map, pixels, desc, gamma), 0);
    }
    EXPECT_TRUE(alerts.records.empty());
}

uint32_t le32_at(const std::string& s, size_t at)
{
    uint32_t v;
    // Copies four bytes in the host's byte order.
    memcpy(&v, s.data() + at, 4);
    return v;
}

struct save_case
{
    const char* name;
    unsigned format;
    int width, height;
    const char* fourcc;
    uint32_t levels, linear_size;
    size_t file_size;
};

TEST(dds, written_files_carry_the_whole_chain)
{
    // Levels count down to 1 x 1 from the longer side: 16 x 8 has five, 64 bytes of DXT1 blocks at
    // the top, then 16, 8, 8 and 8; linear_size is the top level's size.
    const save_case cases[] = {
        {"4x4 rgba", TEX_GL_RGBA, 4, 4, "DXT5", 3, 16, 128 + 16 * 3},
        {"4x1 rgb", TEX_GL_RGB, 4, 1, "DXT1", 3, 8, 128 + 8 * 3},
        {"16x8 rgb", TEX_GL_RGB, 16, 8, "DXT1", 5, 64, 128 + 64 + 16 + 8 + 8 + 8},
    };
    for (const save_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const test_temp_dir dir("dds");
        const int bpp = c.format == TEX_GL_RGBA ? 4 : 3;
        std::vector<unsigned char> pixels(static_cast<size_t>(c.width) * c.height * bpp, 128);
        TEX_image_desc desc;
        desc.format = c.format;
        desc.width = c.width;
        desc.height = c.height;
        ASSERT_TRUE(TEX_save_dds(dir + "out.dds", pixels.data(), desc));
        const std::string file = test_read_file(dir + "out.dds");
        ASSERT_EQ(file.size(), c.file_size);
        EXPECT_EQ(file.substr(0, 4), "DDS ");
        // Header offsets: 4 size, 8 flags, 12 height, 16 width, 20 linear size, 28 mip count, 76
        // pixel-format size, 80 its flags, 84 FourCC, 108 caps.
        EXPECT_EQ(le32_at(file, 4), 124u);
        // WITH_MIP_COUNT plus the 0x80000 bit.
        EXPECT_EQ(le32_at(file, 8), 0xA1007u);
        EXPECT_EQ(le32_at(file, 12), static_cast<uint32_t>(c.height));
        EXPECT_EQ(le32_at(file, 16), static_cast<uint32_t>(c.width));
        EXPECT_EQ(le32_at(file, 20), c.linear_size);
        EXPECT_EQ(le32_at(file, 28), c.levels);
        EXPECT_EQ(le32_at(file, 76), 32u);
        EXPECT_EQ(le32_at(file, 80), FOURCC);
        EXPECT_EQ(file.substr(84, 4), c.fourcc);
        EXPECT_EQ(le32_at(file, 108), 0x401008u);
        // It reads back as a chain made for gamma 1.8.
        memory_map map(file);
        unsigned char* data = nullptr;
        TEX_image_desc back;
        float gamma = 0;
        ASSERT_EQ(TEX_load_dds("out.dds", &map, data, back, gamma), 1);
        EXPECT_EQ(back.has_mips, 1);
        EXPECT_EQ(gamma, 1.8f);
    }
}

TEST(dds, writer_refuses_sizes_and_reports_open_failures)
{
    const test_temp_dir dir("dds");
    std::vector<unsigned char> pixels(6 * 4 * 4, 0);
    TEX_image_desc desc;
    desc.format = TEX_GL_RGBA;
    desc.width = 6;
    desc.height = 4;
    // Width 6 is refused; the same pixels at 4 x 4 are written below.
    EXPECT_FALSE(TEX_save_dds(dir + "odd.dds", pixels.data(), desc));
    desc.width = 4;
    // A folder that does not exist makes the open fail, reported as false.
    EXPECT_FALSE(TEX_save_dds(dir + "missing/out.dds", pixels.data(), desc));
    EXPECT_TRUE(TEX_save_dds(dir + "ok.dds", pixels.data(), desc));
}

} // namespace
