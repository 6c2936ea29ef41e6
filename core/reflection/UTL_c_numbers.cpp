/*
 * Formats and parses numbers in the C locale, whatever locale the process runs in. It switches the
 * calling thread to one shared C locale object around printf and uses the _l variants of strtod
 * and strtol. On top of that it chooses fixed-point or exponent text for a double so that the text
 * reads back, and narrows doubles to float with overflow going to infinity.
 */
#include "core/reflection/UTL_c_numbers.h"

#include "core/types/UTL_string.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <limits>

// The C locale object, made once for the process.
static locale_t c_locale()
{
    // Made on first call and kept for the life of the process; every call below shares it.
    static const locale_t s_c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_c;
}

std::string UTL_c_vprintf(const char* format, va_list args)
{
    // uselocale affects only this thread and returns the previous setting, which is put back once
    // the text is built.
    const locale_t before = uselocale(c_locale());
    std::string text = stl_vprintf(format, args);
    uselocale(before);
    return text;
}

std::string UTL_c_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = UTL_c_vprintf(format, args);
    va_end(args);
    return text;
}

double UTL_c_strtod(const char* text, char** end)
{
    return strtod_l(text, end, c_locale());
}

long UTL_c_strtol(const char* text, char** end, int base)
{
    return strtol_l(text, end, base, c_locale());
}

bool UTL_c_fixed_reads_back(const char* fixed_format, double value)
{
    if (!std::isfinite(value))
        return false;
    // Zero prints as zeros and reads back as zero, so it needs no test print.
    if (value == 0.0)
        return true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::string fixed = UTL_c_printf(fixed_format, value);
#pragma GCC diagnostic pop
    // Example: "%f" of 1e-7 prints "0.000000", which reads back as 0, so the value is reported as
    // not reading back.
    return UTL_c_strtod(fixed.c_str(), nullptr) != 0.0;
}

std::string UTL_c_float_text(const char* fixed_format, double value)
{
    if (!UTL_c_fixed_reads_back(fixed_format, value))
        return UTL_c_printf("%.9g", value);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return UTL_c_printf(fixed_format, value);
#pragma GCC diagnostic pop
}

float UTL_c_narrow_float(double value)
{
    // Example: 1e39 is above the float maximum and becomes +infinity; values inside the range take
    // the ordinary conversion.
    if (value > static_cast<double>(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double>(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
