#pragma once
// Panels and bars cut into caps and tiles. The widgets stretch a piece by repeating (or stretching) its
// middle texels and drawing its caps at one texel per unit, so a piece is drawn with every rounded corner,
// border and shadow inside its caps and a middle that looks the same at every texel along the tiled axis.

#include "tools/art/art_canvas.h"

namespace nim_art
{

// How a piece is cut: caps at both ends of each axis, or no cut (the axis is drawn at one texel per unit).
struct slices
{
    art_rect rect;
    float cap_left = 0, cap_right = 0; // 0 and 0: the horizontal axis is not cut
    float cap_bottom = 0, cap_top = 0; // 0 and 0: the vertical axis is not cut
};

// The distances of a texel centre from the piece's four sides as the widgets show it: inside the middle
// of a cut axis both distances are "far", so the middle repeats without a seam.
struct edge_distances
{
    float left, right, bottom, top;
};
constexpr float k_far = 1000.0f;
edge_distances distances(const slices& cut, point p);

struct panel_style
{
    float margin_left = 0, margin_right = 0, margin_bottom = 0, margin_top = 0; // room for the shadow
    float radius = 0;
    rgba fill_bottom, fill_top; // gradient over the body's height (uncut vertical axes only)
    rgba border;
    float border_width = 1;
    float shadow_alpha = 0, shadow_blur = 1, shadow_drop = 0;
    float header = 0; // height of a title band along the top of the body
    rgba header_bottom, header_top, header_line;
    bool flat_bottom = false; // no rounding along the bottom (tabs)
};

// Draws a panel into its piece, clipped to the piece.
void draw_panel(canvas& target, const slices& cut, const panel_style& style);

} // namespace nim_art
