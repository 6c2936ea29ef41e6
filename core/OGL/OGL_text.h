#pragma once

#include "core/OGL/OGL_font.h"

#include <string>

// Text on the shared standard and bold fonts (font types 0 and 1), at positions in the current legacy
// window, in colour-table colours. The measuring and fitting calls always use the standard font. Main
// thread only; without a current GL state record the text is laid out but not drawn.

// 1 the bold font; 2, 3, 4 the bold font with a fixed advance of 6, 8, 10 units; else the standard font.
typedef int charset_t;

// The fonts the calls last used: [0] standard, [1] bold.
extern OGL_font* tt_font[2];

// The font and fixed advance that `charset` selects.
OGL_font* OGL_font_for_charset(charset_t charset, float* fixed_advance);

OGL_font* OGL_get_font_obj();
// Draws `text` with its first baseline at y and returns the baseline for what follows (y for an empty
// text, which creates no font). Pass 9999 as `wrap_width` for a single line.
float OGL_string(int colour, float x, float y, const std::string& text, float wrap_width, charset_t charset,
                 just_t just, float alpha);
float OGL_measure_string(const std::string& text);
float OGL_measure_range(const unsigned char* begin, const unsigned char* end);
const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width);
const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width);
// The text centred at x on a translucent dark box.
void OGL_gray_string(int colour, float x, float y, std::string text);
