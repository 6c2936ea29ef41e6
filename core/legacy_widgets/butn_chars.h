#pragma once

#include <string>

// The character-code field of the legacy UI: a fixed-length code of upper-case letters, digits, blanks and
// "-" in the caller's char buffer, one character per cell 10 units wide with an up arrow above and a down
// arrow below. A click on the cells focuses the field and makes the clicked cell the hot cell; typed
// letters, digits, "-" and blanks go into the hot cell (upper-cased) and move it on; Left and Right move the
// hot cell, Up and Down step its character through the alphabet " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-"
// (wrapping around), as clicks on a cell's arrows do. A character outside the alphabet steps as "0".
//
// x, y: the field's anchor in UI units of the current legacy window; `buf` holds at least `n` characters and
// is changed in place (nothing happens for n below 1); `label` is "main{help". Main thread only, inside the
// frame's drawing.
void BTN_chars(float x, float y, char* buf, int n, std::string label);
