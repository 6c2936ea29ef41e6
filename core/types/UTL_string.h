#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting into a new string; any length.
std::string stl_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string stl_vprintf(const char* format, va_list args);

// `text` with each carriage return written as the two characters \r and each line feed as \n, so that it
// stays on one line of a text file (the translation tables' missing texts, the property map files).
std::string UTL_escape_line_breaks(const std::string& text);

// `text` with every byte that `keep` refuses written as "%XX" (upper-case hex); the bytes it keeps stay
// as they are. Each caller says which bytes its context lets through (a URL path, a form value).
std::string UTL_percent_encode(const std::string& text, bool (*keep)(unsigned char c));
