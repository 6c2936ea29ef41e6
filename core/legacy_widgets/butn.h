#pragma once

// The label split lives with the translation code, which also uses it (core/files/UTL_label.h).
#include "core/files/UTL_label.h"
#include "core/legacy_widgets/butn_frame.h"

#include <string>

// Immediate-mode widgets of the legacy UI: each call draws its widget for this frame in the current legacy
// window (UI units, y up), tests the pointer of `mnw` against it and returns 1 in the frame in which the user
// acted on it. Labels are "main|second{help": the widget under the pointer hands its help text to the
// mouse-over help (core/legacy_widgets/help.h). While a menu or the pop-up list is open (`mbar.open_menu` not -1)
// the widgets ignore the pointer, except the tabs. Every widget hands its own record (or its pieces) to the
// draw recorder (core/OGL/OGL_record.h). Main thread only, while the current window is drawn.

// The press memory shared by every push button: a press taken by the button centred at (btn_x_center,
// btn_y_center) and not yet released where that button saw it.
extern int btn_being_clicked;
extern float btn_x_center, btn_y_center;

// Draws a label text: `place` 0 to the left of x (right-aligned), 1 centred on x, 2 to the right of x; any
// other place draws nothing. Colour 95 when lit, else 52. Outside place 1 a text longer than 12 bytes is
// split into two lines at the blank, "-" or "/" that makes them most even, one line height of the standard
// font apart (rounded) and raised by half of it; a text beginning with "-" is drawn on one line without it.
void BTN_util_draw_label(float x, float y, int place, const std::string& text, int lit, float alpha);

// A push button centred at (x, y), w wide (w not above 0: the main text's width + 21), 20 high; its hit box
// includes its edges. `mode` 0 or 2 is a toggle lit by `on` (mode 2 also lights its text); other modes are
// lit only while pressed with the pointer on them. A `note` other than "-" is drawn to its right. Returns 1
// in the frame in which a press that began on this button (same centre) is released over it with no menu
// open; a press and its release within one frame make one click. Draws one DRAW_BUTTON record (x, y, w as
// passed, text the label, note, flag `on`, mode) and then its pieces.
int BTN_action(float x, float y, float w, int on, int mode, std::string label, std::string note);

// The same button drawn inert at half alpha; no hit test, no help.
void BTN_action_dead(float x, float y, float w, std::string label, std::string note);

// A check box (kind 0) or radio box (other kinds) at (x, y), main text to its left, second text to its
// right. A press on it flips *value between 0 and 1 and returns 1.
int BTN_bool(float x, float y, int* value, std::string label, int kind);
// A radio box for one value: a press stores this_value into *value and returns 1.
int BTN_is_int(float x, float y, int* value, int this_value, std::string label);
// Check boxes over a byte, a char and a bool (stored back as 0 or 1).
int BTN_xbyt(float x, float y, unsigned char* value, std::string label);
int BTN_xchr(float x, float y, char* value, std::string label);
int BTN_xbol(float x, float y, bool* value, std::string label);

// One tab of a row along the top of the window, at `column` and `row`: a press stores this_value into
// *selected and returns 1 (even while a menu is open).
int BTN_tab(int column, int row, int* selected, int this_value, std::string label);
