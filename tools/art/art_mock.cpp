// Mock-ups of an installer screen and a window of widgets, put together from the pieces the way the frame
// calls and widgets cut them (caps at one texel per unit, middles repeated), for the contact sheet.

#include "tools/art/art_mock.h"
#include "tools/art/art_panel.h"
#include "tools/art/art_sheets.h"

#include <cmath>
#include <string>

namespace nim_art
{

namespace
{

// One texel coordinate along an axis cut into caps and a repeated middle, for a quad `size` units long.
int source_texel(int offset, int size, float first, float last, int start, int length)
{
    // With no caps the whole source is scaled to the quad: for length 20 and size 40, offset 10
    // reads texel start + 5.
    if (first <= 0 && last <= 0)
        return start + offset * length / size;
    if (offset < first)
        return start + offset;
    // The last cap counts back from the far end: with length 100, size 300 and a 16 cap, offset
    // 299 reads start + 99.
    if (offset >= size - last)
        return start + length - (size - offset);
    // The middle texels between the caps repeat: with caps of 16 and length 100 the middle is 68,
    // so offset 100 reads 16 + fmod(84, 68) = 32. Fractional caps work because fmod takes floats.
    const float middle = length - first - last;
    return start + static_cast<int>(first + std::fmod(offset - first, middle));
}

// Draws a piece of `sheet` the way the frame calls do: caps at one texel per unit, middles repeated.
void draw_sliced(canvas& screen, const canvas& sheet, const slices& cut, int x, int y, int w, int h,
                 float alpha = 1)
{
    const art_rect& r = cut.rect;
    // Each target pixel picks its own source texel on both axes. The bottom cap is passed as the
    // first cap along v, so low y is taken as the bottom.
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx)
        {
            const int u = source_texel(dx, w, cut.cap_left, cut.cap_right, r.u0, r.u1 - r.u0);
            const int v = source_texel(dy, h, cut.cap_bottom, cut.cap_top, r.v0, r.v1 - r.v0);
            screen.blend(x + dx, y + dy, sheet.at(u, v), alpha);
        }
}

// A window button as the driver draws it: the frame, then the picture of the chosen look.
int window_button(canvas& screen, const mock_sheets& s, int kind, int x, int align, int look, int frame)
{
    // The column of `kind` runs from its own cut to the next kind's cut, so `kind + 1` must also
    // be a row of `k_btn_cuts`.
    const int left_cut = static_cast<int>(k_btn_cuts[kind][0]);
    const int w = static_cast<int>(k_btn_cuts[kind + 1][0]) - left_cut;
    // align 0 centres the picture on x, 1 puts its left edge at x, and any other value puts its
    // right edge at x.
    const int left = align == 0 ? x - w / 2 : align == 1 ? x : x - w;
    const char* frames[] = {"bar 11 button", "bar 12 button pressed", "bar 13 button dimmed"};
    // The frame reaches 10 units past the picture on each side and keeps 16-unit caps at its ends.
    draw_sliced(screen, s.elements, {elements_piece(frames[frame]), 16, 16}, left - 10, 7, w + 20, 31);
    const art_rect picture{left_cut, k_look_rows[look][0], left_cut + w, k_look_rows[look][1]};
    // The picture has no caps, so its look's rows are scaled to 22 units high; the dimmed frame
    // draws it at half strength.
    draw_sliced(screen, s.elements, {picture}, left, 12, w, 22, frame == 2 ? 0.5f : 1.0f);
    // Returns the frame's full width so the caller can place the next button beside it.
    return w + 20;
}

// The size of the interface fonts: 10.5 points at 72 dots an inch.
constexpr int k_text_pixels = 11;

// Looks up a palette entry by index and turns its 0–255 channels into 0–1. A missing index gives
// magenta, which shows up plainly in the mock.
rgba swatch(int index)
{
    for (const art_swatch& s : k_swatches)
        if (s.index == index)
            return {s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, 1.0f};
    return hex(0xFF00FF);
}

// A bar as `BTN_frame1` draws it: centred on (x, y), w wide plus the kind's extra width.
void frame1(canvas& screen, const canvas& sheet, const char* piece, float cap, int extra, float x, float y,
            float w)
{
    // Only the width is cut, with the same cap at both ends. The height stays at the piece's own
    // height, so rows copy one to one.
    const art_rect& r = interface_piece(piece);
    // Half the width is rounded and then doubled, so the width is even and total / 2 centres it
    // exactly: w 91 gives 92 plus extra.
    const int total = 2 * static_cast<int>(std::lround(w / 2)) + extra;
    const int height = r.v1 - r.v0;
    draw_sliced(screen, sheet, {r, cap, cap}, static_cast<int>(std::lround(x)) - total / 2,
                static_cast<int>(std::lround(y)) - height / 2, total, height);
}

// A box as `BTN_frame2` draws the kinds of the interface sheet with a 100-texel source.
void frame2(canvas& screen, const canvas& sheet, const char* piece, int x, int y, int w, int h)
{
    // The box spans x − 9 to x + w + 9 across and y − 14 to y + h + 4 up, so the caps sit around
    // the given content area.
    draw_sliced(screen, sheet, {interface_piece(piece), 35, 35, 30, 30}, x - 9, y - 14, w + 18, h + 18);
}

// With no caps and the piece's own size, the piece is copied one texel per unit with its corner at
// (x, y).
void quad(canvas& screen, const canvas& sheet, const char* piece, int x, int y)
{
    const art_rect& r = interface_piece(piece);
    draw_sliced(screen, sheet, {r}, x, y, r.u1 - r.u0, r.v1 - r.v0);
}

} // namespace

