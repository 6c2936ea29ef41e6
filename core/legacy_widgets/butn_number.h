#pragma once

#include <string>

// Numeric entry fields of the legacy UI: a float shown as a row of digit cells 10 units wide, each with an up
// arrow above and a down arrow below. Clicking an arrow steps its cell's place value; clicking the cells
// focuses the field, after which typed digits replace the selected cell's digit (moving on to the next
// cell), Left and Right move between cells, Up and Down step the selected cell, and "+" and "-" set the
// sign. Every frame the value is brought into [min, max], into what the cells can show and onto its
// decimals. x is the left edge of the first cell and y the text baseline, in UI units of the current legacy
// window; `label` is "main|second{help" (main left of the cells, second right of them). Each call returns 1
// in a frame in which a key or a click changed the value (clamping and rounding alone do not count).
// `digits` beyond 10 show no more than 10 cells' worth; negative digits count as 0.
//
// Main thread only, inside the frame's drawing.

int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  std::string label, const char* unit = nullptr);
// At grid position (i, j): x = 75 i + 75 - 10 digits, y = 56 j.
int BTN_flt_rangeij(float i, float j, float* value, int digits, int decimals, float min, float max,
                    std::string label);
// An int with 0 decimals; the int receives the value truncated toward zero every frame.
int BTN_int_range(float x, float y, int* value, int digits, float min, float max, std::string label);
// A double, written back only in a frame in which the value changed.
int BTN_dob_range(float x, float y, double* value, int digits, int decimals, float min, float max,
                  std::string label);
// The range is what the cells can show, negative only when `negative` is set.
int BTN_flt(float x, float y, float* value, int digits, int decimals, int negative, std::string label);
int BTN_fltij(float i, float j, float* value, int digits, int decimals, int negative, std::string label);
void BTN_weight(float x, float y, float* value, int digits, int decimals, std::string label);
// A double, written back (rounded to float) every frame.
int BTN_dob(float x, float y, double* value, int digits, int decimals, int negative, std::string label);
// An int of 1 to 10 digits; the int receives the value truncated toward zero every frame.
int BTN_int(float x, float y, int* value, int digits, int negative, std::string label);
// A position along `axis` ("x", "y", "z"; "-" leaves the label alone): the help text is completed into a
// sentence about the reference point.
int BTN_xyz(float x, float y, float* value, float min, float max, std::string label, char axis, int digits,
            int decimals, const char* unit);
int BTN_xyz(float x, float y, float* value, int negative, std::string label, char axis, int digits,
            int decimals, const char* unit);
// Longitude (`first`) and latitude (`second`) in degrees and minutes, in two rows below y (y moves down by
// 100). Returns 1 when any of the four fields changed.
int enter_lat_lon(float x, float* y, float* first, float* second);
// A read-only number in a field box; no arrows, no focus.
void BTN_display_number(float x, float y, float value, int digits, int decimals, std::string label,
                        int charset);

// The largest value `digits` cells with `decimals` decimals show: (10^digits - 1) / 10^decimals; 0.09 /
// 10^decimals for 0 digits; 0 beyond 10 digits.
float BTN_number_capacity(int digits, int decimals);
