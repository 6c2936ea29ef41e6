/*
 * Reads level 0 of a texture back, rewrites each pixel as black with its alpha taken from inverted
 * red, box-blurs the alpha when asked, and uploads the result over the same level.
 */
#include "core/TEX/TEX_alpha_mask.h"

#include "core/TEX/TEX_gl.h"
#include "core/TEX/TEX_upload.h"
#include "core/TEX/tman.h"
#include "core/types/hl_globals.h"

#include <cstddef>

// Works in place, so samples above and to the left already hold blurred values when they are
// summed; e.g. a sum of 2000 writes 222.
static void blur_alpha(unsigned char* rgba, int width, int height)
{
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
        {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += rgba[((y + dy) * width + x + dx) * 4 + 3];
            rgba[(y * width + x) * 4 + 3] = static_cast<unsigned char>(sum / 9);
        }
}

void TEX_make_alpha_mask(int ref, int blur)
{
    g_tex_gl.set_textured_state();
    tman.bind_ref(ref, 0, 0);
    const int width = static_cast<int>(tman.tex_dx_tot(ref));
    const int height = static_cast<int>(tman.tex_dy_tot(ref));
    // The product is taken in size_t so that width * height * 4 cannot overflow int before it is
    // compared.
    if (width < 1 || height < 1 ||
        static_cast<size_t>(width) * static_cast<size_t>(height) * 4 >
            static_cast<size_t>(SCRATCH_ARRAY_BYTES))
        return;
    unsigned char* rgba = scratch_array;
    g_tex_gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (int pixel = 0; pixel < width * height; ++pixel)
    {
        unsigned char* p = rgba + pixel * 4;
        // e.g. red 200 becomes alpha 55, and white becomes fully transparent.
        p[3] = static_cast<unsigned char>(255 - p[0]);
        p[0] = p[1] = p[2] = 0;
    }
    if (blur)
        blur_alpha(rgba, width, height);
    g_tex_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    TEX_note_content_changed();
}
