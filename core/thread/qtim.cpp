#include "core/thread/qtim.h"

#include <cmath>
#include <time.h>

xtim_class xtim;

static double monotonic_seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void xtim_class::frame_update()
{
    if (m_start < 0)
        m_start = monotonic_seconds();
    elapsed.store(static_cast<float>(monotonic_seconds() - m_start));
}

void xtim_class::restart()
{
    m_start = monotonic_seconds();
    elapsed.store(0.0f);
}

void xtim_class::xtim_hrs_min_sec(float secs, float* hours, float* minutes, float* seconds)
{
    *hours = std::trunc(secs / 3600.0f);
    *minutes = std::trunc(secs / 60.0f) - std::trunc(*hours * 60.0f);
    *seconds = secs - 3600.0f * *hours - 60.0f * *minutes;
}
