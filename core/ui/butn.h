#pragma once

// The label split lives with the translation code, which also uses it (core/files/UTL_label.h).
#include "core/files/UTL_label.h"

#include <string>

// Nothing reaches the screen yet: the two drawing calls below only reach the draw recorder
// (core/OGL/OGL_record.h), which is what a frame's tests look at.

// Draws a push button with `label` centred at (x, y) of the current legacy window, `width` units wide (0 or
// less: the label's width + 21); a `note` of "-" draws no note beside it. `on` and `mode` select the
// button's look. Its hit box spans the width and 10 units above and below y (left and bottom edges
// included, right and top edges not, so that buttons side by side never share a point). Returns 1 in the
// frame in which a click that began in the hit box was released in it (the primary button's entries of
// `mnw` after the frame's event pass), else 0. Main thread.
int BTN_action(float x, float y, float width, int on, int mode, std::string label, std::string note);

// Fills the current legacy window with its background panel and title; kind 24 adds no inner panel.
// Main thread.
void BTN_fillwin(int flag, int kind);

// Draws a sub-window frame of panel kind `panel_kind` in the current legacy window with its left and bottom
// edges at (x, y), `width` by `height` units and `title` on top. A negative x, width or height takes the
// default margin of SUBWIN_MARGIN units from the window's edges (the top margin leaves room for the
// window's title, SUBWIN_TITLE_ROOM units); a negative y takes SUBWIN_MARGIN. Stores the frame's far
// corner, its right and top edges plus SUBWIN_MARGIN, in `out_x` and `out_y` (either may be null). The
// first argument is not used. Main thread.
constexpr float SUBWIN_MARGIN = 10.0f;
constexpr float SUBWIN_TITLE_ROOM = 30.0f;
void BTN_subwin(float unused, int panel_kind, float x, float y, float width, float height, std::string title,
                float* out_x, float* out_y);

// Draws a radio button with `label` whose box's left edge is at x, centred on y, shown chosen while
// `*value` is `choice`. A click that began and ended on it (the box and the label, 10 units above and below
// y) sets `*value` to `choice`. Main thread.
void BTN_is_int(float x, float y, int* value, int choice, std::string label);
