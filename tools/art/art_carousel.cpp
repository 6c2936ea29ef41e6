// The carousel gallery's pictures: little landscapes, each on a field of its own colour, so that a reader of
// the screen can tell the tiles apart by the colour in their middle.

#include "tools/art/art_sheets.h"

#include <cmath>

namespace nim_art
{

namespace
{

const rgba k_frame = hex(0xF2F2F2);
const rgba k_sun = hex(0xFFE27A);
const rgba k_hill = hex(0x2E353D, 0.8f);

canvas draw_carousel_picture(const art_carousel_picture& entry, int index)
{
    const int w = 256, h = 128;
    canvas c(w, h);
    c.fill([&](point) { return -1.0f; }, k_frame);
    c.fill([&](point p) { return sdf_round_box(p, 6, 6, float(w - 6), float(h - 6), 8); }, hex(entry.field));
    // The sun walks from left to right along the top edge, one step per picture.
    const point sun{30.0f + 45.0f * float(index), float(h) - 24.0f};
    c.fill([&](point p) { return sdf_circle(p, sun, 11.0f); }, k_sun);
    // A low hill along the bottom edge, below the middle third.
    const std::vector<point> hill = {{6, 6},           {6, 24}, {80, 38}, {156, 26}, {float(w - 6), 35},
                                     {float(w - 6), 6}};
    c.fill([&](point p) { return sdf_polygon(p, hill); }, k_hill);
    return c;
}

} // namespace

std::vector<std::pair<std::string, canvas>> draw_carousel_pictures()
{
    std::vector<std::pair<std::string, canvas>> out;
    int index = 0;
    for (const art_carousel_picture& entry : k_carousel_pictures)
        out.emplace_back(entry.name, draw_carousel_picture(entry, index++));
    return out;
}

} // namespace nim_art
