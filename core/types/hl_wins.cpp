#include "core/types/hl_wins.h"

wins_class wins;

// Leaves `mnw` alone: the other records of this layer may not be made yet while `wins` is.
wins_class::wins_class() : win_w(800), win_h(600) {}
