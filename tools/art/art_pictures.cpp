// The world map of the tile picker and the window background.

#include "tools/art/art_sheets.h"

#include <cmath>
#include <vector>

namespace nim_art
{

namespace
{

// Coarse coastlines in degrees (longitude, latitude), enough for a clean stylised map.
using outline = std::vector<point>;
// Each entry is one outline given as its vertices in order, x as longitude from -180 to 180 and y
// as latitude from -90 to 90. Antarctica starts and ends at latitude -90 at both side edges of the
// map, so it covers the whole bottom edge of the band.
const outline k_land[] = {
    // North America
    {{-168, 66}, {-162, 70}, {-156, 71}, {-140, 70}, {-128, 70}, {-115, 68}, {-95, 72},  {-82, 73},
     {-80, 63},  {-94, 59},  {-88, 56},  {-80, 52},  {-78, 58},  {-70, 61},  {-64, 60},  {-56, 52},
     {-60, 47},  {-66, 44},  {-70, 42},  {-74, 40},  {-76, 35},  {-81, 31},  {-80, 25},  {-82, 27},
     {-84, 30},  {-90, 30},  {-97, 27},  {-97, 22},  {-92, 18},  {-88, 21},  {-87, 16},  {-83, 15},
     {-83, 10},  {-79, 9},   {-81, 8},   {-86, 12},  {-92, 14},  {-105, 20}, {-110, 24}, {-112, 29},
     {-115, 30}, {-117, 32}, {-121, 35}, {-124, 40}, {-124, 47}, {-130, 54}, {-138, 59}, {-146, 61},
     {-152, 59}, {-158, 57}, {-165, 55}, {-160, 59}, {-165, 62}},
    // Greenland, Baffin Island, Iceland, Cuba
    {{-73, 78},
     {-60, 82},
     {-35, 83},
     {-20, 82},
     {-18, 76},
     {-22, 70},
     {-30, 68},
     {-42, 60},
     {-48, 61},
     {-53, 66},
     {-56, 72},
     {-66, 76}},
    {{-78, 64}, {-64, 65}, {-68, 70}, {-78, 73}, {-86, 70}},
    {{-24, 64}, {-22, 66}, {-14, 66}, {-14, 64}, {-18, 63}},
    {{-85, 22}, {-80, 23}, {-74, 20}, {-78, 20}},
    // South America
    {{-80, 9},   {-75, 11},  {-72, 12},  {-62, 11},  {-52, 5},   {-50, 0},   {-44, -2},
     {-35, -6},  {-39, -14}, {-41, -22}, {-48, -26}, {-53, -34}, {-58, -38}, {-62, -40},
     {-65, -45}, {-68, -50}, {-69, -55}, {-74, -52}, {-73, -45}, {-73, -37}, {-71, -30},
     {-70, -18}, {-76, -14}, {-81, -6},  {-80, -2},  {-78, 2},   {-78, 7}},
    // Africa and Madagascar
    {{-17, 21}, {-13, 28}, {-9, 32},  {-6, 36},  {3, 37},   {10, 37},  {11, 33},  {20, 31},  {25, 32},
     {32, 31},  {35, 28},  {39, 20},  {43, 12},  {51, 12},  {51, 10},  {47, 4},   {40, -3},  {40, -10},
     {40, -16}, {35, -22}, {33, -28}, {27, -34}, {20, -35}, {18, -31}, {15, -27}, {12, -18}, {13, -12},
     {12, -5},  {9, -1},   {9, 4},    {4, 6},    {-4, 5},   {-8, 4},   {-13, 8},  {-17, 14}},
    {{44, -25}, {47, -25}, {50, -15}, {49, -12}, {44, -17}},
    // Eurasia: from Gibraltar north along the Atlantic, east along the Arctic, south along the Pacific and
    // back west along the southern coasts.
    {{-10, 36}, {-9, 43},  {-2, 44},  {-1, 46},  {-5, 48},  {2, 51},   {8, 54},   {9, 57},   {5, 59},
     {5, 62},   {11, 64},  {15, 68},  {22, 70},  {30, 70},  {40, 67},  {44, 68},  {55, 69},  {60, 70},
     {70, 73},  {80, 73},  {90, 75},  {100, 77}, {110, 76}, {120, 73}, {130, 71}, {140, 72}, {150, 71},
     {160, 70}, {170, 70}, {180, 69}, {180, 65}, {172, 64}, {165, 60}, {160, 57}, {156, 51}, {156, 57},
     {163, 62}, {155, 59}, {142, 59}, {140, 54}, {135, 43}, {129, 41}, {127, 38}, {126, 35}, {122, 31},
     {121, 28}, {118, 24}, {110, 21}, {106, 19}, {108, 16}, {109, 12}, {106, 9},  {103, 10}, {102, 6},
     {104, 2},  {103, 1},  {100, 5},  {98, 8},   {98, 15},  {94, 17},  {92, 21},  {88, 22},  {86, 20},
     {80, 15},  {80, 10},  {77, 8},   {73, 16},  {72, 21},  {68, 24},  {62, 25},  {57, 26},  {56, 24},
     {59, 22},  {55, 17},  {52, 16},  {45, 13},  {43, 14},  {39, 21},  {35, 28},  {34, 31},  {35, 33},
     {36, 36},  {30, 36},  {27, 37},  {26, 40},  {23, 38},  {20, 40},  {19, 42},  {14, 45},  {12, 44},
     {16, 40},  {16, 38},  {15, 38},  {11, 42},  {9, 44},   {3, 43},   {0, 39},   {-2, 37},  {-5, 36}},
    // Britain, Ireland, Japan, Sri Lanka, the Philippines
    {{-5, 50}, {1, 51}, {2, 53}, {-1, 55}, {-2, 57}, {-3, 58.5f}, {-6, 58}, {-5, 55}, {-3, 54}, {-5, 52}},
    {{-10, 52}, {-6, 52}, {-6, 55}, {-8, 55}, {-10, 54}},
    {{130, 31},
     {132, 34},
     {135, 34},
     {140, 35},
     {141, 38},
     {142, 41},
     {141, 45},
     {145, 44},
     {141, 42},
     {140, 40},
     {139, 37},
     {136, 36},
     {132, 35},
     {130, 33}},
    {{80, 6}, {82, 7}, {81, 9.5f}, {79.7f, 8}},
    {{121, 18}, {122, 12}, {125, 7}, {126, 11}, {124, 13}},
    // Sumatra, Java, Borneo, New Guinea, Australia, New Zealand
    {{95, 5}, {98, 4}, {106, -6}, {102, -5}},
    {{105, -6}, {114, -7}, {114, -8.5f}, {106, -7.5f}},
    {{109, 2}, {110, -3}, {116, -4}, {119, 1}, {117, 7}, {113, 3}},
    {{131, -1}, {141, -3}, {150, -10}, {143, -9}, {138, -8}, {134, -4}},
    {{114, -22}, {114, -34}, {118, -35}, {124, -33}, {131, -31}, {135, -35}, {138, -35},
     {140, -38}, {147, -39}, {150, -37}, {153, -31}, {153, -25}, {146, -19}, {145, -15},
     {142, -11}, {141, -17}, {136, -12}, {132, -11}, {129, -15}, {125, -14}, {122, -18}},
    {{172, -35}, {178, -38}, {175, -41}, {172, -41}},
    {{172, -41}, {174, -42}, {171, -46}, {167, -46}},
    // Antarctica
    {{-180, -90}, {-180, -78}, {-150, -77}, {-120, -73}, {-90, -73}, {-75, -70}, {-60, -64},
     {-57, -65},  {-62, -72},  {-50, -78},  {-30, -77},  {0, -70},   {30, -69},  {60, -67},
     {90, -66},   {120, -66},  {150, -68},  {165, -71},  {170, -75}, {180, -78}, {180, -90}},
};

// Longitude and latitude to texels of the plain band (2:1 equirectangular, 504 x 252).
outline to_texels(const outline& degrees)
{
    // The mapping is linear in both axes. With the 504 x 252 band, (-180, -90) goes to (0, 0), (0,
    // 0) to (252, 126) and (180, 90) to (504, 252). One degree is 504 / 360 = 1.4 texels, so a
    // 10-degree tile is 14 texels wide.
    outline out;
    for (const point& p : degrees)
        out.push_back({(p.x + 180) / 360 * k_map_w, (p.y + 90) / 180 * k_map_band_h});
    return out;
}

// Draws band 0: a sea gradient, a faint 14-texel grid, then every land outline with a darker
// coastline.
void draw_plain_map(canvas& c)
{
    c.set_clip({0, 0, k_map_w, k_map_band_h});
    // A distance of -1 everywhere means every texel inside the clip is painted. The mix factor is
    // 1 at the band's middle row and 0 at its top and bottom rows, so the sea is lightest along
    // the equator.
    c.fill([](point) { return -1.0f; }, [](point p)
           { return mix(hex(0xC9DDF0), hex(0xDCE9F6), 1 - std::fabs(p.y / k_map_band_h - 0.5f) * 2); });
    // The tile grid, faint, so the 10-degree tiles can be told apart.
    for (int x = 0; x < k_map_w; ++x)
        for (int y = 0; y < k_map_band_h; ++y)
            if (x % k_map_tile == 0 || y % k_map_tile == 0)
                c.blend(x, y, hex(0xFFFFFF), 0.35f);
    // Land is drawn in two passes. The darker fill covers the whole shape. The lighter fill uses
    // the distance plus 0.7, so it stops 0.7 texel inside the outline and leaves a thin darker rim
    // as the coast.
    for (const outline& land : k_land)
    {
        // Converted once per outline, so both fills below test the same texel polygon.
        const outline shape = to_texels(land);
        c.fill([&](point p) { return sdf_polygon(p, shape); }, hex(0x8FA9C0));
        c.fill([&](point p) { return sdf_polygon(p, shape) + 0.7f; }, hex(0xF6F2E8));
    }
    // The clip is removed so that each later drawer starts from an unclipped canvas and sets its
    // own clip.
    c.clear_clip();
}

// A band of tile looks: each 14 x 14 square holds the same rounded tile, `fill` inside and `ring` around.
void draw_tile_band(canvas& c, int band, const rgba& fill, const rgba& ring)
{
    // Band n starts n band heights up. With 252-texel bands, band 1 covers rows 252 to 503, and
    // the clip keeps tiles from reaching a neighbouring band.
    const int base = band * k_map_band_h;
    c.set_clip({0, base, k_map_w, base + k_map_band_h});
    for (int i = 0; i < k_map_tiles_x; ++i)
        for (int j = 0; j < k_map_tiles_y; ++j)
        {
            // Worked example: tile i = 2, j = 3 in band 1 has its cell at x0 = 28 and y0 = 252 +
            // 42 = 294. Its box spans 28.5 to 41.5 by 294.5 to 307.5, which leaves one texel
            // between neighbouring tiles.
            const float x0 = i * k_map_tile, y0 = base + j * k_map_tile;
            auto tile = [&](point p)
            { return sdf_round_box(p, x0 + 0.5f, y0 + 0.5f, x0 + 13.5f, y0 + 13.5f, 2.5f); };
            // The ring colour fills the whole rounded box first. The inner fill is then inset by
            // 1.2 texels, so only a 1.2-texel ring of the first colour stays visible.
            c.fill(tile, ring);
            c.fill([&](point p) { return tile(p) + 1.2f; }, fill);
        }
    c.clear_clip();
}

} // namespace

// Band 0 holds the plain map. Band 1 holds faint tiles and band 2 strong tiles, differing only in
// the alpha and shade of their fill and ring.
canvas draw_map()
{
    canvas c(k_map_w, k_map_h);
    draw_plain_map(c);
    draw_tile_band(c, 1, hex(0x2F6FCB, 0.16f), hex(0x2F6FCB, 0.55f));
    draw_tile_band(c, 2, hex(0x2F6FCB, 0.48f), hex(0x1F4F9A, 0.9f));
    return c;
}

// Every texel is written directly, with no blending, and gets alpha 1, so the background is fully
// opaque.
canvas draw_background()
{
    canvas c(k_background_w, k_background_h);
    // A calm vertical gradient with a soft light from the upper left; a fixed ordered dither keeps the
    // gentle ramp free of bands.
    static const float dither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < k_background_h; ++y)
        for (int x = 0; x < k_background_w; ++x)
        {
            // t runs from 0 on row 0, the darker end, to 1 on the last row, the lighter end.
            const float t = static_cast<float>(y) / (k_background_h - 1);
            rgba colour = mix(hex(0xC9D8E8), hex(0xEEF3F8), t);
            // The glow is an elliptical falloff centred at (120, 560), 520 texels wide and 380
            // tall. At its centre it adds 45% white. At (640, 560) it gives exp(-1), about 0.37,
            // so 0.45 × 0.37 ≈ 17% white.
            const float glow =
                std::exp(-(std::pow((x - 120.0f) / 520, 2.0f) + std::pow((y - 560.0f) / 380, 2.0f)));
            colour = mix(colour, hex(0xFFFFFF), 0.45f * glow);
            // The 4 x 4 table holds each value from 0 to 15 once. The offset therefore ranges from
            // -0.5/255 to +0.4375/255, less than one 8-bit step, and it is added equally to r, g
            // and b so it does not change the hue.
            const float d = (dither[y % 4][x % 4] / 16.0f - 0.5f) / 255.0f;
            c.at(x, y) = {colour.r + d, colour.g + d, colour.b + d, 1.0f};
        }
    return c;
}

} // namespace nim_art
