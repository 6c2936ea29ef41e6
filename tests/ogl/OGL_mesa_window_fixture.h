#pragma once

#include <vector>

// The real window of the GL tests that draw on the X server of DISPLAY (Mesa under Xvfb) and read the
// frame back. Main thread; one window per test program.

constexpr int MESA_W = 800, MESA_H = 600;

// Opens the display and the main window and makes its context current, with an alert recorder that prints
// the box and ends the program (a failed build must fail the test, not wait on a box). With `textures`
// the texture manager is started too; with `stream` the shared streaming buffer that start-up makes right
// after the first window (flat shapes draw nothing without it); with `draw_context` the shared draw context
// (g_draw_context) at start-up's size, as the program has. False, with nothing opened, when no X server is
// named.
bool mesa_window_open(bool textures, bool stream, bool draw_context = false);

// Closes what mesa_window_open opened (the draw context first; the manager's built-in textures go while
// their context lives). Nothing when it opened nothing.
void mesa_window_close();

// A 2D frame of MESA_W by MESA_H units, one unit a pixel, with the window offset at 0.
void mesa_window_2d();

// Clears the colour buffer to the grey `grey` (0 black, 1 white).
void mesa_window_clear(float grey);

// The frame buffer as RGBA bytes, bottom row first.
std::vector<unsigned char> mesa_window_read();
