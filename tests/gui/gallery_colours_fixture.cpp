/*
 * Colour checks for the window tests, built on the window fixture: sheets come through
 * gallery_read_png, so their rows run from the bottom, and gallery_shown_at pumps one frame before
 * reading back a single window pixel.
 */
#include "tests/gui/gallery_colours_fixture.h"

#include <GL/gl.h>
#include <png.h>

#include <cstdlib>

gallery_sheet gallery_read_sheet(const std::string& name)
{
    gallery_sheet out;
    gallery_read_png(gallery_sheet_path(name), out);
    return out;
}

gallery_rgb gallery_shown_at(int x, int y)
{
    gallery_one_frame();
    // glFinish makes the GL complete the frame's commands before the pixel is read.
    glFinish();
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // The alpha read back is dropped; only red, green and blue are compared.
    return {p[0], p[1], p[2]};
}

bool gallery_near(const gallery_rgb& a, const gallery_rgb& b)
{
    // Each channel may differ by up to 3: 100 against 103 passes, 100 against 104 fails.
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > 3)
            return false;
    return true;
}

std::string gallery_rgb_text(const gallery_rgb& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

bool gallery_read_rgb_png(const std::string& path, gallery_rgb_picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // PNG_IMAGE_SIZE is the height times the row stride at 3 bytes a pixel, so a 4x2 picture takes
    // 24 bytes.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A negative stride stores the file's top row last: rows from the bottom.
    return png_image_finish_read(&image, nullptr, out.rgb.data(), -int(PNG_IMAGE_ROW_STRIDE(image)),
                                 nullptr) != 0;
}