canvas draw_mock_screen(const mock_sheets& s, art_font& font, art_font& bold)
{
    canvas screen(800, 600);
    screen.paste(s.background, 0, 0);
    // The panel caps are fractional, so the repeated middle starts partway into a texel.
    const slices panel{elements_piece("box 23 screen panel"), 14.35f, 14.35f, 12.3f, 12.3f};
    draw_sliced(screen, s.elements, panel, 9, 49, 192, 455);
    draw_sliced(screen, s.elements, panel, 209, 49, 582, 455);
    const char* steps[] = {"Welcome", "Licence", "Information", "Install", "Finish"};
    // Step 2 is drawn bold and in the highlight colour to mark it as the current step. The steps
    // go down 20 units apart.
    for (int i = 0; i < 5; ++i)
        (i == 2 ? bold : font)
            .draw(screen, 30, 480 - 20 * i, steps[i], 14, i == 2 ? hex(0x3333CC) : hex(0x23303D));
    bold.draw(screen, 420, 480, "Choose what to install", k_text_pixels, hex(0x1E2A36));
    font.draw(screen, 230, 440, "The demo is installed into a folder of your choice.", k_text_pixels,
              hex(0x1E2A36));
    const slices button{interface_piece("bar 3 push button"), 10, 10};
    const slices lit{interface_piece("bar 4 push button lit"), 10, 10};
    const char* choices[] = {"Install a new copy", "Update an existing copy", "Cancel"};
    for (int i = 0; i < 3; ++i)
    {
        const int y = 350 - 25 * i;
        // Each button is 250 wide from 375, so its centre is at 500, and the measured label is
        // centred there.
        draw_sliced(screen, s.interface_sheet, button, 375, y - 13, 250, 26);
        // The lit bar is laid over the plain one, marking the second choice as hovered.
        if (i == 1)
            draw_sliced(screen, s.interface_sheet, lit, 375, y - 13, 250, 26);
        const int width = font.measure(choices[i], k_text_pixels);
        font.draw(screen, 500 - width / 2, y - 4, choices[i], k_text_pixels, hex(0x1E2A36));
    }
    draw_sliced(screen, s.interface_sheet, {interface_piece("bar 5 progress trough"), 10, 10}, 240, 147, 520,
                16);
    draw_sliced(screen, s.interface_sheet, {interface_piece("bar 6 progress fill"), 10, 10}, 240, 147, 322,
                16);
    font.draw(screen, 242, 120, "Downloading 31 of 52 files ...", k_text_pixels, hex(0x1E2A36));
    // Quit is left-aligned at 30, so its frame starts at 20. The next button starts at quit + 40,
    // so its frame begins 10 units after Quit's frame ends.
    const int quit = window_button(screen, s, 0, 30, 1, look_normal, 0);
    window_button(screen, s, 6, quit + 40, 1, look_normal, 2);
    window_button(screen, s, 5, 400, 0, look_hovered, 0);
    // Right-aligned at 770, this frame ends at 780. The button before it ends at 760 − next, so
    // its frame ends at 770 − next, leaving the same 10-unit gap.
    const int next = window_button(screen, s, 2, 770, -1, look_pressed, 1);
    window_button(screen, s, 1, 760 - next, -1, look_normal, 0);
    return screen;
}

