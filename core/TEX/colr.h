#pragma once

// The colour table: the system's named colours by index, the display gamma and the gamma ramps that the
// picture readers use. One plain global record, `colr`; readers use its fields directly, writers call
// `col_assign` (or store the caret blink level). Main thread, except the ramps and `gamma`, which never
// change after construction and are read by picture loads on any thread.

constexpr int COLR_COUNT = 115;

class colr_class
{
public:
    colr_class();

    // Sets entry `index` (0 to COLR_COUNT - 1) to (r, g, b).
    void col_assign(int index, float r, float g, float b);

    float gamma = 2.2f;                     // display gamma
    unsigned char gamma_ramp_18[256] = {};  // a channel of a picture made for gamma 1.8, at the display gamma
    unsigned char gamma_ramp_22[256] = {};  // a channel of a picture made for gamma 2.2, at the display gamma
    float rgb[COLR_COUNT][3] = {};          // the colours, channels nominally 0..1, stored unclamped
    float lit_mult[6] = {1, 1, 1, 1, 1, 1}; // light multipliers; red, green, blue at 0, 2 and 4
    int mono_green = 0;                     // green-monochrome switch
    float blink_level = 0;                  // caret blink level, rewritten every frame by the frame clock
    float red_shift = 0;                    // red-shift amount
};

extern colr_class colr;
