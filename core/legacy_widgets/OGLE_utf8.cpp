/*
 * Decodes, steps over and encodes UTF-8 inside a bounded byte range. The strict calls rest on
 * OGLE_utf8_decode, which treats any malformed byte as a one-byte character, so every step
 * advances and stays in the range. The lenient lead calls look only at continuation-bit patterns.
 * Word breaking looks only at ASCII white space.
 */
#include "core/legacy_widgets/OGLE_utf8.h"

#include <algorithm>

static bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The C library's white space in the "C" locale, without depending on the process locale.
static bool is_white(unsigned char byte)
{
    // Bytes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

static int bad_sequence(uint32_t* code)
{
    if (code)
        *code = OGLE_REPLACEMENT_CHAR;
    return 1;
}

int OGLE_utf8_decode(const char* p, const char* end, uint32_t* code)
{
    if (p >= end)
        return 0;
    const auto lead = static_cast<unsigned char>(*p);
    int length = 0;
    uint32_t value = 0, smallest = 0;
    if (lead < 0x80)
    {
        if (code)
            *code = lead;
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong two-byte forms, and F5 and up
    // could only exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1F, smallest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0F, smallest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07, smallest = 0x10000;
    else
        return bad_sequence(code);
    // A sequence cut short by end makes only its lead byte a bad character, as a wrong
    // continuation byte does, so the bytes after it are decoded on their own.
    if (end - p < length)
        return bad_sequence(code);
    for (int i = 1; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(p[i]);
        if (!is_continuation(byte))
            return bad_sequence(code);
        value = (value << 6) | (byte & 0x3F);
    }
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, above the two-byte minimum 0x80, while E0 80
    // 80 gives 0, below 0x800, and is rejected as overlong.
    if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return bad_sequence(code);
    if (code)
        *code = value;
    return length;
}

const char* OGLE_utf8_next(const char* begin, const char* end, const char* p)
{
    if (p < begin)
        return begin;
    if (p >= end)
        return end;
    return p + OGLE_utf8_decode(p, end, nullptr);
}

const char* OGLE_utf8_prev(const char* begin, const char* end, const char* p)
{
    if (p > end)
        p = end;
    if (p <= begin)
        return begin;
    // Only a lead byte whose well-formed sequence ends exactly at p starts a longer character.
    for (long back = std::min<long>(4, p - begin); back > 1; --back)
        if (OGLE_utf8_decode(p - back, end, nullptr) == back)
            return p - back;
    return p - 1;
}

const char* OGLE_utf8_floor(const char* begin, const char* end, const char* p)
{
    if (p <= begin)
        return begin;
    if (p >= end)
        return end;
    // p lies inside a character when a sequence starting up to three bytes back is longer than the
    // distance back; with p at the A9 of C3 A9, back 1 decodes length 2 > 1, so the floor is p -
    // 1.
    for (long back = 1; back <= std::min<long>(3, p - begin); ++back)
    {
        const int length = OGLE_utf8_decode(p - back, end, nullptr);
        if (length > back)
            return p - back;
    }
    return p;
}

static bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int OGLE_utf8_lead_next(const char* text, int length, int pos)
{
    // A pos inside a character first moves back to its lead byte, so the step covers one whole
    // character; in 61 C3 A9, pos 1 and pos 2 both give 3.
    while (pos > 0 && pos < length && is_continuation(text[pos]))
        --pos;
    ++pos;
    while (pos < length && is_continuation(text[pos]))
        ++pos;
    return pos;
}

int OGLE_utf8_lead_prev(const char* text, int length, int pos)
{
    pos = std::min(pos, length);
    while (pos > 0 && pos < length && is_continuation(text[pos]))
        --pos;
    // From the character's own lead, one step back and then back over continuation bytes reaches
    // the previous lead; stray continuations at the start stop at offset 0.
    --pos;
    while (pos > 0 && is_continuation(text[pos]))
        --pos;
    return pos;
}

int OGLE_utf8_encode(uint32_t code, char out[4])
{
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = OGLE_REPLACEMENT_CHAR;
    if (code < 0x80)
    {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

const char* OGLE_utf8_word_break(const char* from, const char* to)
{
    const char* p = from;
    // Bytes from 0x80 up are never white, so a break never falls inside a multi-byte character.
    while (p < to && is_white(static_cast<unsigned char>(*p)))
        ++p;
    while (p < to && !is_white(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}
