#pragma once

#include "core/OGL/OGL_font.h"

// The fonts of the system by number, created on first request and kept for the rest of the run; every
// font gets the built-in fallback face after its own. Types 0 (standard) and 1 (bold) are built in; the
// others load their faces from "Resources/fonts/", and a missing face file is the fatal alert of the
// font loader. Main thread only.
typedef int gui_font_type;
typedef int gui_font_style;

// The built-in faces.
extern const char* const k_font_std_face;      // "RESOURCE:DejaVuSans.ttf"
extern const char* const k_font_bold_face;     // "RESOURCE:DejaVuSansBold.ttf"
extern const char* const k_font_fallback_face; // "RESOURCE:DroidSansFallbackFull.ttf"

// The font of the table row; null for a type outside 0 to 29.
OGL_font* font_from_enum(gui_font_type type);
// Adds the fallback face at `size`.
void post_process(OGL_font* font, float size);

struct gui_font_style_info
{
    gui_font_style_info();
    gui_font_style_info(gui_font_type font, int colour);
    gui_font_style_info(gui_font_type font, int colour, int outline_colour);
    gui_font_style_info(gui_font_type font, int colour, int outline_colour, float alpha,
                        gui_font_type underlay, int underlay_colour, int underlay_outline_colour,
                        float underlay_alpha, float dx, float dy);

    // The cached font, or the looked-up one (a null result is looked up again next time).
    OGL_font* get_main_font() const;
    OGL_font* get_underlay_font() const;

    gui_font_type main_font = -1;
    int main_colour = 62;
    int main_outline_colour = 62;
    float main_alpha = 1.0f;
    gui_font_type underlay_font = -1;
    int underlay_colour = 62;
    int underlay_outline_colour = 62;
    float underlay_alpha = 0;
    float underlay_dx = 0, underlay_dy = 0;
    mutable OGL_font* main_font_obj = nullptr;
    mutable OGL_font* underlay_font_obj = nullptr;
};

// Fills every field of `out` from the style table; any other style gives the empty style.
void font_style_from_enum(gui_font_style style, gui_font_style_info* out);
