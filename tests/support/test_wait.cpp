/*
 * Polls a condition against a steady-clock deadline, doubling the sleep between tries from 1 ms up
 * to a cap of 10 ms.
 */
#include "tests/support/test_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

bool test_eventually(const std::function<bool()>& condition, int timeout_ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::chrono::milliseconds pause(1);
    while (!condition())
    {
        // Checked after the condition, so the condition is asked at least once even with a timeout
        // of 0.
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 10, 10 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
    return true;
}
