#pragma once

// The legacy window table: the title and size of each legacy window id, applied by `wins_class::start_win`,
// and whether the user may close the open window. The record `wins` itself lives in core/types/hl_wins.h.
// Main thread only.

#include "core/types/hl_wins.h"

// 1 when the open window (`wins.open_win`) may be closed by Return, Escape or its close boxes, else 0.
int can_zap();
