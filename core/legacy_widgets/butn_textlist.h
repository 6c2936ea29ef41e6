#pragma once

#include <string>

// Drop-down text lists of the legacy UI, whose pop-up is the menu table's (core/legacy_widgets/mbar.h).
// Each call draws its control for this frame in the current legacy window (UI units, y up), tests the pointer
// and buttons of `mnw` and returns what the user did in this frame; nothing is kept between frames but the
// few statics named below. Main thread only, while the current window is drawn.

// A row of the pop-up list drawn as a thin separator.
extern const std::string k_separator;

// One row of `BTN_textlist_any`'s array; the array ends at the first row with an empty text.
struct textlist_item_t
{
    int value;
    std::string text;
};

// A drop-down list showing item *selection of `text` cut at `separator` (one byte) at (x, y), centred on x,
// with the label's main text to its left and second text to its right. A press on it opens the pop-up list
// of the menu table (core/legacy_widgets/mbar.h) under it; returns 1 in the frame in which a row was picked there,
// with the row stored in *selection. *selection is clamped into the items and written back every frame. A "|"
// in `text` is a programming error (assertion alert, which ends the program): text from outside goes through
// `BTN_textlist_safe_item` first.
int BTN_textlist(float x, float y, int* selection, std::string text, std::string label, char separator);

// `BTN_textlist` over an array of rows: *value is the `value` of the shown row (the first row's when no row
// that is not a separator has it), stored back every frame.
int BTN_textlist_any(float x, float y, int* value, const textlist_item_t* items, std::string label);

// `text` made safe as one item of a drop-down list cut at `separator`: every "|" becomes a broken bar
// ("\u00A6") and every `separator` a blank, so that a name from outside (a folder) is shown as one item.
std::string BTN_textlist_safe_item(const std::string& text, char separator);
