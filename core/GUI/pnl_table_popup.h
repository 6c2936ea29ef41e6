#pragma once

// Helpers of the table's pop-up lists (the lists and the row drag live in pnl_table_popup.cpp, members of
// `pnl_table`, core/GUI/pnl_table.h). Pure functions, any thread.

// The margin around a list's lines on every side, in pixels.
constexpr float k_pnl_popup_margin = 12.0f;

// Moves a box (left, bottom, right, top) to keep it on a screen of `width` x `height`: off the right edge,
// then off the left one; off the top edge, then off the bottom one. The box keeps its size.
void pnl_keep_box_on_screen(float* box, int width, int height);
