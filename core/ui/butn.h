#pragma once

// The label split lives with the translation code, which also uses it (core/files/UTL_label.h).
#include "core/files/UTL_label.h"

#include <string>

// Nothing reaches the screen yet: the drawing calls below only reach the draw recorder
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

// Draws a horizontally stretchable frame of `kind` (1 to 13) centred at (x, y) of the current legacy window,
// `width` units wide, in colour-table colour `colour` at `alpha` (a DRAW_FRAME1 record). Main thread.
void BTN_frame1(int kind, float x, float y, float width, int colour, float alpha);

// Draws a box panel of `kind` (14 to 23) with its bottom-left corner at (x, y) of the current legacy window,
// `width` by `height` units, with `title` (none when empty) at `alpha` (a DRAW_FRAME2 record). Main thread.
void BTN_frame2(int kind, float x, float y, float width, float height, std::string title, float alpha);
