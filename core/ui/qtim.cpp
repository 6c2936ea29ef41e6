/*
 * Defines the global `xtim` and splits seconds into whole hours, minutes and rest: 3725 gives 1,
 * 2, 5.
 */
#include "core/ui/qtim.h"

#include <cmath>

xtim_class xtim;

void xtim_class::xtim_hrs_min_sec(float secs, float* hours, float* minutes, float* seconds)
{
    *hours = std::trunc(secs / 3600.0f);
    *minutes = std::trunc(secs / 60.0f) - std::trunc(*hours * 60.0f);
    *seconds = secs - 3600.0f * *hours - 60.0f * *minutes;
}
