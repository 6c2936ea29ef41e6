// The contact sheet: every built-in picture on one labelled page, with mock-ups put together from the
// pieces, for review.

#include "tools/art/art_mock.h"
#include "tools/art/art_sheets.h"

namespace nim_art
{

namespace
{

constexpr int k_page_w = 1720;
constexpr int k_margin = 40;
constexpr int k_label_h = 30;

// A backing that shows transparency; the darker one lets white words show.
void checkerboard(canvas& page, int x, int y, int w, int h, bool dark = false)
{
    // Two greys in squares of 8 texels, alternating with the sum of the square indices measured
    // from the area's lower left corner.
    const rgba one = dark ? hex(0x8796A6) : hex(0xD9DDE2);
    const rgba two = dark ? hex(0x9DABBA) : hex(0xF2F4F6);
    for (int ty = y; ty < y + h; ++ty)
        for (int tx = x; tx < x + w; ++tx)
            page.at(tx, ty) = ((tx - x) / 8 + (ty - y) / 8) % 2 ? one : two;
}

} // namespace

// Rows count from the bottom, so layout starts at the page's top (height - k_margin) and moves top
// downwards as each block is placed.
canvas draw_contact_sheet(const named_picture* pictures, int count, art_font& font, art_font& bold)
{
    // pictures: interface, six language sheets, map, background, in that order.
    const canvas& interface_sheet = *pictures[0].picture;
    const canvas& map = *pictures[count - 2].picture;
    const canvas& background = *pictures[count - 1].picture;
    // The interface sheet comes first and the map and background last, so with 9 pictures the
    // language sheets are indices 1 to 6.
    const int sheets = count - 3;
    const int top_block = 2 * k_interface_size + k_label_h;
    // The height adds, in order, the top block, one row per language sheet, and the 600 rows the
    // mock screen is pasted into below, each with its label and margins.
    const int height = k_margin + top_block + k_margin + sheets * (k_elements_h + k_label_h + 10) + k_margin +
                       600 + k_label_h + k_margin;
    canvas page(k_page_w, height);
    page.fill([](point) { return -1.0f; }, hex(0xFFFFFF));
    const rgba label = hex(0x1E2A36);
    int top = height - k_margin;

    font.draw(page, k_margin, top - 20, std::string(pictures[0].name) + " (512 x 512), at twice its size", 16,
              label);
    checkerboard(page, k_margin, top - top_block, 2 * k_interface_size, 2 * k_interface_size);
    // Pasted at zoom 2, so it covers exactly the 2 * k_interface_size square of the checkerboard
    // behind it.
    page.paste(interface_sheet, k_margin, top - top_block, 2);
    const int right = k_margin + 2 * k_interface_size + k_margin;
    font.draw(page, right, top - 20, std::string(pictures[count - 2].name) + " (504 x 756)", 16, label);
    checkerboard(page, right, top - k_label_h - k_map_h, k_map_w, k_map_h);
    page.paste(map, right, top - k_label_h - k_map_h);
    const int bg_top = top - k_label_h - k_map_h - 20;
    font.draw(page, right, bg_top - 20, std::string(pictures[count - 1].name) + " (800 x 600), at half size",
              16, label);
    // Shrink 2 halves it, so its bottom sits k_background_h / 2 rows under its label.
    page.paste(background, right, bg_top - k_label_h - k_background_h / 2, 1, 2);
    top -= top_block + k_margin;

    for (int i = 1; i <= sheets; ++i)
    {
        font.draw(page, k_margin, top - 20, std::string(pictures[i].name) + " (1024 x 128)", 16, label);
        checkerboard(page, k_margin, top - k_label_h - k_elements_h, k_elements_w, k_elements_h, true);
        page.paste(*pictures[i].picture, k_margin, top - k_label_h - k_elements_h);
        top -= k_elements_h + k_label_h + 10;
    }
    top -= k_margin;
    font.draw(page, k_margin, top - 20, "An installer screen put together from the pieces (English)", 16,
              label);
    // The mock-ups are built from the interface sheet, the first language sheet and the
    // background.
    const mock_sheets s{interface_sheet, *pictures[1].picture, background};
    page.paste(draw_mock_screen(s, font, bold), k_margin, top - k_label_h - 600);
    // The dialog goes to the right of the mock screen, past its 800 columns and a margin.
    const int dialog_x = k_margin + 800 + k_margin;
    font.draw(page, dialog_x, top - 20, "Widgets of the interface sheet", 16, label);
    page.paste(draw_mock_dialog(s, font), dialog_x, top - k_label_h - k_mock_dialog_h);
    return page;
}

} // namespace nim_art
