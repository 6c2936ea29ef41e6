// labels: unit
#include "core/types/UTL_clock.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The three readings are one clock: taken in turn they never go backwards, whatever the unit.
TEST(MonotonicClock, ReadingsInEveryUnitAreOneClockThatAdvances)
{
    const timespec first = UTL_monotonic_timespec();
    const double seconds = UTL_monotonic_seconds();
    const int64_t micro = UTL_monotonic_us();
    const double later = UTL_monotonic_seconds();
    const int64_t first_us = static_cast<int64_t>(first.tv_sec) * 1000000 + first.tv_nsec / 1000;
    EXPECT_GT(first_us, 0);
    EXPECT_LE(first_us, static_cast<int64_t>(seconds * 1e6) + 1);
    EXPECT_LE(seconds * 1e6, static_cast<double>(micro) + 1);
    EXPECT_LE(static_cast<double>(micro), later * 1e6 + 1);

    usleep(20000);
    EXPECT_GE(UTL_monotonic_us() - micro, 20000);
    EXPECT_GE(UTL_monotonic_seconds() - later, 0.02);
}
