#pragma once

// The colour table: the system's named colours by index, the display gamma and the gamma ramps that the
// picture readers use. One plain global record, `colr`; readers use its fields directly, writers call
// `col_assign` (or store the caret blink level). Main thread, except the ramps and `gamma`, which never
// change after construction and are read by picture loads on any thread.

constexpr int COLR_COUNT = 115;

// Entries 0 to COLR_LIT_LAST are scaled by the light multipliers when drawn; later entries never are.
constexpr int COLR_LIT_LAST = 42;
// The pulsing entries that the frame clock rewrites every frame (white, orange, red, blue, green, yellow).
constexpr int COLR_PULSE_FIRST = 93;
constexpr int COLR_PULSE_LAST = 98;

class colr_class
{
public:
    // Every field zero, the light multipliers 1, the default colours, gamma 2.2 and both ramps.
    colr_class();
    ~colr_class();

    // Sets entry `index` (0 to COLR_COUNT - 1) to (r, g, b), unclamped. An index outside the table is
    // ignored.
    void col_assign(int index, float r, float g, float b);

    // Entries 59, 60 and 61 become entries 11, 14 and 16 times entry 57, channel by channel.
    void set_lit_arc();

    // Recomputes `gamma_ramp_18` and `gamma_ramp_22` from `gamma` (which must be above 0).
    void rebuild_gamma();

    // The colour that a drawing call sends for entry `index` drawn at `alpha`: the light multipliers (entries
    // up to COLR_LIT_LAST), then the red shift, else the green monochrome; an alpha above 0.99 becomes 1.
    // Writes red, green, blue and alpha to `rgba`. `index` must lie in 0..COLR_COUNT - 1.
    void drawn_colour(int index, float alpha, float rgba[4]) const;

    // The frame clock's update at clock time `seconds`: entries 93 to 98 pulse with the level
    // B = 0.8 + 0.2 sin(15 t), which also becomes `blink_level`. Main thread.
    void set_pulse(double seconds);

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
