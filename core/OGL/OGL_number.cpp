/*
 * Formats a float as text and draws it. flt_to_str picks one of four forms in turn: "nan" or
 * "inf", fixed point when decimals is not 0, a plain integer when the value fits the digit count,
 * or otherwise a mantissa followed by "x" and a one-digit exponent. OGL_number first hands that
 * text to the draw recorder. It then draws the text through the charset's font, or, for charset 4,
 * draws each digit in its own 10-unit bold cell and overlays the sign, the point and thousands
 * commas in the gaps between cells.
 */
#include "core/OGL/OGL_number.h"

#include "core/OGL/OGL_record.h"

#include "core/OGL/OGL_font_table.h"

#include <cmath>
#include <cstdlib>

// The decimal text of `value`: a "-" first when `negative` or the value is negative (else "+" for format
// 3), then the digits, padded to `places` with zeros (formats 1 and 3) or blanks (format 2); at most the
// lowest eight digits.
static void int_to_str(int value, std::string* out, int places, str_format_type format, bool negative)
{
    // `negative` keeps the sign of a whole part that rounds to 0: for -0.5 with one decimal, m is
    // -5, m / s is 0, and only this flag gives "-0.5".
    const bool minus = negative || value < 0;
    // Widening to long long before llabs keeps INT_MIN from overflowing: its magnitude 2147483648
    // becomes 47483648 after the modulo.
    long long magnitude = std::llabs(static_cast<long long>(value)) % 100000000LL;
    std::string digits = std::to_string(magnitude);
    // Padding only lengthens the digits, so a longer number is never cut to `places`.
    if (format == 1 || format == 2 || format == 3)
        while (int(digits.size()) < places)
            digits.insert(digits.begin(), format == 2 ? ' ' : '0');
    *out = (minus ? "-" : format == 3 ? "+" : "") + digits;
}

static int power_of_ten(int n)
{
    int s = 1;
    for (int i = 0; i < n; ++i)
        s *= 10;
    return s;
}

static void fixed_point(float value, std::string* out, int digits, int decimals, str_format_type format)
{
    // A negative decimal count scales by 1, as 0 does.
    const int s = decimals < 0 ? 1 : power_of_ten(decimals);
    // For example, 3.14159 with decimals 2 gives s = 100 and m = 314, so the whole part is "3" and
    // the fraction is "14"; a remainder of 5 would be zero-padded to "05".
    const int m = int(std::roundf(float(s) * value));
    std::string whole, fraction;
    // The whole part is padded to digits - decimals places, so digits counts the places on both
    // sides of the point.
    int_to_str(m / s, &whole, digits - decimals, format, value < 0);
    int_to_str(std::abs(m % s), &fraction, decimals, 1, false);
    *out = whole + "." + fraction;
}

// Whether |value| `a` fits `digits` integer places: it does not when digits <= d and a > 10^d - 0.5 for
// some d from 1 to 8.
static bool fits(double a, int digits)
{
    // The limits run 9.5, 99.5, 999.5 and so on. With digits 2, 99.6 does not fit but 50 does;
    // with more than 8 digits, every value fits.
    double limit = 9.5;
    for (int d = 1; d <= 8; ++d, limit = limit * 10 + 4.5)
        if (digits <= d && a > limit)
            return false;
    return true;
}

void flt_to_str(float value, std::string* out, int digits, int decimals, str_format_type format)
{
    if (std::isnan(value))
    {
        *out = "nan";
        return;
    }
    if (std::isinf(value))
    {
        *out = value < 0 ? "-inf" : "inf";
        return;
    }
    if (decimals != 0)
    {
        fixed_point(value, out, digits, decimals, format);
        return;
    }
    // int(value) truncates toward zero, so 9.4 with one digit prints "9", while 9.7 fails the test
    // and goes to the exponent form.
    if (fits(std::fabs(double(value)), digits))
    {
        int_to_str(int(value), out, digits, format, false);
        return;
    }
    // The value is divided by 10 until it is below 10, with e counting the divisions: 12345 with
    // digits 3 becomes 1.2345 with e = 4 and prints "1.2x4".
    int e = 0;
    while (std::fabs(value) >= 10.0f)
        value /= 10.0f, ++e;
    // Three digits or fewer give one decimal; more give digits - 3 decimals, so 123456 with digits
    // 5 prints "1.23x5". An exponent above 9 is written as 0.
    if (digits <= 3)
        fixed_point(value, out, 2, 1, format);
    else
        fixed_point(value, out, digits - 2, digits - 3, format);
    *out += "x" + std::to_string(e > 9 ? 0 : e);
}

