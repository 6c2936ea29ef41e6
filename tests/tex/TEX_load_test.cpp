// labels: unit
// Uploads of memory pictures over a recording GL table: the formats each flags word asks for, mipmap levels
// with and without data, sampling parameters, in-place reloads, and the scale of file pictures from the
// resolution setting, the flags and the GL size limit (the "halve until it fits" path with small limits).
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_reno.h"
#include "tests/tex/TEX_gl_stub_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
using TextureUpload = TexManagerTest;

// Allocated with malloc because a load takes memory pictures over and releases them, as
// TheLoadTakesMemoryPicturesOverButNeverTheScratchBuffer shows; every byte is set to value.
unsigned char* owned_pixels(size_t bytes, unsigned char value)
{
    auto* p = static_cast<unsigned char*>(std::malloc(bytes));
    std::memset(p, value, bytes);
    return p;
}

// One flags word and the sRGB availability switch, with the internal format, pixel format and type
// that the single glTexImage2D call must carry.
struct format_case
{
    int flags;
    int srgb_avail;
    unsigned internal, pixel_format, type;
    int vram; // of a 4 x 4 picture
};

class UploadFormats : public TexManagerTest, public testing::WithParamInterface<format_case>
{
};

// In the standard glTexImage2D argument order (target, level, internalformat, width, height,
// border, format, type, pixels), indices 2, 6 and 7 are the internal format, the pixel format and
// the type.
TEST_P(UploadFormats, FlagsChooseInternalAndPixelFormats)
{
    const format_case& c = GetParam();
    // The global is set before the load because the format choice reads it; with 0x8402 and no
    // sRGB the upload falls back to plain GL_RGBA.
    g_tex_gl.srgb_avail = c.srgb_avail;
    TEX_obj* tex = tman.load_texture_mem_obj(c.flags, nullptr, 4, 4, 1, "formats");
    std::vector<tex_gl_call> images = gl.calls_of("glTexImage2D");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].args[2], c.internal);
    EXPECT_EQ(images[0].args[6], c.pixel_format);
    EXPECT_EQ(images[0].args[7], c.type);
    EXPECT_EQ(tex->vram, c.vram);
}

// vram is 16 texels times bytes per texel: 16 x 3 = 48 for RGB and for the 24-bit depth format, 16
// x 4 = 64 for RGBA, 16 x 8 = 128 for GL_RGBA16F and GL_RGBA16I, 16 x 1 = 16 for alpha or red.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UploadFormats,
    testing::Values(format_case{0x401, 0, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 48},
                    format_case{0x402, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 64},
                    format_case{0x403, 0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 16},
                    format_case{0x406, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 64},
                    format_case{0x408, 0, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 64},
                    format_case{0x409, 0, GL_RED, GL_RED, GL_UNSIGNED_BYTE, 16},
                    format_case{0x40A, 0, GL_RG, GL_RG, GL_UNSIGNED_BYTE, 32},
                    format_case{0x407, 0, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 48},
                    format_case{0x40B, 0, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 48},
                    format_case{0x10401, 0, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 48},
                    format_case{0x10402, 0, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 64},
                    format_case{0x8402, 1, GL_SRGB_ALPHA, GL_RGBA, GL_UNSIGNED_BYTE, 64},
                    format_case{0x8401, 1, GL_SRGB, GL_RGB, GL_UNSIGNED_BYTE, 48},
                    format_case{0x8402, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 64},
                    format_case{0x2402, 0, GL_RGBA16F, GL_RGBA, GL_FLOAT, 128},
                    format_case{0x2403, 0, GL_ALPHA16F_ARB, GL_ALPHA, GL_FLOAT, 32},
                    format_case{0x4402, 0, GL_RGBA16I, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 128},
                    format_case{0x440A, 0, GL_RG16I, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 64},
                    format_case{0x14402, 0, GL_RGBA16I, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 128}));

