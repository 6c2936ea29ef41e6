// The product's banner over the wizard's screens: a mark (an aircraft seen from above, climbing to the
// upper right, on a round blue field) and the product's name beside it.

#include "tools/art/art_sheets.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nim_art
{

namespace
{

constexpr int k_name_pixels = 30;
const rgba k_field_low = hex(0x1F4F9A), k_field_high = hex(0x3A8DDE);
const rgba k_aircraft = hex(0xFFFFFF);
const rgba k_name_colour = hex(0x1E2A36);
const rgba k_accent = hex(0x2466C4);

// The corners of a shape drawn in a unit frame (nose towards +x) turned by `angle` and scaled about `c`.
std::vector<point> placed(const std::vector<point>& shape, point c, float scale, float angle)
{
    std::vector<point> out;
    const float cs = std::cos(angle), sn = std::sin(angle);
    for (const point& p : shape)
        out.push_back({c.x + scale * (p.x * cs - p.y * sn), c.y + scale * (p.x * sn + p.y * cs)});
    return out;
}

void draw_mark(canvas& c)
{
    const art_rect& r = k_banner_mark;
    const point centre = {(r.u0 + r.u1) / 2.0f, (r.v0 + r.v1) / 2.0f};
    const float radius = (r.u1 - r.u0) / 2.0f - 1;
    c.set_clip(r);
    c.fill([&](point p) { return sdf_circle(p, centre, radius); },
           [&](point p) { return mix(k_field_low, k_field_high, (p.y - r.v0) / (r.v1 - r.v0)); });
    // Fuselage, swept wings and tailplane in a frame of about one unit from the nose back.
    const float scale = radius * 0.78f, angle = 0.6f;
    const std::vector<point> fuselage = placed(
        {{1.0f, 0.0f}, {0.75f, 0.09f}, {-0.85f, 0.07f}, {-0.95f, 0.0f}, {-0.85f, -0.07f}, {0.75f, -0.09f}},
        centre, scale, angle);
    const std::vector<point> wings = placed({{0.3f, 0.06f},
                                             {-0.25f, 0.95f},
                                             {-0.42f, 0.95f},
                                             {-0.18f, 0.0f},
                                             {-0.42f, -0.95f},
                                             {-0.25f, -0.95f},
                                             {0.3f, -0.06f}},
                                            centre, scale, angle);
    const std::vector<point> tail = placed({{-0.62f, 0.04f},
                                            {-0.85f, 0.38f},
                                            {-0.95f, 0.38f},
                                            {-0.85f, 0.0f},
                                            {-0.95f, -0.38f},
                                            {-0.85f, -0.38f},
                                            {-0.62f, -0.04f}},
                                           centre, scale, angle);
    for (const std::vector<point>* part : {&fuselage, &wings, &tail})
        c.fill([part](point p) { return sdf_polygon(p, *part); }, k_aircraft);
    c.clear_clip();
}

void draw_name(canvas& c, art_font& bold)
{
    const art_rect& r = k_banner_name;
    c.set_clip(r);
    const int baseline = r.v0 + 14;
    bold.draw(c, r.u0 + 2, baseline, k_banner_text, k_name_pixels, k_name_colour);
    // A short accent rule under the name ties it to the mark.
    const float right = static_cast<float>(r.u0 + 2 + bold.measure(k_banner_text, k_name_pixels));
    c.fill([&](point p) { return sdf_round_box(p, r.u0 + 2.0f, r.v0 + 2.0f, right, r.v0 + 5.0f, 1.5f); },
           k_accent);
    c.clear_clip();
}

} // namespace

canvas draw_banner(art_font& bold)
{
    canvas c(k_banner_w, k_banner_h);
    draw_mark(c);
    draw_name(c, bold);
    return c;
}

} // namespace nim_art
