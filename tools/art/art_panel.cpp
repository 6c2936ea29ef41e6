/*
 * Paints a panel into its own rectangle of the target canvas, one texel at a time. Each texel's
 * distances to the piece's edges go into a rounded-rectangle signed distance. That distance then
 * sets a drop shadow, an antialiased body with a vertical gradient and optional header band, and a
 * border ring. Distances are measured only inside the caps, so the repeated middle never shows an
 * edge.
 */
#include "tools/art/art_panel.h"

#include <algorithm>

namespace nim_art
{

// Distances along one axis of length `size` at offset `at`, cut into caps `first` and `last`.
static void axis_distances(float at, float size, float first, float last, float& low, float& high)
{
    if (first <= 0 && last <= 0)
    {
        low = at;
        high = size - at;
        return;
    }
    // Outside its cap, an edge counts as k_far away. This keeps corners and rounding out of the
    // middle that the frame calls repeat.
    low = at < first ? at : k_far;
    high = at >= size - last ? size - at : k_far;
}

edge_distances distances(const slices& cut, point p)
{
    edge_distances d{};
    const art_rect& r = cut.rect;
    axis_distances(p.x - r.u0, static_cast<float>(r.u1 - r.u0), cut.cap_left, cut.cap_right, d.left, d.right);
    axis_distances(p.y - r.v0, static_cast<float>(r.v1 - r.v0), cut.cap_bottom, cut.cap_top, d.bottom, d.top);
    return d;
}

static float body_sdf(const edge_distances& d, const panel_style& s, float grow, float drop)
{
    // The margins inset each edge, and grow pushes all edges and the radius outward. Drop lowers
    // the shape by raising the bottom distance and cutting the top one. A flat bottom removes the
    // bottom edge.
    const float bottom = s.flat_bottom ? k_far : d.bottom - s.margin_bottom + drop;
    return sdf_round_inside(d.left - s.margin_left + grow, d.right - s.margin_right + grow, bottom + grow,
                            d.top - s.margin_top - drop + grow, s.radius + grow);
}

static rgba body_colour(const slices& cut, const edge_distances& d, const panel_style& s)
{
    const float height = (cut.rect.v1 - cut.rect.v0) - s.margin_bottom - s.margin_top;
    const float from_top = d.top - s.margin_top;
    if (s.header > 0 && from_top < s.header)
        return from_top >= s.header - 1 ? s.header_line
                                        : mix(s.header_top, s.header_bottom, from_top / s.header);
    // In the repeated middle there is no real distance, so the gradient uses its midpoint. The
    // height has a floor of 1, so a zero inner height cannot divide by zero.
    if (d.bottom >= k_far || d.top >= k_far)
        return mix(s.fill_bottom, s.fill_top, 0.5f);
    return mix(s.fill_bottom, s.fill_top, (d.bottom - s.margin_bottom) / std::max(height, 1.0f));
}

void draw_panel(canvas& target, const slices& cut, const panel_style& s)
{
    target.set_clip(cut.rect);
    for (int y = cut.rect.v0; y < cut.rect.v1; ++y)
        for (int x = cut.rect.u0; x < cut.rect.u1; ++x)
        {
            const point p{x + 0.5f, y + 0.5f};
            const edge_distances d = distances(cut, p);
            if (s.shadow_alpha > 0)
            {
                const float sd = body_sdf(d, s, 0, s.shadow_drop);
                // The shadow ramps from full at sd = −blur to none at sd = +blur, and squaring
                // gives a softer fall-off.
                const float a = std::clamp((s.shadow_blur - sd) / (2 * s.shadow_blur), 0.0f, 1.0f);
                target.blend(x, y, hex(0x0B1620), s.shadow_alpha * a * a);
            }
            const float sd = body_sdf(d, s, 0, 0);
            const float coverage = std::clamp(0.5f - sd, 0.0f, 1.0f);
            if (coverage <= 0)
                continue;
            target.blend(x, y, body_colour(cut, d, s), coverage);
            const float inner = std::clamp(0.5f - (sd + s.border_width), 0.0f, 1.0f);
            // Coverage minus the coverage of a shape inset by border_width leaves a ring
            // border_width wide along the edge.
            target.blend(x, y, s.border, coverage - inner);
        }
    target.clear_clip();
}

} // namespace nim_art
