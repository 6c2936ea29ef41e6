#pragma once

#include "core/TEX/TEX_image_desc.h"

#include <cstdint>

// In-memory operations on decoded pictures (TEX_image_desc.h): box-filter downscaling, edge cleaning of
// transparent pixels, slope maps, storage sizes, compositing tools, and the vertical flip that turns
// top-down data (DDS files) into texture order, gamma-correcting it on the way. None of them allocates
// or keeps state: any thread may call them on buffers it owns. The caller's buffer must hold what the
// descriptor implies (TEX_bytes_needed_for_image); none of them checks.

// Box filter in place: the new size is `width` / factor_x by `height` / factor_y (factors of at least
// 1); each output channel is the sum over its source block shifted right by ceil(log2 fx) + ceil(log2
// fy), so power-of-two factors give exact averages. Bytes per pixel: 4 for RGBA, 3 for RGB, else 1.
// Rows keep their `pad`; `width` and `height` are updated.
void TEX_downscale(TEX_image_desc& desc, unsigned char* pixels, int factor_x, int factor_y);

// RGBA without row padding: every pixel of alpha 0 takes the mean colour of the non-transparent pixels
// within two rows and columns of it (its alpha stays 0), so filtering does not pull in hidden colours.
void TEX_clean_edge(const TEX_image_desc& desc, unsigned char* pixels);

// RGBA: every pixel of alpha 0 becomes black (alpha 0). Rows honour `pad`.
void TEX_zap_alpha(const TEX_image_desc& desc, unsigned char* pixels);

// RGBA: every pixel whose summed channel distance to `key` (R, G, B) is below `tolerance` gets alpha 0.
void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char key[3],
                    int tolerance);

// Slope map from the height field in channel 2 (wrapping at the edges): channel 0 and 1 hold the slopes
// along x and y (scaled by `scale`, mapped from -1..1 to 0..255), channel 3 of RGBA their squared length.
void TEX_make_gradient(unsigned char* pixels, const TEX_image_desc& desc, float scale);
// The same on float channels: channel 0 and 1 = slope * scale + 0.5, unclamped; channel 3 untouched.
void TEX_make_gradient(float* pixels, const TEX_image_desc& desc, float scale);

// Copies the source picture into the destination (same layout) at pixel (x, y), without clipping.
void TEX_copy(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
              unsigned char* dst, int x, int y);

// Stretches the source over the destination rectangle x1..x2, y1..y2 with bilinear sampling, blending by
// the source's alpha when it has one.
void TEX_composite(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                   unsigned char* dst, float x1, float y1, float x2, float y2);

// Bytes of the whole picture: the top level and, with `has_mips`, every smaller level down to 1 x 1;
// rows include `pad` for the formats that have rows. 0 for a format it does not know.
int TEX_bytes_needed_for_image(const TEX_image_desc& desc);

// S3TC blocks, each for 4 x 4 texels, little-endian.
struct DXTColBlock
{
    uint16_t col0;  // 5-6-5
    uint16_t col1;  // 5-6-5
    uint8_t row[4]; // four 2-bit indices per texel row, row 0 first, leftmost texel in the low bits
};

struct DXT5AlphaBlock
{
    uint8_t alpha0;
    uint8_t alpha1;
    uint8_t bits[6]; // sixteen 3-bit indices: two 24-bit groups, rows 0-1 then rows 2-3
};

// Turns every level of the picture upside down in place (uncompressed formats GL_ALPHA, RGB, RGBA, BGR,
// BGRA, or DXT1, DXT3, DXT5 blocks without decoding them), replacing 8-bit colour channels (never alpha)
// and block end points by their entries in `gamma` (256 entries) when it is not null. Levels smaller
// than a block are turned over and corrected within their block. Returns 1 when a DXT1 block in
// three-colour mode uses its transparent index, else 0. Any other format is the fatal assertion alert.
int TEX_flip_y(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char* gamma);

// Reverses the four rows of a DXT5 alpha block; the two alpha values stay.
void nv_flip_dxt5_alpha(DXT5AlphaBlock* block);

// One step down (green, else blue, else red) or up (green, else blue, else red) of a 5-6-5 colour; false
// when it was already black (white) and stays.
bool DecColor565(uint16_t& colour);
bool IncColor565(uint16_t& colour);
