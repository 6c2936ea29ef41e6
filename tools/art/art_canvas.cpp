/*
 * Holds the colour helpers, the signed distance functions and the canvas that the picture-making
 * tool draws on. fill evaluates a distance function at each texel centre inside the clip, turns
 * the distance into coverage and hands colour and coverage to blend, which composites source-over
 * in straight alpha. paste reuses blend to lay one canvas over another, enlarged by repeating
 * texels or shrunk by box filtering. bytes_top_down turns the bottom-up float texels into 8-bit
 * rows top first, and write_png gives those rows to libpng. A clip stays in force until cleared,
 * so drawers set it, fill, then clear it.
 */
#include "tools/art/art_canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nim_art
{

rgba hex(std::uint32_t rgb, float alpha)
{
    // Each byte is divided by 255; 0x2466C4 gives r = 0x24 / 255 ≈ 0.141, g = 0x66 / 255 = 0.4, b
    // = 0xC4 / 255 ≈ 0.769.
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

rgba mix(const rgba& from, const rgba& to, float t)
{
    // The clamp means a point outside a gradient's span takes the end colour instead of
    // extrapolating past it, as when a texel lies below the field in draw_mark.
    t = std::clamp(t, 0.0f, 1.0f);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

rgba with_alpha(const rgba& colour, float alpha)
{
    return {colour.r, colour.g, colour.b, alpha};
}

float sdf_circle(point p, point centre, float radius)
{
    return std::hypot(p.x - centre.x, p.y - centre.y) - radius;
}

float sdf_segment(point p, point a, point b, float half_width)
{
    const float bax = b.x - a.x, bay = b.y - a.y;
    const float pax = p.x - a.x, pay = p.y - a.y;
    const float length2 = bax * bax + bay * bay;
    // h is p projected onto the segment and clamped to 0..1, so the distance is to the nearest
    // point of the segment; a zero-length segment measures from a alone and avoids dividing by
    // zero.
    const float h = length2 > 0 ? std::clamp((pax * bax + pay * bay) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(pax - bax * h, pay - bay * h) - half_width;
}

float sdf_polygon(point p, const std::vector<point>& v)
{
    // Distance to the nearest edge, negative when p lies inside (even-odd rule).
    float d = 1e30f;
    bool inside = false;
    // j trails i, so each pass measures the edge from v[j] to v[i], and the first pass closes the
    // outline from the last corner back to the first.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
    {
        const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        const float wx = p.x - v[i].x, wy = p.y - v[i].y;
        const float length2 = ex * ex + ey * ey;
        const float h = length2 > 0 ? std::clamp((wx * ex + wy * ey) / length2, 0.0f, 1.0f) : 0.0f;
        d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
        // Counts the edges crossed by a ray from p towards +x. The edge is tested only when its
        // ends straddle p.y, so ey is never zero in the division.
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < ex * (p.y - v[i].y) / ey + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

float sdf_round_inside(float left, float right, float bottom, float top, float radius)
{
    // qx and qy are how far p sits inside the corner circle's reach. For a box 10 wide and 10
    // high, p at its centre and radius 2, both are 2 - 5 = -3, outside is 0, and the result is -3
    // - 2 = -5: five texels inside.
    const float qx = radius - std::min(left, right);
    const float qy = radius - std::min(bottom, top);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float sdf_round_box(point p, float x0, float y0, float x1, float y1, float radius)
{
    return sdf_round_inside(p.x - x0, x1 - p.x, p.y - y0, y1 - p.y, radius);
}

canvas::canvas(int width, int height)
    : m_width(width), m_height(height), m_clip{0, 0, width, height},
      m_pixels(static_cast<size_t>(width) * height)
{
}

void canvas::set_clip(const art_rect& clip)
{
    // The clip is clamped to the canvas so fill's loops and blend never index past the texels; a
    // clip wholly outside gives empty ranges and draws nothing.
    m_clip = {std::max(clip.u0, 0), std::max(clip.v0, 0), std::min(clip.u1, m_width),
              std::min(clip.v1, m_height)};
}

void canvas::clear_clip()
{
    m_clip = {0, 0, m_width, m_height};
}

void canvas::blend(int x, int y, const rgba& colour, float coverage)
{
    if (x < m_clip.u0 || x >= m_clip.u1 || y < m_clip.v0 || y >= m_clip.v1)
        return;
    // The effective source alpha; zero colour alpha or zero coverage leaves the texel untouched.
    const float sa = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    if (sa <= 0)
        return;
    rgba& d = at(x, y);
    // Straight-alpha source-over: colours are weighted by their alpha and divided by the new
    // alpha, so the stored colour stays unpremultiplied. White at sa 0.5 over opaque black gives
    // out_a = 1 and r = 0.5.
    const float out_a = sa + d.a * (1 - sa);
    if (out_a <= 0)
        return;
    d.r = (colour.r * sa + d.r * d.a * (1 - sa)) / out_a;
    d.g = (colour.g * sa + d.g * d.a * (1 - sa)) / out_a;
    d.b = (colour.b * sa + d.b * d.a * (1 - sa)) / out_a;
    d.a = out_a;
}

void canvas::fill(const std::function<float(point)>& sdf, const std::function<rgba(point)>& paint)
{
    for (int y = m_clip.v0; y < m_clip.v1; ++y)
        for (int x = m_clip.u0; x < m_clip.u1; ++x)
        {
            const point p{x + 0.5f, y + 0.5f};
            // The 0.5 offset gives a one-texel ramp: a centre 0.5 inside the edge is fully
            // covered, a centre on the edge is half covered, and a centre 0.5 outside is not
            // covered; a distance of -0.2 gives 0.7.
            const float coverage = std::clamp(0.5f - sdf(p), 0.0f, 1.0f);
            if (coverage > 0)
                blend(x, y, paint(p), coverage);
        }
}

void canvas::fill(const std::function<float(point)>& sdf, const rgba& colour)
{
    fill(sdf, [&](point) { return colour; });
}

void canvas::paste(const canvas& source, int x, int y, int zoom, int shrink)
{
    // The target's size; the 800 x 600 background pasted with shrink 2 becomes 400 x 300, and zoom
    // 2 with shrink 1 repeats each source texel over 2 x 2 target texels.
    const int w = source.width() * zoom / shrink, h = source.height() * zoom / shrink;
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx)
        {
            rgba sum;
            float weight = 0;
            for (int sy = 0; sy < shrink; ++sy)
                for (int sx = 0; sx < shrink; ++sx)
                {
                    const rgba& s = source.at((tx * shrink + sx) / zoom, (ty * shrink + sy) / zoom);
                    // Colours are weighted by alpha so that transparent texels in the block do not
                    // pull the average towards black; alpha is averaged over all shrink x shrink
                    // samples.
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                    weight += 1;
                }
            if (sum.a <= 0)
                continue;
            // Going through blend keeps the clip and composites over what the page already holds.
            blend(x + tx, y + ty, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / weight}, 1.0f);
        }
}

std::vector<std::uint8_t> canvas::bytes_top_down(bool with_alpha) const
{
    const int channels = with_alpha ? 4 : 3;
    std::vector<std::uint8_t> out(static_cast<size_t>(m_width) * m_height * channels);
    auto byte = [](float v)
    { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    size_t i = 0;
    // Rows are read from the top down because the canvas counts rows from the bottom.
    for (int row = m_height - 1; row >= 0; --row)
        for (int x = 0; x < m_width; ++x)
        {
            const rgba& p = at(x, row);
            // A fully transparent texel carries no colour, so the file compresses and compares cleanly.
            const bool clear = with_alpha && byte(p.a) == 0;
            out[i++] = clear ? 0 : byte(p.r);
            out[i++] = clear ? 0 : byte(p.g);
            out[i++] = clear ? 0 : byte(p.b);
            if (with_alpha)
                out[i++] = byte(p.a);
        }
    return out;
}

bool write_png(const canvas& picture, const std::string& path, bool with_alpha)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        std::perror(path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const std::vector<std::uint8_t> bytes = picture.bytes_top_down(with_alpha);
    const size_t stride = static_cast<size_t>(picture.width()) * (with_alpha ? 4 : 3);
    // The row pointers point into bytes, which must stay alive until png_write_png has run.
    std::vector<png_bytep> rows(picture.height());
    for (int y = 0; y < picture.height(); ++y)
        rows[y] = const_cast<png_bytep>(bytes.data() + stride * y);
    // libpng jumps back to this setjmp on an error, which then returns non-zero, makes ok false
    // and skips the writing steps.
    bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
    if (ok)
    {
        png_init_io(png, file);
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, picture.width(), picture.height(), 8,
                     with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_gAMA_fixed(png, info, k_gama_fixed);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // The file is closed even when libpng failed, and a failing close, such as one that cannot
    // flush the last bytes, also counts as a failure.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok)
        std::fprintf(stderr, "%s: cannot write the picture\n", path.c_str());
    return ok;
}

} // namespace nim_art
