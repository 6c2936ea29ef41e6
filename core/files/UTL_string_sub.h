#pragma once

#include <string>

// Fills numbered parameter tokens such as "%1:file path%" into a (translated) text. A token runs from a
// "%" to the first "%" after the first ":" that follows it; its number is read right after the opening
// "%" (as strtol reads it). A token whose number lies from 1 to the count of values given is replaced
// by that value; inserted values are never scanned for tokens. Other text is copied unchanged.
// Stateless; callable from any thread.
std::string UTL_string_sub(const std::string& text, const std::string& v1);
std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2);
std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3);
std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4);
std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4, const std::string& v5);
std::string UTL_string_sub(const std::string& text, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4, const std::string& v5,
                           const std::string& v6);

// Replaces every occurrence of `from` in `s` by `to`, left to right; text that a replacement inserts is
// not searched again. An empty `from` leaves `s` unchanged.
void str_replace_all(std::string& s, const std::string& from, const std::string& to);
