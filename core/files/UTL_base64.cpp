/*
 * Encodes bytes to Base64 three at a time as four alphabet characters with "=" padding. Decodes by
 * collecting six-bit values four at a time, ending at the first character outside the alphabet.
 */
#include "core/files/UTL_base64.h"

#include <cstddef>

const char base64_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static std::string encode_bytes(const unsigned char* bytes, size_t length)
{
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        // Three bytes make one 24-bit group cut into four 6-bit indices: "Man" gives "TWFu".
        const unsigned group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += base64_chars[group >> 18 & 0x3F];
        out += base64_chars[group >> 12 & 0x3F];
        out += base64_chars[group >> 6 & 0x3F];
        out += base64_chars[group & 0x3F];
    }
    const size_t left = length - i;
    if (left == 0)
        return out;
    // One byte left gives two characters and "==" ("M" gives "TQ=="); two bytes left give three
    // characters and one "=".
    const unsigned group = bytes[i] << 16 | (left == 2 ? bytes[i + 1] << 8 : 0);
    out += base64_chars[group >> 18 & 0x3F];
    out += base64_chars[group >> 12 & 0x3F];
    out += left == 2 ? base64_chars[group >> 6 & 0x3F] : '=';
    out += '=';
    return out;
}

std::string base64_encode(const unsigned char* bytes, unsigned int length)
{
    return encode_bytes(bytes, length);
}

std::string base64_encode(const std::string& text)
{
    return encode_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The alphabet index of `c`, or -1 for a character that ends the decoding.
static int base64_index(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // '=', line breaks and blanks all end up here.
    return -1;
}

// Appends the bytes of a group of `count` (2 to 4) six-bit values; the unused low bits are dropped.
static void append_group(const int* values, int count, std::vector<char>& bytes)
{
    // "TQ" gives 19 and 16. The group's top byte is 0x4D, "M", and the 4 unused low bits are
    // dropped.
    const unsigned group =
        values[0] << 18 | values[1] << 12 | (count > 2 ? values[2] << 6 : 0) | (count > 3 ? values[3] : 0);
    bytes.push_back(static_cast<char>(group >> 16 & 0xFF));
    if (count > 2)
        bytes.push_back(static_cast<char>(group >> 8 & 0xFF));
    if (count > 3)
        bytes.push_back(static_cast<char>(group & 0xFF));
}

void base64_decode(const std::string& text, std::vector<char>& bytes)
{
    int values[4];
    int count = 0;
    for (const char c : text)
    {
        const int value = base64_index(static_cast<unsigned char>(c));
        if (value < 0)
            break;
        values[count++] = value;
        if (count == 4)
        {
            append_group(values, count, bytes);
            count = 0;
        }
    }
    // A single leftover value holds only 6 bits, too few for a byte, so it is dropped.
    if (count >= 2)
        append_group(values, count, bytes);
}
