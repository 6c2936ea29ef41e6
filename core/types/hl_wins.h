#pragma once

#include <string>

// The legacy window state: which legacy window is open, with its size and offset in UI units, the screen's
// pixel size, the window-mode settings and the UI scale. The record lives here, at the bottom, so that the
// render layer and the shell read its fields without a link to the legacy UI; the window table and what
// `start_win` does live with the legacy UI (core/legacy_widgets/wins.cpp), which installs it as a hook.
//
// Threads: main thread only.

enum
{
    WIN_NONE = -1,         // before the first frame
    WIN_MAIN = 0,          // the main window
    WIN_ALERT = 994,       // the alert box
    WIN_SAY_SELECT = 996,  // the question about one locally changed file
    WIN_SAY_ABORT = 997,   // a message with two choices
    WIN_MODAL_FIRST = 991, // the ids of the modal screens, behind which the wizard stands still
    WIN_MODAL_LAST = 1006
};

class wins_class
{
public:
    // The main window (0) at 800 by 600 units, windowed at 800 by 600 pixels.
    wins_class();

    // Opens window `id` through the hook of wins_set_start_hook, which every program that links the legacy
    // UI has (core/legacy_widgets/wins.cpp): its size and English title from the window table (the screen's
    // size and the title left as it was for window 0 and ids not in the table), centred on the screen;
    // resets the pointer buttons, the wheel, the open menu and the mouse-over help for it. Without the
    // hook, nothing.
    void start_win(int id);

    int current_id() const { return open_win; }
    float width() const { return win_w; }
    float height() const { return win_h; }
    // The current window's title: the shell record's `mnw.win_title`.
    const std::string& title() const;
    // Retitles the current window: sets `mnw.win_title` (an English text), which the window's fill translates
    // and draws from then on.
    void set_title(const std::string& title);

    int win_id = WIN_MAIN;      // the window on show
    int open_win = WIN_MAIN;    // the open window: what widgets, key routing, menus and the shell test
    int mouse_win = WIN_MAIN;   // the window the last pointer position refers to
    int mouse_gl_window = 0;    // 1 when that position came from the second GL window of a set of two
    float win_x = 0, win_y = 0; // left and bottom edge of the current window in the screen, UI units
    float win_w = 0, win_h = 0; // size of the current window, UI units
    int is_full = 0;            // full-screen mode chosen
    int x_res_wind = 800, y_res_wind = 600;                   // windowed size in pixels
    int x_res_full = 0, y_res_full = 0, hz_full = 0;          // full-screen mode; 0 takes the monitor's
    int scr_w = 0, scr_h = 0;                                 // drawable size in pixels
    float half_scr_w = 0, ref_half_h = 0;                     // written by the pixel layout; not read
    float ref_off_x = 0, ref_off_y = 0;                       // offset of the 1024 by 768 reference area
    float ortho_l = 0, ortho_b = 0, ortho_r = 0, ortho_t = 0; // the full-screen pixel projection box
    float pix_ratio = 0;                                      // written by the pixel layout; not read
    float ui_scale = 0; // pixels per UI unit; 1 once the pixel layout ran
};

extern wins_class wins;

// What start_win does to the record it is called on. The legacy UI installs it at program load
// (core/legacy_widgets/wins.cpp); null removes it.
using wins_start_hook = void (*)(wins_class& record, int id);
void wins_set_start_hook(wins_start_hook hook);
