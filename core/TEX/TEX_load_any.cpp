/*
 * Maps a picture file and picks the BMP or PNG reader from its leading bytes, trying the PNG
 * reader when the BMP attempt returns 0. A name-based variant strips a four-character extension
 * and tries ".png", then ".bmp". The S3TC pair hands whole images to squish, with the block type
 * taken from a descriptor's format and the colour fit from the quality.
 */
#include "core/TEX/TEX_load_any.h"

#include "core/TEX/TEX_bmp.h"
#include "core/files/xmap.h"

#include <png.h>
#include <squish.h>

#include <cstring>

int TEX_load_any(const std::string& path, unsigned char*& pixels, unsigned format, int row_length,
                 png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc)
{
    xmap_class map(path);
    // Eight bytes is the PNG signature length checked below; a shorter or unmapped file returns 0
    // without trying either reader.
    if (map.start == nullptr || map.end - map.start < 8)
        return 0;
    int result = 0;
    if (memcmp(map.start, "BM", 2) == 0)
        result = TEX_load_bmp(path, &map, pixels, format, row_length, 0, desc);
    if (result == 0)
    {
        // The PNG reader checks its signature at the cursor, so it starts again from the start
        // whatever the BMP attempt left there.
        map.cursor = map.start;
        if (png_sig_cmp(reinterpret_cast<png_const_bytep>(map.start), 0, 8) == 0)
            result =
                TEX_load_png(path, &map, pixels, format, row_length, 0, alpha_mode, gamma, desc, nullptr);
    }
    map.close();
    return result;
}

bool nuke_ext(std::string& name)
{
    // "a.png" (size 5, '.' at index 1) becomes "a"; "abcd" and ".png" stay unchanged because the
    // name must be longer than four characters.
    if (name.size() > 4 && name[name.size() - 4] == '.')
    {
        name.resize(name.size() - 4);
        return true;
    }
    return false;
}

int TEX_load_any_ext(const std::string& path, unsigned char*& pixels, unsigned format, int row_length,
                     png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc)
{
    std::string stem = path;
    // A name without a three-letter extension keeps its full text, so "tree.jpeg" is tried as
    // "tree.jpeg.png".
    nuke_ext(stem);
    if (TEX_load_any(stem + ".png", pixels, format, row_length, alpha_mode, gamma, desc))
        return 1;
    return TEX_load_any(stem + ".bmp", pixels, format, row_length, alpha_mode, gamma, desc) ? 1 : 0;
}

namespace
{

int squish_type(unsigned format)
{
    if (format == TEX_GL_DXT1_RGB || format == TEX_GL_DXT1_RGBA)
        return squish::kDxt1;
    if (format == TEX_GL_DXT3)
        return squish::kDxt3;
    // Any format that is neither DXT1 nor DXT3 is compressed or decompressed as DXT5.
    return squish::kDxt5;
}

int squish_fit(TEX_s3tc_quality quality)
{
    if (quality == s3tc_range_fit)
        return squish::kColourRangeFit;
    if (quality == s3tc_iterative_cluster_fit)
        return squish::kColourIterativeClusterFit;
    return squish::kColourClusterFit;
}

} // namespace

void TEX_encode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                     unsigned char* dst, TEX_s3tc_quality quality)
{
    // The block type and the colour fit are separate squish flag groups, combined by OR into one
    // flags word.
    squish::CompressImage(src, src_desc.width, src_desc.height, dst,
                          squish_type(dst_desc.format) | squish_fit(quality));
}

void TEX_decode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc&, const unsigned char* src,
                     unsigned char* dst)
{
    squish::DecompressImage(dst, src_desc.width, src_desc.height, src, squish_type(src_desc.format));
}
