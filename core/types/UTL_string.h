#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting into a new string; any length.
std::string stl_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string stl_vprintf(const char* format, va_list args);
