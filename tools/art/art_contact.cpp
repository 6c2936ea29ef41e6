// The contact sheet: every built-in picture on one labelled page, and a mock-up of an installer screen
// put together from the pieces the way the widgets cut them, for review.

#include "tools/art/art_panel.h"
#include "tools/art/art_sheets.h"

#include <cmath>

namespace nim_art
{

namespace
{

constexpr int k_page_w = 1720;
constexpr int k_margin = 40;
constexpr int k_label_h = 30;

void checkerboard(canvas& page, int x, int y, int w, int h)
{
    for (int ty = y; ty < y + h; ++ty)
        for (int tx = x; tx < x + w; ++tx)
            page.at(tx, ty) = ((tx - x) / 8 + (ty - y) / 8) % 2 ? hex(0xD9DDE2) : hex(0xF2F4F6);
}

// One texel coordinate along an axis cut into caps and a repeated middle, for a quad `size` units long.
int source_texel(int offset, int size, float first, float last, int start, int length)
{
    if (first <= 0 && last <= 0)
        return start + offset * length / size;
    if (offset < first)
        return start + offset;
    if (offset >= size - last)
        return start + length - (size - offset);
    const float middle = length - first - last;
    return start + static_cast<int>(first + std::fmod(offset - first, middle));
}

// Draws a piece of `sheet` the way the frame calls do: caps at one texel per unit, middles repeated.
void draw_sliced(canvas& screen, const canvas& sheet, const slices& cut, int x, int y, int w, int h,
                 float alpha = 1)
{
    const art_rect& r = cut.rect;
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx)
        {
            const int u = source_texel(dx, w, cut.cap_left, cut.cap_right, r.u0, r.u1 - r.u0);
            const int v = source_texel(dy, h, cut.cap_bottom, cut.cap_top, r.v0, r.v1 - r.v0);
            screen.blend(x + dx, y + dy, sheet.at(u, v), alpha);
        }
}

struct mock_sheets
{
    const canvas& interface_sheet;
    const canvas& elements;
    const canvas& background;
};

// A window button as the driver draws it: the frame, then the picture of the chosen look.
int window_button(canvas& screen, const mock_sheets& s, int kind, int x, int align, int look, int frame)
{
    const int left_cut = static_cast<int>(k_btn_cuts[kind][0]);
    const int w = static_cast<int>(k_btn_cuts[kind + 1][0]) - left_cut;
    const int left = align == 0 ? x - w / 2 : align == 1 ? x : x - w;
    const char* frames[] = {"bar 11 button", "bar 12 button pressed", "bar 13 button dimmed"};
    draw_sliced(screen, s.elements, {elements_piece(frames[frame]), 16, 16}, left - 10, 7, w + 20, 31);
    const art_rect picture{left_cut, k_look_rows[look][0], left_cut + w, k_look_rows[look][1]};
    draw_sliced(screen, s.elements, {picture}, left, 12, w, 22, frame == 2 ? 0.5f : 1.0f);
    return w + 20;
}

canvas draw_mock_screen(const mock_sheets& s, art_font& font, art_font& bold)
{
    canvas screen(800, 600);
    screen.paste(s.background, 0, 0);
    const slices panel{elements_piece("box 23 screen panel"), 14.35f, 14.35f, 12.3f, 12.3f};
    draw_sliced(screen, s.elements, panel, 9, 49, 192, 455);
    draw_sliced(screen, s.elements, panel, 209, 49, 582, 455);
    const char* steps[] = {"Welcome", "Licence", "Information", "Install", "Finish"};
    for (int i = 0; i < 5; ++i)
        (i == 2 ? bold : font)
            .draw(screen, 30, 480 - 20 * i, steps[i], 14, i == 2 ? hex(0x3333CC) : hex(0x23303D));
    bold.draw(screen, 420, 480, "Choose what to install", 14, hex(0x1E2A36));
    font.draw(screen, 230, 440, "The demo is installed into a folder of your choice.", 14, hex(0x1E2A36));
    const slices button{interface_piece("bar 3 push button"), 10, 10};
    const slices lit{interface_piece("bar 4 push button lit"), 10, 10};
    const char* choices[] = {"Install a new copy", "Update an existing copy", "Cancel"};
    for (int i = 0; i < 3; ++i)
    {
        const int y = 350 - 25 * i;
        draw_sliced(screen, s.interface_sheet, button, 375, y - 13, 250, 26);
        if (i == 1)
            draw_sliced(screen, s.interface_sheet, lit, 375, y - 13, 250, 26);
        const int width = font.measure(choices[i], 13);
        font.draw(screen, 500 - width / 2, y - 4, choices[i], 13, hex(0x1E2A36));
    }
    draw_sliced(screen, s.interface_sheet, {interface_piece("bar 5 progress trough"), 10, 10}, 240, 147, 520,
                16);
    draw_sliced(screen, s.interface_sheet, {interface_piece("bar 6 progress fill"), 10, 10}, 240, 147, 322,
                16);
    font.draw(screen, 242, 120, "Downloading 31 of 52 files ...", 13, hex(0x1E2A36));
    const int quit = window_button(screen, s, 0, 30, 1, look_normal, 0);
    window_button(screen, s, 6, quit + 40, 1, look_normal, 2);
    window_button(screen, s, 5, 400, 0, look_hovered, 0);
    const int next = window_button(screen, s, 2, 770, -1, look_pressed, 1);
    window_button(screen, s, 1, 760 - next, -1, look_normal, 0);
    return screen;
}

} // namespace

