/*
 * Implements the four glyph effects of `g_font_fx`. For each effect, the configure step derives
 * `fx_param` and padding from the effect ratio and pixel size, the bounds step sizes the atlas
 * cell from the glyph's box (and the stroke's), and the composite step copies coverage into the
 * zeroed cell and then reworks it. Solid only copies. Outline writes glyph and stroke into two
 * channels and removes glyph coverage under the stroke. Blur runs a separable integer Gaussian
 * over channel 0. Shiny moves coverage into channel 1, more the further a row is from the cell's
 * middle.
 */
#include "core/OGL/OGL_font_fx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Rows follow `font_fx_type` order; the first field makes outline and shiny two-byte atlases, and
// every parameter stays 0 until a font configures its copy.
const OGL_font_fx g_font_fx[4] = {
    {0, 0, 0, 0, 0, fx_solid_configure_for_ratio, fx_solid_compute_bounds, fx_solid_composite_bitmap},
    {1, 0, 0, 0, 0, fx_outline_configure_for_ratio, fx_outline_compute_bounds, fx_outline_composite_bitmap},
    {0, 0, 0, 0, 0, fx_blur_configure_for_ratio, fx_blur_compute_bounds, fx_blur_composite_bitmap},
    {1, 0, 0, 0, 0, fx_shiny_configure_for_ratio, fx_shiny_compute_bounds, fx_shiny_composite_bitmap},
};

// Copies a bitmap into channel `channel` of the cell at the given offset.
static void copy_into_cell(const FT_Bitmap* bitmap, int off_x, int off_y, unsigned char* cell,
                           int pixel_stride, int row_stride, int channel)
{
    // A null bitmap (the stroke, for effects that do not stroke) or one without a buffer writes
    // nothing.
    if (bitmap == nullptr || bitmap->buffer == nullptr)
        return;
    // Rows are read in buffer order at the pitch's magnitude, so a negative pitch is walked the
    // same way as a positive one.
    const int pitch = std::abs(bitmap->pitch);
    for (unsigned y = 0; y < bitmap->rows; ++y)
    {
        const unsigned char* src = bitmap->buffer + size_t(y) * size_t(pitch);
        // Source row y lands on cell row off_y + y; pixels step by `pixel_stride`, so `channel`
        // picks byte 0 or byte 1 of a two-byte pixel.
        unsigned char* dst = cell + (off_y + int(y)) * row_stride + off_x * pixel_stride + channel;
        for (unsigned x = 0; x < bitmap->width; ++x)
            dst[x * unsigned(pixel_stride)] = src[x];
    }
}

void fx_solid_configure_for_ratio(OGL_font_fx*, float, int) {}

void fx_solid_compute_bounds(const OGL_font_fx*, const OGL_font_box& glyph, const OGL_font_box&,
                             OGL_font_box* cell)
{
    *cell = glyph;
}

void fx_solid_composite_bitmap(const OGL_font_fx*, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                               const FT_Bitmap*, int, int, unsigned char* cell, int pixel_stride,
                               int row_stride, int, int)
{
    copy_into_cell(glyph, glyph_x, glyph_y, cell, pixel_stride, row_stride, 0);
}

void fx_outline_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size)
{
    fx->fx_param = ratio;
    fx->stroke_ratio = ratio;
    // Padding is the stroke radius in pixels rounded up: pixel size 20 and ratio 0.07 give
    // ceil(1.4) = 2.
    fx->pad_h = fx->pad_v = int(std::ceil(float(pixel_size) * ratio));
}

void fx_outline_compute_bounds(const OGL_font_fx*, const OGL_font_box& glyph, const OGL_font_box& stroke,
                               OGL_font_box* cell)
{
    // The cell is the union of the glyph and stroke boxes, so neither bitmap is clipped.
    cell->x1 = std::min(glyph.x1, stroke.x1);
    cell->y1 = std::min(glyph.y1, stroke.y1);
    cell->x2 = std::max(glyph.x2, stroke.x2);
    cell->y2 = std::max(glyph.y2, stroke.y2);
}

void fx_outline_composite_bitmap(const OGL_font_fx*, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                                 const FT_Bitmap* stroke, int stroke_x, int stroke_y, unsigned char* cell,
                                 int pixel_stride, int row_stride, int cell_width, int cell_height)
{
    copy_into_cell(glyph, glyph_x, glyph_y, cell, pixel_stride, row_stride, 0);
    copy_into_cell(stroke, stroke_x, stroke_y, cell, pixel_stride, row_stride, 1);
    // Where the stroke covers a pixel, glyph coverage is scaled by the stroke's complement: glyph
    // 200 under stroke 51 becomes 204 x 200 / 255 = 160, and under stroke 255 it becomes 0.
    for (int y = 0; y < cell_height; ++y)
        for (int x = 0; x < cell_width; ++x)
        {
            unsigned char* p = cell + y * row_stride + x * pixel_stride;
            if (p[1] != 0)
                p[0] = static_cast<unsigned char>((255 - p[1]) * p[0] / 255);
        }
}

void fx_blur_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size)
{
    // `fx_param` is the blur sigma in pixels, and padding is ceil(2 sigma), the kernel's
    // half-width: size 20 and ratio 0.05 give sigma 1 and padding 2.
    fx->fx_param = float(pixel_size) * ratio;
    fx->pad_h = fx->pad_v = int(std::ceil(2.0f * fx->fx_param));
}

void fx_blur_compute_bounds(const OGL_font_fx* fx, const OGL_font_box& glyph, const OGL_font_box&,
                            OGL_font_box* cell)
{
    // Each side grows by the same ceil(2 sigma) as the padding, so the blurred spread fits in the
    // cell.
    const int grow = int(std::ceil(2.0f * fx->fx_param));
    *cell = {glyph.x1 - grow, glyph.y1 - grow, glyph.x2 + grow, glyph.y2 + grow};
}

