#pragma once

// The shell's part of the window layer: opening the display, the first window of the window set `cons`
// (core/OGL/OGL_window_set.h) with its GL state, and the delegates that carry window events into the frame.
// The program calls these right after MACIBM_init; tools that drive the engine without a window never do.
// Main thread.

struct WIN_ogl_window;

// The legacy window's size; a smaller screen gets a window clamped to it.
constexpr int MAIN_WINDOW_WIDTH = 800;
constexpr int MAIN_WINDOW_HEIGHT = 600;

// Opens the display, installs the application delegate with its watches and installs the window
// operations and GL entry-point lookup the render layer uses. Without a display the window layer has
// already printed "cannot open display" on standard error: the program shuts down (hl_shell_finishup of
// core/types/hl_shell.h, MACIBM_finishup once MACIBM_init has run) and ends with status 1 before any GL work.
void MACIBM_open_display();

// Creates window 0 of the window set (`cons.cons_make(0)`): the legacy state's window size (800 x 600
// from start-up), centred on the monitor and clamped to a smaller one, not resizable, with the shell's
// window delegate, GL capability detection (which writes the hardware report to the log and may raise
// the requirement alert), the standard GL state and the main thread's GL state record; then computes the
// pixel layout (OGL_pix_specs). False, with nothing made, when the window cannot be created (the window
// layer has printed why); the caller raises its alert.
bool MACIBM_make_first_window();

// MACIBM_make_first_window, ending the program with status 1 after the shutdown when it fails. Returns the
// window; it lives until MACIBM_close_windows.
WIN_ogl_window* MACIBM_open_main_window();

// The first window, or null when it does not exist.
WIN_ogl_window* MACIBM_main_window();

// Destroys every window of the set with its delegate (window 1 first). Safe when none exists.
void MACIBM_close_windows();
