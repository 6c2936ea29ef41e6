#pragma once

#include <string>
#include <vector>

// Keeps the legacy window state's screen geometry (`wins`) in step with the GL windows: the live resize,
// windowed and full-screen presentation, the list of monitor modes for a settings screen and the screen
// size. The screen's own mode is never changed. Main thread.

struct monitor_res_struct
{
    int width = 0;
    int height = 0;
    int depth = 0;
    int refresh = 0;
    std::string name;
};

// The offered modes; empty until MACIBM_find_monitor_modes, then the default entry first.
extern std::vector<monitor_res_struct> g_res_vec;

// The window now has width x height pixels: stores it (and, when windowed, as the windowed size),
// recomputes the pixel layout and opens the current legacy window again for the new size. A zero side is
// ignored.
void MACIBM_live_resize(int width, int height);

// 0 windowed, 1 full screen, 2 full screen again even when already full screen; nothing when the mode is
// the current one.
void MACIBM_go_full_screen(int mode);

// 0: back to windowed. Otherwise, in full screen, applies the screen size again.
void MACIBM_setres(int flag);

// The screen's size and depth; `refresh` is not written, so the caller initialises it.
void MACIBM_get_res_now(int& width, int& height, int& depth, int& refresh);

// A non-zero size: whether the request was accepted (the mode itself stays). 0 x 0: the starting mode
// again; true.
bool MACIBM_set_monitor_res(int width, int height, int depth, int refresh);

// Rebuilds g_res_vec: the default entry, then every screen mode add_mode_if_needed accepts.
void MACIBM_find_monitor_modes();

// Appends a mode of at least 1024 x 720, depth 32 and a rate of 0, 60, 70, 72, 75, 80, 85, 90, 100 or
// 140 Hz, unless an entry of the same name is listed already.
void add_mode_if_needed(int width, int height, int depth, int refresh);

// The index of the entry that matches the picked full-screen mode, or the number of entries when none.
int MACIBM_get_picked_mode();

// Picks entry `index` (at most the number of entries; the number itself picks nothing) and tells whether
// the picked mode changed.
bool MACIBM_set_picked_mode(int index);

// Flag set: GL window `index` is an ordinary window; clear: full screen through the window manager.
void MACIBM_make_window_draggable(int index, int flag);
