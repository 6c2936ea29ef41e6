/*
 * Builds the anti-aliased line texture on the CPU, one mip level at a time, in a single static
 * buffer, and uploads each level into the texture bound on unit 0. The loop runs from the 1-texel
 * level up to 256 x 128, and draw_level fills the left half through circle_func and the right half
 * through square_func.
 */
#include "core/TEX/TEX_aa_lines.h"

#include "core/TEX/TEX_gl.h"
#include "core/TEX/TEX_upload.h"

#include <cmath>

static constexpr int WIDTH = AA_LINES_WIDTH, HEIGHT = AA_LINES_HEIGHT, LEVELS = 9;

unsigned char circle_func(float x, float y, float w)
{
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The edge is linear from the inner radius to the outer one; with w 0.25 it runs from 0.125 to
    // 0.375, and d 0.25 gives 127.
    const float outer = 0.25f + w / 2, inner = 0.25f - w / 2;
    if (outer == inner)
        return 127;
    const float v = 255.0f - 255.0f * (d - inner) / (outer - inner);
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<unsigned char>(v);
}

unsigned char square_func(float x, float y, float /*w*/)
{
    return x >= 0.25f && x <= 0.75f && y >= 0.25f && y <= 0.75f ? 255 : 0;
}

// Level picture of width w (2^i) and height n, rows bottom-up.
static void draw_level(unsigned char* out, int w, int n)
{
    for (int r = 0; r < n; ++r)
    {
        const float y = (static_cast<float>(r) + 0.5f) / static_cast<float>(n) + 0.25f;
        for (int c = 0; c < w; ++c)
        {
            // Columns from n onward form the right half and restart at 0, so both halves sample
            // the same coordinates.
            const int k = c < n ? c : c - n;
            const float x = (static_cast<float>(k) + 0.5f) / static_cast<float>(n) + 0.25f;
            // The edge width is 1/n, one texel at this level.
            out[r * w + c] = c < n ? circle_func(x, y, 1.0f / static_cast<float>(n)) : square_func(x, y);
        }
    }
}

void upload_aa_lines()
{
    static unsigned char picture[WIDTH * HEIGHT];
    for (int i = 0; i < LEVELS; ++i)
    {
        const int level = LEVELS - 1 - i;
        const int w = 1 << i;
        const int n = w / 2 > 1 ? w / 2 : 1;
        // Levels of width 1 and 2 get no shape and are filled with 128.
        if (i < 2)
            for (int b = 0; b < w * n; ++b)
                picture[b] = 128;
        else
            draw_level(picture, w, n);
        // The level index counts down as the width grows, so i 8 (256 x 128) is level 0.
        g_tex_gl.glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, n, GL_ALPHA, GL_UNSIGNED_BYTE, picture);
    }
    TEX_note_content_changed();
}
