#pragma once

// Numbers in data files are written and read in the C form (a "." before the decimals, no grouping)
// whatever locale the process runs in, so that a file written under one locale reads back under any other.
// Callable from any thread: the C locale is switched for the calling thread only, for the one call.

#include <cstdarg>
#include <string>

// printf rules in the C locale; any length.
std::string UTL_c_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string UTL_c_vprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// strtod and strtol in the C locale.
double UTL_c_strtod(const char* text, char** end);
long UTL_c_strtol(const char* text, char** end, int base);

// `value` formatted with the fixed-point `fixed_format` (for example "%f" or "%.9f"), except where that
// text would not read back: a non-zero value too small for its decimals (it would read back as zero), NaN
// and the infinities are written as "%.9g" (exponent form, "nan", "inf", "-inf"), which reads back exactly.
std::string UTL_c_float_text(const char* fixed_format, double value);

// Whether `fixed_format`'s text of `value` reads back as what it is meant to be: false for NaN, the
// infinities and a non-zero value that the format rounds to zero.
bool UTL_c_fixed_reads_back(const char* fixed_format, double value);

// A double narrowed to float, with values beyond the float range going to the infinity of their sign
// (a plain conversion of such a value is undefined).
float UTL_c_narrow_float(double value);