canvas draw_mock_dialog(const mock_sheets& s, art_font& font)
{
    canvas screen(k_mock_dialog_w, k_mock_dialog_h);
    screen.fill([](point) { return -1.0f; }, swatch(43));
    const canvas& sheet = s.interface_sheet;
    const int ox = 30, oy = 30, w = 460, h = 300; // the window, inside the picture
    frame2(screen, sheet, "box 14 window with title", ox, oy, w, h);
    const int title = font.measure("Preferences", k_text_pixels);
    font.draw(screen, ox + w / 2 - title / 2, oy + h - 13, "Preferences", k_text_pixels, swatch(49));
    quad(screen, sheet, "close box", ox + 7, oy + h - 19);
    quad(screen, sheet, "close box", ox + w - 25, oy + h - 19);

    const char* tabs[] = {"General", "Network", "Language"};
    for (int column = 0; column < 3; ++column)
    {
        // Tabs are 88 units apart and the first is centred 53 in from the window. Only column 0
        // uses the selected tab picture and its text colour.
        const int cx = ox + 88 * column + 53, cy = oy + h - 38;
        quad(screen, sheet, column == 0 ? "tab selected" : "tab", cx - 49, cy - 13);
        font.draw(screen, cx - 40, cy - 4, tabs[column], k_text_pixels, swatch(column == 0 ? 50 : 51));
    }

    const int left = ox + 30;
    quad(screen, sheet, "check box", left - 9, oy + 200);
    // Each mark is drawn at the same corner as its box, on top of it. Only the first box and first
    // radio are shown as ticked.
    quad(screen, sheet, "check mark", left - 9, oy + 200);
    font.draw(screen, left + 12, oy + 206, "Send anonymous usage data", k_text_pixels, swatch(52));
    quad(screen, sheet, "check box", left - 9, oy + 178);
    font.draw(screen, left + 12, oy + 184, "Keep the downloaded files", k_text_pixels, swatch(52));
    quad(screen, sheet, "radio box", left - 9, oy + 150);
    quad(screen, sheet, "radio mark", left - 9, oy + 150);
    font.draw(screen, left + 12, oy + 156, "Download from the fastest server", k_text_pixels, swatch(52));
    quad(screen, sheet, "radio box", left - 9, oy + 128);
    font.draw(screen, left + 12, oy + 134, "Install from a disc", k_text_pixels, swatch(52));

    frame1(screen, sheet, "bar 9 text field", 10, 4, ox + 330, oy + 209, 200);
    font.draw(screen, ox + 233, oy + 205, "/home/pilot/Nimbrel Demo", k_text_pixels, swatch(54));
    frame1(screen, sheet, "bar 10 drop-down box", 26, 4, ox + 340, oy + 180, 200);
    font.draw(screen, ox + 246, oy + 176, "English", k_text_pixels, swatch(47));
    frame1(screen, sheet, "bar 7 slider track", 10, 0, ox + 330, oy + 140, 200);
    // The track is centred at ox + 330 with width 200, so it spans ox + 230 to ox + 430. The fill,
    // centred at ox + 295 with width 130, starts at the same left end and stops at ox + 360.
    frame1(screen, sheet, "bar 8 slider fill", 7, 0, ox + 230 + 65, oy + 144, 130);
    // The knob's corner is 9 units left of and below the end of the fill.
    quad(screen, sheet, "slider knob", ox + 230 + 130 - 9, oy + 140 - 9);
    font.draw(screen, ox + 300, oy + 155, "Speed limit", k_text_pixels, swatch(52));

    draw_sliced(screen, sheet, {interface_piece("box 19 list"), 23.8f, 23.8f, 20.4f, 20.4f}, left - 2, oy + 8,
                184, 104);
    const char* rows[] = {"Aircraft", "Airfoils", "Scenery", "Situations", "Replays", "Objects"};
    const char* icons[] = {"icon folder",    "icon airfoil", "icon folder",
                           "icon situation", "icon replay",  "icon object"};
    for (int i = 0; i < 6; ++i)
    {
        // List rows go down 15 units apart from oy + 100, each with its icon 16 units left of the
        // text.
        const int y = oy + 100 - 15 * i;
        quad(screen, sheet, icons[i], left + 4, y - 6);
        font.draw(screen, left + 20, y - 4, rows[i], k_text_pixels, swatch(54));
    }
    frame2(screen, sheet, "box 17 help", ox + 240, oy + 60, 190, 36);
    font.draw(screen, ox + 243, oy + 85, "Where the demo is installed.", k_text_pixels, swatch(56));
    frame1(screen, sheet, "bar 3 push button", 10, 0, ox + 380, oy + 30, 90);
    const int ok = font.measure("OK", k_text_pixels);
    font.draw(screen, ox + 380 - ok / 2, oy + 27, "OK", k_text_pixels, swatch(52));
    frame1(screen, sheet, "bar 3 push button", 10, 0, ox + 280, oy + 30, 90);
    // As on the installer screen, the lit bar over the plain one marks Cancel as the hovered
    // button.
    frame1(screen, sheet, "bar 4 push button lit", 10, 0, ox + 280, oy + 30, 90);
    const int cancel = font.measure("Cancel", k_text_pixels);
    font.draw(screen, ox + 280 - cancel / 2, oy + 27, "Cancel", k_text_pixels, swatch(52));
    return screen;
}

} // namespace nim_art
