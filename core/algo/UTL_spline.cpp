#include "core/algo/UTL_spline.h"

const char* const k_interp_mode_strings_file[2] = {"CUBIC_AVG", "LINEAR"};
const char* const k_interp_mode_string_popup_menu = "Cubic-Linear";

void cspline::set_coeff(float p0, float m0, float p1, float m1)
{
    // The slope sum is a float addition and the rest is carried in double and rounded once: that order
    // fixes the last bit of every coefficient.
    const float slopes = m0 + m1;
    c3 = static_cast<float>(static_cast<double>(slopes) + 2.0 * p0 - 2.0 * p1);
    c2 = static_cast<float>(-3.0 * p0 + 3.0 * p1 - 2.0 * m0 - m1);
    c1 = m0;
    c0 = p0;
}
