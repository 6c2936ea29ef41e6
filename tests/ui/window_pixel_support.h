#pragma once

#include <GL/gl.h>

// One pixel of the window as GL reads it back, without its alpha.
struct window_rgb
{
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const window_rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The pixel at (x, y), y up, of the frame buffer being read.
inline window_rgb window_pixel_at(int x, int y)
{
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}
