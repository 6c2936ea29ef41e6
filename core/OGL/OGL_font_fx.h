#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

// Glyph effects of the fonts: how large a glyph's atlas cell is and how its coverage is written into it.
// A font copies one row of `g_font_fx` and configures the copy for its effect ratio and pixel size; the
// rasteriser then calls the copy's operations for every new glyph. Plain data and free functions: any
// thread, no state between calls.

enum font_fx_type
{
    font_fx_solid = 0,
    font_fx_outline = 1,
    font_fx_blur = 2,
    font_fx_shiny = 3
};

// Four ints in pixels relative to the pen on the baseline, y up; right and top exclusive.
struct OGL_font_box
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct OGL_font_fx
{
    int dual_channel = 0; // 1: two bytes a pixel (byte 0 glyph coverage, byte 1 second coverage)
    float fx_param = 0;
    float stroke_ratio = 0; // above 0: the font strokes every outline with radius ratio x pixel size
    int pad_h = 0, pad_v = 0;
    void (*configure_for_ratio)(OGL_font_fx* fx, float ratio, int pixel_size) = nullptr;
    void (*compute_bounds)(const OGL_font_fx* fx, const OGL_font_box& glyph, const OGL_font_box& stroke,
                           OGL_font_box* cell) = nullptr;
    // Writes the cell, whose bytes are zero on entry. Bitmaps are 8-bit grey, rows back to back (`pitch`
    // bytes), bottom row first; `stroke` is null when the effect does not stroke. `cell` is the cell's
    // bottom-left pixel; `pixel_stride` is 1 or 2 bytes and `row_stride` the atlas row in bytes.
    void (*composite_bitmap)(const OGL_font_fx* fx, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                             const FT_Bitmap* stroke, int stroke_x, int stroke_y, unsigned char* cell,
                             int pixel_stride, int row_stride, int cell_width, int cell_height) = nullptr;
};

// Rows 0 solid, 1 outline, 2 blur, 3 shiny; parameters 0 until configured.
extern const OGL_font_fx g_font_fx[4];

void fx_solid_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_solid_compute_bounds(const OGL_font_fx* fx, const OGL_font_box& glyph, const OGL_font_box& stroke,
                             OGL_font_box* cell);
void fx_solid_composite_bitmap(const OGL_font_fx* fx, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                               const FT_Bitmap* stroke, int stroke_x, int stroke_y, unsigned char* cell,
                               int pixel_stride, int row_stride, int cell_width, int cell_height);
void fx_outline_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_outline_compute_bounds(const OGL_font_fx* fx, const OGL_font_box& glyph, const OGL_font_box& stroke,
                               OGL_font_box* cell);
void fx_outline_composite_bitmap(const OGL_font_fx* fx, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                                 const FT_Bitmap* stroke, int stroke_x, int stroke_y, unsigned char* cell,
                                 int pixel_stride, int row_stride, int cell_width, int cell_height);
void fx_blur_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_blur_compute_bounds(const OGL_font_fx* fx, const OGL_font_box& glyph, const OGL_font_box& stroke,
                            OGL_font_box* cell);
void fx_blur_composite_bitmap(const OGL_font_fx* fx, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                              const FT_Bitmap* stroke, int stroke_x, int stroke_y, unsigned char* cell,
                              int pixel_stride, int row_stride, int cell_width, int cell_height);
void fx_shiny_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_shiny_compute_bounds(const OGL_font_fx* fx, const OGL_font_box& glyph, const OGL_font_box& stroke,
                             OGL_font_box* cell);
void fx_shiny_composite_bitmap(const OGL_font_fx* fx, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                               const FT_Bitmap* stroke, int stroke_x, int stroke_y, unsigned char* cell,
                               int pixel_stride, int row_stride, int cell_width, int cell_height);

// The blur's integer weights for `sigma` (sum at most 256, zero tails trimmed in pairs).
std::vector<uint32_t> fx_blur_weights(float sigma);

// One clipped convolution pass with transposed output: for each of `height` rows of `width` one-byte
// source pixels, output j of row i goes to dst + i x dst_row_step + j x dst_pixel_step.
void apply_kernel_flip(const unsigned char* src, int src_pixel_stride, int src_row_stride, unsigned char* dst,
                       int dst_row_step, int dst_pixel_step, int width, int height,
                       const std::vector<uint32_t>& kernel);
