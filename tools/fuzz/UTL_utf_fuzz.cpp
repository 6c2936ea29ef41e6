// libFuzzer harness for the UTF conversions: arbitrary bytes as UTF-8, as UTF-16 units and as UTF-32
// units. Valid UTF-8 must come back unchanged through UTF-16; the two unit types of each conversion must
// agree; nothing may read outside its input.
#include "core/files/UTL_utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// The number of bytes that follow a lead byte of strict UTF-8, or -1 for a byte that cannot lead.
static int strict_trail_count(unsigned char lead)
{
    if (lead < 0x80)
        return 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return -1;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
static bool is_valid_utf8(const std::string& s)
{
    static const unsigned char payload_mask[] = {0x7F, 0x1F, 0x0F, 0x07};
    static const uint32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < s.size())
    {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        const int trail = strict_trail_count(lead);
        if (trail < 0 || s.size() - i <= static_cast<size_t>(trail))
            return false;
        uint32_t code = lead & payload_mask[trail];
        for (int k = 1; k <= trail; ++k)
        {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            code = code << 6 | (c & 0x3F);
        }
        if (code < shortest[trail] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += 1 + static_cast<size_t>(trail);
    }
    return true;
}

static void check(bool condition)
{
    if (!condition)
        abort();
}

static void fuzz_utf8(const std::string& bytes)
{
    std::u16string units;
    std::wstring wide;
    string_utf_8_to_16(bytes, units);
    string_utf_8_to_16(bytes, wide);
    check(std::u16string(wide.begin(), wide.end()) == units);

    std::string back;
    string_utf_16_to_8(units, back);
    if (is_valid_utf8(bytes))
        check(back == bytes);
}

template <typename Units> static Units units_of(const uint8_t* data, size_t size)
{
    Units units(size / sizeof(typename Units::value_type), 0);
    if (!units.empty())
        memcpy(&units[0], data, units.size() * sizeof(typename Units::value_type));
    return units;
}

static void fuzz_units(const uint8_t* data, size_t size)
{
    std::string from_units, from_wide;
    const std::u16string units = units_of<std::u16string>(data, size);
    string_utf_16_to_8(units, from_units);
    string_utf_16_to_8(std::wstring(units.begin(), units.end()), from_wide);
    check(from_units == from_wide);

    const std::u32string points = units_of<std::u32string>(data, size);
    string_utf_32_to_8(points, from_units);
    const std::wstring wide_points = units_of<std::wstring>(data, size);
    string_utf_32_to_8(wide_points, from_wide);
    check(from_units == from_wide);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_utf8(std::string(reinterpret_cast<const char*>(data), size));
    fuzz_units(data, size);
    return 0;
}
