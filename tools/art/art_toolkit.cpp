// The toolkit's interface images: the palette bands and the standard look (scroll buttons, bars and thumbs,
// the corner, the disclosure triangles and the splitter grips), the standard buttons' sheets, the edit
// field's well, and the dropdown's, the lists' and the slider's pictures.

#include "tools/art/art_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nim_art
{

namespace
{

const rgba k_track = hex(0x2E353D, 0.85f);
const rgba k_track_edge = hex(0x1C2127);
const rgba k_thumb = hex(0x8D96A0);
const rgba k_thumb_light = hex(0xC3CAD2);
const rgba k_button = hex(0x4A535D);
const rgba k_button_pressed = hex(0x6B7580);
const rgba k_glyph = hex(0xF2F2F2);
const rgba k_field = hex(0xF2F2F2);

const art_toolkit_image& image(const char* name)
{
    for (const art_toolkit_image& entry : k_toolkit_images)
        if (std::strcmp(entry.name, name) == 0)
            return entry;
    std::fprintf(stderr, "nim_art: no toolkit image %s\n", name);
    std::exit(2);
}

canvas blank(const char* name)
{
    const art_toolkit_image& entry = image(name);
    return canvas(entry.width, entry.height);
}

canvas draw_palette()
{
    canvas c = blank("palette.png");
    const int band = c.height() / 8;
    for (int i = 0; i < 8; ++i)
    {
        c.set_clip({0, i * band, c.width(), (i + 1) * band});
        c.fill([&](point) { return -1.0f; }, hex(k_palette_colours[i]));
    }
    c.clear_clip();
    return c;
}

// A rounded box with a darker rim, filling the cell [x0, x1) x [y0, y1).
void rounded_panel(canvas& c, float x0, float y0, float x1, float y1, float radius, const rgba& fill,
                   const rgba& rim)
{
    c.fill([&](point p) { return sdf_round_box(p, x0, y0, x1, y1, radius); }, rim);
    c.fill([&](point p) { return sdf_round_box(p, x0 + 1, y0 + 1, x1 - 1, y1 - 1, radius - 1); }, fill);
}

// A filled triangle pointing from the cell's centre towards (dx, dy).
void arrow(canvas& c, float cx, float cy, float dx, float dy, float size, const rgba& colour)
{
    const point tip{cx + dx * size, cy + dy * size};
    const point left{cx - dx * size * 0.6f - dy * size, cy - dy * size * 0.6f + dx * size};
    const point right{cx - dx * size * 0.6f + dy * size, cy - dy * size * 0.6f - dx * size};
    c.fill([&](point p) { return sdf_polygon(p, {tip, left, right}); }, colour);
}

// The low and high button in a row (`across`) or a column, an arrow each pointing away from the other;
// beside them (above them for a row) the same buttons pressed.
canvas draw_scroll_buttons(const char* name, bool across)
{
    canvas c = blank(name);
    for (int cell = 0; cell < 2; ++cell)
        for (int pressed = 0; pressed < 2; ++pressed)
        {
            const float x0 = 16.0f * (across ? cell : pressed), y0 = 16.0f * (across ? pressed : cell);
            rounded_panel(c, x0 + 1, y0 + 1, x0 + 15, y0 + 15, 3, pressed ? k_button_pressed : k_button,
                          k_track_edge);
            const float sign = cell == 0 ? -1.0f : 1.0f;
            arrow(c, x0 + 8, y0 + 8, across ? sign : 0, across ? 0 : sign, 4, k_glyph);
        }
    return c;
}

// The six looks of a standard button, bottom row first: disabled off, disabled on, off, on, off pressed,
// on pressed.
struct button_look
{
    rgba face;
    bool on;
};
const button_look k_button_looks[6] = {{hex(0x6B7580, 0.6f), false}, {hex(0x6B7580, 0.6f), true},
                                       {hex(0xB8BEC6), false},       {hex(0x3A8DDE), true},
                                       {hex(0x8D96A0), false},       {hex(0x2C6FB0), true}};

canvas draw_push_button()
{
    canvas c = blank("dg_pushbutton.png");
    const float w = float(c.width()), row = float(c.height()) / 6;
    for (int r = 0; r < 6; ++r)
        rounded_panel(c, 0, r * row, w, (r + 1) * row, 6, k_button_looks[r].face, k_track_edge);
    return c;
}

// A box (or a round button) per row, with a tick (or a dot) on the rows that are on.
canvas draw_mark_button(const char* name, bool round)
{
    canvas c = blank(name);
    const float w = float(c.width()), row = float(c.height()) / 6;
    for (int r = 0; r < 6; ++r)
    {
        const float y0 = r * row;
        const point centre{w / 2, y0 + row / 2};
        if (round)
        {
            c.fill([&](point p) { return sdf_circle(p, centre, w / 2 - 1); }, k_track_edge);
            c.fill([&](point p) { return sdf_circle(p, centre, w / 2 - 2); }, k_button_looks[r].face);
        }
        else
            rounded_panel(c, 1, y0 + 1, w - 1, y0 + row - 1, 3, k_button_looks[r].face, k_track_edge);
        if (!k_button_looks[r].on)
            continue;
        if (round)
            c.fill([&](point p) { return sdf_circle(p, centre, 3); }, k_glyph);
        else
            c.fill(
                [&](point p) {
                    return sdf_polygon(p, {{4, y0 + 8}, {7, y0 + 4}, {12, y0 + 12}, {7, y0 + 7}});
                },
                k_glyph);
    }
    return c;
}

canvas draw_track(const char* name)
{
    canvas c = blank(name);
    rounded_panel(c, 0, 0, float(c.width()), float(c.height()), 6, k_track, k_track_edge);
    return c;
}

// A thumb with a light ridge across its middle, so that the stretched middle third stays plain.
canvas draw_thumb(const char* name, bool vertical)
{
    canvas c = blank(name);
    const float w = float(c.width()), h = float(c.height());
    c.fill([&](point p) { return sdf_round_box(p, 0, 0, w, h, 5); },
           [&](point p)
           {
               const float along = vertical ? p.x / w : p.y / h;
               return mix(k_thumb_light, k_thumb, std::fabs(along - 0.5f) * 2);
           });
    return c;
}

canvas draw_corner()
{
    canvas c = blank("scrollbar_corner.png");
    c.fill([&](point p) { return sdf_round_box(p, 0, 0, 16, 16, 0); }, k_track);
    return c;
}

// Four rows of one cell, bottom first: open (pointing down), open and pressed, closed (pointing right),
// closed and pressed. Dark, so that it reads on a light header band; a pressed row sits on a light plate.
// Drawn at `zoom` times the base size for the "2x" form.
canvas draw_disclosure(const char* name, float zoom)
{
    canvas c = blank(name);
    const float w = float(c.width()), row = float(c.height()) / 4;
    for (int r = 0; r < 4; ++r)
    {
        const float y0 = r * row;
        const bool open = r < 2, pressed = r % 2 == 1;
        if (pressed)
            rounded_panel(c, zoom, y0 + zoom, w - zoom, y0 + row - zoom, 3 * zoom, k_thumb_light, k_thumb);
        arrow(c, w / 2, y0 + row / 2, open ? 0.0f : 1.0f, open ? -1.0f : 0.0f, 5 * zoom, k_track_edge);
    }
    return c;
}

// Three grip dots along the splitter's length, at `zoom` times the base size.
canvas draw_splitter(const char* name, bool vertical, float zoom)
{
    canvas c = blank(name);
    const float w = float(c.width()), h = float(c.height());
    c.fill([&](point p) { return sdf_round_box(p, 0, 0, w, h, 2 * zoom); }, k_button);
    for (int i = -1; i <= 1; ++i)
    {
        const float step = i * 6.0f * zoom;
        const point centre{vertical ? w / 2 : w / 2 + step, vertical ? h / 2 + step : h / 2};
        c.fill([&](point p) { return sdf_circle(p, centre, 1.5f * zoom); }, k_thumb_light);
    }
    return c;
}

// A knob per row: grey, and blue while held.
canvas draw_switch_thumb()
{
    canvas c = blank("switch_thumb.png");
    const float w = float(c.width()), row = float(c.height()) / 2;
    for (int r = 0; r < 2; ++r)
        rounded_panel(c, 0, r * row, w, (r + 1) * row, 8, r ? hex(0x3A8DDE) : hex(0xB8BEC6), k_track_edge);
    return c;
}

// The switch's track: a dark well under a grey rim that reads on a dark window; its fill in the held thumb's
// blue.
canvas draw_switch_strip(const char* name, const rgba& fill, const rgba& rim)
{
    canvas c = blank(name);
    rounded_panel(c, 0, 0, float(c.width()), float(c.height()), 8, fill, rim);
    return c;
}

// A bar per row with an arrow at each end, lighter while pressed.
canvas draw_swipe_rocker()
{
    canvas c = blank("swipe_rocker.png");
    const float w = float(c.width()), row = float(c.height()) / 2;
    for (int r = 0; r < 2; ++r)
    {
        rounded_panel(c, 0, r * row, w, (r + 1) * row, 10, r ? k_button_pressed : k_button, k_track_edge);
        arrow(c, 14, r * row + row / 2, -1, 0, 6, k_glyph);
        arrow(c, w - 14, r * row + row / 2, 1, 0, 6, k_glyph);
    }
    return c;
}

// A dark disc with a rim and a tick at each of the four compass points.
canvas draw_wind_dial()
{
    canvas c = blank("wind_dial.png");
    const float r = float(c.width()) / 2;
    const point centre{r, r};
    c.fill([&](point p) { return sdf_circle(p, centre, r - 1); }, k_track_edge);
    c.fill([&](point p) { return sdf_circle(p, centre, r - 3); }, hex(0x2E353D));
    for (int k = 0; k < 4; ++k)
    {
        const float dx = k == 1 ? 1.0f : k == 3 ? -1.0f : 0.0f, dy = k == 0 ? 1.0f : k == 2 ? -1.0f : 0.0f;
        const point a{r + dx * (r - 12), r + dy * (r - 12)}, b{r + dx * (r - 5), r + dy * (r - 5)};
        c.fill([&](point p) { return sdf_segment(p, a, b, 1.5f); }, k_thumb_light);
    }
    return c;
}

// An orange arrow pointing up per row, red while held.
canvas draw_wind_needle()
{
    canvas c = blank("wind_needle.png");
    const float w = float(c.width()), row = float(c.height()) / 2;
    for (int r = 0; r < 2; ++r)
    {
        const rgba colour = r ? hex(0xD9493F) : hex(0xF0A030);
        const float y0 = r * row;
        c.fill([&](point p) { return sdf_segment(p, {w / 2, y0 + 4}, {w / 2, y0 + row - 12}, 2); }, colour);
        c.fill(
            [&](point p) {
                return sdf_polygon(p, {{0, y0 + row - 14}, {w / 2, y0 + row}, {w, y0 + row - 14}});
            },
            colour);
    }
    return c;
}

// A tab with rounded upper corners per row: grey for the normal row 0, blue for the selected row 1. Both
// faces are dark enough for the tab view's light grey titles (colour-table entry 68) to read on them at
// 4.5 to 1 by the body of their strokes.
canvas draw_tab()
{
    canvas c = blank("tab_view_tab.png");
    const float w = float(c.width()), row = float(c.height()) / 2;
    const rgba faces[2] = {hex(0x424A53), hex(0x1A4A82)};
    for (int r = 0; r < 2; ++r)
    {
        const float y0 = r * row;
        c.set_clip({0, int(y0), c.width(), int(y0 + row)});
        // The box reaches below its row, so only its upper corners are rounded.
        rounded_panel(c, 1, y0 - 8, w - 1, y0 + row, 6, faces[r], k_track_edge);
    }
    c.clear_clip();
    return c;
}

// A handle bar across the cell [x0, x1) x [y0, y1) with an arrow towards (dx, dy), or grip dots without one.
void handle_cell(canvas& c, float x0, float y0, float x1, float y1, float dx, float dy)
{
    rounded_panel(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 4, k_button, k_track_edge);
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    if (dx != 0 || dy != 0)
    {
        arrow(c, cx, cy, dx, dy, 4, k_glyph);
        return;
    }
    const bool across = x1 - x0 > y1 - y0;
    for (int i = -1; i <= 1; ++i)
    {
        const point centre{across ? cx + i * 6.0f : cx, across ? cy : cy + i * 6.0f};
        c.fill([&](point p) { return sdf_circle(p, centre, 1.5f); }, k_thumb_light);
    }
}

canvas draw_drawer_handle_tb()
{
    canvas c = blank("drawer_handle_tb.png");
    const float w = float(c.width()), row = float(c.height()) / 4;
    const float arrows[4] = {1, -1, 0, 0};
    for (int r = 0; r < 4; ++r)
        handle_cell(c, 0, r * row, w, (r + 1) * row, 0, arrows[r]);
    return c;
}

canvas draw_drawer_handle_lr()
{
    canvas c = blank("drawer_handle_lr.png");
    const float col = float(c.width()) / 2, row = float(c.height()) / 2;
    for (int k = 0; k < 2; ++k)
    {
        handle_cell(c, k * col, 0, (k + 1) * col, row, 0, 0);
        handle_cell(c, k * col, row, (k + 1) * col, 2 * row, k == 0 ? 1.0f : -1.0f, 0);
    }
    return c;
}

// A grey dot for other pages, a blue one for the current page.
canvas draw_page_dot()
{
    canvas c = blank("page_dot.png");
    const float w = float(c.width()), row = float(c.height()) / 2;
    for (int r = 0; r < 2; ++r)
        c.fill(
            [&](point p) {
                return sdf_circle(p, {w / 2, r * row + row / 2}, w / 2 - 1);
            },
            r ? hex(0x3A8DDE) : hex(0x8D96A0));
    return c;
}

canvas draw_page_strip(const char* name, const rgba& colour)
{
    canvas c = blank(name);
    c.fill([&](point p) { return sdf_round_box(p, 0, 0, float(c.width()), float(c.height()), 3); }, colour);
    return c;
}

// An edit field's well: row 0 the plain field, row 1 the same with a highlighted rim.
canvas draw_fill_box()
{
    canvas c = blank("fill_box.png");
    const float w = float(c.width()), row = float(c.height()) / 2;
    rounded_panel(c, 0, 0, w, row, 4, k_field, k_track_edge);
    rounded_panel(c, 0, row, w, 2 * row, 4, k_field, hex(0x3A8DDE));
    return c;
}

const rgba k_list_field = hex(0xE4E8EC);
const rgba k_list_field_pressed = hex(0xC9CFD6);
const rgba k_accent = hex(0x3A8DDE);
const rgba k_accent_pressed = hex(0x2C6FB0);
const rgba k_ink = hex(0x2E353D);

// The closed dropdown: a light field with a downward arrow in its right third.
canvas draw_dropdown(const char* name, float s)
{
    canvas c = blank(name);
    const float w = float(c.width()), h = float(c.height());
    rounded_panel(c, 0, 0, w, h, 5 * s, k_list_field, k_track_edge);
    arrow(c, w - 10 * s, h / 2, 0, -1, 4 * s, k_ink);
    return c;
}

// The list items' rows, bottom first: off, off pressed, on, on pressed.
canvas draw_list_items(const char* name, float s)
{
    canvas c = blank(name);
    const rgba faces[4] = {k_list_field, k_list_field_pressed, k_accent, k_accent_pressed};
    const float w = float(c.width()), row = float(c.height()) / 4;
    for (int r = 0; r < 4; ++r)
        c.fill([&](point p) { return sdf_round_box(p, 0, r * row, w, (r + 1) * row, 2 * s); }, faces[r]);
    return c;
}

canvas draw_list_surface(const char* name, float s)
{
    canvas c = blank(name);
    rounded_panel(c, 0, 0, float(c.width()), float(c.height()), 6 * s, k_list_field, k_track_edge);
    return c;
}

// A dark line over a light one, across the whole width.
canvas draw_separator(const char* name, float s)
{
    canvas c = blank(name);
    const float w = float(c.width());
    c.fill([&](point p) { return sdf_round_box(p, 0, 2 * s, w, 3 * s, 0); }, k_track_edge);
    c.fill([&](point p) { return sdf_round_box(p, 0, 1 * s, w, 2 * s, 0); }, k_thumb_light);
    return c;
}

// A round knob per row: light while free, the accent while held.
canvas draw_slider_thumb(const char* name, float s)
{
    canvas c = blank(name);
    const float w = float(c.width()), row = float(c.height()) / 2;
    for (int r = 0; r < 2; ++r)
    {
        const point centre{w / 2, r * row + row / 2};
        c.fill([&](point p) { return sdf_circle(p, centre, w / 2 - s); }, k_track_edge);
        c.fill([&](point p) { return sdf_circle(p, centre, w / 2 - 2 * s); },
               r == 0 ? k_thumb_light : k_accent);
    }
    return c;
}

canvas draw_slider_bar(const char* name, const rgba& colour)
{
    canvas c = blank(name);
    const float w = float(c.width()), h = float(c.height());
    c.fill([&](point p) { return sdf_round_box(p, 0, 0, w, h, h / 2); }, colour);
    return c;
}

// The table's triangle: column 0 closed (pointing right), column 1 open (pointing down); dark glyphs for the
// editors' light panel (row 0) and a selected cell's light highlight (row 1).
canvas draw_table_disclosure()
{
    canvas c = blank("disclose.png");
    for (int row = 0; row < 2; ++row)
    {
        const rgba& glyph = row == 0 ? k_button : k_track_edge;
        const float cy = 8.0f + 16.0f * float(row);
        arrow(c, 8, cy, 1, 0, 4, glyph);
        arrow(c, 24, cy, 0, -1, 4, glyph);
    }
    return c;
}

// A round close box with a cross: a faint disc and a light cross below, a light disc with a dark cross
// (pressed) above.
canvas draw_window_close()
{
    canvas c = blank("window_close.png");
    for (int row = 0; row < 2; ++row)
    {
        const bool pressed = row == 1;
        const point m{5, 5 + 10.0f * float(row)};
        c.fill([&](point p) { return sdf_circle(p, m, 4.8f); }, hex(0xFFFFFF, pressed ? 0.92f : 0.24f));
        c.fill(
            [&](point p)
            {
                return std::min(sdf_segment(p, {m.x - 2.2f, m.y - 2.2f}, {m.x + 2.2f, m.y + 2.2f}, 0.75f),
                                sdf_segment(p, {m.x - 2.2f, m.y + 2.2f}, {m.x + 2.2f, m.y - 2.2f}, 0.75f));
            },
            pressed ? k_track_edge : k_glyph);
    }
    return c;
}

// A check box: an empty frame below, the frame with its mark above.
canvas draw_table_check()
{
    canvas c = blank("option_button.png");
    for (int row = 0; row < 2; ++row)
    {
        const float y0 = 16.0f * float(row);
        rounded_panel(c, 2, y0 + 2, 14, y0 + 14, 2, k_button, k_track_edge);
        if (row == 1)
            c.fill(
                [&](point p) {
                    return sdf_polygon(p, {{4, y0 + 8}, {7, y0 + 4}, {12, y0 + 12}, {7, y0 + 7}});
                },
                k_glyph);
    }
    return c;
}

// An eye: shut (a lid line) below, open (an outline with its pupil) above.
canvas draw_table_eye()
{
    canvas c = blank("show_hide.png");
    c.fill([&](point p) { return sdf_segment(p, {3, 7}, {13, 7}, 1); }, k_button);
    const point centre{8, 24};
    c.fill([&](point p) { return sdf_circle(p, centre, 6); }, k_thumb_light);
    c.fill([&](point p) { return sdf_circle(p, centre, 4.5f); }, k_track_edge);
    c.fill([&](point p) { return sdf_circle(p, centre, 2.5f); }, k_glyph);
    return c;
}

// A padlock: open (shackle raised and shifted) below, shut above.
canvas draw_table_lock()
{
    canvas c = blank("lock.png");
    for (int row = 0; row < 2; ++row)
    {
        const float y0 = 16.0f * float(row);
        const float lift = row == 0 ? 2.0f : 0.0f, shift = row == 0 ? 3.0f : 0.0f;
        c.fill(
            [&](point p) {
                return sdf_segment(p, {5 + shift, y0 + 8 + lift}, {5 + shift, y0 + 11 + lift}, 1);
            },
            k_thumb_light);
        c.fill(
            [&](point p) {
                return sdf_segment(p, {11 + shift, y0 + 8 + lift}, {11 + shift, y0 + 11 + lift}, 1);
            },
            k_thumb_light);
        c.fill(
            [&](point p) {
                return sdf_segment(p, {5 + shift, y0 + 12 + lift}, {11 + shift, y0 + 12 + lift}, 1);
            },
            k_thumb_light);
        rounded_panel(c, 3, y0 + 2, 13, y0 + 9, 1, k_thumb, k_track_edge);
    }
    return c;
}

// Two chain links: apart below, joined above.
canvas draw_table_link()
{
    canvas c = blank("link.png");
    for (int row = 0; row < 2; ++row)
    {
        const float y0 = 16.0f * float(row);
        const float gap = row == 0 ? 2.0f : 0.0f;
        for (float cx : {5.5f - gap, 10.5f + gap})
        {
            c.fill(
                [&](point p) {
                    return std::max(sdf_circle(p, {cx, y0 + 8}, 4), -sdf_circle(p, {cx, y0 + 8}, 2.5f));
                },
                k_thumb_light);
        }
    }
    return c;
}

} // namespace

std::vector<std::pair<std::string, canvas>> draw_toolkit_images()
{
    std::vector<std::pair<std::string, canvas>> out;
    out.emplace_back("palette.png", draw_palette());
    out.emplace_back("scroll_btn_v.png", draw_scroll_buttons("scroll_btn_v.png", false));
    out.emplace_back("scroll_btn_h.png", draw_scroll_buttons("scroll_btn_h.png", true));
    out.emplace_back("scrollbar_v.png", draw_track("scrollbar_v.png"));
    out.emplace_back("scrollbar_h.png", draw_track("scrollbar_h.png"));
    out.emplace_back("scrollbar_thumb_v.png", draw_thumb("scrollbar_thumb_v.png", true));
    out.emplace_back("scrollbar_thumb_h.png", draw_thumb("scrollbar_thumb_h.png", false));
    out.emplace_back("scrollbar_corner.png", draw_corner());
    out.emplace_back("section_disclosure.png", draw_disclosure("section_disclosure.png", 1));
    out.emplace_back("splitter_v.png", draw_splitter("splitter_v.png", true, 1));
    out.emplace_back("splitter_h.png", draw_splitter("splitter_h.png", false, 1));
    out.emplace_back("dg_pushbutton.png", draw_push_button());
    out.emplace_back("dg_checkbox.png", draw_mark_button("dg_checkbox.png", false));
    out.emplace_back("dg_radiobutton.png", draw_mark_button("dg_radiobutton.png", true));
    out.emplace_back("switch_thumb.png", draw_switch_thumb());
    out.emplace_back("switch_track.png", draw_switch_strip("switch_track.png", hex(0x2E353D), hex(0x6B7580)));
    out.emplace_back("switch_fill.png", draw_switch_strip("switch_fill.png", hex(0x3A8DDE), hex(0x2D6FB0)));
    out.emplace_back("swipe_rocker.png", draw_swipe_rocker());
    out.emplace_back("wind_dial.png", draw_wind_dial());
    out.emplace_back("wind_needle.png", draw_wind_needle());
    out.emplace_back("page_dot.png", draw_page_dot());
    out.emplace_back("page_track.png", draw_page_strip("page_track.png", hex(0x2E353D)));
    out.emplace_back("page_bar.png", draw_page_strip("page_bar.png", hex(0x3A8DDE)));
    out.emplace_back("fill_box.png", draw_fill_box());
    out.emplace_back("tab_view_tab.png", draw_tab());
    out.emplace_back("drawer_handle_tb.png", draw_drawer_handle_tb());
    out.emplace_back("drawer_handle_lr.png", draw_drawer_handle_lr());
    for (const char* suffix : {"", "2x"})
    {
        const float s = *suffix ? 2.0f : 1.0f;
        const auto named = [&](const char* base) { return std::string(base) + suffix + ".png"; };
        out.emplace_back(named("dropdown"), draw_dropdown(named("dropdown").c_str(), s));
        out.emplace_back(named("button_rad_v11_dropdown"),
                         draw_list_items(named("button_rad_v11_dropdown").c_str(), s));
        out.emplace_back(named("pop_list_surface"), draw_list_surface(named("pop_list_surface").c_str(), s));
        out.emplace_back(named("separator_hor"), draw_separator(named("separator_hor").c_str(), s));
        out.emplace_back(named("slider_thumb"), draw_slider_thumb(named("slider_thumb").c_str(), s));
        out.emplace_back(named("slider_track"), draw_slider_bar(named("slider_track").c_str(), k_track));
        out.emplace_back(named("slider_fill"), draw_slider_bar(named("slider_fill").c_str(), k_accent));
    }
    out.emplace_back("section_disclosure2x.png", draw_disclosure("section_disclosure2x.png", 2));
    out.emplace_back("splitter_v2x.png", draw_splitter("splitter_v2x.png", true, 2));
    out.emplace_back("splitter_h2x.png", draw_splitter("splitter_h2x.png", false, 2));
    out.emplace_back("disclose.png", draw_table_disclosure());
    out.emplace_back("option_button.png", draw_table_check());
    out.emplace_back("show_hide.png", draw_table_eye());
    out.emplace_back("lock.png", draw_table_lock());
    out.emplace_back("link.png", draw_table_link());
    out.emplace_back("button_rad_nodis.png", draw_list_items("button_rad_nodis.png", 1));
    out.emplace_back("section_header.png", draw_thumb("section_header.png", false));
    out.emplace_back("window_close.png", draw_window_close());
    return out;
}

} // namespace nim_art
