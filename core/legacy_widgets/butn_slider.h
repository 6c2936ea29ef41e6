#pragma once

#include <string>

// Sliders, scroll bars and the heading dial of the legacy UI. Held clicks on sliders and scroll bars repeat
// on the frame clock's five-per-second tick.
// Each call draws its control for this frame in the current legacy window (UI units, y up), tests the pointer
// and buttons of `mnw` and returns what the user did in this frame; nothing is kept between frames but the
// few statics named below. Main thread only, while the current window is drawn.

// A vertical slider of `slot` (0 to 3; another slot is the assertion alert "Too many sliders!", except that
// a negative slot only draws) on the line x from y1 to y2 with step arrows beyond both ends: min at the
// top, max at the bottom. Returns 1 while its thumb is dragged.
int BTN_vert_slider(int slot, float x, float y1, float y2, int min, int max, int* value);

// A horizontal slider from x to x + w on the line y with a bar filled in `fill_colour` (86: no fill) from
// the value at its left end `vleft` to the one at its right end `vright`. Returns 1 in a frame in which the
// pointer set the value.
int BTN_horz_slider(float x, float y, float w, int fill_colour, float vleft, float vright, float* value,
                    int active, std::string label, std::string caption);

// Scroll bars with arrows, page areas and a proportional thumb: value 0 at the bottom (left) to max at the
// top (right); `page` is the page step and the thumb's share. Return whether the value changed this frame.
bool BTN_vert_scrollbar(float x, float y1, float y2, int max, int page, int* value);
bool BTN_horz_scrollbar(float y, float x1, float x2, int max, int page, int* value);

// A compass dial centred at (x, y) whose needle shows *heading (degrees); holding the button near it turns
// the heading towards the pointer.
void plot_dir(float x, float y, float* heading, int style, std::string left_text, std::string right_text);

// base^power keeping the sign of the base; 0 for a base of 0 or not a number.
float xpow(float base, float power);