canvas draw_contact_sheet(const named_picture* pictures, int count, art_font& font, art_font& bold)
{
    // pictures: interface, six language sheets, map, background, in that order.
    const canvas& interface_sheet = *pictures[0].picture;
    const canvas& map = *pictures[count - 2].picture;
    const canvas& background = *pictures[count - 1].picture;
    const int sheets = count - 3;
    const int top_block = 2 * k_interface_size + k_label_h;
    const int height = k_margin + top_block + k_margin + sheets * (k_elements_h + k_label_h + 10) + k_margin +
                       600 + k_label_h + k_margin;
    canvas page(k_page_w, height);
    page.fill([](point) { return -1.0f; }, hex(0xFFFFFF));
    const rgba label = hex(0x1E2A36);
    int top = height - k_margin;

    font.draw(page, k_margin, top - 20, std::string(pictures[0].name) + " (512 x 512), at twice its size", 16,
              label);
    checkerboard(page, k_margin, top - top_block, 2 * k_interface_size, 2 * k_interface_size);
    page.paste(interface_sheet, k_margin, top - top_block, 2);
    const int right = k_margin + 2 * k_interface_size + k_margin;
    font.draw(page, right, top - 20, std::string(pictures[count - 2].name) + " (504 x 756)", 16, label);
    checkerboard(page, right, top - k_label_h - k_map_h, k_map_w, k_map_h);
    page.paste(map, right, top - k_label_h - k_map_h);
    const int bg_top = top - k_label_h - k_map_h - 20;
    font.draw(page, right, bg_top - 20, std::string(pictures[count - 1].name) + " (800 x 600), at half size",
              16, label);
    page.paste(background, right, bg_top - k_label_h - k_background_h / 2, 1, 2);
    top -= top_block + k_margin;

    for (int i = 1; i <= sheets; ++i)
    {
        font.draw(page, k_margin, top - 20, std::string(pictures[i].name) + " (1024 x 128)", 16, label);
        checkerboard(page, k_margin, top - k_label_h - k_elements_h, k_elements_w, k_elements_h);
        page.paste(*pictures[i].picture, k_margin, top - k_label_h - k_elements_h);
        top -= k_elements_h + k_label_h + 10;
    }
    top -= k_margin;
    font.draw(page, k_margin, top - 20, "An installer screen put together from the pieces (English)", 16,
              label);
    const mock_sheets s{interface_sheet, *pictures[1].picture, background};
    page.paste(draw_mock_screen(s, font, bold), k_margin, top - k_label_h - 600);
    return page;
}

} // namespace nim_art
