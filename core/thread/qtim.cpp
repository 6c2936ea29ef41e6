#include "core/thread/qtim.h"

#include "core/types/UTL_clock.h"

#include <cmath>

xtim_class xtim;

void xtim_class::frame_update()
{
    if (m_start < 0)
        m_start = UTL_monotonic_seconds();
    elapsed.store(static_cast<float>(UTL_monotonic_seconds() - m_start));
}

void xtim_class::restart()
{
    m_start = UTL_monotonic_seconds();
    elapsed.store(0.0f);
}

void xtim_class::xtim_hrs_min_sec(float secs, float* hours, float* minutes, float* seconds)
{
    *hours = std::trunc(secs / 3600.0f);
    *minutes = std::trunc(secs / 60.0f) - std::trunc(*hours * 60.0f);
    *seconds = secs - 3600.0f * *hours - 60.0f * *minutes;
}
