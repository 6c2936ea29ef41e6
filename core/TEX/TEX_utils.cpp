/*
 * Pixel-buffer helpers for textures. They cover box downscaling, colour fill and colour clearing
 * under transparent pixels, chroma keying, gradient maps from heights, rectangle copy and bilinear
 * compositing, byte counts for a format and its mip chain, and vertical flips of pixel images and
 * of DXT block images, with optional gamma correction. Most helpers take the row stride from the
 * descriptor as width × bytes per pixel + pad. TEX_flip_y walks the mip levels in order and takes
 * each level's size from TEX_bytes_needed_for_image, so the levels must lie in the layout that
 * function counts.
 */
#include "core/TEX/TEX_utils.h"

#include "core/types/UTL_alert.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

int rgba_or_rgb_bytes(unsigned format)
{
    // Any format other than RGBA counts as 3 bytes a pixel.
    return format == TEX_GL_RGBA ? 4 : 3;
}

// The smallest n with 2^n ≥ factor. Examples: 1 gives 0, 2 gives 1, 4 gives 2.
int ceil_log2(int factor)
{
    int n = 0;
    while ((1 << n) < factor)
        ++n;
    return n;
}

size_t stride_of(const TEX_image_desc& desc, int bytes_per_pixel)
{
    return static_cast<size_t>(desc.width) * bytes_per_pixel + desc.pad;
}

// Bytes of one level of `format`, or 0 for a format without a rule.
size_t level_bytes(unsigned format, size_t w, size_t h, size_t pad)
{
    // The groups are 1, 2, 3, 4, 6, 8, 12 and 16 bytes a pixel, each with `pad` added once per
    // row. The three groups after them ignore `pad`. The block formats get their size from squish
    // for DXT1, DXT3 or DXT5 blocks.
    switch (format)
    {
    case 0x1903:
    case 0x1906:
    case 0x1909:
    case 0x84E9:
        return h * (w + pad);
    case 0x803E:
    case 0x8227:
    case 0x822A:
    case 0x822D:
    case 0x8233:
    case 0x881C:
    case 0x8D8A:
        return h * (2 * w + pad);
    case 0x1907:
    case 0x8051:
    case 0x80E0:
    case 0x8C40:
    case 0x8C41:
        return h * (3 * w + pad);
    case 0x1908:
    case 0x8058:
    case 0x80E1:
    case 0x822C:
    case 0x822E:
    case 0x822F:
    case 0x8239:
    case 0x8816:
    case 0x8C42:
    case 0x8C43:
    case 0x8D94:
    case 0x8D97:
        return h * (4 * w + pad);
    case 0x8054:
    case 0x881B:
    case 0x8D89:
        return h * (6 * w + pad);
    case 0x805B:
    case 0x8228:
    case 0x8230:
    case 0x881A:
    case 0x8D88:
        return h * (8 * w + pad);
    case 0x8815:
    case 0x8D98:
        return h * (12 * w + pad);
    case 0x8814:
    case 0x8D99:
        return h * (16 * w + pad);
    case 0x81A5:
        return h * w * 2;
    case 0x81A6:
        return h * w * 3;
    case 0x1902:
    case 0x81A7:
        return h * w * 4;
    case 0x83F0:
    case 0x83F1:
    case 0x84ED:
    case 0x84EE:
        return squish::GetStorageRequirements(static_cast<int>(w), static_cast<int>(h), squish::kDxt1);
    case 0x83F2:
        return squish::GetStorageRequirements(static_cast<int>(w), static_cast<int>(h), squish::kDxt3);
    case 0x83F3:
        return squish::GetStorageRequirements(static_cast<int>(w), static_cast<int>(h), squish::kDxt5);
    default:
        return 0;
    }
}

} // namespace

