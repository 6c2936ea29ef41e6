// The interface sheet: frames, panels, controls, icons, pointer shapes and the colour swatches.

#include "tools/art/art_panel.h"
#include "tools/art/art_sheets.h"

#include <algorithm>
#include <cmath>

namespace nim_art
{

namespace
{

const rgba k_ink = hex(0x2A3644);
const rgba k_accent = hex(0x2F6FCB);
const rgba k_accent_light = hex(0x5B9BEA);
const rgba k_accent_dark = hex(0x2A5FAE);
const rgba k_line = hex(0x9AA9B9);
const rgba k_line_light = hex(0xB4C0CD);
const rgba k_white = hex(0xFFFFFF);
const rgba k_control = hex(0xF4F6F9);

// A short name for looking up a piece of the interface sheet by its name.
const art_rect& at(const char* name)
{
    return interface_piece(name);
}

// Offsets x, y within a piece, measured from its lower left corner with y up.
point corner(const art_rect& r, float x, float y)
{
    return {r.u0 + x, r.v0 + y};
}

// Fills a shape clipped to one piece.
void fill_in(canvas& c, const art_rect& r, const std::function<float(point)>& sdf, const rgba& colour)
{
    // The clip is cleared right after the fill so that it never limits the next drawing.
    c.set_clip(r);
    c.fill(sdf, colour);
    c.clear_clip();
}

// A pointer shape: dark fill with a light outline, so it reads on any background.
void pointer_shape(canvas& c, const art_rect& clip, const std::function<float(point)>& sdf)
{
    // Subtracting 1.5 grows the shape by 1.5 texels; the dark shape drawn over it at its true size
    // leaves a 1.5-texel white rim.
    fill_in(
        c, clip, [&](point p) { return sdf(p) - 1.5f; }, k_white);
    fill_in(c, clip, sdf, hex(0x1F2933));
}

std::vector<point> double_arrow(float x0, float x1, float cy, float head, float head_half, float shaft_half)
{
    // Ten corners in order round the outline: the tip at x0, back along the head to x0 + head,
    // along the shaft at ±shaft_half to the other head, and out to the tip at x1; head_half is
    // half the head's width.
    return {{x0, cy},
            {x0 + head, cy + head_half},
            {x0 + head, cy + shaft_half},
            {x1 - head, cy + shaft_half},
            {x1 - head, cy + head_half},
            {x1, cy},
            {x1 - head, cy - head_half},
            {x1 - head, cy - shaft_half},
            {x0 + head, cy - shaft_half},
            {x0 + head, cy - head_half}};
}

std::vector<point> swap_axes(std::vector<point> v)
{
    // Swapping x and y turns a horizontal shape into a vertical one, so callers pass the v range
    // as the ends and the u centre as cy. The reversed winding does not matter to sdf_polygon's
    // even-odd test.
    for (point& p : v)
        std::swap(p.x, p.y);
    return v;
}

// A chevron (two strokes meeting at `tip`), pointing along (dx, dy).
float chevron(point p, point tip, float dx, float dy, float size, float width)
{
    // a and b lie size back along (dx, dy) and size to either side. Pointing down (0, -1), a =
    // (tip.x + size, tip.y + size) and b = (tip.x - size, tip.y + size): two arms rising from a
    // lower tip.
    const point a{tip.x - dx * size - dy * size, tip.y - dy * size - dx * size};
    const point b{tip.x - dx * size + dy * size, tip.y - dy * size + dx * size};
    // The smaller of two distances is the union of the two strokes.
    return std::min(sdf_segment(p, a, tip, width), sdf_segment(p, b, tip, width));
}

void draw_bars(canvas& c)
{
    // Menu strip: a light band with a line along its bottom; it spans the screen, so its ends are square.
    const art_rect& strip = at("bar 1 menu strip");
    c.set_clip(strip);
    // The band runs from v0 + 1 to v1 + 2, past the clip, so no anti-aliased edge shows at the
    // piece's top; the gradient reaches its light colour 25 rows above v0 and is clamped beyond.
    c.fill([&](point p) { return sdf_round_box(p, strip.u0, strip.v0 + 1, strip.u1, strip.v1 + 2, 0); },
           [&](point p) { return mix(hex(0xE6EBF1), hex(0xFAFBFC), (p.y - strip.v0) / 25); });
    // This box spans v0 + 1 to v0 + 2 with no rounding, so by fill's coverage rule exactly row v0
    // + 1 is painted and row v0 stays clear.
    c.fill([&](point p) { return sdf_round_box(p, strip.u0, strip.v0 + 1, strip.u1, strip.v0 + 2, 0); },
           k_line_light);
    c.clear_clip();

    panel_style title;
    title.margin_left = title.margin_right = 3;
    title.margin_bottom = 3;
    title.margin_top = 2;
    title.radius = 6;
    title.fill_bottom = hex(0xCFDFF4);
    title.fill_top = hex(0xE2ECF9);
    title.border = hex(0xB5C9E3);
    draw_panel(c, {at("bar 2 title strip"), 20, 20}, title);

    panel_style button;
    button.margin_left = button.margin_right = 2;
    button.margin_bottom = 3;
    button.margin_top = 2;
    button.radius = 5;
    button.fill_bottom = hex(0xE4E9EF);
    button.fill_top = k_white;
    button.border = k_line;
    button.shadow_alpha = 0.22f;
    button.shadow_blur = 1.5f;
    button.shadow_drop = 1;
    draw_panel(c, {at("bar 3 push button"), 10, 10}, button);
    // The lit button copies every setting of the plain one and changes only the fill and border
    // colours.
    panel_style lit = button;
    lit.fill_bottom = hex(0xBCD4F4);
    lit.fill_top = hex(0xDCE9FB);
    lit.border = k_accent;
    draw_panel(c, {at("bar 4 push button lit"), 10, 10}, lit);

    panel_style trough;
    trough.margin_left = trough.margin_right = trough.margin_bottom = trough.margin_top = 1;
    trough.radius = 7;
    trough.fill_bottom = hex(0xEDF1F5);
    trough.fill_top = hex(0xD6DDE5);
    trough.border = k_line_light;
    draw_panel(c, {at("bar 5 progress trough"), 10, 10}, trough);
    panel_style fill;
    fill.margin_left = fill.margin_right = fill.margin_bottom = fill.margin_top = 2;
    fill.radius = 6;
    fill.fill_bottom = k_accent;
    fill.fill_top = k_accent_light;
    fill.border = with_alpha(k_accent_dark, 0.8f);
    draw_panel(c, {at("bar 6 progress fill"), 10, 10}, fill);

    // Slider groove and its fill: the fill sits 4 units above the track's centre line, on the groove.
    panel_style groove;
    groove.margin_left = groove.margin_right = 3;
    groove.margin_bottom = 13;
    groove.margin_top = 5;
    groove.radius = 3;
    groove.fill_bottom = groove.fill_top = hex(0xD0D8E1);
    groove.border = k_line_light;
    draw_panel(c, {at("bar 7 slider track"), 10, 10}, groove);
    // Copied from the groove, so it keeps its radius while taking its own margins and colours.
    panel_style groove_fill = groove;
    groove_fill.margin_left = groove_fill.margin_right = 1;
    groove_fill.margin_bottom = groove_fill.margin_top = 5;
    groove_fill.fill_bottom = hex(0xD8D8D8);
    groove_fill.fill_top = k_white;
    groove_fill.border = hex(0xB0B0B0);
    draw_panel(c, {at("bar 8 slider fill"), 7, 7}, groove_fill);

    panel_style field;
    field.margin_left = field.margin_right = 2;
    field.margin_bottom = field.margin_top = 3;
    field.radius = 3;
    field.fill_bottom = k_white;
    field.fill_top = hex(0xF3F5F8);
    field.border = k_line;
    draw_panel(c, {at("bar 9 text field"), 10, 10}, field);

    // The drop-down copies the push button's side margins, border and fill top, and changes the
    // rest.
    panel_style drop = button;
    drop.margin_bottom = drop.margin_top = 2;
    drop.radius = 4;
    drop.shadow_alpha = 0;
    drop.fill_bottom = hex(0xEEF2F6);
    const art_rect& box = at("bar 10 drop-down box");
    draw_panel(c, {box, 26, 26}, drop);
    // A divider one texel wide, from 23 to 22 texels left of the box's right edge, inset 5 texels
    // at top and bottom.
    fill_in(
        c, box,
        [&](point p) { return sdf_round_box(p, box.u1 - 23, box.v0 + 5, box.u1 - 22, box.v1 - 5, 0); },
        hex(0xD3DBE3));
    // A downward chevron (dy = -1) with its tip 57 texels right and 9.5 up from the box's lower
    // left corner.
    fill_in(
        c, box, [&](point p) { return chevron(p, corner(box, 57, 9.5f), 0, -1, 3.5f, 0.8f); }, k_ink);
}

void draw_boxes(canvas& c)
{
    panel_style window;
    window.margin_left = window.margin_right = 9;
    window.margin_bottom = 14;
    window.margin_top = 4;
    window.radius = 8;
    window.fill_bottom = window.fill_top = hex(0xF5F7FA);
    window.border = k_line;
    window.shadow_alpha = 0.28f;
    window.shadow_blur = 4;
    window.shadow_drop = 3;
    // The titled window copies the plain window's margins, shadow and colours and adds a header
    // band.
    panel_style titled = window;
    titled.header = 22;
    titled.header_top = hex(0x3C7BD4);
    titled.header_bottom = k_accent;
    titled.header_line = k_accent_dark;
    const slices big{at("box 14 window with title"), 35, 35, 30, 30};
    draw_panel(c, big, titled);
    draw_panel(c, {at("box 15 window"), 35, 35, 30, 30}, window);

    // panel, help and dialog each start from an earlier style, so help inherits the window's
    // margins and the panel's radius.
    panel_style panel = window;
    panel.radius = 6;
    panel.fill_bottom = panel.fill_top = k_white;
    panel.border = hex(0xC3CDD8);
    panel.shadow_alpha = 0.14f;
    draw_panel(c, {at("box 16 panel"), 35, 35, 30, 30}, panel);
    panel_style help = panel;
    help.fill_bottom = help.fill_top = hex(0xFFF9E0);
    help.border = hex(0xD9C77F);
    help.shadow_alpha = 0.22f;
    draw_panel(c, {at("box 17 help"), 35, 35, 30, 30}, help);
    panel_style dialog = window;
    dialog.fill_bottom = dialog.fill_top = k_white;
    dialog.header = 5;
    dialog.header_top = dialog.header_bottom = k_accent;
    dialog.header_line = k_accent;
    draw_panel(c, {at("box 18 dialog"), 35, 35, 30, 30}, dialog);

    panel_style list;
    list.margin_left = list.margin_right = list.margin_bottom = list.margin_top = 2;
    list.radius = 3;
    list.fill_bottom = list.fill_top = k_white;
    list.border = k_line;
    draw_panel(c, {at("box 19 list"), 23.8f, 23.8f, 20.4f, 20.4f}, list);

    panel_style menu = window;
    menu.margin_left = menu.margin_right = 8;
    menu.margin_bottom = 13;
    menu.margin_top = 2;
    menu.radius = 4;
    menu.fill_bottom = menu.fill_top = hex(0xF8FAFC);
    menu.border = k_line_light;
    menu.shadow_alpha = 0.22f;
    menu.shadow_blur = 3;
    menu.shadow_drop = 2;
    draw_panel(c, {at("box 20 pop-up menu"), 20, 20, 26, 14}, menu);

    panel_style glow = panel;
    glow.margin_left = glow.margin_right = glow.margin_bottom = glow.margin_top = 10;
    glow.radius = 4;
    glow.shadow_alpha = 0.3f;
    glow.shadow_blur = 4;
    glow.shadow_drop = 0;
    draw_panel(c, {at("box 21 glow panel"), 14.7f, 14.7f, 12.6f, 12.6f}, glow);
    panel_style small = panel;
    small.margin_left = small.margin_right = 6;
    small.margin_bottom = 9;
    small.margin_top = 4;
    small.radius = 3;
    small.shadow_blur = 2.5f;
    small.shadow_drop = 2;
    draw_panel(c, {at("box 22 small panel"), 15.4f, 15.4f, 13.2f, 13.2f}, small);
}

void draw_tracks(canvas& c)
{
    panel_style groove;
    groove.radius = 4;
    groove.fill_bottom = groove.fill_top = hex(0xD5DCE4);
    groove.border = k_line_light;
    panel_style vertical = groove;
    vertical.margin_left = vertical.margin_right = 6;
    vertical.margin_bottom = vertical.margin_top = 2;
    draw_panel(c, {at("vertical track"), 0, 0, 10, 10}, vertical);
    panel_style horizontal = groove;
    horizontal.margin_left = horizontal.margin_right = 2;
    horizontal.margin_bottom = horizontal.margin_top = 6;
    draw_panel(c, {at("horizontal track"), 8, 8}, horizontal);

    panel_style thumb;
    thumb.radius = 5;
    thumb.fill_bottom = hex(0xE9EDF2);
    thumb.fill_top = k_white;
    thumb.border = hex(0x8E9CAB);
    panel_style vertical_thumb = thumb;
    vertical_thumb.margin_left = vertical_thumb.margin_right = 2;
    vertical_thumb.margin_bottom = vertical_thumb.margin_top = 1;
    draw_panel(c, {at("vertical thumb"), 0, 0, 10, 10}, vertical_thumb);
    panel_style horizontal_thumb = thumb;
    horizontal_thumb.margin_left = horizontal_thumb.margin_right = 1;
    horizontal_thumb.margin_bottom = horizontal_thumb.margin_top = 2;
    draw_panel(c, {at("horizontal thumb"), 10, 10}, horizontal_thumb);

    // Arrow buttons: a small rounded button with a chevron.
    struct arrow
    {
        const char* name;
        float dx, dy;
    };
    const arrow arrows[] = {
        {"arrow up", 0, 1}, {"arrow down", 0, -1}, {"arrow left", -1, 0}, {"arrow right", 1, 0}};
    for (const arrow& a : arrows)
    {
        const art_rect& r = at(a.name);
        panel_style button = thumb;
        button.radius = 4;
        // Centres an 18-texel button: each side gets (width - 18) / 2 + 2, so an 18-texel piece
        // gets 2 and a 22-texel one gets 4.
        button.margin_left = button.margin_right = 1 + (r.u1 - r.u0 - 18) / 2.0f + 1;
        button.margin_bottom = button.margin_top = 1 + (r.v1 - r.v0 - 18) / 2.0f + 1;
        button.border = k_line;
        draw_panel(c, {r}, button);
        // The chevron's tip sits 1.2 texels ahead of the piece's centre in the pointing direction,
        // so its arms end 2.3 texels behind it.
        const point centre{(r.u0 + r.u1) / 2.0f + a.dx * 1.2f, (r.v0 + r.v1) / 2.0f + a.dy * 1.2f};
        fill_in(
            c, r, [&](point p) { return chevron(p, centre, a.dx, a.dy, 3.5f, 0.9f); }, k_ink);
    }

    const art_rect& knob = at("slider knob");
    const point middle = corner(knob, 9, 13);
    // The knob is built from the bottom up: a faint shadow one texel lower and slightly larger, a
    // grey rim of radius 8, a face of radius 7 and an accent dot; each later fill covers the
    // earlier one.
    fill_in(
        c, knob,
        [&](point p) {
            return sdf_circle(p, {middle.x, middle.y - 1}, 8.2f);
        },
        hex(0x0B1620, 0.18f));
    fill_in(
        c, knob, [&](point p) { return sdf_circle(p, middle, 8); }, hex(0x7D8C9C));
    c.set_clip(knob);
    // The face's gradient runs from its bottom (middle.y - 7) to its top (middle.y + 7) over 14
    // rows.
    c.fill([&](point p) { return sdf_circle(p, middle, 7); },
           [&](point p) { return mix(hex(0xE4E9EF), k_white, (p.y - middle.y + 7) / 14); });
    c.clear_clip();
    fill_in(
        c, knob, [&](point p) { return sdf_circle(p, middle, 3); }, k_accent);
}

void draw_boxes_and_marks(canvas& c)
{
    struct close_box
    {
        const char* name;
        bool pressed;
    };
    for (const close_box& box : {close_box{"close box", false}, close_box{"close box pressed", true}})
    {
        const art_rect& r = at(box.name);
        const bool pressed = box.pressed;
        const point m = corner(r, 9, 9);
        fill_in(
            c, r, [&](point p) { return sdf_circle(p, m, 7.5f); }, hex(0xFFFFFF, pressed ? 0.92f : 0.24f));
        const rgba cross = pressed ? k_accent_dark : k_white;
        fill_in(
            c, r,
            [&](point p)
            {
                return std::min(sdf_segment(p, {m.x - 3, m.y - 3}, {m.x + 3, m.y + 3}, 0.9f),
                                sdf_segment(p, {m.x - 3, m.y + 3}, {m.x + 3, m.y - 3}, 0.9f));
            },
            cross);
    }

    // Check box and radio box: the mark is drawn over the box, so it covers it with the chosen look.
    const art_rect& check = at("check box");
    auto check_square = [&](const art_rect& r)
    { return [&r](point p) { return sdf_round_box(p, r.u0 + 2, r.v0 + 2, r.u1 - 2, r.v1 - 2, 3); }; };
    fill_in(c, check, check_square(check), k_line);
    // Adding 1 shrinks the square by a texel, leaving a one-texel border of the line colour round
    // the white face.
    fill_in(
        c, check, [&](point p) { return check_square(check)(p) + 1; }, k_white);
    const art_rect& mark = at("check mark");
    fill_in(c, mark, check_square(mark), k_accent);
    fill_in(
        c, mark,
        [&](point p)
        {
            // A tick of two strokes meeting at (8, 6.5): a short one from the left and a longer
            // one rising to the upper right.
            return std::min(sdf_segment(p, corner(mark, 5, 9.5f), corner(mark, 8, 6.5f), 1.1f),
                            sdf_segment(p, corner(mark, 8, 6.5f), corner(mark, 13.2f, 12.2f), 1.1f));
        },
        k_white);
    const art_rect& radio = at("radio box");
    // A radius-7 disc in the line colour under a radius-6 white disc leaves a one-texel ring.
    fill_in(
        c, radio, [&](point p) { return sdf_circle(p, corner(radio, 9, 9), 7); }, k_line);
    fill_in(
        c, radio, [&](point p) { return sdf_circle(p, corner(radio, 9, 9), 6); }, k_white);
    const art_rect& dot = at("radio mark");
    fill_in(
        c, dot, [&](point p) { return sdf_circle(p, corner(dot, 9, 9), 7); }, k_accent);
    // A white centre of radius 2.8 on the accent disc.
    fill_in(
        c, dot, [&](point p) { return sdf_circle(p, corner(dot, 9, 9), 2.8f); }, k_white);

    struct pointing
    {
        const char* name;
        float dy; // +1 points up, -1 down
    };
    for (const pointing& arrow : {pointing{"character down", -1}, pointing{"character up", 1}})
    {
        const art_rect& r = at(arrow.name);
        const float dy = arrow.dy;
        fill_in(
            c, r, [&](point p) { return sdf_round_box(p, r.u0 + 1, r.v0 + 2, r.u1 - 1, r.v1 - 2, 3); },
            hex(0xE6EBF1));
        const point m = corner(r, 7, 9);
        fill_in(
            c, r,
            [&](point p) {
                // A triangle whose base lies 2 texels against dy and whose apex lies 3 texels
                // along dy; for dy = -1 the base is at m.y + 2 and the apex at m.y - 3, pointing
                // down.
                return sdf_polygon(p,
                                   {{m.x - 4, m.y - 2 * dy}, {m.x + 4, m.y - 2 * dy}, {m.x, m.y + 3 * dy}});
            },
            k_ink);
    }

    const art_rect& sub = at("submenu mark");
    fill_in(
        c, sub,
        [&](point p) {
            return sdf_polygon(p, {corner(sub, 7, 5), corner(sub, 12, 9), corner(sub, 7, 13)});
        },
        k_ink);

    panel_style tab;
    tab.margin_left = tab.margin_right = 1;
    tab.margin_top = 1;
    tab.radius = 6;
    tab.flat_bottom = true;
    tab.fill_bottom = k_accent;
    tab.fill_top = k_accent_light;
    tab.border = k_accent_dark;
    draw_panel(c, {at("tab selected")}, tab);
    // The unselected tab keeps the selected tab's side margins, radius and flat bottom and changes
    // only its top margin and colours.
    tab.margin_top = 3;
    tab.fill_bottom = hex(0xDDE4EB);
    tab.fill_top = hex(0xEEF2F6);
    tab.border = k_line_light;
    draw_panel(c, {at("tab")}, tab);
}

void draw_dial(canvas& c)
{
    struct needle_look
    {
        const char* name;
        rgba colour;
    };
    for (const needle_look& look :
         {needle_look{"dial needle", hex(0xD64541)}, needle_look{"dial needle plain", k_ink}})
    {
        const art_rect& r = at(look.name);
        const rgba colour = look.colour;
        fill_in(
            c, r,
            [&](point p)
            {
                // The needle tapers from its tip at (5, 41) out to 8.2 and 1.8 at height 21 and in
                // to a foot 2 texels wide at height 4, with a hub of radius 3 at (5, 21).
                const std::vector<point> needle{corner(r, 5, 41), corner(r, 8.2f, 21), corner(r, 6, 4),
                                                corner(r, 4, 4), corner(r, 1.8f, 21)};
                return std::min(sdf_polygon(p, needle), sdf_circle(p, corner(r, 5, 21), 3));
            },
            colour);
    }
    const art_rect& face = at("dial face");
    const point m = corner(face, 28, 29);
    fill_in(
        c, face, [&](point p) { return std::max(sdf_circle(p, m, 27), -sdf_circle(p, m, 21)); }, k_line);
    fill_in(
        c, face, [&](point p) { return std::max(sdf_circle(p, m, 26), -sdf_circle(p, m, 22)); }, k_control);
    for (int step = 0; step < 12; ++step)
    {
        // Twelve ticks 30 degrees apart, measured clockwise from straight up since x takes the
        // sine; every third tick starts at 22.5 and is longer, and the one at the top is red and
        // wider.
        const float angle = step * 3.14159265f / 6;
        const float inner = step % 3 == 0 ? 22.5f : 23.5f;
        const point a{m.x + std::sin(angle) * inner, m.y + std::cos(angle) * inner};
        const point b{m.x + std::sin(angle) * 25.5f, m.y + std::cos(angle) * 25.5f};
        fill_in(
            c, face, [&](point p) { return sdf_segment(p, a, b, step == 0 ? 1.0f : 0.6f); },
            step == 0 ? hex(0xD64541) : k_ink);
    }
}

void draw_icons(canvas& c)
{
    const art_rect& folder = at("icon folder");
    fill_in(
        c, folder,
        [&](point p)
        {
            // The folder's body and a tab at its upper left, united; the lighter inner box laid
            // over it leaves a darker edge.
            return std::min(
                sdf_round_box(p, folder.u0 + 0.5f, folder.v0 + 1, folder.u1 - 0.5f, folder.v1 - 3, 1.2f),
                sdf_round_box(p, folder.u0 + 0.5f, folder.v0 + 6, folder.u0 + 6, folder.v1 - 1.5f, 1));
        },
        hex(0xC98F1E));
    fill_in(
        c, folder,
        [&](point p) {
            return sdf_round_box(p, folder.u0 + 1.5f, folder.v0 + 2, folder.u1 - 1.5f, folder.v1 - 4.5f,
                                 0.8f);
        },
        hex(0xF2C35B));

    struct document
    {
        const char* name;
        std::uint32_t band;
    };
    const document documents[] = {{"icon aircraft", 0x2F6FCB}, {"icon airfoil", 0x1E9E8F},
                                  {"icon weapon", 0xC8453B},   {"icon situation", 0x3C9A3F},
                                  {"icon replay", 0x7B4FC2},   {"icon flight model", 0xE08A1E},
                                  {"icon object", 0x6B7886}};
    for (const document& d : documents)
    {
        const art_rect& r = at(d.name);
        // A page with its upper right corner cut off between (10, 8.5) and (7, 11.5); grey at full
        // size, then white shrunk by 0.9 leaves a grey outline, then a coloured band near the
        // bottom.
        const std::vector<point> page{corner(r, 2, 0.5f), corner(r, 10, 0.5f), corner(r, 10, 8.5f),
                                      corner(r, 7, 11.5f), corner(r, 2, 11.5f)};
        fill_in(
            c, r, [&](point p) { return sdf_polygon(p, page); }, hex(0x7D8C9C));
        fill_in(
            c, r, [&](point p) { return sdf_polygon(p, page) + 0.9f; }, k_white);
        fill_in(
            c, r,
            [&](point p) { return sdf_round_box(p, r.u0 + 3, r.v0 + 1.5f, r.u0 + 9, r.v0 + 5.5f, 0.5f); },
            hex(d.band));
    }
}

void draw_double_arrows(canvas& c)
{
    // Double shapes: each is drawn across both halves, so each half holds one end.
    struct pair
    {
        const char* left;
        const char* right;
        float head, head_half, shaft_half;
        bool bar;
    };
    const pair pairs[] = {{"pointer 4 left", "pointer 5 right", 9, 7, 2.2f, false},
                          {"pointer 7 left", "pointer 8 right", 9, 7, 2.2f, true},
                          {"pointer 10 left", "pointer 11 right", 12, 10, 3, false},
                          {"pointer 16 left", "pointer 17 right", 7, 5.5f, 1.6f, false}};
    for (const pair& d : pairs)
    {
        const art_rect& l = at(d.left);
        const art_rect& r = at(d.right);
        // The clip spans from the left half's left edge to the right half's right edge, at the
        // left half's height.
        const art_rect whole{l.u0, l.v0, r.u1, l.v1};
        const float cy = (whole.v0 + whole.v1) / 2.0f;
        const float cx = (whole.u0 + whole.u1) / 2.0f;
        const std::vector<point> arrow =
            double_arrow(whole.u0 + 2.5f, whole.u1 - 2.5f, cy, d.head, d.head_half, d.shaft_half);
        auto shape = [&](point p)
        {
            const float a = sdf_polygon(p, arrow);
            // Where bar is set, a bar 4 texels wide at the middle joins the arrow.
            return d.bar ? std::min(a, sdf_round_box(p, cx - 2, whole.v0 + 3, cx + 2, whole.v1 - 3, 1)) : a;
        };
        pointer_shape(c, whole, shape);
    }
    const art_rect& down = at("pointer 13 down");
    const art_rect& up = at("pointer 14 up");
    // The down piece lies below the up piece, so the shared rectangle runs from down's lower left
    // to up's upper right.
    const art_rect whole{down.u0, down.v0, up.u1, up.v1};
    const std::vector<point> vertical =
        swap_axes(double_arrow(whole.v0 + 2.5f, whole.v1 - 2.5f, (whole.u0 + whole.u1) / 2.0f, 8, 6.5f, 2));
    pointer_shape(c, whole, [&](point p) { return sdf_polygon(p, vertical); });
}

void draw_other_pointers(canvas& c)
{
    // Magnifiers: plus and minus, each with a held look on a light lens.
    struct magnifier
    {
        const char* name;
        bool plus, held;
    };
    const magnifier magnifiers[] = {{"pointer 18", true, false},
                                    {"pointer 18 held", true, true},
                                    {"pointer 19", false, false},
                                    {"pointer 19 held", false, true}};
    for (const magnifier& m : magnifiers)
    {
        const art_rect& r = at(m.name);
        const point lens = corner(r, 12.5f, 17.5f);
        auto glass = [&](point p)
        {
            // A ring between radii 6.2 and 9 for the rim, plus a handle running to the lower
            // right.
            return std::min(std::max(sdf_circle(p, lens, 9), -sdf_circle(p, lens, 6.2f)),
                            sdf_segment(p, corner(r, 19, 11), corner(r, 25.5f, 4.5f), 2.2f));
        };
        pointer_shape(c, r, glass);
        // The lens fill of radius 6.4 reaches just past the ring's inner edge; held lenses are
        // filled with the accent and get a white sign.
        fill_in(
            c, r, [&](point p) { return sdf_circle(p, lens, 6.4f); },
            m.held ? k_accent : hex(0xFFFFFF, 0.85f));
        const rgba sign = m.held ? k_white : hex(0x1F2933);
        fill_in(
            c, r,
            [&](point p)
            {
                // A bar 6.6 texels long across the lens; the plus adds the same bar upright.
                const float across = sdf_segment(p, {lens.x - 3.3f, lens.y}, {lens.x + 3.3f, lens.y}, 0.9f);
                return m.plus ? std::min(across, sdf_segment(p, {lens.x, lens.y - 3.3f},
                                                             {lens.x, lens.y + 3.3f}, 0.9f))
                              : across;
            },
            sign);
    }

    struct pointing
    {
        const char* name;
        float dy; // +1 points up, -1 down
    };
    for (const pointing& big : {pointing{"pointer 20 up", 1}, pointing{"pointer 21 down", -1}})
    {
        const art_rect& r = at(big.name);
        const float dy = big.dy;
        const point m = corner(r, 15, 15);
        // The tip lies 12 texels along dy, the head is 20 texels wide at 1 texel along dy, and the
        // shaft, 8 texels wide, runs back to 11 texels against dy.
        const std::vector<point> arrow{{m.x, m.y + 12 * dy},     {m.x + 10, m.y + 1 * dy},
                                       {m.x + 4, m.y + 1 * dy},  {m.x + 4, m.y - 11 * dy},
                                       {m.x - 4, m.y - 11 * dy}, {m.x - 4, m.y + 1 * dy},
                                       {m.x - 10, m.y + 1 * dy}};
        pointer_shape(c, r, [&](point p) { return sdf_polygon(p, arrow); });
    }

    const art_rect& move = at("pointer 22 move");
    const point m = corner(move, 20, 20);
    const std::vector<point> across = double_arrow(move.u0 + 2.5f, move.u1 - 2.5f, m.y, 8, 6.5f, 2);
    const std::vector<point> along = swap_axes(double_arrow(move.v0 + 2.5f, move.v1 - 2.5f, m.x, 8, 6.5f, 2));
    // A horizontal and a vertical double arrow united give the four-way shape.
    pointer_shape(c, move, [&](point p) { return std::min(sdf_polygon(p, across), sdf_polygon(p, along)); });

    const art_rect& hand = at("pointer 23 hand");
    pointer_shape(c, hand,
                  [&](point p)
                  {
                      const float palm =
                          sdf_round_box(p, hand.u0 + 7, hand.v0 + 3, hand.u0 + 23, hand.v0 + 16, 4);
                      const float finger =
                          sdf_segment(p, corner(hand, 11, 14), corner(hand, 11, 25.5f), 2.6f);
                      const float knuckles =
                          std::min(sdf_segment(p, corner(hand, 15.5f, 13), corner(hand, 15.5f, 17), 2.2f),
                                   sdf_segment(p, corner(hand, 19.8f, 12), corner(hand, 19.8f, 16), 2.2f));
                      const float thumb = sdf_segment(p, corner(hand, 8, 9), corner(hand, 4, 13), 2.2f);
                      // The hand is the union of the palm, a raised finger, two knuckle stubs and
                      // the thumb.
                      return std::min(std::min(palm, finger), std::min(knuckles, thumb));
                  });

    const art_rect& cross = at("pointer 24 cross");
    const point cm = corner(cross, 15, 15);
    pointer_shape(c, cross,
                  [&](point p)
                  {
                      // The arms run from 3 to 12 texels out from the centre, leaving a gap round
                      // it that a dot of radius 1.2 marks.
                      const float h = std::min(sdf_segment(p, {cm.x - 12, cm.y}, {cm.x - 3, cm.y}, 1),
                                               sdf_segment(p, {cm.x + 3, cm.y}, {cm.x + 12, cm.y}, 1));
                      const float v = std::min(sdf_segment(p, {cm.x, cm.y - 12}, {cm.x, cm.y - 3}, 1),
                                               sdf_segment(p, {cm.x, cm.y + 3}, {cm.x, cm.y + 12}, 1));
                      return std::min(std::min(h, v), sdf_circle(p, cm, 1.2f));
                  });
}

void draw_swatches(canvas& c)
{
    // Swatches are written straight into the texels, not blended: opaque squares 2 * k_swatch_half
    // + 1 on a side, centred on (column, row), with byte channels divided by 255.
    for (const art_swatch& s : k_swatches)
        for (int y = s.row - k_swatch_half; y <= s.row + k_swatch_half; ++y)
            for (int x = s.column - k_swatch_half; x <= s.column + k_swatch_half; ++x)
                c.at(x, y) = {s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, 1.0f};
}

} // namespace

canvas draw_interface_sheet()
{
    // Later drawings cover earlier ones where they overlap, and the swatches come last so their
    // values are kept exactly.
    canvas c(k_interface_size, k_interface_size);
    draw_bars(c);
    draw_boxes(c);
    draw_tracks(c);
    draw_boxes_and_marks(c);
    draw_dial(c);
    draw_icons(c);
    draw_double_arrows(c);
    draw_other_pointers(c);
    draw_swatches(c);
    // Bars 1 and 2 reach one texel past the top; with wrapping that texel is the bottom row, so it repeats
    // the bars' top row.
    for (int x = k_wrap_row.u0; x < k_wrap_row.u1; ++x)
        c.at(x, 0) = c.at(x, k_interface_size - 1);
    return c;
}

} // namespace nim_art
