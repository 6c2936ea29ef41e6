/*
 * Builds strings: printf output sized by a measuring first pass, percent-encoding through a
 * caller's byte filter, and line-break escaping.
 */
#include "core/types/UTL_string.h"

#include <cstdio>

std::string stl_vprintf(const char* format, va_list args)
{
    va_list copy;
    // vsnprintf uses up a va_list, so the measuring call takes a copy and `args` stays unread for
    // the real write.
    va_copy(copy, args);
    const int needed = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A format error (negative) and an empty result both give the empty string.
    if (needed <= 0)
        return std::string();
    // One extra byte for the NUL that vsnprintf writes, resized away afterwards.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

std::string stl_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = stl_vprintf(format, args);
    va_end(args);
    return out;
}

std::string UTL_percent_encode(const std::string& text, bool (*keep)(unsigned char c))
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (keep(c))
        {
            out += ch;
            continue;
        }
        out += '%';
        // A space (32) becomes "%20": 32 >> 4 is 2 and 32 & 15 is 0.
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string UTL_escape_line_breaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}