void TEX_downscale(TEX_image_desc& desc, unsigned char* pixels, int factor_x, int factor_y)
{
    // Any format other than RGBA or RGB counts as 1 byte a pixel.
    const int bpp = desc.format == TEX_GL_RGBA ? 4 : desc.format == TEX_GL_RGB ? 3 : 1;
    const int new_w = desc.width / factor_x;
    const int new_h = desc.height / factor_y;
    // The box sum is divided by 2^shift. For power-of-two factors this is the mean: a 2 x 2 box
    // sums 4 samples, and shift 2 divides by 4.
    const int shift = ceil_log2(factor_x) + ceil_log2(factor_y);
    const size_t in_stride = stride_of(desc, bpp);
    // Results go into the same buffer at the new stride, which keeps the old `pad`. Integer
    // division drops the leftover columns and rows: a width of 10 with factor 3 becomes 3.
    const size_t out_stride = static_cast<size_t>(new_w) * bpp + desc.pad;
    for (int y = 0; y < new_h; ++y)
        for (int x = 0; x < new_w; ++x)
            for (int c = 0; c < bpp; ++c)
            {
                unsigned sum = 0;
                for (int by = 0; by < factor_y; ++by)
                {
                    const unsigned char* row = pixels + (static_cast<size_t>(y) * factor_y + by) * in_stride;
                    for (int bx = 0; bx < factor_x; ++bx)
                        sum += row[(static_cast<size_t>(x) * factor_x + bx) * bpp + c];
                }
                pixels[y * out_stride + static_cast<size_t>(x) * bpp + c] =
                    static_cast<unsigned char>(sum >> shift);
            }
    desc.width = new_w;
    desc.height = new_h;
}

// Expects tightly packed RGBA: the stride is width × 4 and ignores `pad`.
void TEX_clean_edge(const TEX_image_desc& desc, unsigned char* pixels)
{
    const int w = desc.width;
    const int h = desc.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            // Only fully transparent pixels get new colour, taken as the mean of the
            // non-transparent pixels in the 5 x 5 block around them. Their alpha stays 0, so
            // pixels filled earlier never count as neighbours, and the result does not depend on
            // scan order.
            if (p[3] != 0)
                continue;
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int ny = std::max(0, y - 2); ny <= std::min(h - 1, y + 2); ++ny)
                for (int nx = std::max(0, x - 2); nx <= std::min(w - 1, x + 2); ++nx)
                {
                    const unsigned char* n = pixels + (static_cast<size_t>(ny) * w + nx) * 4;
                    if (n[3] == 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += n[c];
                    ++count;
                }
            // With no visible neighbour the pixel keeps its colour.
            if (count > 0)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(sum[c] / count);
        }
}

void TEX_zap_alpha(const TEX_image_desc& desc, unsigned char* pixels)
{
    const size_t stride = stride_of(desc, 4);
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x)
        {
            unsigned char* p = pixels + y * stride + static_cast<size_t>(x) * 4;
            if (p[3] == 0)
                p[0] = p[1] = p[2] = 0;
        }
}

void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char key[3],
                    int tolerance)
{
    const size_t stride = stride_of(desc, 4);
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x)
        {
            unsigned char* p = pixels + y * stride + static_cast<size_t>(x) * 4;
            // Sum of the absolute channel differences. Example: key (255,0,255) and pixel
            // (250,5,255) give 10; with tolerance 16 this pixel becomes transparent. Tolerance 0
            // keys nothing.
            const int distance = std::abs(p[0] - key[0]) + std::abs(p[1] - key[1]) + std::abs(p[2] - key[2]);
            if (distance < tolerance)
                p[3] = 0;
        }
}

namespace
{

// Clamps to 0..255, then truncates.
unsigned char gradient_byte(float v)
{
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<unsigned char>(v);
}

} // namespace

