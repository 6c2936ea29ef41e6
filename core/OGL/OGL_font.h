#pragma once

#include <string>
#include <vector>

// Drawing and measuring of UTF-8 text in the current legacy window. No font is loaded yet: text is
// measured with fixed nominal metrics (below) and drawing only reaches the draw recorder
// (core/OGL/OGL_record.h). The font code replaces the metrics with the glyphs' own. Main thread.

// Selects the font; 0 is the standard font.
typedef int charset_t;
// Horizontal justification of a text at its x.
typedef int just_t;

enum
{
    JUST_LEFT = 0,
    JUST_CENTRE = 1,
    JUST_RIGHT = 2
};

// Nominal metrics in UI units, the same for every font: one advance per code point, and the distance from
// one line down to the next.
constexpr float OGL_NOMINAL_ADVANCE = 6.0f;
constexpr float OGL_NOMINAL_LINE_STEP = 12.0f;

// The width of `text` drawn on one line.
float OGL_string_width(const std::string& text, charset_t charset);

// The lines `text` is drawn in when wrapped at `width` units: breaks fall between words (runs of blanks
// separate words and are not drawn at a break); a word wider than `width` is cut, at code-point
// boundaries, into pieces that fit (at least one code point each). A width of 0 or less does not wrap.
// An empty or all-blank text has no lines.
std::vector<std::string> OGL_wrap_lines(const std::string& text, float width, charset_t charset);

// Draws `text` at (x, y) in colour-table colour `colour`, wrapped at `width` units, lines going downwards
// (y decreases). Returns the vertical position of the last line drawn, y itself for a text with no lines;
// callers place the next text below it.
float OGL_string(int colour, float x, float y, const std::string& text, float width, charset_t charset,
                 just_t just, float alpha);
