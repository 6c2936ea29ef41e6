#pragma once

#include "core/OGL/OGL_text.h"

#include <string>

// Numbers as text: `flt_to_str` formats a value with a digit count (places in all) and a decimal count
// (places after the point), switching to a short "mantissa x exponent" form when the value does not fit;
// `OGL_number` draws a value, for charset 4 digit by digit in 10-unit cells of the bold font. Main thread.

// Padding of the integer part: 1 zeros, 3 zeros and "+" before a value that is not negative, 2 blanks,
// anything else none.
typedef int str_format_type;

// Replaces `*out`. An infinite value gives "inf" or "-inf", NaN gives "nan".
void flt_to_str(float value, std::string* out, int digits, int decimals, str_format_type format);
void OGL_number(int colour, float x, float y, float value, int digits, int decimals, charset_t charset,
                str_format_type format, just_t just);
// Draws the byte `ch` (0 draws nothing) in the bold font in a 10-unit cell.
void OGL_char(int colour, float x, float y, int ch);
