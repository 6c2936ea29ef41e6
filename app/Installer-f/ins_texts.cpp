#include "app/Installer-f/ins_texts.h"

#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Digit positions 2 to 8 (weights 10 to 10,000,000), then the units digit.
static const int MAX_DIGITS = 8;

static bool padded(int position, int min_digits, str_format_type layout)
{
    const bool padding_layout =
        layout == STR_FORMAT_ZEROS || layout == STR_FORMAT_BLANKS || layout == STR_FORMAT_SIGNED_ZEROS;
    return padding_layout && min_digits >= position;
}

void int_to_str(int value, std::string* out, int min_digits, str_format_type layout, int force_minus)
{
    // Widened so that negating the most negative int is defined.
    long long magnitude = value;
    std::string text;
    if (force_minus != 0 || magnitude < 0)
    {
        text += '-';
        magnitude = magnitude < 0 ? -magnitude : magnitude;
    }
    else if (layout == STR_FORMAT_SIGNED_ZEROS)
        text += '+';

    long long weight = 10000000;
    for (int position = MAX_DIGITS; position >= 2; --position, weight /= 10)
    {
        const char digit = static_cast<char>('0' + (magnitude / weight) % 10);
        if (magnitude >= weight)
            text += digit;
        else if (padded(position, min_digits, layout))
            text += layout == STR_FORMAT_BLANKS ? ' ' : digit;
    }
    text += static_cast<char>('0' + magnitude % 10);
    *out = text;
}

// The whole part of `x`; 0 for NaN, and the int range's ends beyond it.
static int whole_part(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

static std::string counted(int n, const char* singular, const char* plural)
{
    return UTL_string_sub(UTL_translate_plural(n, singular, plural), std::to_string(n));
}

std::string rate_str(float kb_per_second)
{
    // A slow transfer that still moves must not read as stopped: below a kilobyte a second the whole
    // kilobytes would be 0, so its bytes are counted (to the nearest, so 0.9 reads 900, not 899).
    const double bytes = std::round(static_cast<double>(kb_per_second) * 1000.0);
    if (bytes < 1000.0)
        return counted(whole_part(std::max(bytes, 0.0)), "%1:rate% byte/second", "%1:rate% bytes/second");
    // A rate just below 1 whose bytes round up to 1000 reads as 1 kilobyte.
    return counted(whole_part(std::max(static_cast<double>(kb_per_second), 1.0)), "%1:rate% kilobyte/second",
                   "%1:rate% kilobytes/second");
}

// `value` with one decimal, the decimal mark as the current language writes it.
static std::string one_decimal(double value)
{
    const long long tenths = std::llround(value * 10.0);
    return UTL_string_sub(UTL_translate_string("%1:whole%.%2:tenths%"), std::to_string(tenths / 10),
                          std::to_string(tenths % 10));
}

std::string size_str(double kilobytes)
{
    if (!(kilobytes > 0))
        kilobytes = 0;
    kilobytes = std::min(kilobytes, 1e15); // far beyond any disk, and within what llround holds
    if (kilobytes > 1000000.0)
        return UTL_string_sub(UTL_translate_string("%1:size% GB"), one_decimal(kilobytes / 1000000.0));
    if (kilobytes >= 9999.5)
        return UTL_string_sub(UTL_translate_string("%1:size% MB"),
                              std::to_string(std::llround(kilobytes / 1000.0)));
    if (kilobytes >= 999.5)
        return UTL_string_sub(UTL_translate_string("%1:size% MB"), one_decimal(kilobytes / 1000.0));
    return UTL_string_sub(UTL_translate_string("%1:size% KB"), std::to_string(std::llround(kilobytes)));
}

std::string wizard_translated(const std::string& english)
{
    return english.empty() ? english : UTL_translate_string(english);
}

std::string folder_str(const std::string& folder)
{
    std::string shown = folder;
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    std::string held;
    for (const char c : shown)
        held += c == ' ' ? std::string("\u00A0") : std::string(1, c);
    return held;
}

std::string get_time_str_one_unit(float seconds)
{
    if (std::isnan(seconds) || seconds < 120.0f)
        return counted(whole_part(seconds), "%1:seconds% second", "%1:seconds% seconds");
    if (seconds >= 7200.0f)
        return counted(whole_part(seconds / 3600.0), "%1:hours% hour", "%1:hours% hours");
    return counted(whole_part(seconds / 60.0), "%1:minutes% minute", "%1:minutes% minutes");
}
