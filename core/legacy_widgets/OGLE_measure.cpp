#include "core/legacy_widgets/OGLE_measure.h"

#include "core/legacy_widgets/OGLE_utf8.h"

static const unsigned char* bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

// A pointer the font returned, as a position inside [from, to]; null is from (nothing fits forward).
static const char* inside(const char* from, const char* to, const unsigned char* answer)
{
    const char* p = reinterpret_cast<const char*>(answer);
    if (!p || p < from)
        return from;
    return p > to ? to : p;
}

float OGLE_measure_bytes(const OGLE_font_calls& font, const char* from, const char* to)
{
    if (!from || to <= from)
        return 0.0f;
    return font.measure_range(bytes(from), bytes(to));
}

int OGLE_fit_bytes_forward(const OGLE_font_calls& font, const char* from, const char* to, float width)
{
    if (!from || to <= from)
        return 0;
    const char* fit = inside(from, to, font.fit_forward(bytes(from), bytes(to), width));
    return static_cast<int>(OGLE_utf8_floor(from, to, fit) - from);
}

int OGLE_fit_bytes_reverse(const OGLE_font_calls& font, const char* from, const char* to, float width)
{
    if (!from || to <= from)
        return 0;
    const unsigned char* answer = font.fit_reverse(bytes(from), bytes(to), width);
    if (!answer)
        return 0;
    const char* start = inside(from, to, answer);
    // The tail must begin on a character start: move up to the next one when the font cut inside one.
    const char* floor = OGLE_utf8_floor(from, to, start);
    if (floor < start)
        start = OGLE_utf8_next(from, to, floor);
    return static_cast<int>(to - start);
}
