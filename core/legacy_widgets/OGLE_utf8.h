#pragma once

#include <cstdint>

// Strict UTF-8 stepping over a bounded byte range, for the owners of a text-editing record
// (core/legacy_widgets/OGLE.h) to answer its word-break and character-step callbacks, and to cut texts at
// character boundaries.
//
// A character is one well-formed sequence (no overlong form, no surrogate, nothing above U+10FFFF). Any
// byte that does not start a well-formed sequence is a character of its own and decodes as U+FFFD. Every
// call takes the range [begin, end) and never reads or returns a pointer outside it. Pure functions; any
// thread.

constexpr uint32_t OGLE_REPLACEMENT_CHAR = 0xFFFD;

// Decodes the character at p (begin <= p < end): stores its code point (U+FFFD for a bad sequence) in
// *code when code is not null and returns its byte count (1 to 4). At or past end: returns 0 and stores
// nothing.
int OGLE_utf8_decode(const char* p, const char* end, uint32_t* code);

// Start of the character after the one at p; end when p is the last character or lies at or past end;
// begin when p lies before begin.
const char* OGLE_utf8_next(const char* begin, const char* end, const char* p);

// Start of the character before p; begin when p is at or before begin; end's previous character when p
// lies past end.
const char* OGLE_utf8_prev(const char* begin, const char* end, const char* p);

// The character start at or before p: cutting a text at the result never splits a character. Clamped into
// [begin, end].
const char* OGLE_utf8_floor(const char* begin, const char* end, const char* p);

// Lenient stepping for fields that keep whatever bytes they were given: a character is a byte that is not
// a continuation byte (10xxxxxx) together with the continuation bytes after it, and a run of stray
// continuation bytes belongs to the character before it (at the start, to the first character). The text is
// [text, text + length).
// The offset of the character after the one at `pos` (0 <= pos < length); at most length.
int OGLE_utf8_lead_next(const char* text, int length, int pos);
// The offset of the character before offset `pos` (0 < pos; a pos past the end counts as length); at least 0.
int OGLE_utf8_lead_prev(const char* text, int length, int pos);

// Writes the UTF-8 form of `code` into out and returns its byte count (1 to 4). A surrogate or a value
// above U+10FFFF is written as U+FFFD.
int OGLE_utf8_encode(uint32_t code, char out[4]);

// The word that starts at from: skips white-space bytes (blank, tab, line feed, vertical tab, form feed,
// carriage return), then returns the next white-space byte or to. Lies after from whenever from < to.
const char* OGLE_utf8_word_break(const char* from, const char* to);