std::vector<uint32_t> fx_blur_weights(float sigma)
{
    // Half-width f = ceil(2 sigma) and n = 2f + 1 taps; sigma 1 gives 5 taps.
    const int f = int(std::ceil(2.0f * sigma));
    const int n = 2 * f + 1;
    const float variance_term = float(2.0 * M_PI * double(sigma) * double(sigma));
    const double reciprocal = 1.0 / double(std::sqrt(variance_term));
    const float denominator = -2.0f * sigma * sigma;
    std::vector<float> taps(static_cast<size_t>(n));
    for (int x = -f; x <= f; ++x)
    {
        const float xf = float(x);
        taps[size_t(x + f)] = float(reciprocal * double(std::exp(xf * xf / denominator)));
    }
    // Taps are normalised to sum 1, then scaled by 256 and truncated, so full coverage gives at
    // most 255 x 256 before the shift by 8.
    float sum = 0;
    for (float tap : taps)
        sum += tap;
    const float inverse = 1.0f / sum;
    std::vector<uint32_t> weights;
    for (float tap : taps)
        weights.push_back(uint32_t(tap * inverse * 256.0f));
    // Trimming one weight from each end keeps the kernel odd-length and centred; at least one
    // weight always remains.
    while (weights.size() > 1 && weights.back() == 0)
    {
        weights.pop_back();
        weights.erase(weights.begin());
    }
    return weights;
}

// One clipped pass along a row of `count` one-byte pixels read from `src` (consecutive bytes); output k
// goes to out[k x out_step].
static void convolve_row(const unsigned char* src, int count, unsigned char* out, int out_step,
                         const std::vector<uint32_t>& kernel)
{
    // Taps that fall outside [0, count) are dropped without renormalising, so pixels near the ends
    // get less total weight; source x uses tap half + x - j.
    const int half = int(kernel.size()) / 2;
    for (int j = 0; j < count; ++j)
    {
        const int lo = std::max(j - half, 0), hi = std::min(j + half + 1, count);
        uint32_t acc = 0;
        for (int x = lo; x < hi; ++x)
            acc += uint32_t(src[x]) * kernel[size_t(half + x - j)];
        // The shift by 8 undoes the weights' 256 scale.
        out[j * out_step] = static_cast<unsigned char>(acc >> 8);
    }
}

// The source pixel stride is ignored: source pixels are always read as consecutive bytes.
void apply_kernel_flip(const unsigned char* src, int, int src_row_stride, unsigned char* dst,
                       int dst_row_step, int dst_pixel_step, int width, int height,
                       const std::vector<uint32_t>& kernel)
{
    for (int i = 0; i < height; ++i)
        convolve_row(src + i * src_row_stride, width, dst + i * dst_row_step, dst_pixel_step, kernel);
}

void fx_blur_composite_bitmap(const OGL_font_fx* fx, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                              const FT_Bitmap*, int, int, unsigned char* cell, int pixel_stride,
                              int row_stride, int cell_width, int cell_height)
{
    copy_into_cell(glyph, glyph_x, glyph_y, cell, pixel_stride, row_stride, 0);
    // An empty cell has nothing to blur once the glyph is copied.
    if (cell_width <= 0 || cell_height <= 0)
        return;
    const std::vector<uint32_t> weights = fx_blur_weights(fx->fx_param);
    std::vector<unsigned char> temp(size_t(cell_width) * size_t(cell_height), 0);
    // Rows of the cell into columns of the temporary, then the temporary's rows back into the cell's
    // columns; the cell has one byte a pixel, so its rows are contiguous.
    for (int i = 0; i < cell_height; ++i)
        convolve_row(cell + i * row_stride, cell_width, temp.data() + i, cell_height, weights);
    for (int j = 0; j < cell_width; ++j)
        convolve_row(temp.data() + size_t(j) * size_t(cell_height), cell_height, cell + j * pixel_stride,
                     row_stride, weights);
}

void fx_shiny_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size)
{
    // `fx_param` is the coverage lost per row of distance from the middle: pixel size 20 and ratio
    // 0.1 give 2.55.
    fx->fx_param = (ratio * 255.0f * 2.0f) / float(pixel_size);
    fx->pad_h = fx->pad_v = 0;
}

void fx_shiny_compute_bounds(const OGL_font_fx*, const OGL_font_box& glyph, const OGL_font_box&,
                             OGL_font_box* cell)
{
    *cell = glyph;
}

void fx_shiny_composite_bitmap(const OGL_font_fx* fx, const FT_Bitmap* glyph, int glyph_x, int glyph_y,
                               const FT_Bitmap*, int, int, unsigned char* cell, int pixel_stride,
                               int row_stride, int cell_width, int cell_height)
{
    copy_into_cell(glyph, glyph_x, glyph_y, cell, pixel_stride, row_stride, 0);
    // With cell height 10 the middle is row 5, so row 0 loses int(2.55 x 5) = 12.
    const int middle = cell_height / 2;
    for (int l = 0; l < cell_height; ++l)
    {
        const int loss = int(fx->fx_param * float(std::abs(l - middle)));
        for (int x = 0; x < cell_width; ++x)
        {
            unsigned char* p = cell + l * row_stride + x * pixel_stride;
            const int c = p[0];
            // Coverage above the loss stays in channel 0 and the removed part goes to channel 1,
            // so the two channels sum to the original coverage: c 200 with loss 12 gives 188 and
            // 12.
            const int kept = std::min(255, std::max(0, c - loss));
            p[0] = static_cast<unsigned char>(kept);
            p[1] = static_cast<unsigned char>(c - kept);
        }
    }
}
