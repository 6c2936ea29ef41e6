#pragma once

// The font calls through which the owner of a text-editing record (core/legacy_widgets/OGLE.h) answers its
// measuring and fitting callbacks. The members have the form of the text calls on the standard font
// (`OGL_measure_range`, `OGL_fit_forward`, `OGL_fit_reverse`), so a text field plugs those in; tests plug
// in fake fonts with known advances. Main thread, like the font calls.
struct OGLE_font_calls
{
    // Width of the bytes [begin, end) on one line.
    float (*measure_range)(const unsigned char* begin, const unsigned char* end);
    // End of the longest head of [begin, end) that fits in width.
    const unsigned char* (*fit_forward)(const unsigned char* begin, const unsigned char* end, float width);
    // Start of the longest tail of [begin, end) that fits in width.
    const unsigned char* (*fit_reverse)(const unsigned char* begin, const unsigned char* end, float width);
};

// Width of the bytes [from, to); 0 for an empty or reversed range.
float OGLE_measure_bytes(const OGLE_font_calls& font, const char* from, const char* to);

// How many bytes from the start (forward) or from the end (reverse) of [from, to) fit in width: the font's
// answer taken into the range and onto a UTF-8 character boundary, so a fit never splits a character. A
// null answer means nothing fits.
int OGLE_fit_bytes_forward(const OGLE_font_calls& font, const char* from, const char* to, float width);
int OGLE_fit_bytes_reverse(const OGLE_font_calls& font, const char* from, const char* to, float width);
