// labels: unit
// File textures over a recording GL table: pictures padded to powers of two, the warning for other sizes,
// the resolution setting and the GL size limit shrinking them ("halve until it fits"), the choice between
// files of one name, decoding by content, mipmaps from a file and the failed state of a missing file.
#include "core/TEX/tman.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_reno.h"
#include "tests/support/test_support.h"
#include "tests/tex/TEX_gl_stub_fixture.h"
#include "tests/tex/tex_fixture.h"

#include <gtest/gtest.h>

namespace
{
// An RGB PNG of width x height, every pixel (10, 20, 30).
std::string rgb_png(int width, int height)
{
    std::string row;
    for (int x = 0; x < width; ++x)
        row += std::string("\x0A\x14\x1E", 3);
    return png_file(width, height, 8, 2, std::vector<std::string>(static_cast<size_t>(height), row));
}

class FileTexture : public TexManagerTest
{
protected:
    void SetUp() override
    {
        TexManagerTest::SetUp();
        xer.open(dir + "log.txt", std::ios::out | std::ios::trunc);
    }
    void TearDown() override
    {
        xer.close();
        TexManagerTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(test_write_file(dir + name, bytes));
        return dir + name;
    }
    std::string log()
    {
        xer.flush();
        return test_read_file(dir + "log.txt");
    }
    // The sizes of the level-0 upload.
    std::pair<int, int> uploaded()
    {
        std::vector<tex_gl_call> images = gl.calls_of("glTexImage2D");
        if (images.empty())
            return {0, 0};
        return {static_cast<int>(images[0].args[3]), static_cast<int>(images[0].args[4])};
    }

    test_temp_dir dir{"textures"};
};

TEST_F(FileTexture, OtherSizesArePaddedToPowersOfTwoWithAWarning)
{
    const std::string path = write("sheet.png", rgb_png(300, 200));
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x401, 2, path), 470);
    EXPECT_EQ(uploaded(), std::make_pair(512, 256));
    EXPECT_EQ(tman.tex_dx_vis(470), 300.0f);
    EXPECT_EQ(tman.tex_dy_vis(470), 200.0f);
    EXPECT_EQ(tman.tex_dx_tot(470), 512.0f);
    EXPECT_EQ(tman.tex_vram(470), 512 * 256 * 3);
    EXPECT_EQ(log(), "WARNING: texture " + path +
                         " has a size that is not a power of 2; it may not render correctly.\n");
}

TEST_F(FileTexture, QuietFlagsKeepTheLogEmpty)
{
    const std::string path = write("sheet.png", rgb_png(300, 200));
    for (int quiet : {0x20000, 0x40000})
        tman.load_texture(tex_fail_silent, quiet == 0x20000 ? 470 : 471, 0x401 | quiet, 2, path);
    EXPECT_EQ(log(), "");
}

TEST_F(FileTexture, TheSizeLimitHalvesUntilThePictureFits)
{
    g_tex_gl.max_texture_size = 256;
    const std::string path = write("sheet.png", rgb_png(300, 200));
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x40401, 2, path), 470);
    EXPECT_EQ(tman.tex_dx_vis(470), 150.0f);
    EXPECT_EQ(tman.tex_dy_vis(470), 100.0f);
    EXPECT_EQ(uploaded(), std::make_pair(256, 128));
}

TEST_F(FileTexture, TheResolutionSettingShrinksUnlessIgnored)
{
    reno.tex_res = 3; // a quarter
    const std::string path = write("big.png", rgb_png(256, 256));
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x401, 2, path), 470);
    EXPECT_EQ(uploaded(), std::make_pair(64, 64));
    EXPECT_EQ(tman.tex_dx_vis(470), 64.0f);
    gl.take();
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 471, 0x200401, 2, path), 471);
    EXPECT_EQ(uploaded(), std::make_pair(256, 256));
}

TEST_F(FileTexture, APngBeatsADdsOfTheSameNameUnlessDdsIsPreferred)
{
    write("pic.png", rgb_png(4, 4));
    write("pic.dds", "DDS this is no usable picture at all");
    const std::string asked = dir + "pic.bmp"; // the extension asked for does not matter
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 470, 0x001, 2, asked), 470);
    reno.comp_texes = 1;
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 471, 0x001, 2, asked), 0);
    // A texture that asks not to prefer DDS (0x400) keeps the PNG.
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 472, 0x401, 2, asked), 472);
}

TEST_F(FileTexture, ContentDecidesTheReaderNotTheName)
{
    const std::string pixel("\x1E\x14\x0A", 3); // blue, green, red
    const std::string path = write("really_a_bitmap.png", bmp_file(1, 1, pixel + std::string(1, '\0')));
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x40401, 2, path), 470);
    EXPECT_EQ(uploaded(), std::make_pair(1, 1));
}

TEST_F(FileTexture, MipmapsFromAFileRunDownToOneTexel)
{
    const std::string path = write("small.png", rgb_png(4, 2));
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x441, 2, path), 470);
    std::vector<tex_gl_call> images = gl.calls_of("glTexImage2D");
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[1].args[3], 2);
    EXPECT_EQ(images[1].args[4], 1);
    EXPECT_EQ(images[2].args[3], 1);
    EXPECT_EQ(images[2].args[4], 1);
}

TEST_F(FileTexture, AMissingFileFailsByItsMode)
{
    const std::string path = dir + "nothing_here.png";
    EXPECT_EQ(tman.load_texture(tex_fail_plane, 470, 0x401, 2, path), 0);
    EXPECT_TRUE(tman.tex_err(470));
    EXPECT_EQ(tman.tex_dx_tot(470), 2.0f);
    EXPECT_TRUE(tman.has_plane_load_fail());
    EXPECT_EQ(log(), "WARNING: we are missing the texture: " + path + ".\n");
    // Silent failures write nothing.
    tman.load_texture(tex_fail_silent, 471, 0x401, 2, path);
    EXPECT_EQ(log(), "WARNING: we are missing the texture: " + path + ".\n");
}

