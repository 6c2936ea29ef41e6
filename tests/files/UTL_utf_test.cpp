// labels: unit
#include "core/files/UTL_utf.h"

#include <gtest/gtest.h>

#include <string>

struct utf8_to_16_case
{
    std::string bytes;
    std::u16string units;
};

TEST(UTL_utf, Utf8To16DecodesValidAndMalformedInput)
{
    const utf8_to_16_case cases[] = {
        {"", u""},
        {"A", u"A"},
        {"\xC3\xA9", {0x00E9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"\xED\xA0\x80", {0xD800}}, // an encoded surrogate passes as one unit
        {"A\x80\x80"
         "B",
         {0x0041, 0x0000, 0x0042}}, // a run of stray continuations gives one 0
        {"\x80", {0x0000}},
        {"\xFF"
         "A",
         {0x0000, 0x0041}},
        // A lead whose following bytes are no continuations takes them anyway; they are read again.
        {"\xE2"
         "AB",
         {static_cast<char16_t>((0x2 << 12) | (0x01 << 6) | 0x02), 0x0041, 0x0042}},
        // Bytes cut off by the end count as zero bits, and nothing beyond the input is read.
        {"\xE2\x82", {static_cast<char16_t>((0x2 << 12) | (0x02 << 6))}},
        {"\xF0", {0x0000}},
        {std::string("\xC3\x00", 2), {0x00C0, 0x0000}},
        // A four-byte form above U+10FFFF keeps ten bits of each surrogate half.
        {"\xF7\xBF\xBF\xBF", {0xDBBF, 0xDFFF}},
    };
    for (const utf8_to_16_case& c : cases)
    {
        std::u16string units = u"stale";
        string_utf_8_to_16(c.bytes, units);
        EXPECT_EQ(units, c.units) << testing::PrintToString(c.bytes);

        std::wstring wide = L"stale";
        string_utf_8_to_16(c.bytes, wide);
        EXPECT_EQ(std::u16string(wide.begin(), wide.end()), c.units) << testing::PrintToString(c.bytes);
    }
}

struct utf16_to_8_case
{
    std::u16string units;
    std::string bytes;
};

TEST(UTL_utf, Utf16To8EncodesPairsAndLoneSurrogates)
{
    const utf16_to_8_case cases[] = {
        {u"", ""},
        {{0x0041}, "A"},
        {{0x00E9}, "\xC3\xA9"},
        {{0x07FF}, "\xDF\xBF"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDC00}, "\xED\xB0\x80"},             // lone low surrogate
        {{0xD83D}, "\xF0\x9F\x90\x80"},         // a high half at the end pairs with 0: U+1F400
        {{0xD800, 0x0041}, "\xF0\x90\x81\x81"}, // the high half takes whatever follows
        {{0x0000}, std::string(1, '\0')},
    };
    for (const utf16_to_8_case& c : cases)
    {
        std::string bytes = "stale";
        string_utf_16_to_8(c.units, bytes);
        EXPECT_EQ(bytes, c.bytes) << testing::PrintToString(c.units);

        std::string from_wide = "stale";
        string_utf_16_to_8(std::wstring(c.units.begin(), c.units.end()), from_wide);
        EXPECT_EQ(from_wide, bytes);
    }
    // A wide element may hold more than a UTF-16 unit: it is encoded as a code point, or replaced.
    std::string bytes;
    string_utf_16_to_8(std::wstring{0x1F600, 0x110000}, bytes);
    EXPECT_EQ(bytes, "\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(UTL_utf, Utf32To8EncodesEveryRangeAndReplacesValuesBeyondUnicode)
{
    const std::pair<char32_t, std::string> cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0xD800, "\xED\xA0\x80"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
    {
        std::string bytes = "stale";
        string_utf_32_to_8(std::u32string(1, c.first), bytes);
        EXPECT_EQ(bytes, c.second) << std::hex << c.first;

        std::string from_wide = "stale";
        string_utf_32_to_8(std::wstring(1, static_cast<wchar_t>(c.first)), from_wide);
        EXPECT_EQ(from_wide, c.second) << std::hex << c.first;
    }
    std::string bytes = "stale";
    string_utf_32_to_8(std::u32string(), bytes);
    EXPECT_EQ(bytes, "");
}

// Every scalar value survives UTF-32 -> UTF-8 -> UTF-16 -> UTF-8.
TEST(UTL_utf, EveryScalarValueRoundTrips)
{
    std::u32string all;
    for (char32_t c = 1; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(c);
    std::string utf8;
    string_utf_32_to_8(all, utf8);
    std::u16string utf16;
    string_utf_8_to_16(utf8, utf16);
    std::string back;
    string_utf_16_to_8(utf16, back);
    EXPECT_EQ(back, utf8);
    EXPECT_EQ(utf16.size(), all.size() + (0x10FFFF - 0xFFFF));
}
