/*
 * Holds two fixed tables. The first has 30 font rows, each with a face path, a value for the
 * OGL_font constructor, and the effect, ratio, slant and size that go to the font's clear call.
 * The second has 15 style rows, which name fonts by row index and give their colours.
 * font_from_enum builds a row's font on its first request, keeps it in s_fonts and returns that
 * same pointer afterwards; each font it builds also gets the fallback face at the row's size.
 * font_style_from_enum copies a style row into a gui_font_style_info, whose getters look up and
 * cache their fonts through font_from_enum.
 */
#include "core/OGL/OGL_font_table.h"

const char* const k_font_std_face = "RESOURCE:DejaVuSans.ttf";
const char* const k_font_bold_face = "RESOURCE:DejaVuSansBold.ttf";
const char* const k_font_fallback_face = "RESOURCE:DroidSansFallbackFull.ttf";

namespace
{
// `range` goes to the OGL_font constructor. fx, ratio, slant and size follow face, in that order,
// as arguments to clear.
struct font_row
{
    const char* face;
    int range;
    font_fx_type fx;
    float ratio;
    float slant;
    float size;
};

const char* const k_tahoma = "Resources/fonts/tahomabd.ttf";
const char* const k_oswald = "Resources/fonts/Oswald-Regular.otf";
const char* const k_oswald_light = "Resources/fonts/Oswald-Light.otf";
const char* const k_oswald_bold = "Resources/fonts/Oswald-Bold.otf";
const char* const k_candal = "Resources/fonts/Candal.ttf";
const char* const k_sm = "Resources/fonts/SM.ttf";

// The row index is the gui_font_type. The table must hold 30 rows to match the bound that
// font_from_enum checks.
const font_row k_font_rows[30] = {
    {k_font_std_face, 2, font_fx_solid, 0, 0, 10.5f},
    {k_font_bold_face, 2, font_fx_solid, 0, 0, 10.5f},
    {k_tahoma, 0, font_fx_outline, 0.01f, 0, 13},
    {k_tahoma, 1, font_fx_outline, 0.01f, 0, 9},
    {k_oswald, 1, font_fx_outline, 0.01f, 0, 42},
    {k_oswald, 1, font_fx_solid, 0, 0, 42},
    {k_oswald, 1, font_fx_solid, 0, 0, 36},
    {k_oswald, 1, font_fx_solid, 0, 0, 24},
    {k_oswald, 1, font_fx_solid, 0, 0, 20},
    {k_oswald, 2, font_fx_solid, 0, 0, 18},
    {k_oswald, 2, font_fx_solid, 0, 0, 16},
    {k_oswald, 2, font_fx_solid, 0, 0, 14},
    {k_oswald, 1, font_fx_solid, 0, 0, 12},
    {k_oswald_light, 2, font_fx_solid, 0, 0, 12},
    {k_oswald_light, 2, font_fx_solid, 0, 0, 14},
    {k_oswald_light, 2, font_fx_solid, 0.5f, 0.05f, 14},
    {k_oswald_light, 2, font_fx_solid, 0, 0, 18},
    {k_oswald_bold, 2, font_fx_solid, 0, 0, 24},
    {k_candal, 2, font_fx_solid, 0, 0, 12},
    {k_candal, 2, font_fx_blur, 0.1f, 0.05f, 12},
    {k_oswald, 2, font_fx_solid, 0, 0, 16},
    {k_oswald_light, 2, font_fx_solid, 0, 0, 12},
    {k_candal, 2, font_fx_solid, 0, 0, 8},
    {k_candal, 2, font_fx_blur, 0.1f, 0.05f, 8},
    {k_candal, 1, font_fx_solid, 0, 0, 12},
    {k_candal, 1, font_fx_blur, 0.1f, 0.05f, 12},
    {k_sm, 1, font_fx_solid, 0, 0.05f, 10},
    {k_sm, 1, font_fx_blur, 0.1f, 0.05f, 10},
    {k_candal, 2, font_fx_solid, 0, 0, 8},
    {k_candal, 2, font_fx_blur, 0.1f, 0.05f, 8},
};

// The fonts, one pointer a row (s_Font_std, s_Font_bold, ... in table order).
OGL_font* s_fonts[30] = {};

// main_font and underlay_font are row indices into k_font_rows. An underlay of -1 is outside 0 to
// 29, so font_from_enum gives null for it.
struct style_row
{
    int main_font, main_colour, main_outline_colour, underlay_font, underlay_colour;
};

// Example: style 12 draws font row 14, with font row 15 as its underlay in colour 80. Every other
// style has no underlay font.
const style_row k_style_rows[15] = {
    {11, 80, 62, -1, 62}, {11, 62, 80, -1, 62}, {9, 62, 80, -1, 62},  {14, 62, 80, -1, 62},
    {14, 80, 62, -1, 86}, {16, 80, 62, -1, 86}, {14, 62, 80, -1, 86}, {16, 62, 80, -1, 86},
    {16, 62, 80, -1, 62}, {16, 80, 62, -1, 62}, {14, 62, 80, -1, 62}, {14, 80, 62, -1, 62},
    {14, 62, 80, 15, 80}, {9, 62, 80, -1, 62},  {4, 62, 86, -1, 62},
};
} // namespace

