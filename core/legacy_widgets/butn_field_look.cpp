/*
 * Wraps the drawing, input and help calls that entry fields need in small functions carrying the
 * field look's fixed constants. This way the field code reaches the shared globals mnw, mbar and
 * help only through here. Most functions are one call, while BTN_field_clip ties a scissor to a
 * scope.
 */
#include "core/legacy_widgets/butn_field_look.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_number.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_text.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/mbar.h"

static const int FIELD_FRAME_KIND = 9;
static const int FIELD_FRAME_COLOUR = 62;
static const int INTERFACE_SHEET = 451;

void BTN_field_frame(float cx, float cy, float w)
{
    BTN_frame1(FIELD_FRAME_KIND, cx, cy, w, FIELD_FRAME_COLOUR, 1);
}

void BTN_field_label(float x, float y, int place, const std::string& text)
{
    // Centred labels (place 1) are filtered out here even though BTN_util_draw_label would draw
    // them.
    if (place != 0 && place != 2)
        return;
    BTN_util_draw_label(x, y, place, text, 0, 1);
}

void BTN_field_piece(float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2)
{
    // The corners go clockwise from the lower left (y up), each paired with its sheet fraction.
    OGL_2dquad(INTERFACE_SHEET, FIELD_FRAME_COLOUR, 1, x1, y1, s1, t1, x1, y2, s1, t2, x2, y2, s2, t2, x2, y1,
               s2, t1, 1, ogl_al_blend);
}

void BTN_field_number(float x, float y, float value, int digits, int decimals, int charset, int just)
{
    OGL_number(54, x, y, value, digits, decimals, charset, 0, just);
}

void BTN_field_help(const std::string& text)
{
    help.frame_text = text;
}

bool BTN_field_menu_open()
{
    return mbar.open_menu != -1;
}

void BTN_field_pointer(int kind)
{
    mnw.cursor_kind = kind;
}

bool BTN_field_pressed()
{
    // A press of either of the two mouse buttons counts.
    return mnw.clicked[0] != 0 || mnw.clicked[1] != 0;
}

const OGLE_font_calls& BTN_field_font()
{
    // Built once on the first call; callers may keep the reference.
    static const OGLE_font_calls font = {OGL_measure_range, OGL_fit_forward, OGL_fit_reverse};
    return font;
}

BTN_field_clip::BTN_field_clip(float x1, float y1, float x2, float y2) : m_scope(nullptr)
{
    // With no GL context m_scope stays null, and the destructor's delete of null does nothing.
    if (!OGL_current_ctx_for_thread())
        return;
    // The nesting scope is made before the new scissor so that its end restores the enclosing one;
    // width and height come from the corners.
    m_scope = new OGL_nest_scissors();
    OGL_scissors_win(x1, y1, x2 - x1, y2 - y1);
}

BTN_field_clip::~BTN_field_clip()
{
    delete static_cast<OGL_nest_scissors*>(m_scope);
}
