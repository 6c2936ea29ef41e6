#pragma once

// The shell as start-up brings it up with a window, for the window tests of the legacy widgets.
//
// `legacy_window_open` does nothing and returns false when no X server is named (DISPLAY unset).
// Otherwise, with English as the language, it brings up the shell's first window at `width` by `height`
// with its shared buffers and the texture manager (MACIBM_start without the program's own steps), fills
// the lookup tables, takes the interface sheet's colours, starts legacy window -1 and sets `ogl_inited`,
// then loads both picture sheets (451 and 452: RGBA, clamped at the edges, at full size whatever the
// resolution setting). False when the window, the colours or either sheet could not be had.
// Call it once per test program, from SetUpTestSuite.
//
// `legacy_window_close` removes the frame procedure, hands back the manager's start-up textures and both
// sheets, kills the shared buffers and the legacy shader and closes the windows. Call it only after an open
// that returned true.
bool legacy_window_open(int width, int height);
void legacy_window_close();
