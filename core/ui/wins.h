#pragma once

// The legacy window table: the title and size of each legacy window id, applied by `wins_class::start_win`.
// The record `wins` itself lives in core/types/hl_wins.h. Main thread only.

#include "core/types/hl_wins.h"
