/*
 * Draws the frame first, then the two label halves beside it, and the text last so that it lies
 * over the frame.
 */
#include "core/legacy_widgets/OGL_boxed.h"

#include "core/files/UTL_label.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_frame.h"

void OGL_boxed_string(float x, float y, float width, const std::string& label, const std::string& text,
                      charset_t charset, int colour)
{
    std::string main_text, second, help_text;
    BTN_expand_label(label, &main_text, &second, &help_text);
    BTN_frame1(9, x, y + 4, width, 62, 1.0f);
    const double half = 0.5 * double(width);
    // Both labels sit 8 units beyond the frame's half width from x: place 0 is right-aligned and
    // place 2 left-aligned.
    BTN_util_draw_label(float(double(x) - half - 8), y, 0, main_text, 0, 1.0f);
    BTN_util_draw_label(float(double(x) + half + 8), y, 2, second, 0, 1.0f);
    if (!text.empty())
        OGL_string(colour, x, y, text, 9999, charset, JUST_CENTRE, 1.0f);
}