void TEX_make_gradient(unsigned char* pixels, const TEX_image_desc& desc, float scale)
{
    const int bpp = rgba_or_rgb_bytes(desc.format);
    const size_t stride = stride_of(desc, bpp);
    // The height is the third byte of each pixel. That byte is never written below, so neighbours
    // read later still hold their heights.
    auto height_at = [&](int x, int y)
    { return pixels[y * stride + static_cast<size_t>(x) * bpp + 2] / 255.0f; };
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x)
        {
            const float h = height_at(x, y);
            // Differences to the right neighbour and the next-row neighbour wrap around at the
            // edges.
            const float dx = (height_at((x + 1) % desc.width, y) - h) * scale;
            const float dy = (height_at(x, (y + 1) % desc.height) - h) * scale;
            unsigned char* p = pixels + y * stride + static_cast<size_t>(x) * bpp;
            // Maps a slope of -1..1 to 0..255, so a flat area gives 127. Alpha holds the squared
            // slope length scaled the same way.
            p[0] = gradient_byte((dx + 1) * 127.5f);
            p[1] = gradient_byte((dy + 1) * 127.5f);
            if (bpp == 4)
                p[3] = gradient_byte((dx * dx + dy * dy) * 127.5f);
        }
}

// The float version counts the stride in floats, writes no alpha, does not clamp, and centres a
// flat slope on 0.5.
void TEX_make_gradient(float* pixels, const TEX_image_desc& desc, float scale)
{
    const int channels = rgba_or_rgb_bytes(desc.format);
    const size_t stride = stride_of(desc, channels);
    auto height_at = [&](int x, int y) { return pixels[y * stride + static_cast<size_t>(x) * channels + 2]; };
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x)
        {
            const float h = height_at(x, y);
            float* p = pixels + y * stride + static_cast<size_t>(x) * channels;
            p[0] = (height_at((x + 1) % desc.width, y) - h) * scale + 0.5f;
            p[1] = (height_at(x, (y + 1) % desc.height) - h) * scale + 0.5f;
        }
}

void TEX_copy(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
              unsigned char* dst, int x, int y)
{
    // The source format decides the bytes a pixel for both buffers. Nothing is clipped: the source
    // rectangle must fit inside `dst` at (x, y).
    const int bpp = rgba_or_rgb_bytes(src_desc.format);
    const size_t src_stride = stride_of(src_desc, bpp);
    const size_t dst_stride = stride_of(dst_desc, bpp);
    const size_t row_bytes = static_cast<size_t>(src_desc.width) * bpp;
    for (int r = 0; r < src_desc.height; ++r)
        memcpy(dst + (static_cast<size_t>(y) + r) * dst_stride + static_cast<size_t>(x) * bpp,
               src + r * src_stride, row_bytes);
}

