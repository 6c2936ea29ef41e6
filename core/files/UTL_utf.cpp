/*
 * Converts between UTF-8 and UTF-16 or UTF-32 one code point at a time. UTF-8 input is decoded by
 * decode_utf8 and split into surrogate pairs where needed. UTF-16 and UTF-32 input is rebuilt into
 * code points and written out by append_utf8. Each pair of public overloads shares one template
 * body, so the element type only changes the casts on push and read.
 */
#include "core/files/UTL_utf.h"

#include <cstdint>

// Matches the 10xxxxxx bytes, which may only follow a lead byte.
static bool is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The count is read from the lead's high bits, e.g. 0xE2 & 0xF0 == 0xE0, so 0xE2 announces 2
// trailing bytes; continuation bytes and 11111xxx reach -1.
int utf8_trail_count(unsigned char lead)
{
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    return -1;
}

// The code point whose UTF-8 form starts at `pos`. After an ASCII byte `pos` moves on by one; after any
// other lead it moves to the next byte that is not a continuation.
static uint32_t decode_utf8(const std::string& in, size_t& pos)
{
    // Indexed by the trail count: a lead keeps its low 7, 5, 4 or 3 payload bits. For trail -1 no
    // mask is applied, the loop does not run and the code stays 0.
    static const unsigned char payload_mask[] = {0x7F, 0x1F, 0x0F, 0x07};
    const unsigned char lead = static_cast<unsigned char>(in[pos]);
    const int trail = utf8_trail_count(lead);
    uint32_t code = 0;
    if (trail >= 0)
        code = lead & payload_mask[trail];
    for (int i = 1; i <= trail; ++i)
    {
        const size_t at = pos + i;
        const unsigned char b = at < in.size() ? static_cast<unsigned char>(in[at]) : 0;
        // Each trailing byte shifts in six more bits, e.g. E2 82 AC gives 0x2 << 12 | 0x02 << 6 |
        // 0x2C = 0x20AC.
        code = code << 6 | (b & 0x3F);
    }
    ++pos;
    if (lead < 0x80)
        return code;
    // Skipping by the continuation test rather than by the trail count also carries a lead with
    // trail -1 past the continuation run that follows it.
    while (pos < in.size() && is_continuation(static_cast<unsigned char>(in[pos])))
        ++pos;
    return code;
}

template <typename Units> static void utf_8_to_16(const std::string& in, Units& out)
{
    using unit = typename Units::value_type;
    out.clear();
    size_t pos = 0;
    while (pos < in.size())
    {
        const uint32_t code = decode_utf8(in, pos);
        // Values below U+10000, including U+0000 from bytes that cannot lead, take one unit
        // unchanged.
        if (code < 0x10000)
        {
            out.push_back(static_cast<unit>(code));
            continue;
        }
        // E.g. U+1F600 gives v = 0xF600, a high half of 0xD800 | 0x3D = 0xD83D and a low half of
        // 0xDC00 | 0x200 = 0xDE00.
        const uint32_t v = code - 0x10000;
        out.push_back(static_cast<unit>(0xD800 | (v >> 10 & 0x3FF)));
        out.push_back(static_cast<unit>(0xDC00 | (v & 0x3FF)));
    }
}

void string_utf_8_to_16(const std::string& in, std::u16string& out)
{
    utf_8_to_16(in, out);
}

void string_utf_8_to_16(const std::string& in, std::wstring& out)
{
    utf_8_to_16(in, out);
}

static void append_utf8(uint32_t c, std::string& out)
{
    // With values capped here, every output takes at most four bytes and fits the 3-bit payload of
    // the four-byte lead.
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18 & 0x07));
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <typename Units> static void utf_16_to_8(const Units& in, std::string& out)
{
    out.clear();
    size_t pos = 0;
    while (pos < in.size())
    {
        const uint32_t u = static_cast<uint32_t>(in[pos]);
        if (u >= 0xD800 && u <= 0xDBFF)
        {
            const uint32_t low = pos + 1 < in.size() ? static_cast<uint32_t>(in[pos + 1]) : 0;
            // E.g. D83D DE00 gives 0x3D << 10 | 0x200 = 0xF600, plus 0x10000 = U+1F600; two units
            // are consumed whatever the second one is.
            append_utf8(0x10000 + ((u & 0x3FF) << 10 | (low & 0x3FF)), out);
            pos += 2;
            continue;
        }
        // Wide-string units above U+10FFFF take this path and become U+FFFD inside append_utf8.
        append_utf8(u, out);
        ++pos;
    }
}

void string_utf_16_to_8(const std::u16string& in, std::string& out)
{
    utf_16_to_8(in, out);
}

void string_utf_16_to_8(const std::wstring& in, std::string& out)
{
    utf_16_to_8(in, out);
}

template <typename Units> static void utf_32_to_8(const Units& in, std::string& out)
{
    out.clear();
    for (const auto element : in)
        append_utf8(static_cast<uint32_t>(element), out);
}

void string_utf_32_to_8(const std::wstring& in, std::string& out)
{
    utf_32_to_8(in, out);
}

void string_utf_32_to_8(const std::u32string& in, std::string& out)
{
    utf_32_to_8(in, out);
}
