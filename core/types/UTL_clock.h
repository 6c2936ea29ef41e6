#pragma once

#include <cstdint>
#include <ctime>

// Readings of the monotonic clock (CLOCK_MONOTONIC), the one clock for durations, time-outs and
// deadlines: it never jumps when the wall clock is set. Its zero is arbitrary, so only differences of two
// readings (or a deadline built from one) mean anything. Each reading is 0 (or a zero timespec) when the
// clock cannot be read. Any thread; never blocks.

// The clock as it is, for absolute deadlines of waits that take a CLOCK_MONOTONIC time (sem_clockwait).
timespec UTL_monotonic_timespec();

// Whole microseconds: seconds times 1,000,000 plus nanoseconds divided by 1000.
int64_t UTL_monotonic_us();

// Seconds with their fraction.
double UTL_monotonic_seconds();
