/*
 * Routes text calls to two shared fonts. Each string draw is first written to the draw record,
 * then laid out and drawn by the font its charset picks. Measuring, fitting and the grey label
 * always go through the standard font. Fonts are fetched by type on every call, and the last ones
 * fetched are kept in tt_font.
 */
#include "core/OGL/OGL_text.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_record.h"

OGL_font* tt_font[2] = {};

static OGL_font* standard_font()
{
    tt_font[0] = font_from_enum(0);
    return tt_font[0];
}

// The fixed advance is written for every charset before the font is chosen, so charset 1 gets the
// bold font with advance 0.
OGL_font* OGL_font_for_charset(charset_t charset, float* fixed_advance)
{
    *fixed_advance = charset == 2 ? 6.0f : charset == 3 ? 8.0f : charset == 4 ? 10.0f : 0.0f;
    if (charset >= 1 && charset <= 4)
    {
        tt_font[1] = font_from_enum(1);
        return tt_font[1];
    }
    return standard_font();
}

OGL_font* OGL_get_font_obj()
{
    // Fetches the standard font without storing it in tt_font[0].
    return font_from_enum(0);
}

float OGL_string(int colour, float x, float y, const std::string& text, float wrap_width, charset_t charset,
                 just_t just, float alpha)
{
    draw_record record;
    record.kind = DRAW_STRING;
    record.colour = colour;
    record.x = x;
    record.y = y;
    record.text = text;
    record.width = wrap_width;
    record.charset = charset;
    record.just = just;
    record.alpha = alpha;
    // The draw is recorded before the empty check, so an empty string is still recorded even
    // though nothing is laid out.
    OGL_record_draw(record);
    if (text.empty())
        return y;
    float fixed = 0;
    OGL_font* font = OGL_font_for_charset(charset, &fixed);
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(text.data());
    return font->draw_range(colour, x, y, begin, begin + text.size(), fixed, wrap_width, just, alpha);
}

float OGL_measure_string(const std::string& text)
{
    return standard_font()->measure_string(text);
}

float OGL_measure_range(const unsigned char* begin, const unsigned char* end)
{
    return standard_font()->measure_range(begin, end);
}

const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width)
{
    return standard_font()->fit_forward(begin, end, width, false);
}

const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width)
{
    return standard_font()->fit_reverse(begin, end, width);
}

void OGL_gray_string(int colour, float x, float y, std::string text)
{
    // Example: a 40-unit-wide text at x = 100 gives h = 20, a box from 78 to 122, and drawing from
    // 80. The box is drawn even for empty text, and nothing here is recorded.
    const float h = standard_font()->measure_string(text) * 0.5f;
    const float left = x - h;
    OGL_grayrect(left - 2, y - 1, x + h + 2, y + 9, 0.5f);
    if (!text.empty())
    {
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(text.data());
        standard_font()->draw_range(colour, left, y, begin, begin + text.size(), 0, 9999, JUST_LEFT, 1.0f);
    }
}