static void draw_bold_cell(int colour, float x, float y, const std::string& text)
{
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(text.data());
    // tt_font[1] is set from font_from_enum(1) before every draw. The 10 passed below is the fixed
    // advance, and 9999 is the wrap width.
    tt_font[1] = font_from_enum(1);
    tt_font[1]->draw_range(colour, x, y, begin, begin + text.size(), 10, 9999, JUST_LEFT, 1.0f);
}

void OGL_char(int colour, float x, float y, int ch)
{
    if (ch == 0)
        return;
    draw_bold_cell(colour, x, y, std::string(1, char(ch)));
}

// The number reaches the draw recorder as the text it reads as.
static void record_number(int colour, float x, float y, float value, int digits, int decimals,
                          charset_t charset, str_format_type format, just_t just)
{
    draw_record record;
    record.kind = DRAW_STRING;
    record.colour = colour;
    record.x = x;
    record.y = y;
    flt_to_str(value, &record.text, digits, decimals, format);
    record.width = 9999;
    record.charset = charset;
    record.just = just;
    record.alpha = 1.0f;
    OGL_record_draw(record);
}

void OGL_number(int colour, float x, float y, float value, int digits, int decimals, charset_t charset,
                str_format_type format, just_t just)
{
    // The recorder receives one DRAW_STRING before any drawing, on both paths, even though charset
    // 4 draws cell by cell through calls that do not record.
    record_number(colour, x, y, value, digits, decimals, charset, format, just);
    if (charset != 4)
    {
        std::string text;
        flt_to_str(value, &text, digits, decimals, format);
        if (text.empty())
            return;
        float fixed = 0;
        // OGL_font_for_charset fills `fixed`, which is passed to draw_range as the advance.
        OGL_font* font = OGL_font_for_charset(charset, &fixed);
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(text.data());
        font->draw_range(colour, x, y, begin, begin + text.size(), fixed, 9999, just, 1.0f);
        return;
    }
    // X starts one cell to the left because the digit loop adds 10 before each digit, so the first
    // digit lands at round(x).
    float X = std::round(x) - 10;
    const float Y = std::round(y);
    const int s = decimals <= 0 ? 1 : power_of_ten(decimals);
    // For example, -12.345 with decimals 2 gives V = 1234.5.
    const float v_single = float(s) * std::fabs(value);
    double V = v_single;
    // The minus sign is drawn only above 0.1 in scaled units, so -0.0001 with two decimals shows
    // no sign. It sits in the cell left of the first digit.
    if (value < 0 && V > 0.1)
        OGL_char(colour, X + 1, Y, '-');
    const int n = digits - decimals;
    // The point goes half a cell before digit n, that is, between the integer and decimal digits.
    if (decimals >= 1)
        draw_bold_cell(colour, X + (float(n) + 0.5f) * 10, Y, ".");
    // Commas sit between cells 3, 6 and 9 places left of the point: digits 7 with decimals 2 reads
    // as 12,345.67.
    for (int group = 3; group <= 9; group += 3)
        if (n > group)
            OGL_char(colour, X + (float(n - group) + 0.5f) * 10, Y, ',');
    // Adding 0.5 makes the truncation in the digit loop round to nearest.
    V = V + 0.5;
    // At most 11 cells are drawn, most significant first, with leading zeros kept. V = 1235 with
    // digits 6 and decimals 2 draws 0012.35.
    for (int k = std::min(digits, 11) - 1; k >= 0; --k)
    {
        X += 10;
        const double scaled = V / std::pow(10.0, k);
        // A quotient past int range draws 0.
        int digit = scaled < 2147483647.0 ? int(scaled) % 10 : -1;
        if (digit < 0 || digit > 9)
            digit = 0;
        draw_bold_cell(colour, X, Y, std::string(1, char('0' + digit)));
    }
}