void post_process(OGL_font* font, float size)
{
    font->add_face(k_font_fallback_face, size);
}

OGL_font* font_from_enum(gui_font_type type)
{
    // The unsigned cast makes negative types, such as the -1 used for no underlay, fail the same
    // test as types that are too large.
    if (unsigned(type) >= 30u)
        return nullptr;
    if (s_fonts[type] != nullptr)
        return s_fonts[type];
    const font_row& row = k_font_rows[type];
    OGL_font* font = new OGL_font(row.range);
    // The slot is filled before clear and post_process run, so the font is cached from this point
    // on.
    s_fonts[type] = font;
    font->clear(row.face, row.fx, row.ratio, row.slant, row.size, 1.0f);
    post_process(font, row.size);
    return font;
}

gui_font_style_info::gui_font_style_info() = default;

gui_font_style_info::gui_font_style_info(gui_font_type font, int colour)
    : main_font(font), main_colour(colour), main_outline_colour(colour)
{
}

gui_font_style_info::gui_font_style_info(gui_font_type font, int colour, int outline_colour)
    : main_font(font), main_colour(colour), main_outline_colour(outline_colour)
{
}

gui_font_style_info::gui_font_style_info(gui_font_type font, int colour, int outline_colour, float alpha,
                                         gui_font_type underlay, int in_underlay_colour,
                                         int in_underlay_outline_colour, float in_underlay_alpha, float dx,
                                         float dy)
    : main_font(font), main_colour(colour), main_outline_colour(outline_colour), main_alpha(alpha),
      underlay_font(underlay), underlay_colour(in_underlay_colour),
      underlay_outline_colour(in_underlay_outline_colour), underlay_alpha(in_underlay_alpha), underlay_dx(dx),
      underlay_dy(dy)
{
}

OGL_font* gui_font_style_info::get_main_font() const
{
    if (main_font_obj == nullptr)
        main_font_obj = font_from_enum(main_font);
    return main_font_obj;
}

OGL_font* gui_font_style_info::get_underlay_font() const
{
    if (underlay_font_obj == nullptr)
        underlay_font_obj = font_from_enum(underlay_font);
    return underlay_font_obj;
}

void font_style_from_enum(gui_font_style style, gui_font_style_info* out)
{
    *out = gui_font_style_info();
    if (unsigned(style) >= 15u)
        return;
    const style_row& row = k_style_rows[style];
    out->main_font = row.main_font;
    out->main_colour = row.main_colour;
    out->main_outline_colour = row.main_outline_colour;
    out->underlay_font = row.underlay_font;
    // A style row has only one underlay colour, and it is used for both the fill and the outline.
    out->underlay_colour = out->underlay_outline_colour = row.underlay_colour;
}
