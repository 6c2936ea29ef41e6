#pragma once
// Colours for the window tests that read the shell's window back and compare it with the committed
// interface sheets (tests/gui/gallery_window_fixture.h opens the window).
//
// - `gallery_sheet` is a committed sheet with rows from the bottom, so that (x, y) are texels with y up;
//   `at` gives a texel's colour without its alpha. `gallery_read_sheet` reads one by file name (an empty
//   picture when it cannot be read).
// - `gallery_shown_at` runs one frame and gives the window's pixel at (x, y), y up, as that frame drew it.
// - `gallery_near` tells whether two colours are within 3 per channel; `gallery_rgb_text` writes one as
//   "r,g,b" for failure messages.
// - `gallery_rgb_picture` is a picture the gallery program saved, as RGB rows from the bottom, so that
//   (x, y) are window pixels with y up; `pixel` points at the three bytes of (x, y).
//   `gallery_read_rgb_png` reads one (false when the file cannot be read as a PNG).
#include "tests/gui/gallery_window_fixture.h"

#include <array>
#include <string>
#include <vector>

using gallery_rgb = std::array<int, 3>;

struct gallery_sheet : gallery_rgba_picture
{
    gallery_rgb at(int x, int y) const
    {
        const unsigned char* p = gallery_rgba_picture::at(x, y);
        return {p[0], p[1], p[2]};
    }
};

gallery_sheet gallery_read_sheet(const std::string& name);
gallery_rgb gallery_shown_at(int x, int y);
bool gallery_near(const gallery_rgb& a, const gallery_rgb& b);
std::string gallery_rgb_text(const gallery_rgb& c);

struct gallery_rgb_picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* pixel(int x, int y) const
    {
        return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    }
};

bool gallery_read_rgb_png(const std::string& path, gallery_rgb_picture& out);
