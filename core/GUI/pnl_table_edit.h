#pragma once

// Helpers of the table's in-cell editing (the clicks, the edit and its keys live in pnl_table_edit.cpp,
// members of `pnl_table`, core/GUI/pnl_table.h). Pure functions, any thread.

// Writes the UTF-8 bytes of a code point to `out` (room for 4) and returns their count (1 up to U+007F,
// 2 up to U+07FF, 3 up to U+FFFF, 4 up to U+10FFFF; a surrogate is written as U+FFFD, as the engine writes
// it); 0 for a negative code point or one above U+10FFFF.
int pnl_encode_utf8(int code_point, char* out);

// One step of the Tab walk over a grid of `columns` x `rows` (row 0 lowest). Forwards: the next column,
// past the last one column 0 of the row below, below row 0 the top row. Backwards: the previous column,
// before column 0 the last column of the row above, above the top row row 0. An empty grid stays put.
void pnl_tab_step(int& column, int& row, int columns, int rows, bool backwards);
