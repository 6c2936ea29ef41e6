#pragma once

// One segment of a cubic Hermite spline as polynomial coefficients: the value at parameter t (0 at the
// start, 1 at the end) is c3 t^3 + c2 t^2 + c1 t + c0.
struct cspline
{
    float c3 = 0;
    float c2 = 0;
    float c1 = 0;
    float c0 = 0;

    // The segment that starts at value p0 with slope m0 and ends at value p1 with slope m1 (slopes per
    // unit of t).
    void set_coeff(float p0, float m0, float p1, float m1);
};

// Interpolation modes of curves: 0 cubic, 1 linear. The keywords that files use, indexed by mode.
extern const char* const k_interp_mode_strings_file[2];
// The pop-up menu's labels of the modes in mode order, joined by "-".
extern const char* const k_interp_mode_string_popup_menu;
