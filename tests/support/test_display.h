#pragma once

#include <string>

// The X server check of the window test programs (CTest label xvfb), which link test_display.cpp: the test
// main calls it before any test runs, and a program whose X server does not answer fails at once with the
// reason, instead of crashing in its first window call or skipping every test (a skip counts as a pass).
// True, with the message for standard error in `why`, when DISPLAY is unset or empty or its X server cannot
// be opened. Main thread, before any test.
bool test_display_missing(std::string* why);