// With anisotropy available, each load is expected to issue exactly one glTexParameterf, setting
// the maximum anisotropy to 1, besides the wrap and filter integers that the flags pick.
TEST_F(TextureUpload, SamplingFollowsTheFlags)
{
    g_tex_gl.aniso_avail = 1;
    const struct
    {
        int flags;
        GLint wrap_s, wrap_t, min, mag;
    } cases[] = {{0x401, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR},
                 {0xC01, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR},
                 {0x1401, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_LINEAR, GL_LINEAR},
                 {0x441, GL_REPEAT, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
                 {0x4C1, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Clears the recording so that only this load's parameter calls are inspected.
        gl.take();
        tman.load_texture_mem_obj(c.flags, nullptr, 4, 4, 1, "sampling");
        std::vector<tex_gl_call> params = gl.calls_of("glTexParameteri");
        // Returns the value of the first glTexParameteri that set this parameter name (argument 1
        // is the name, argument 2 the value), or -1 if it was never set.
        auto value_of = [&](GLenum name)
        {
            for (const tex_gl_call& call : params)
                if (call.args[1] == name)
                    return static_cast<GLint>(call.args[2]);
            return -1;
        };
        EXPECT_EQ(value_of(GL_TEXTURE_WRAP_S), c.wrap_s);
        EXPECT_EQ(value_of(GL_TEXTURE_WRAP_T), c.wrap_t);
        EXPECT_EQ(value_of(GL_TEXTURE_MIN_FILTER), c.min);
        EXPECT_EQ(value_of(GL_TEXTURE_MAG_FILTER), c.mag);
        EXPECT_EQ(gl.calls_of("glTexParameterf"),
                  (std::vector<tex_gl_call>{
                      {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1}}}));
    }
}

// The last two integer parameters of a depth texture must be the compare mode, then the compare
// function GL_LEQUAL, in that order.
TEST_F(TextureUpload, DepthTexturesCompare)
{
    tman.load_texture_mem_obj(0x407, nullptr, 4, 4, 1, "depth");
    std::vector<tex_gl_call> params = gl.calls_of("glTexParameteri");
    ASSERT_GE(params.size(), 2u);
    EXPECT_EQ(params[params.size() - 2].args[2], GL_COMPARE_R_TO_TEXTURE);
    EXPECT_EQ(params.back().args[2], GL_LEQUAL);
}

TEST_F(TextureUpload, MipmapLevelsRunDownToOneTexel)
{
    // Without data each level is allocated empty; with data each level is the halved picture before it.
    for (bool with_data : {false, true})
    {
        SCOPED_TRACE(with_data);
        gl.take();
        // 4 x 2 texels of 4 bytes = 32 bytes.
        unsigned char* pixels = with_data ? owned_pixels(4 * 2 * 4, 200) : nullptr;
        TEX_obj* tex = tman.load_texture_mem_obj(0x442, pixels, 4, 2, 1, "mips");
        std::vector<tex_gl_call> images = gl.calls_of("glTexImage2D");
        ASSERT_EQ(images.size(), 3u);
        // Each side halves but never drops below 1: 4 x 2, then 2 x 1, then 1 x 1, so three levels
        // in all.
        const double sizes[3][2] = {{4, 2}, {2, 1}, {1, 1}};
        for (int level = 0; level < 3; ++level)
        {
            EXPECT_EQ(images[level].args[1], level);
            EXPECT_EQ(images[level].args[3], sizes[level][0]);
            EXPECT_EQ(images[level].args[4], sizes[level][1]);
            // The stub records the pixel pointer as 1 when data was passed and 0 when it was null.
            EXPECT_EQ(images[level].args[8], with_data ? 1 : 0);
        }
        EXPECT_EQ(tex->vram, 32); // level 0 only: the levels were made here
        // dx_tot is the width of level 0.
        EXPECT_EQ(tex->dx_tot, 4);
    }
}

// A 3-pixel RGB row is 9 bytes, not a multiple of 4, so the upload must set an unpack alignment of
// 1; exactly one glPixelStorei call is expected.
TEST_F(TextureUpload, RowsArePackedTightlyDuringTheUpload)
{
    tman.load_texture_mem_obj(0x401, owned_pixels(3 * 5 * 3, 1), 3, 5, 1, "odd rows");
    std::vector<tex_gl_call> stores = gl.calls_of("glPixelStorei");
    EXPECT_EQ(stores, (std::vector<tex_gl_call>{{"glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}}}));
}

// Only a same-size, non-mipmapped reload with sub-image support goes through glTexSubImage2D. No
// sub-image support, mipmap flags or a different width each force a full glTexImage2D. The GL name
// is kept in every case.
TEST_F(TextureUpload, SameSizeReloadsUpdateInPlace)
{
    const struct
    {
        int flags;
        int subtex_avail;
        int width; // of the second picture
        const char* expected;
    } cases[] = {{0x402, 1, 256, "glTexSubImage2D"},
                 {0x402, 0, 256, "glTexImage2D"},
                 {0x442, 1, 256, "glTexImage2D"},
                 {0x402, 1, 128, "glTexImage2D"}};
    // Each case gets its own index, so that no case reloads a texture left over from the one
    // before.
    int ref = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        g_tex_gl.subtex_avail = c.subtex_avail;
        ASSERT_EQ(
            tman.load_texture_mem_idx(ref, c.flags, owned_pixels(256 * 256 * 4, 1), 256, 256, 1, "sheet"),
            ref);
        const unsigned name = tman.fetch_ref(ref)->gl_name;
        gl.take();
        ASSERT_EQ(
            tman.load_texture_mem_idx(ref, c.flags, owned_pixels(256 * 256 * 4, 2), c.width, 256, 1, "sheet"),
            ref);
        std::vector<tex_gl_call> calls = gl.take();
        // Every upload is preceded by the pixel-store call, so the upload itself is the second
        // recorded call.
        EXPECT_EQ(calls[0].name, "glPixelStorei");
        EXPECT_EQ(calls[1].name, c.expected);
        EXPECT_EQ(tman.fetch_ref(ref)->gl_name, name);
        ++ref;
    }
}

TEST_F(TextureUpload, AFailedLoadIsNotUpdatedInPlace)
{
    // A texture in the failed state holds no storage, even when the next picture matches that state's size
    // and format.
    TEX_obj tex(30, 0, 0x401, owned_pixels(12, 1), 2, 2, 1, "after a failure");
    // These fields imitate a texture already marked loaded with 2 x 2 RGB, but with no storage
    // (vram 0); load must still allocate fresh storage, giving 2 x 2 x 3 = 12 bytes.
    tex.loaded = 1;
    tex.vram = 0;
    tex.gl_format = GL_RGB;
    tex.dx_tot = tex.dy_tot = 2;
    ASSERT_EQ(tex.load(), 1);
    EXPECT_EQ(gl.calls_of("glTexImage2D").size(), 1u);
    EXPECT_TRUE(gl.calls_of("glTexSubImage2D").empty());
    EXPECT_EQ(tex.vram, 12);
}

// A malloc'd picture is taken over, so mem_pixels is cleared; the fixture's scratch_array is never
// taken, so its pointer stays.
TEST_F(TextureUpload, TheLoadTakesMemoryPicturesOverButNeverTheScratchBuffer)
{
    TEX_obj* owned = tman.load_texture_mem_obj(0x401, owned_pixels(12, 1), 2, 2, 1, "owned");
    EXPECT_EQ(owned->mem_pixels, nullptr);
    TEX_obj* scratch = tman.load_texture_mem_obj(0x401, scratch_array, 2, 2, 1, "scratch");
    EXPECT_EQ(scratch->mem_pixels, scratch_array);
}

// The object is counted while it exists and counted as loaded once, even after a second load; both
// counts drop back when it is destroyed.
TEST_F(TextureUpload, TexturesCountThemselves)
{
    const int total = TEX_obj::total_texes(), loaded = TEX_obj::loaded_texes();
    {
        TEX_obj tex(9, 0, "counted.png", 1, 0x401, tex_fail_silent);
        EXPECT_EQ(TEX_obj::total_texes(), total + 1);
        tex.load();
        EXPECT_EQ(TEX_obj::loaded_texes(), loaded + 1);
        tex.load();
        EXPECT_EQ(TEX_obj::loaded_texes(), loaded + 1);
    }
    EXPECT_EQ(TEX_obj::total_texes(), total);
    EXPECT_EQ(TEX_obj::loaded_texes(), loaded);
}

// ---------------------------------------------------------------------------------------------------
// Scale of file pictures

struct scale_case
{
    // tex_res is the resolution setting, max_size the GL size limit, and dx_vis and dy_vis the
    // expected scaled sides.
    int tex_res, flags, max_size, width, height;
    float scale;
    int dx_vis, dy_vis;
};

class FileScale : public TexManagerTest, public testing::WithParamInterface<scale_case>
{
};

// get_scale returns the chosen scale and stores the scaled sides in dx_vis and dy_vis.
TEST_P(FileScale, FromResolutionFlagsAndTheGLLimit)
{
    const scale_case& c = GetParam();
    reno.tex_res = c.tex_res;
    g_tex_gl.max_texture_size = c.max_size;
    TEX_obj tex(9, 0, "picture.png", 1, c.flags, tex_fail_silent);
    EXPECT_FLOAT_EQ(tex.get_scale(1.0f, c.width, c.height), c.scale);
    EXPECT_EQ(tex.dx_vis, c.dx_vis);
    EXPECT_EQ(tex.dy_vis, c.dy_vis);
}

// Traced example: with tex_res 3, a 1024-square picture gets 0.25. With limit 128, the 1024 x 512
// picture at 0.25 is 256 x 128, which is too wide, so the scale halves to 0.125, giving 128 x 64.
// Likewise 300 x 200 under limit 256 halves once, to 150 x 100.
INSTANTIATE_TEST_SUITE_P(Cases, FileScale,
                         testing::Values(scale_case{5, 0x402, 4096, 300, 200, 1.0f, 300, 200},
                                         scale_case{3, 0x402, 4096, 1024, 1024, 0.25f, 256, 256},
                                         scale_case{3, 0x200402, 4096, 1024, 1024, 1.0f, 1024, 1024},
                                         scale_case{4, 0x80402, 4096, 64, 64, 1.0f, 64, 64},
                                         scale_case{4, 0x100402, 4096, 64, 64, 0.25f, 16, 16},
                                         scale_case{0, 0x402, 4096, 2, 1024, 0.5f, 1, 512},
                                         // The GL limit halves the scale until the picture fits.
                                         scale_case{5, 0x402, 256, 300, 200, 0.5f, 150, 100},
                                         scale_case{5, 0x200402, 512, 4096, 1024, 0.125f, 512, 128},
                                         scale_case{3, 0x402, 128, 1024, 512, 0.125f, 128, 64}));

TEST_F(TextureUpload, ScaledSidesStayWithin4096)
{
    TEX_obj tex(9, 0, "huge.png", 1, 0x402, tex_fail_silent);
    // A 5000-texel side makes the process exit with status 1 and this message; EXPECT_EXIT runs
    // the call in a child process.
    EXPECT_EXIT(tex.get_scale(1.0f, 5000, 64), testing::ExitedWithCode(1),
                "Trying to create a texture either less than 1 or greater than 2048!");
}
} // namespace
