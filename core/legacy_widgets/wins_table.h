#pragma once

// The legacy window table: the title and size of each legacy window id that has its own, and whether the
// user may close the open window. A query of the record `wins` (core/types/hl_wins.h), below every widget
// that draws a window's frame; opening a window (`wins_class::start_win`, core/legacy_widgets/wins.h) applies it.
// Main thread only.

#include "core/types/hl_wins.h"

struct wins_window_entry
{
    int id;
    const char* title; // null: the title is left as it was
    float width, height;
    int closable;
};

// The entry of window `id`, or null for window 0 and ids not listed, which take the screen's size.
const wins_window_entry* wins_table_entry(int id);

// 1 when the open window (`wins.open_win`) may be closed by Return, Escape or its close boxes, else 0.
int can_zap();
