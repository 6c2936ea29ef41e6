#pragma once

// The shell's part of the window layer: opening the display, the first window with its GL capability
// detection, and the delegates that carry window events into the frame. The program calls the two steps
// right after MACIBM_init; tools that drive the engine without a window never do. Main thread.

struct WIN_ogl_window;

// The legacy window's size; a smaller screen gets a window clamped to it.
constexpr int MAIN_WINDOW_WIDTH = 800;
constexpr int MAIN_WINDOW_HEIGHT = 600;

// Opens the display and installs the application delegate with its watches. Without a display the
// window layer has already printed "cannot open display" on standard error: the program shuts down
// (MACIBM_finishup) and ends with status 1 before any GL work.
void MACIBM_open_display();

// Creates the first window (MAIN_WINDOW_WIDTH x MAIN_WINDOW_HEIGHT, clamped to the screen, not
// resizable), installs the shell's window delegate and the GL layer's platform hooks, and detects the GL
// capabilities (which write the hardware report to the log and may raise the requirement alert). When no
// window can be made the window layer has printed why, and the program shuts down and ends with status 1.
// Returns the window; it lives until the process ends.
WIN_ogl_window* MACIBM_open_main_window();

// The first window, or null before MACIBM_open_main_window.
WIN_ogl_window* MACIBM_main_window();

// The size of a window on a screen of screen_width x screen_height: the wanted size, clamped to it.
void MACIBM_clamp_window_size(int screen_width, int screen_height, int* width, int* height);
