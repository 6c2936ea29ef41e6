#pragma once

// Opening a legacy window: `wins_class::start_win` (with the record `wins` in core/types/hl_wins.h) runs the
// hook installed here, which applies the window table (core/legacy_widgets/wins_table.h, included for its
// callers) and resets what the widgets keep per window: the focus ring, the mouse-over help, the open menu
// and the pointer buttons. The pointer position (`mnw`, relative to the current window) is moved to the new
// window's origin, so that it still names the same place on the screen.
// Main thread only.

#include "core/legacy_widgets/wins_table.h"
