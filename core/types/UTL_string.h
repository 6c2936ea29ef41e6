#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting into a new string; any length.
std::string stl_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string stl_vprintf(const char* format, va_list args);

// `text` with every byte that `keep` refuses written as "%XX" (upper-case hex); the bytes it keeps stay
// as they are. Each caller says which bytes its context lets through (a URL path, a form value).
std::string UTL_percent_encode(const std::string& text, bool (*keep)(unsigned char c));
