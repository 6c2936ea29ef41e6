/*
 * Reads CLOCK_MONOTONIC and converts the reading to microseconds or to fractional seconds.
 */
#include "core/types/UTL_clock.h"

timespec UTL_monotonic_timespec()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return timespec{};
    return now;
}

int64_t UTL_monotonic_us()
{
    const timespec now = UTL_monotonic_timespec();
    // For example, 2 s and 1,500,000 ns give 2,001,500.
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

double UTL_monotonic_seconds()
{
    const timespec now = UTL_monotonic_timespec();
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