namespace
{

// The source position of destination coordinate `d` for the rectangle side from `a` to `b`.
float composite_source(int source_size, float a, float b, int d)
{
    // A rectangle of zero size samples the middle of the source.
    if (a == b)
        return source_size / 2.0f;
    // Maps a destination coordinate linearly onto the source. Example: width 64, a = 10, b = 42
    // and d = 26 give 64 / 32 × 16 = 32.
    return source_size / (b - a) * (static_cast<float>(d) - a);
}

unsigned char clamp_byte(float v)
{
    const int i = static_cast<int>(v);
    return static_cast<unsigned char>(std::min(255, std::max(0, i)));
}

struct composite_sample
{
    int x, y;
    float weight;
};

void composite_pixel(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                     unsigned char* d, float u, float v)
{
    const int src_bpp = rgba_or_rgb_bytes(src_desc.format);
    const int dst_bpp = rgba_or_rgb_bytes(dst_desc.format);
    const size_t src_stride = stride_of(src_desc, src_bpp);
    const int x0 = static_cast<int>(std::floor(u));
    const int y0 = static_cast<int>(std::floor(v));
    const float fx = u - x0;
    const float fy = v - y0;
    composite_sample samples[4] = {{x0, y0, (1 - fx) * (1 - fy)},
                                   {x0 + 1, y0, fx * (1 - fy)},
                                   {x0, y0 + 1, (1 - fx) * fy},
                                   {x0 + 1, y0 + 1, fx * fy}};
    const unsigned char* texel[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        composite_sample& s = samples[k];
        // Samples outside the source get zero weight and no texel, so edges fade instead of being
        // read out of range.
        if (s.x < 0 || s.y < 0 || s.x >= src_desc.width || s.y >= src_desc.height)
            s.weight = 0;
        if (s.weight != 0)
            texel[k] = src + s.y * src_stride + static_cast<size_t>(s.x) * src_bpp;
    }
    // The summed source alpha is added to the destination alpha. Each weight is then scaled by its
    // texel's alpha, so `total` below is the coverage.
    if (src_bpp == 4)
    {
        float alpha = 0;
        for (int k = 0; k < 4; ++k)
            if (texel[k])
                alpha += samples[k].weight * texel[k][3];
        if (dst_bpp == 4)
            d[3] = clamp_byte(d[3] + alpha);
        for (int k = 0; k < 4; ++k)
            if (texel[k])
                samples[k].weight *= texel[k][3] / 255.0f;
    }
    float total = 0;
    for (const composite_sample& s : samples)
        total += s.weight;
    // An RGB source is fully opaque, so it adds 255 × coverage to an RGBA destination's alpha.
    if (src_bpp == 3 && dst_bpp == 4)
        d[3] = clamp_byte(d[3] + 255 * total);
    for (int c = 0; c < 3; ++c)
    {
        // The destination keeps a (1 - coverage) share of its colour; the weighted source texels
        // fill the rest.
        float value = d[c] * (1 - total);
        for (int k = 0; k < 4; ++k)
            if (texel[k])
                value += samples[k].weight * texel[k][c];
        d[c] = static_cast<unsigned char>(value);
    }
}

} // namespace

void TEX_composite(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                   unsigned char* dst, float x1, float y1, float x2, float y2)
{
    const int dst_bpp = rgba_or_rgb_bytes(dst_desc.format);
    const size_t dst_stride = stride_of(dst_desc, dst_bpp);
    // Covers the destination pixels from floor(x1) up to ceil(x2), clipped to the destination.
    // Each pixel is sampled at its integer coordinate.
    const int first_x = std::max(static_cast<int>(std::floor(x1)), 0);
    const int end_x = std::min(static_cast<int>(std::ceil(x2)), dst_desc.width);
    const int first_y = std::max(static_cast<int>(std::floor(y1)), 0);
    const int end_y = std::min(static_cast<int>(std::ceil(y2)), dst_desc.height);
    for (int y = first_y; y < end_y; ++y)
        for (int x = first_x; x < end_x; ++x)
            composite_pixel(src_desc, dst_desc, src, dst + y * dst_stride + static_cast<size_t>(x) * dst_bpp,
                            composite_source(src_desc.width, x1, x2, x),
                            composite_source(src_desc.height, y1, y2, y));
}

