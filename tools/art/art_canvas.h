#pragma once
// A floating-point RGBA picture with anti-aliased shape filling, for the picture-making tool. Rows are
// counted from the bottom (y up), as the widgets address texels; the PNG writer turns them over.

#include "tools/art/nim_art_layout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nim_art
{

// A colour with straight (not premultiplied) alpha, channels 0..1.
struct rgba
{
    float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB with an alpha.
rgba hex(std::uint32_t rgb, float alpha = 1.0f);
rgba mix(const rgba& from, const rgba& to, float t);
rgba with_alpha(const rgba& colour, float alpha);

struct point
{
    float x, y;
};

// Signed distance functions (negative inside) of the shapes the art is made of, in texels.
float sdf_circle(point p, point centre, float radius);
float sdf_segment(point p, point a, point b, float half_width);
float sdf_polygon(point p, const std::vector<point>& corners);
float sdf_round_box(point p, float x0, float y0, float x1, float y1, float radius);
// The rounded rectangle given by the distances of p from its four sides (positive inside).
float sdf_round_inside(float left, float right, float bottom, float top, float radius);

class canvas
{
public:
    canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const rgba& at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    rgba& at(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

    // Drawing is limited to the clip rectangle (the whole picture when none is set).
    void set_clip(const art_rect& clip);
    void clear_clip();

    // Source-over blending of `colour` at `coverage` (0..1) onto one texel; texels outside the clip are kept.
    void blend(int x, int y, const rgba& colour, float coverage);
    // Fills every texel of the clip by the coverage of a signed distance function at the texel's centre.
    void fill(const std::function<float(point)>& sdf, const std::function<rgba(point)>& paint);
    void fill(const std::function<float(point)>& sdf, const rgba& colour);

    // Copies `source` scaled by an integer `zoom` (or shrunk by box filtering when `shrink` > 1) with its
    // lower left corner at (x, y), blended over what is there.
    void paste(const canvas& source, int x, int y, int zoom = 1, int shrink = 1);

    // 8-bit RGBA (or RGB), rows top first, for the PNG writer.
    std::vector<std::uint8_t> bytes_top_down(bool with_alpha) const;

private:
    int m_width, m_height;
    art_rect m_clip;
    std::vector<rgba> m_pixels;
};

// Writes `picture` as a PNG with the gAMA chunk of 1/2.2; returns false and prints the reason on failure.
bool write_png(const canvas& picture, const std::string& path, bool with_alpha);

} // namespace nim_art
