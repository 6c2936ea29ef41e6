/*
 * Supplies what the text fields need from the button layer: frames, labels, pieces of the
 * interface sheet, numbers, pointer and click state, a font and a clipping scope. Most calls
 * forward to the OGL drawing code or read and write `mnw`. The font calls work on UTF-8 byte
 * ranges stepped by OGLE_utf8_next and OGLE_utf8_prev, and they count a fixed advance per code
 * point. BTN_field_clip opens a nested scissor only when the calling thread has a GL context, and
 * its destructor deletes whatever was made.
 */
#include "core/ui/butn_field_look.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_text.h"
#include "core/types/hl_globals.h"
#include "core/ui/OGLE_utf8.h"
#include "core/ui/butn.h"

#include <cstdio>

static const int FIELD_FRAME_KIND = 9;
static const int FIELD_FRAME_COLOUR = 62;
static const int LABEL_COLOUR = 52;
static const int INTERFACE_SHEET = 451;

void BTN_field_frame(float cx, float cy, float w)
{
    BTN_frame1(FIELD_FRAME_KIND, cx, cy, w, FIELD_FRAME_COLOUR, 1);
}

void BTN_field_label(float x, float y, int place, const std::string& text)
{
    // Only places 0 and 2 draw: 0 right-justifies the label at x and 2 left-justifies it there. An
    // empty text draws nothing.
    if (text.empty() || (place != 0 && place != 2))
        return;
    OGL_string(LABEL_COLOUR, x, y - 1, text, 9999, 0, place == 0 ? JUST_RIGHT : JUST_LEFT, 1);
}

void BTN_field_piece(float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2)
{
    OGL_2dquad(INTERFACE_SHEET, FIELD_FRAME_COLOUR, 1, x1, y1, s1, t1, x1, y2, s1, t2, x2, y2, s2, t2, x2, y1,
               s2, t1, 1, ogl_al_blend);
}

// Until the number drawing of the font code exists, the number is drawn as its text.
void BTN_field_number(float x, float y, float value, int digits, int decimals, int charset, int just)
{
    char text[64];
    // For example, value 3.14159 with digits 6 and decimals 2 gives "  3.14". A negative decimals
    // count is treated as 0.
    std::snprintf(text, sizeof text, "%*.*f", digits, decimals < 0 ? 0 : decimals,
                  static_cast<double>(value));
    OGL_string(54, x, y, text, 9999, charset, just, 1);
}

// The mouse-over help and the menu table are not part of this program yet: no help is shown and no menu
// is ever open.
void BTN_field_help(const std::string&) {}

bool BTN_field_menu_open()
{
    return false;
}

void BTN_field_pointer(int kind)
{
    mnw.cursor_kind = kind;
}

bool BTN_field_pressed()
{
    // A click of either of the first two pointer buttons counts as a press.
    return mnw.clicked[0] != 0 || mnw.clicked[1] != 0;
}

// Until the font code measures glyphs, the standard font has the nominal advance for every code point.
static const float NOMINAL_ADVANCE = 6.0f;
static int code_points(const unsigned char* begin, const unsigned char* end)
{
    int count = 0;
    const char* p = reinterpret_cast<const char*>(begin);
    const char* stop = reinterpret_cast<const char*>(end);
    // Each step moves past one whole code point, so a multi-byte character counts once, not once
    // per byte.
    for (; p < stop; p = OGLE_utf8_next(p, stop, p))
        ++count;
    return count;
}

static float nominal_measure(const unsigned char* begin, const unsigned char* end)
{
    return static_cast<float>(code_points(begin, end)) * NOMINAL_ADVANCE;
}

static const unsigned char* nominal_fit_forward(const unsigned char* begin, const unsigned char* end,
                                                float width)
{
    const char* from = reinterpret_cast<const char*>(begin);
    const char* to = reinterpret_cast<const char*>(end);
    const char* p = from;
    // `used` is the width once the next code point is taken, and the loop steps while that still
    // fits. With width 20 it takes three code points (6, 12, 18) and stops before the fourth (24);
    // a width below 6 takes none.
    for (float used = NOMINAL_ADVANCE; p < to && used <= width; used += NOMINAL_ADVANCE)
        p = OGLE_utf8_next(from, to, p);
    return reinterpret_cast<const unsigned char*>(p);
}

static const unsigned char* nominal_fit_reverse(const unsigned char* begin, const unsigned char* end,
                                                float width)
{
    const char* from = reinterpret_cast<const char*>(begin);
    const char* to = reinterpret_cast<const char*>(end);
    const char* p = to;
    // Counts the same way from the end backwards, so the result is where the trailing code points
    // that fit begin.
    for (float used = NOMINAL_ADVANCE; p > from && used <= width; used += NOMINAL_ADVANCE)
        p = OGLE_utf8_prev(from, to, p);
    return reinterpret_cast<const unsigned char*>(p);
}

const OGLE_font_calls& BTN_field_font()
{
    static const OGLE_font_calls font = {nominal_measure, nominal_fit_forward, nominal_fit_reverse};
    return font;
}

BTN_field_clip::BTN_field_clip(float x1, float y1, float x2, float y2) : m_scope(nullptr)
{
    // Without a GL context on this thread, no scissor is set and `m_scope` stays null, which the
    // destructor's delete accepts.
    if (!OGL_current_ctx_for_thread())
        return;
    m_scope = new OGL_nest_scissors();
    OGL_scissors_win(x1, y1, x2 - x1, y2 - y1);
}

BTN_field_clip::~BTN_field_clip()
{
    delete static_cast<OGL_nest_scissors*>(m_scope);
}
