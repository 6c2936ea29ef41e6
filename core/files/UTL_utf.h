#pragma once

#include <string>

// Conversions between UTF-8 byte strings and UTF-16 / UTF-32 unit strings, in the machine's byte order and
// without byte order marks. Each function empties its output first. Stateless; callable from any thread.
// Malformed input never fails: it yields substitute code points as described per function.

// UTF-8 to UTF-16 (the wide-string form holds one UTF-16 unit per element). A multi-byte lead takes the
// bytes its form announces without checking them; decoding then resumes at the next byte after the lead
// that is not a continuation byte, so a taken byte that is no continuation is read again. A continuation byte
// or 11111xxx in lead position gives U+0000 (a run of continuation bytes gives one). Bytes that the end of
// the input cuts off count as zero bits. Code points above U+FFFF become surrogate pairs (ten bits kept per
// half).
void string_utf_8_to_16(const std::string& in, std::u16string& out);
void string_utf_8_to_16(const std::string& in, std::wstring& out);

// UTF-16 to UTF-8. A high surrogate is combined with whatever unit follows (0 at the end); any other unit,
// a lone low surrogate included, is encoded as the code point itself. A wide-string element above
// U+10FFFF becomes U+FFFD.
void string_utf_16_to_8(const std::u16string& in, std::string& out);
void string_utf_16_to_8(const std::wstring& in, std::string& out);

// UTF-32 to UTF-8; surrogate code points are encoded like any other value, values above U+10FFFF become
// U+FFFD. Elements are read as unsigned 32-bit values.
void string_utf_32_to_8(const std::wstring& in, std::string& out);
void string_utf_32_to_8(const std::u32string& in, std::string& out);

// The number of continuation bytes that a UTF-8 lead byte announces, or -1 for a byte that cannot lead.
int utf8_trail_count(unsigned char lead);
