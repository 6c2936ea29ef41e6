#pragma once

#include <string>
#include <vector>

// Base64 with the standard alphabet of RFC 4648 and "=" padding. Stateless; callable from any thread.

// The alphabet, index 0 to 63.
extern const char base64_chars[];

// The Base64 text of the bytes, as one unbroken line; the empty string for no input.
std::string base64_encode(const unsigned char* bytes, unsigned int length);
std::string base64_encode(const std::string& text);

// Decodes `text` and appends the bytes to `bytes` (which is not emptied first). Decoding stops at the end
// of the text, at the first "=" or at the first character outside the alphabet; what came before still
// counts, including a last group of two or three characters. Never fails.
void base64_decode(const std::string& text, std::vector<char>& bytes);
