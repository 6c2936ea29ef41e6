#pragma once

// The screen's modes, through the window system's resize-and-rotate extension where the server offers it.
// The screen's mode is never changed: a request only records the starting mode. Every monitor argument
// is ignored (one monitor, the default screen). Main thread.

// Always 1.
int UTL_count_monitors();

// Calls `callback`(width, height, 32, rate) for every size of the screen and, per size, every rate, in
// the server's order. Nothing without the extension or without a display.
void UTL_get_all_monitor_modes(int monitor, void (*callback)(int width, int height, int depth, int refresh));

// Records the screen's starting mode the first time it succeeds and returns 1; the requested mode is not
// applied. 0 without the extension or without a display.
int UTL_set_monitor_res(int monitor, int width, int height, int depth, int refresh);

// Once a starting mode is recorded, asks for it again (which changes nothing); otherwise nothing.
void UTL_restore_monitor_res(int monitor);

// The screen's position (0, 0), size and default depth; each pointer may be null and `refresh` is never
// written. Without a display the size and depth are left as they are.
void UTL_get_monitor_res(int monitor, int* x, int* y, int* width, int* height, int* depth, int* refresh);

// The starting mode as recorded (all 0 until UTL_set_monitor_res succeeds), for tests.
void UTL_get_original_monitor_res(int* width, int* height, int* depth, int* refresh);
