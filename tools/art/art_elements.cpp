// The language sheets: the words of the window buttons in three looks, the button frames and the panel of
// the installer screens.

#include "tools/art/art_panel.h"
#include "tools/art/art_sheets.h"

#include <cmath>
#include <cstdio>

namespace nim_art
{

namespace
{

// The words of button kinds 0 to 6 (Quit, Back, Next, select all, select none, Buy, Prefs) by language.
const char* const k_words[k_languages][k_button_kinds] = {
    {"Quit", "\u2039 Back", "Next \u203A", "Select All", "Select None", "Buy Now", "Preferences"},
    {"Quitter", "\u2039 Retour", "Suivant \u203A", "Tout s\u00E9lectionner", "Ne rien s\u00E9lectionner",
     "Acheter maintenant", "Pr\u00E9f\u00E9rences"},
    {"Beenden", "\u2039 Zur\u00FCck", "Weiter \u203A", "Alle ausw\u00E4hlen", "Keine ausw\u00E4hlen",
     "Jetzt kaufen", "Einstellungen"},
    {"\u0412\u044B\u0445\u043E\u0434", "\u2039 \u041D\u0430\u0437\u0430\u0434",
     "\u0414\u0430\u043B\u0435\u0435 \u203A", "\u0412\u044B\u0431\u0440\u0430\u0442\u044C \u0432\u0441\u0435",
     "\u0421\u043D\u044F\u0442\u044C \u0432\u0441\u0451", "\u041A\u0443\u043F\u0438\u0442\u044C",
     "\u041D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0438"},
    {"Esci", "\u2039 Indietro", "Avanti \u203A", "Seleziona tutto", "Deseleziona tutto", "Acquista ora",
     "Preferenze"},
    {"Salir", "\u2039 Atr\u00E1s", "Siguiente \u203A", "Seleccionar todo", "No seleccionar nada",
     "Comprar ahora", "Preferencias"},
};

constexpr int k_text_pixels = 13;    // DejaVu Sans at the size of the interface font
constexpr int k_smallest_pixels = 9; // a word that does not fit is set smaller, never cut
constexpr int k_side_room = 4;       // texels kept clear at each side of a picture

// The colour of the words in each look: hovered in the accent colour, pressed in white on the pressed
// frame, normal in the text colour.
const rgba k_look_colours[k_looks] = {hex(0x2466C4), hex(0xFFFFFF), hex(0x2A3644)};

void draw_word(canvas& c, art_font& font, const char* word, int left, int right, int language, int kind)
{
    int pixels = k_text_pixels;
    int width = font.measure(word, pixels);
    while (width > right - left - 2 * k_side_room && pixels > k_smallest_pixels)
        width = font.measure(word, --pixels);
    if (width > right - left - 2 * k_side_room)
        std::fprintf(stderr, "warning: \"%s\" (language %d, kind %d) is wider than its picture\n", word,
                     language, kind);
    const int x = left + (right - left - width) / 2;
    for (int look = 0; look < k_looks; ++look)
    {
        // The button shows texel rows bottom .. top - 1 of its look; nothing may reach past them.
        const int bottom = k_look_rows[look][0];
        const int top = k_look_rows[look][1];
        const int baseline = bottom + (top - bottom - (pixels * 3) / 4) / 2 + 1;
        c.set_clip({left + 1, bottom, right - 1, top});
        font.draw(c, x, baseline, word, pixels, k_look_colours[look]);
    }
    c.clear_clip();
}

void draw_frames(canvas& c)
{
    panel_style frame;
    frame.margin_left = frame.margin_right = 2;
    frame.margin_bottom = 3;
    frame.margin_top = 2;
    frame.radius = 7;
    frame.fill_bottom = hex(0xE6EBF1);
    frame.fill_top = hex(0xFFFFFF);
    frame.border = hex(0x9AA9B9);
    frame.shadow_alpha = 0.2f;
    frame.shadow_blur = 1.5f;
    frame.shadow_drop = 1;
    draw_panel(c, {elements_piece("bar 11 button"), 16, 16}, frame);
    panel_style pressed = frame;
    pressed.fill_bottom = hex(0x2A63B8);
    pressed.fill_top = hex(0x3C7BD4);
    pressed.border = hex(0x245AA8);
    pressed.shadow_alpha = 0.1f;
    draw_panel(c, {elements_piece("bar 12 button pressed"), 16, 16}, pressed);
    panel_style dimmed = frame;
    dimmed.fill_bottom = dimmed.fill_top = hex(0xEEF1F4);
    dimmed.border = hex(0xC9D1DA);
    dimmed.shadow_alpha = 0;
    draw_panel(c, {elements_piece("bar 13 button dimmed"), 16, 16}, dimmed);

    panel_style panel;
    panel.margin_left = panel.margin_right = panel.margin_bottom = panel.margin_top = 1;
    panel.radius = 6;
    panel.fill_bottom = panel.fill_top = hex(0xFFFFFF, 0.94f);
    panel.border = hex(0xC3CDD8);
    draw_panel(c, {elements_piece("box 23 screen panel"), 14.35f, 14.35f, 12.3f, 12.3f}, panel);
}

} // namespace

canvas draw_elements_sheet(int language, art_font& font)
{
    canvas c(k_elements_w, k_elements_h);
    for (int kind = 0; kind < k_button_kinds; ++kind)
    {
        const int left = static_cast<int>(k_btn_cuts[kind][language]);
        const int right = static_cast<int>(k_btn_cuts[kind + 1][language]);
        draw_word(c, font, k_words[language][kind], left, right, language, kind);
    }
    draw_frames(c);
    return c;
}

} // namespace nim_art