int TEX_bytes_needed_for_image(const TEX_image_desc& desc)
{
    // Negative sizes and pad count as 0.
    size_t w = static_cast<size_t>(std::max(desc.width, 0));
    size_t h = static_cast<size_t>(std::max(desc.height, 0));
    const size_t pad = static_cast<size_t>(std::max(desc.pad, 0));
    // A format level_bytes has no rule for gives 0 at once.
    if (level_bytes(desc.format, 1, 1, 0) == 0)
        return 0;
    size_t total = 0;
    while (true)
    {
        // With mips the sides halve down to 1 x 1, and each level keeps `pad`. Example: 4 x 2 RGBA
        // without pad gives 32 + 8 + 4 = 44.
        total += level_bytes(desc.format, w, h, pad);
        if (!desc.has_mips || (w <= 1 && h <= 1))
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return static_cast<int>(total);
}

// Vertical flips. Blocks are read and written through byte copies: the data may lie at any address.

namespace
{

// Little-endian whatever the machine order is.
uint16_t load16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void store16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Widens a 5- or 6-bit channel to 8 bits, looks it up and narrows it again by truncation.
unsigned correct_channel(unsigned value, int bits, const unsigned char* gamma)
{
    // Widens by bit replication, so a 5-bit value of 31 becomes 255. `gamma` is read at 0..255.
    const unsigned wide = bits == 5 ? (value << 3 | value >> 2) : (value << 2 | value >> 4);
    return gamma[wide] >> (8 - bits);
}

uint16_t correct_565(uint16_t c, const unsigned char* gamma)
{
    const unsigned r = correct_channel(c >> 11, 5, gamma);
    const unsigned g = correct_channel(c >> 5 & 63, 6, gamma);
    const unsigned b = correct_channel(c & 31, 5, gamma);
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// Each byte holds one row of four 2-bit indices. XOR 0x55 flips the low bit of every index: 0↔1
// and 2↔3.
void remap_indices(unsigned char* rows, bool four_colour)
{
    for (int r = 0; r < 4; ++r)
    {
        if (four_colour)
            rows[r] ^= 0x55;
        else
            // 0 and 1 swap, 2 and 3 stay: flip the low bit of every index whose high bit is clear.
            rows[r] ^= static_cast<unsigned char>(~(rows[r] >> 1) & 0x55);
    }
}

// Corrects the end points of the colour block at `block` (8 bytes) without changing its colour mode.
void nv_gamma_correct(unsigned char* block, const unsigned char* gamma)
{
    const uint16_t c0 = load16(block);
    const uint16_t c1 = load16(block + 2);
    uint16_t a = correct_565(c0, gamma);
    uint16_t b = correct_565(c1, gamma);
    // In a DXT1 colour block, c0 ≤ c1 selects the three-colour mode. The correction can reverse
    // the order of the end points and so change the mode.
    const bool three_colour = c0 <= c1;
    if ((a <= b) == three_colour)
    {
        store16(block, a);
        store16(block + 2, b);
        return;
    }
    // Swapping the end points restores the original order; the indices are then remapped for that
    // mode.
    if (a != b)
    {
        store16(block, b);
        store16(block + 2, a);
        remap_indices(block + 4, !three_colour);
        return;
    }
    // Only a four-colour block whose end points became equal gets here. Moving `a` up one step, or
    // `b` down if `a` is already the top value, makes a > b again.
    if (!IncColor565(a))
        DecColor565(b);
    store16(block, a);
    store16(block + 2, b);
    remap_indices(block + 4, true);
}

// Reverses the first `rows` rows of the four index bytes (all four for a whole block).
void flip_colour_rows(unsigned char* rows, int count)
{
    std::reverse(rows, rows + count);
}

// DXT3 alpha holds 4 bits a texel, 2 bytes a row; the first `rows` rows are swapped end for end.
void flip_dxt3_alpha(unsigned char* alpha, int rows)
{
    for (int i = 0; i < rows / 2; ++i)
        for (int k = 0; k < 2; ++k)
            std::swap(alpha[2 * i + k], alpha[2 * (rows - 1 - i) + k]);
}

void flip_dxt5_alpha_rows(unsigned char* bits, int rows)
{
    // The 48 index bits are 4 rows of 12 bits (3 bits a texel). Each row is read from the
    // unchanged `all`, so the order of the writes does not matter, and rows from `rows` on stay
    // where they are.
    uint64_t all = 0;
    for (int k = 0; k < 6; ++k)
        all |= static_cast<uint64_t>(bits[k]) << (8 * k);
    uint64_t flipped = all;
    for (int r = 0; r < rows; ++r)
    {
        const uint64_t row = all >> (12 * r) & 0xFFF;
        const int to = rows - 1 - r;
        flipped = (flipped & ~(uint64_t{0xFFF} << (12 * to))) | row << (12 * to);
    }
    for (int k = 0; k < 6; ++k)
        bits[k] = static_cast<unsigned char>(flipped >> (8 * k));
}

// Whether any texel inside `cols` x `rows` of a three-colour block uses index 3.
bool uses_transparent_texel(const unsigned char* block, int cols, int rows)
{
    // A four-colour block has no transparent index. In three-colour mode index 3 is transparent.
    if (load16(block) > load16(block + 2))
        return false;
    // Only texels inside the level count, so the unused part of a block in a small level is
    // ignored.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if ((block[4 + r] >> (2 * c) & 3) == 3)
                return true;
    return false;
}

// One routine per block format: walks `count` blocks, flipping the first `rows` texel rows of each and
// correcting its end points. `cols` and `rows` are the texels a block covers (4 except in levels smaller
// than a block). Returns the transparency flag.
int nv_flip_blocks_dxtc1(unsigned char* blocks, int count, int found, const unsigned char* gamma, int cols,
                         int rows)
{
    for (int i = 0; i < count; ++i)
    {
        unsigned char* block = blocks + 8 * i;
        // Once set, the flag stays set and the check is skipped.
        if (!found && uses_transparent_texel(block, cols, rows))
            found = 1;
        flip_colour_rows(block + 4, rows);
        if (gamma)
            nv_gamma_correct(block, gamma);
    }
    return found;
}

int nv_flip_blocks_dxtc3(unsigned char* blocks, int count, int, const unsigned char* gamma, int, int rows)
{
    for (int i = 0; i < count; ++i)
    {
        // A DXT3 block is 8 alpha bytes followed by a colour block, whose index rows are at bytes
        // 12..15.
        unsigned char* block = blocks + 16 * i;
        flip_dxt3_alpha(block, rows);
        flip_colour_rows(block + 12, rows);
        if (gamma)
            nv_gamma_correct(block + 8, gamma);
    }
    return 0;
}

int nv_flip_blocks_dxtc5(unsigned char* blocks, int count, int, const unsigned char* gamma, int, int rows)
{
    for (int i = 0; i < count; ++i)
    {
        unsigned char* block = blocks + 16 * i;
        // The two alpha end points come first, so the row bits start at byte 2.
        flip_dxt5_alpha_rows(block + 2, rows);
        flip_colour_rows(block + 12, rows);
        if (gamma)
            nv_gamma_correct(block + 8, gamma);
    }
    return 0;
}

typedef int (*block_flip_fn)(unsigned char*, int, int, const unsigned char*, int, int);

int flip_block_level(unsigned format, unsigned char* data, int w, int h, const unsigned char* gamma,
                     int found)
{
    const bool dxt1 = format == TEX_GL_DXT1_RGB || format == TEX_GL_DXT1_RGBA;
    // Any format other than DXT1 and DXT3 goes to the DXT5 routine.
    const block_flip_fn flip = dxt1                    ? nv_flip_blocks_dxtc1
                               : format == TEX_GL_DXT3 ? nv_flip_blocks_dxtc3
                                                       : nv_flip_blocks_dxtc5;
    const int blocks_per_row = (w + 3) / 4;
    const size_t row_bytes = static_cast<size_t>(blocks_per_row) * (dxt1 ? 8 : 16);
    // 4 for a level at least one block wide; otherwise the level's own width.
    const int cols = std::min(w, 4);
    if (h < 4)
        // A level smaller than a block: its rows lie at the top of one block row and turn over inside it.
        return flip(data, blocks_per_row, found, gamma, cols, h);
    const int block_rows = (h + 3) / 4;
    std::vector<unsigned char> swap_row(row_bytes);
    // Each pair of block rows is flipped inside its blocks and then swapped. Example: h = 12 gives
    // 3 block rows; rows 0 and 2 swap and row 1 is flipped where it lies.
    for (int i = 0; i < block_rows / 2; ++i)
    {
        unsigned char* top = data + i * row_bytes;
        unsigned char* bottom = data + (block_rows - 1 - i) * row_bytes;
        found = flip(top, blocks_per_row, found, gamma, cols, 4);
        found = flip(bottom, blocks_per_row, found, gamma, cols, 4);
        std::swap_ranges(top, top + row_bytes, bottom);
    }
    if (block_rows % 2 == 1)
        found = flip(data + (block_rows / 2) * row_bytes, blocks_per_row, found, gamma, cols, 4);
    return found;
}

void flip_pixel_level(unsigned format, unsigned char* data, size_t level_size, int w, int h,
                      const unsigned char* gamma)
{
    // The row size comes from the level's byte count, so it includes `pad`.
    const size_t row_bytes = level_size / h;
    if (gamma && format != TEX_GL_ALPHA)
    {
        // Gamma is applied to the first three bytes of each pixel; alpha is left as it is.
        const int bpp = format == TEX_GL_RGBA || format == TEX_GL_BGRA ? 4 : 3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                unsigned char* p = data + y * row_bytes + static_cast<size_t>(x) * bpp;
                for (int c = 0; c < 3; ++c)
                    p[c] = gamma[p[c]];
            }
    }
    for (int i = 0; i < h / 2; ++i)
        std::swap_ranges(data + i * row_bytes, data + (i + 1) * row_bytes, data + (h - 1 - i) * row_bytes);
}

bool is_pixel_format(unsigned f)
{
    return f == TEX_GL_ALPHA || f == TEX_GL_RGB || f == TEX_GL_RGBA || f == TEX_GL_BGR || f == TEX_GL_BGRA;
}

bool is_block_format(unsigned f)
{
    return f == TEX_GL_DXT1_RGB || f == TEX_GL_DXT1_RGBA || f == TEX_GL_DXT3 || f == TEX_GL_DXT5;
}

} // namespace

int TEX_flip_y(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char* gamma)
{
    // Any other format gives the assertion alert.
    if (!is_pixel_format(desc.format) && !is_block_format(desc.format))
        MACIBM_alert("Illegal format!", "", "", "", alert_mode_assert);
    TEX_image_desc level = desc;
    // With has_mips cleared, TEX_bytes_needed_for_image returns the size of one level.
    level.has_mips = 0;
    int found = 0;
    unsigned char* data = pixels;
    while (level.width >= 1 && level.height >= 1)
    {
        const size_t size = static_cast<size_t>(TEX_bytes_needed_for_image(level));
        if (is_block_format(desc.format))
            found = flip_block_level(desc.format, data, level.width, level.height, gamma, found);
        else
            flip_pixel_level(desc.format, data, size, level.width, level.height, gamma);
        // Without mips only the top level is flipped. With mips every level down to 1 x 1 is
        // flipped, and `data` moves past each level in turn.
        if ((level.width == 1 && level.height == 1) || !desc.has_mips)
            break;
        level.width = std::max(level.width / 2, 1);
        level.height = std::max(level.height / 2, 1);
        data += size;
    }
    // Nonzero only for a DXT1 image with a transparent texel in any level.
    return found;
}

void nv_flip_dxt5_alpha(DXT5AlphaBlock* block)
{
    // All four rows of the block's 6 index bytes.
    flip_dxt5_alpha_rows(block->bits, 4);
}

bool DecColor565(uint16_t& colour)
{
    // Steps down green first, then blue, then red. Returns false only for black (0). Example:
    // 0x0020 (green 1) becomes 0.
    const unsigned r = colour >> 11, g = colour >> 5 & 63, b = colour & 31;
    if (g > 0)
        colour = static_cast<uint16_t>(colour - (1 << 5));
    else if (b > 0)
        colour = static_cast<uint16_t>(colour - 1);
    else if (r > 0)
        colour = static_cast<uint16_t>(colour - (1 << 11));
    else
        return false;
    return true;
}

bool IncColor565(uint16_t& colour)
{
    // Steps up green first, then blue, then red. Returns false only when every channel is at its
    // maximum (0xFFFF).
    const unsigned r = colour >> 11, g = colour >> 5 & 63, b = colour & 31;
    if (g < 63)
        colour = static_cast<uint16_t>(colour + (1 << 5));
    else if (b < 31)
        colour = static_cast<uint16_t>(colour + 1);
    else if (r < 31)
        colour = static_cast<uint16_t>(colour + (1 << 11));
    else
        return false;
    return true;
}
