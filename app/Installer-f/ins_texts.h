#pragma once

#include <string>

// Number, rate and time texts of the install steps. The rate and time texts are translated with the
// current language's plural rule. Any thread that may translate (see core/files/UTL_translate.h).

// Layouts of int_to_str.
enum str_format_type : int
{
    STR_FORMAT_PLAIN = 0,       // no padding
    STR_FORMAT_ZEROS = 1,       // padded with zeros
    STR_FORMAT_BLANKS = 2,      // padded with blanks
    STR_FORMAT_SIGNED_ZEROS = 3 // padded with zeros, "+" before a value that is not negative
};

// Replaces `*out` with the text of `value`: a "-" first when `force_minus` is non-zero or the value is
// negative (then written without its sign), else "+" first with STR_FORMAT_SIGNED_ZEROS; then the digits,
// with at least `min_digits` positions (at most 8) padded as the layout says. Any other layout is
// STR_FORMAT_PLAIN. At most the last eight digits of the value appear.
void int_to_str(int value, std::string* out, int min_digits, str_format_type layout, int force_minus);

// "<n> kilobyte/second" or "<n> kilobytes/second" (translated) for the whole part n of the rate; below one
// kilobyte (1000 bytes) a second "<n> byte/second" or "<n> bytes/second" for the rate's bytes to the
// nearest, a negative rate as 0 bytes. NaN gives "0 kilobytes/second".
std::string rate_str(float kb_per_second);

// A download or disk size given in kilobytes (1000 bytes), in the current language's units and decimal
// mark: "1.2 GB" above 1,000,000 KB, whole megabytes from 10,000 KB ("175 MB"), megabytes with one decimal
// from 1,000 KB ("2.5 MB"), whole kilobytes below ("340 KB"). Negative sizes and NaN count as 0.
std::string size_str(double kilobytes);

// The translation of a step's English text, made as the step draws so that it follows a change of language;
// an empty text stays empty (and is never looked up).
std::string wizard_translated(const std::string& english);

// A folder path as a sentence shows it: without its trailing "/" (the root stays "/"), and with each blank
// a no-break space (U+00A0), so that a wrapped sentence breaks the path between folders, after a "/"
// (OGL_font::break_line), never inside a folder's name.
std::string folder_str(const std::string& folder);

// A duration in one unit, translated: whole seconds below 120 s (and for NaN), whole hours from 7200 s,
// whole minutes in between; "1 second", "2 minutes", ...
std::string get_time_str_one_unit(float seconds);
