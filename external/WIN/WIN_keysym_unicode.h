#pragma once

#include <cstdint>

// The Unicode code point of an X keysym: the keysym itself for 0x20-0x7E and 0xA0-0xFF (ASCII and Latin-1),
// the low 24 bits for keysyms of the form 0x01xxxxxx (the direct Unicode keysyms), the published equivalent
// of a legacy keysym of the other sets (Latin-2 to Latin-9, Katakana, Arabic, Cyrillic, Greek, technical,
// special, publishing, APL, Hebrew, Thai, Korean, currency), and 0 for every other keysym. Stateless; any
// thread.
uint32_t WIN_keysym_to_unicode(uint32_t keysym);
