#pragma once

#include <vector>

// What the window benchmarks share: their clocks, a median, the legacy scene they draw, and opening the
// shell's first window ready for 2-D drawing. Main thread only.

// Milliseconds on the monotonic clock, and of the calling thread's processor time.
double bench_wall_ms();
double bench_thread_cpu_ms();

// The middle value (the upper one of an even count); 0 for none.
double bench_median(std::vector<double> values);

// One frame of the legacy look: background, two panels with their borders, 40 glyph-sized quads and 200
// rectangles in the colours of the legacy widgets (colour-table entries 44 to 49).
void bench_draw_legacy_frame();

// Brings the shell's first window up with the vertex buffer and the draw context and without textures
// (MACIBM_start without the program's own steps) and selects the window for 2-D drawing. A window size above
// 0 is asked for first (a size larger than the monitor is clamped to it). False, after a line on standard
// error naming `program`, when there is no DISPLAY; false when the window could not be made.
bool bench_open_first_window(const char* program, int width = 0, int height = 0);
