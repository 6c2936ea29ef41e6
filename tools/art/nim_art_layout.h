#pragma once
// Where every piece of the built-in pictures lies. One table shared by the program that draws the pictures
// (tools/art/nim_art) and the test that checks the committed files (tests/art), so the two cannot drift.
//
// Rectangles are in texels counted from the picture's LEFT and BOTTOM edges (y up), as the widgets address
// them: a rectangle {u0, v0, u1, v1} covers columns u0 .. u1 - 1 and rows v0 .. v1 - 1 counted from the
// bottom. PNG rows are stored top-down, so row v of a picture of height H is PNG row H - 1 - v.

namespace nim_art
{

struct art_rect
{
    int u0, v0, u1, v1;
};

// The built-in pictures and their sizes.
constexpr int k_interface_size = 512; // "interface.png", square, RGBA
constexpr int k_elements_w = 1024;    // "elements_<Language>.png", RGBA
constexpr int k_elements_h = 128;
constexpr int k_map_w = 504; // "map.png": three bands of 504 x 252, padded to 512 x 1024 on upload
constexpr int k_map_h = 756;
constexpr int k_map_band_h = 252;
constexpr int k_background_w = 800; // "background.png": the 800 x 600 main window, padded to 1024 x 1024
constexpr int k_background_h = 600;
// "banner.png": the product's mark and name over the band above the wizard's panels, drawn on a clear
// ground (RGBA). The mark stands in `k_banner_mark`, the name "Nimbrel 10 Demo" in `k_banner_name`; texels
// outside both stay clear.
constexpr int k_banner_w = 512;
constexpr int k_banner_h = 64;
constexpr art_rect k_banner_mark = {4, 4, 60, 60};
constexpr art_rect k_banner_name = {72, 8, 508, 56};
constexpr const char* k_banner_text = "Nimbrel 10 Demo";

// The gAMA value every picture carries: 1/2.2 in libpng's fixed-point form.
constexpr int k_gama_fixed = 45455;

// How the checker tests a piece.
enum class art_check
{
    solid, // a frame or panel: every texel inside the rectangle inset by `inset` has alpha > 0
    marks  // a mark, arrow, icon or pointer: some texels of the rectangle are nearly opaque
};

struct art_piece
{
    const char* name;
    art_rect rect;
    art_check check;
    int inset; // texels left out at each side for a solid piece (shadows, rounded corners)
};

// Every piece of the interface sheet. Bars are listed from their left cap to their right cap; boxes by their
// whole source square. Pieces that share texels (a thumb used by two widgets) are listed once.
constexpr art_piece k_interface_pieces[] = {
    // Horizontal bars of the frame call, kinds 1 to 10. Kinds 1 and 2 reach texel 513; the sheet ends at 512.
    {"bar 1 menu strip", {1, 487, 101, 512}, art_check::solid, 3},
    {"bar 2 title strip", {102, 487, 202, 512}, art_check::solid, 4},
    {"bar 3 push button", {304, 486, 356, 512}, art_check::solid, 5},
    {"bar 4 push button lit", {304, 459, 356, 485}, art_check::solid, 5},
    {"bar 5 progress trough", {112, 161, 140, 177}, art_check::solid, 5},
    {"bar 6 progress fill", {83, 161, 111, 177}, art_check::solid, 6},
    {"bar 7 slider track", {240, 242, 305, 266}, art_check::marks, 0},
    {"bar 8 slider fill", {289, 219, 305, 235}, art_check::marks, 0},
    {"bar 9 text field", {262, 133, 313, 159}, art_check::solid, 5},
    {"bar 10 drop-down box", {357, 488, 425, 512}, art_check::solid, 5},
    // Boxes, kinds 14 to 22 (the source square of each).
    {"box 14 window with title", {1, 358, 101, 458}, art_check::solid, 16},
    {"box 15 window", {102, 358, 202, 458}, art_check::solid, 16},
    {"box 16 panel", {203, 358, 303, 458}, art_check::solid, 16},
    {"box 17 help", {304, 358, 404, 458}, art_check::solid, 16},
    {"box 18 dialog", {405, 358, 505, 458}, art_check::solid, 16},
    {"box 19 list", {1, 289, 69, 357}, art_check::solid, 5},
    {"box 20 pop-up menu", {70, 315, 112, 357}, art_check::solid, 16},
    {"box 21 glow panel", {113, 315, 155, 357}, art_check::solid, 16},
    {"box 22 small panel", {440, 12, 484, 56}, art_check::solid, 11},
    // Vertical bar and tracks, thumbs and arrows of sliders and scroll bars.
    {"vertical track", {102, 248, 122, 288}, art_check::solid, 6},
    {"vertical thumb", {83, 239, 101, 265}, art_check::solid, 6},
    {"horizontal track", {135, 235, 176, 255}, art_check::solid, 6},
    {"horizontal thumb", {125, 216, 153, 234}, art_check::solid, 6},
    {"arrow up", {83, 266, 101, 288}, art_check::marks, 0},
    {"arrow down", {83, 216, 101, 238}, art_check::marks, 0},
    {"arrow left", {102, 216, 124, 234}, art_check::marks, 0},
    {"arrow right", {154, 216, 176, 234}, art_check::marks, 0},
    {"slider knob", {263, 267, 281, 289}, art_check::marks, 0},
    // Close boxes, check box, radio box and their marks, character-field arrows, submenu mark.
    {"close box", {120, 178, 138, 196}, art_check::marks, 0},
    {"close box pressed", {120, 197, 138, 215}, art_check::marks, 0},
    {"check box", {139, 178, 157, 196}, art_check::marks, 0},
    {"check mark", {139, 197, 157, 215}, art_check::marks, 0},
    {"radio box", {83, 123, 101, 141}, art_check::marks, 0},
    {"radio mark", {83, 142, 101, 160}, art_check::marks, 0},
    {"character down", {83, 178, 97, 196}, art_check::marks, 0},
    {"character up", {83, 197, 97, 215}, art_check::marks, 0},
    {"submenu mark", {158, 178, 176, 196}, art_check::marks, 0},
    // Tabs.
    {"tab selected", {204, 486, 302, 512}, art_check::solid, 4},
    {"tab", {204, 459, 302, 485}, art_check::solid, 4},
    // The heading dial.
    {"dial needle", {156, 272, 166, 314}, art_check::marks, 0},
    {"dial needle plain", {156, 315, 166, 357}, art_check::marks, 0},
    {"dial face", {178, 160, 234, 218}, art_check::marks, 0},
    // List icons, 12 x 12.
    {"icon folder", {34, 82, 46, 94}, art_check::marks, 0},
    {"icon aircraft", {48, 82, 60, 94}, art_check::marks, 0},
    {"icon airfoil", {62, 82, 74, 94}, art_check::marks, 0},
    {"icon weapon", {90, 82, 102, 94}, art_check::marks, 0},
    {"icon situation", {104, 82, 116, 94}, art_check::marks, 0},
    {"icon replay", {118, 82, 130, 94}, art_check::marks, 0},
    {"icon flight model", {132, 82, 144, 94}, art_check::marks, 0},
    {"icon object", {146, 82, 158, 94}, art_check::marks, 0},
    // Pointer shapes; a double shape is drawn as its two halves, each listed on its own.
    {"pointer 4 left", {199, 328, 230, 357}, art_check::marks, 0},
    {"pointer 5 right", {230, 328, 261, 357}, art_check::marks, 0},
    {"pointer 7 left", {199, 291, 230, 327}, art_check::marks, 0},
    {"pointer 8 right", {230, 291, 261, 327}, art_check::marks, 0},
    {"pointer 10 left", {262, 310, 294, 357}, art_check::marks, 0},
    {"pointer 11 right", {294, 310, 326, 357}, art_check::marks, 0},
    {"pointer 13 down", {487, 309, 506, 333}, art_check::marks, 0},
    {"pointer 14 up", {487, 333, 506, 357}, art_check::marks, 0},
    {"pointer 16 left", {262, 291, 294, 309}, art_check::marks, 0},
    {"pointer 17 right", {294, 291, 326, 309}, art_check::marks, 0},
    {"pointer 18", {328, 325, 358, 355}, art_check::marks, 0},
    {"pointer 18 held", {360, 325, 390, 355}, art_check::marks, 0},
    {"pointer 19", {328, 293, 358, 323}, art_check::marks, 0},
    {"pointer 19 held", {360, 293, 390, 323}, art_check::marks, 0},
    {"pointer 20 up", {168, 325, 198, 355}, art_check::marks, 0},
    {"pointer 21 down", {168, 293, 198, 323}, art_check::marks, 0},
    {"pointer 22 move", {199, 250, 239, 290}, art_check::marks, 0},
    {"pointer 23 hand", {456, 325, 486, 355}, art_check::marks, 0},
    {"pointer 24 cross", {424, 325, 454, 355}, art_check::marks, 0},
};

// Bars 1 and 2 reach one texel past the top of the sheet, which wraps to the bottom row: that row repeats
// their top row under them.
constexpr art_rect k_wrap_row = {1, 0, 202, 1};

// Colour swatches of the interface sheet: start-up copies the texel at (column, row from the bottom) into
// entry `index` of the colour table, each channel divided by 255. Each swatch is a small square of one
// colour centred on that texel, `k_swatch_half` texels to each side.
struct art_swatch
{
    int index;
    int column, row;
    unsigned char r, g, b;
};

constexpr int k_swatch_half = 3;

constexpr art_swatch k_swatches[] = {
    {43, 319, 155, 0xE9, 0xEE, 0xF3}, // window background
    {44, 319, 147, 0xB4, 0xC0, 0xCD}, // menu and pop-up list lines
    {45, 319, 139, 0xF8, 0xFA, 0xFC}, // menu and pop-up list fill
    {46, 319, 131, 0xD3, 0xDB, 0xE3}, // menu and pop-up list lines
    {47, 319, 123, 0x1F, 0x29, 0x33}, // menu, pop-up and drop-down text
    {49, 319, 115, 0xFF, 0xFF, 0xFF}, // window titles, on the title band
    {50, 319, 107, 0xFF, 0xFF, 0xFF}, // label of the selected tab
    {51, 319, 99, 0x3A, 0x47, 0x56},  // label of the other tabs
    {52, 319, 91, 0x1E, 0x2A, 0x36},  // message, label and screen texts
    {54, 319, 83, 0x23, 0x30, 0x3D},  // button, field and list texts, caret, list frames
    {55, 319, 75, 0x7A, 0x88, 0x96},  // muted text
    {56, 319, 67, 0x2A, 0x2F, 0x36},  // help and dialog texts, lit parts
    {53, 395, 115, 0x5B, 0x6B, 0x7B}, // secondary text
};

// The language sheets. `k_btn_cuts`[k][language] is the left edge of the picture of button kind k and
// [k + 1] its right edge, in texels (languages: 0 English, 1 French, 2 German, 3 Russian, 4 Italian,
// 5 Spanish). Kinds: 0 Quit, 1 Back, 2 Next, 3 select all, 4 select none, 5 Buy, 6 Prefs.
constexpr int k_languages = 6;
constexpr int k_button_kinds = 7;
constexpr float k_btn_cuts[8][k_languages] = {
    {0, 0, 0, 0, 0, 0},
    {56, 91, 96, 75, 54, 60},
    {145, 172, 181, 144, 212, 156},
    {246, 284, 256, 211, 312, 269},
    {357, 477, 422, 346, 480, 421},
    {489, 695, 611, 422, 673, 606},
    {605, 874, 762, 501, 840, 789},
    {691, 958, 859, 616, 921, 892},
};

// The file name part of each language's sheet, by language index.
constexpr const char* k_language_names[k_languages] = {"English", "French",  "German",
                                                       "Russian", "Italian", "Spanish"};

// Each button picture has three looks stacked up the sheet, each 22 texels high.
enum button_look
{
    look_hovered = 0,
    look_pressed = 1,
    look_normal = 2,
    k_looks = 3
};
constexpr int k_look_rows[k_looks][2] = {{0, 22}, {23, 45}, {46, 68}};

// Frame pieces on the language sheets: the three button frames (bar kinds 11 to 13) and the panel box of
// the installer screens (box kind 23).
constexpr art_piece k_elements_pieces[] = {
    {"bar 13 button dimmed", {877, 96, 925, 127}, art_check::solid, 4},
    {"bar 11 button", {926, 96, 974, 127}, art_check::solid, 4},
    {"bar 12 button pressed", {975, 96, 1023, 127}, art_check::solid, 4},
    {"box 23 screen panel", {982, 2, 1023, 43}, art_check::solid, 4},
};

// The map's three bands, bottom first: the plain map, the look of an offered tile, the look of a selected
// tile. Each band holds 36 x 18 tiles of 14 texels.
constexpr int k_map_tile = 14;
constexpr int k_map_tiles_x = 36;
constexpr int k_map_tiles_y = 18;

// The toolkit's interface images ("resources/bitmaps/interface/<name>"): the eight-colour palette and the
// standard look's ten images, then the standard buttons' six-row sheets. Images with several cells hold a
// grid of equal cells (`cols` across, `rows` up). The scroll buttons' sheets hold the low and high button
// (rows of the vertical one, columns of the horizontal one), normal and pressed. The disclosure triangle's
// rows, from the bottom: open, open pressed, closed, closed pressed. The button sheets' rows,
// from the bottom: disabled off, disabled on, off, on, off pressed, on pressed. A name whose base ends in
// "2x" is the same picture drawn at twice the size, for screens laid out at scale 2.
struct art_toolkit_image
{
    const char* name;
    int width, height;
    int cols, rows;
};
constexpr art_toolkit_image k_toolkit_images[] = {
    {"palette.png", 16, 64, 1, 1},
    {"scroll_btn_v.png", 32, 32, 2, 2},
    {"scroll_btn_h.png", 32, 32, 2, 2},
    {"scrollbar_v.png", 16, 48, 1, 1},
    {"scrollbar_h.png", 48, 16, 1, 1},
    {"scrollbar_thumb_v.png", 12, 36, 1, 1},
    {"scrollbar_thumb_h.png", 36, 12, 1, 1},
    {"scrollbar_corner.png", 16, 16, 1, 1},
    {"section_disclosure.png", 16, 64, 1, 4},
    {"splitter_v.png", 8, 24, 1, 1},
    {"splitter_h.png", 24, 8, 1, 1},
    {"dg_pushbutton.png", 48, 144, 1, 6},
    {"dg_checkbox.png", 16, 96, 1, 6},
    {"dg_radiobutton.png", 16, 96, 1, 6},
    // The gallery's switch, swipe rocker, wind dial and page control: two-row sheets hold the normal look
    // at the bottom and the held (for the page dots: current) look above it; the needle points up.
    {"switch_thumb.png", 32, 48, 1, 2},
    // The gallery switch's track, and its fill up to the thumb while the switch is on: each as tall as a
    // thumb's row and rounded like it.
    {"switch_track.png", 48, 24, 1, 1},
    {"switch_fill.png", 48, 24, 1, 1},
    {"swipe_rocker.png", 96, 64, 1, 2},
    {"wind_dial.png", 96, 96, 1, 1},
    {"wind_needle.png", 12, 160, 1, 2},
    {"page_dot.png", 12, 24, 1, 2},
    {"page_track.png", 48, 8, 1, 1},
    {"page_bar.png", 24, 8, 1, 1},
    {"fill_box.png", 24, 48, 1, 2},
    // The tab view's tab (row 0 normal, row 1 selected) and the drawer's handles: for top and bottom
    // drawers four rows (0 an arrow up, 1 an arrow down, 2 and 3 a plain grip), for left and right drawers
    // two by two cells (the top row an arrow right, then left; the bottom row plain grips).
    {"tab_view_tab.png", 96, 48, 1, 2},
    {"drawer_handle_tb.png", 64, 64, 1, 4},
    {"drawer_handle_lr.png", 32, 128, 2, 2},
    // The dropdown's closed picture (its arrow in the right third, which the nine-slice keeps), the list
    // items' four rows (off, off pressed, on, on pressed), the pop-up lists' surface, the horizontal
    // separator, and the slider's thumb (normal and held rows), track and fill; each with its "2x" form
    // drawn at twice the size.
    {"dropdown.png", 60, 24, 1, 1},
    {"dropdown2x.png", 120, 48, 1, 1},
    {"button_rad_v11_dropdown.png", 48, 96, 1, 4},
    {"button_rad_v11_dropdown2x.png", 96, 192, 1, 4},
    {"pop_list_surface.png", 48, 48, 1, 1},
    {"pop_list_surface2x.png", 96, 96, 1, 1},
    {"separator_hor.png", 48, 4, 1, 1},
    {"separator_hor2x.png", 96, 8, 1, 1},
    {"slider_thumb.png", 24, 48, 1, 2},
    {"slider_thumb2x.png", 48, 96, 1, 2},
    {"slider_track.png", 48, 8, 1, 1},
    {"slider_track2x.png", 96, 16, 1, 1},
    {"slider_fill.png", 48, 8, 1, 1},
    {"slider_fill2x.png", 96, 16, 1, 1},
    // The carousel gallery's five pictures (k_carousel_pictures).
    {"carousel_picture_0.png", 256, 128, 1, 1},
    {"carousel_picture_1.png", 256, 128, 1, 1},
    {"carousel_picture_2.png", 256, 128, 1, 1},
    {"carousel_picture_3.png", 256, 128, 1, 1},
    {"carousel_picture_4.png", 256, 128, 1, 1},
    // Twice-sized drawings of the section disclosure and the splitter grips.
    {"section_disclosure2x.png", 32, 128, 1, 4},
    {"splitter_v2x.png", 16, 48, 1, 1},
    {"splitter_h2x.png", 48, 16, 1, 1},
    // The table's pictures: the disclosure triangle (columns closed and open, rows plain and selected)
    // and the check-like cells' icons (row 0 off, row 1 on).
    {"disclose.png", 32, 32, 2, 2},
    {"option_button.png", 16, 32, 1, 2},
    {"show_hide.png", 16, 32, 1, 2},
    {"lock.png", 16, 32, 1, 2},
    {"link.png", 16, 32, 1, 2},
    // The list items of the builder's plain dropdown, the same four rows as the dropdown's list above.
    {"button_rad_nodis.png", 48, 96, 1, 4},
    // A disclosure's header band, tall enough to hold its triangle and its title with a margin.
    {"section_header.png", 48, 17, 1, 1},
    // A floating window's close box, filling the frame's 10-pixel box: row 0 normal, row 1 pressed.
    {"window_close.png", 10, 20, 1, 2},
};

// The carousel gallery's pictures: a field of one colour (0xRRGGBB) under a lighter frame, with a sun and a
// hill kept to the edges, so that the middle third of each picture shows its field colour alone. Their sides
// are powers of two, so that a texture holds a picture whole, edge to edge.
struct art_carousel_picture
{
    const char* name;
    unsigned field;
};
constexpr art_carousel_picture k_carousel_pictures[] = {
    {"carousel_picture_0.png", 0xD9493F}, {"carousel_picture_1.png", 0x3A8DDE},
    {"carousel_picture_2.png", 0x4CAF50}, {"carousel_picture_3.png", 0xF0A030},
    {"carousel_picture_4.png", 0x8E5CC8},
};

// The palette's colours (0xRRGGBB), band 0 at the bottom of "palette.png"; each band is an eighth of the
// picture's height. The table's texts (2 on the light highlight 0, 3 and 7 on the editors' light panel)
// keep a contrast of at least 4.5 to 1, by the body of their strokes and not only by their full colour.
constexpr unsigned k_palette_colours[8] = {0xF2F2F2, 0xB8BEC6, 0x5A636E, 0x2E353D,
                                           0x3A8DDE, 0x4CAF50, 0xF0A030, 0x8B2620};

} // namespace nim_art
