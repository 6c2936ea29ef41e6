#pragma once

#include <string>

// Small numeric helpers shared by every layer.

// A random integer in [lo, hi] from the C library's rand() (seeded from the clock by start-up, so the
// results differ from run to run). lo == hi returns lo without drawing. hi below lo raises the
// assertion alert "int rand range negative!" (mode 3: the program ends). Main thread, like rand().
int int_rand(int lo, int hi);

// Formats `a` and `b` (passed as doubles) with the printf format `format`; the text is cut after 499
// characters. An encoding error gives an empty text.
std::string slow_str(const std::string& format, float a, float b);