// A picture a side too large is refused by its size, in one warning naming the file, and the silent fail
// mode writes nothing more.
TEST_F(FileTexture, AnOversizedPictureFailsWithTheSizeWarning)
{
    const std::string path = write("wide.png", rgb_png(5000, 64));
    alert_log alerts;
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 470, 0x401, 2, path), 0);
    EXPECT_TRUE(tman.tex_err(470));
    EXPECT_EQ(tman.tex_dx_tot(470), 2.0f);
    EXPECT_EQ(tman.tex_vram(470), 0);
    ASSERT_EQ(alerts.records.size(), 1u);
    EXPECT_EQ(alerts.records[0].mode, alert_mode_warning);
    EXPECT_EQ(alerts.records[0].line1, "Too large a texture!");
    EXPECT_EQ(alerts.records[0].line2, "I can't load this!");
    EXPECT_EQ(alerts.records[0].line4, path);
    EXPECT_EQ(log(), "");
}

// A bitmap the BMP reader refuses (each committed malformed one) fails the texture with the reader's one
// warning naming the file; no other reader has a say about it.
TEST_F(FileTexture, ARefusedBitmapGivesOneWarning)
{
    const auto files = tex_fixture_files("bmp");
    ASSERT_FALSE(files.empty());
    int ref = 470;
    for (const auto& [name, data] : files)
    {
        SCOPED_TRACE(name);
        const std::string path = write(name, data);
        alert_log alerts;
        EXPECT_EQ(tman.load_texture(tex_fail_silent, ref, 0x401, 2, path), 0);
        EXPECT_TRUE(tman.tex_err(ref));
        ++ref;
        std::string firsts;
        for (const alert_record& r : alerts.records)
            firsts += r.line1 + " | ";
        ASSERT_EQ(alerts.records.size(), 1u) << firsts;
        EXPECT_EQ(alerts.records[0].mode, alert_mode_warning);
        EXPECT_EQ(alerts.records[0].line4, path);
    }
}

// DDS header values: FourCC pixel format; flags with and without the mipmap count; caps with mipmaps.
const unsigned DDS_FOURCC = 0x4, DDS_FLAGS = 0x1007, DDS_FLAGS_MIPS = 0x21007, DDS_CAPS = 0x1000,
               DDS_CAPS_MIPS = 0x401008;

TEST_F(FileTexture, DdsChainsGoUpCompressedLevelByLevel)
{
    // DXT5 8 x 4 with its chain: 8 x 4, 4 x 2, 2 x 1, 1 x 1, one 16-byte block each but the first (two).
    const std::string path = write("chain.dds", dds_file(8, 4, "DXT5", DDS_FOURCC, DDS_FLAGS_MIPS,
                                                         DDS_CAPS_MIPS, std::string(80, '\0')));
    gl.compressed = 1;
    gl.compressed_size = 32;
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x441, 2, path), 470);
    std::vector<tex_gl_call> levels = gl.calls_of("glCompressedTexImage2D");
    ASSERT_EQ(levels.size(), 4u);
    const double expected[4][3] = {{8, 4, 32}, {4, 2, 16}, {2, 1, 16}, {1, 1, 16}};
    for (int level = 0; level < 4; ++level)
    {
        EXPECT_EQ(levels[level].args[1], level);
        EXPECT_EQ(levels[level].args[2], 0x83F3);
        EXPECT_EQ(levels[level].args[3], expected[level][0]);
        EXPECT_EQ(levels[level].args[4], expected[level][1]);
        EXPECT_EQ(levels[level].args[6], expected[level][2]);
    }
    EXPECT_EQ(tman.tex_vram(470), static_cast<int>(32 * 1.33f));
    EXPECT_TRUE(gl.calls_of("glTexImage2D").empty());
}

TEST_F(FileTexture, TheResolutionSettingSkipsStoredDdsLevels)
{
    reno.tex_res = 4; // a half
    const std::string path = write("chain.dds", dds_file(8, 4, "DXT5", DDS_FOURCC, DDS_FLAGS_MIPS,
                                                         DDS_CAPS_MIPS, std::string(80, '\0')));
    ASSERT_EQ(tman.load_texture(tex_fail_silent, 470, 0x441, 2, path), 470);
    std::vector<tex_gl_call> levels = gl.calls_of("glCompressedTexImage2D");
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].args[3], 4);
    EXPECT_EQ(levels[0].args[4], 2);
}

TEST_F(FileTexture, ADdsWithoutItsChainFails)
{
    const std::string path =
        write("single.dds", dds_file(4, 4, "DXT1", DDS_FOURCC, DDS_FLAGS, DDS_CAPS, std::string(8, '\0')));
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 470, 0x441, 2, path), 0);
    EXPECT_TRUE(tman.tex_err(470));
}

TEST_F(FileTexture, SharedFileTexturesLoadOnce)
{
    const std::string path = write("shared.png", rgb_png(8, 8));
    TEX_field first, second;
    EXPECT_TRUE(first.set(dir, "shared.png", 0x401));
    EXPECT_TRUE(second.set(dir, "shared.png", 0x401));
    EXPECT_EQ(first.tex, second.tex);
    EXPECT_EQ(first.tex->ref_count.load(), 2);
    EXPECT_EQ(gl.calls_of("glTexImage2D").size(), 1u);
}
} // namespace
