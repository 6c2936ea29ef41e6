/*
 * Fills numbered tokens in a text with up to six values, and replaces plain substrings. Each
 * UTL_string_sub overload packs its values into an array of pointers and hands it, with the count,
 * to UTL_string_sub_x. That function scans left to right for "%" and resumes after each inserted
 * value. str_replace_all is a separate, simpler search-and-replace.
 */
#include "core/files/UTL_string_sub.h"

#include <cstdint>
#include <cstdlib>

// The token number: strtol's reading of the text right after the opening "%", cut to 32 bits.
static int token_number(const std::string& text, size_t open)
{
    // strtol skips leading blanks and reads digits; text with no number yields 0, which no token
    // number matches.
    const long number = strtol(text.c_str() + open + 1, nullptr, 10);
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(number)));
}

static std::string UTL_string_sub_x(const std::string& text, int count, const std::string* const* values)
{
    std::string result = text;
    size_t scan = 0;
    for (;;)
    {
        const size_t open = result.find('%', scan);
        if (open == std::string::npos)
            return result;
        const size_t colon = result.find(':', open);
        const size_t close = colon == std::string::npos ? std::string::npos : result.find('%', colon);
        // Without a ":" and a closing "%" after it, the number is taken as 0, so the "%" is copied
        // as text.
        const int number = close == std::string::npos ? 0 : token_number(result, open);
        if (number < 1 || number > count)
        {
            // Only the opening "%" is passed over, so a "%" inside a skipped token can start the
            // next one.
            scan = open + 1;
            continue;
        }
        const std::string& value = *values[number - 1];
        // For "Copy %1:file% here" with v1 "a.txt", open is 5, colon is 7 and close is 12. The 8
        // bytes "%1:file%" become "a.txt", and scanning resumes at 10.
        result.replace(open, close - open + 1, value);
        scan = open + value.size();
    }
}

std::string UTL_string_sub(const std::string& text, const std::string& v1)
{
    const std::string* values[] = {&v1};
    return UTL_string_sub_x(text, 1, values);
}

std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2)
{
    const std::string* values[] = {&v1, &v2};
    return UTL_string_sub_x(text, 2, values);
}

std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3)
{
    const std::string* values[] = {&v1, &v2, &v3};
    return UTL_string_sub_x(text, 3, values);
}

std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4)
{
    const std::string* values[] = {&v1, &v2, &v3, &v4};
    return UTL_string_sub_x(text, 4, values);
}

std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4, const std::string& v5)
{
    const std::string* values[] = {&v1, &v2, &v3, &v4, &v5};
    return UTL_string_sub_x(text, 5, values);
}

std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4, const std::string& v5,
                           const std::string& v6)
{
    const std::string* values[] = {&v1, &v2, &v3, &v4, &v5, &v6};
    return UTL_string_sub_x(text, 6, values);
}

void str_replace_all(std::string& s, const std::string& from, const std::string& to)
{
    // An empty `from` would be found at every position, and with an empty `to` the search would
    // never advance.
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos)
    {
        s.replace(pos, from.size(), to);
        // Moving past the inserted `to` keeps a `to` that contains `from` from being replaced
        // again.
        pos += to.size();
    }
}
