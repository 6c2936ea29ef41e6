#pragma once

#include <functional>

// The longest a test waits for something that should happen: long enough for a loaded machine (the
// sanitizer builds run many tests at once), short enough that a fault fails the test instead of hanging it.
constexpr int TEST_WAIT_MS = 20000;

// Asks `condition` until it answers true: at once, then at intervals that grow from 1 ms to 10 ms. True
// as soon as it does; false when `timeout_ms` have passed without it. `condition` runs on the calling
// thread and may have effects (take a sample, call a poll function).
bool test_eventually(const std::function<bool()>& condition, int timeout_ms = TEST_WAIT_MS);
