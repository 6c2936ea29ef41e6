#pragma once

#include "core/legacy_widgets/OGLE_measure.h"

#include <string>

// What the entry fields (text, character-code and numeric) draw and read of the widgets around them, in one
// place: the field box, the side labels, the arrow pieces, the clip to a field's box, the mouse-over help,
// the frame's pointer kind and press, whether a menu is open, and the standard font's measuring calls for
// the text-editing engine. Main thread only, inside the frame's drawing.

// The field box: frame bar kind 9 centred at (cx, cy), w wide, colour 62, alpha 1.
void BTN_field_frame(float cx, float cy, float w);
// A side label as the widgets draw theirs (BTN_util_draw_label): place 0 right-aligned ending at x, place 2
// left-aligned from x; not lit, alpha 1. Other places draw nothing.
void BTN_field_label(float x, float y, int place, const std::string& text);
// A piece of the interface sheet (texture 451) in colour 62 at alpha 1, blended, one texture unit:
// (x1, y1)-(x2, y2) showing the sheet fractions (s1, t1)-(s2, t2).
void BTN_field_piece(float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2);
// A number (OGL_number, format 0) in colour 54 at (x, y) with `digits` digits and `decimals` decimals in
// `charset`, justified by `just`.
void BTN_field_number(float x, float y, float value, int digits, int decimals, int charset, int just);
// Offers `text` as this frame's mouse-over help (`help.frame_text`; the last offer in a frame wins).
void BTN_field_help(const std::string& text);
// The pointer shape asked for this frame.
void BTN_field_pointer(int kind);
// A mouse button went down this frame.
bool BTN_field_pressed();
// A menu or the pop-up list is open (`mbar.open_menu` not -1), so the fields take no press.
bool BTN_field_menu_open();
// The standard font's measuring and fitting calls.
const OGLE_font_calls& BTN_field_font();

// Scissors drawing to the rectangle (x1, y1)-(x2, y2) of the current legacy window while it lives, and puts
// the enclosing scissor back when it ends. Without a GL state record on the thread (no window) it does
// nothing.
class BTN_field_clip
{
public:
    BTN_field_clip(float x1, float y1, float x2, float y2);
    ~BTN_field_clip();
    BTN_field_clip(const BTN_field_clip&) = delete;
    BTN_field_clip& operator=(const BTN_field_clip&) = delete;

private:
    void* m_scope;
};
