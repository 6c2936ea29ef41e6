/*
 * Fills and reads the global colour table `colr`. The constructor writes every range of the
 * default list through col_assign, then builds both gamma ramps from the current gamma; a later
 * change of gamma reaches the ramps only through rebuild_gamma. drawn_colour turns a stored entry
 * into what is drawn, applying the light multipliers and then one of two colour filters. set_pulse
 * rewrites the pulsing entries and the blink level from the clock.
 */
#include "core/TEX/colr.h"

#include <cmath>

colr_class colr;

namespace
{

// Gives entries first to last, inclusive, one colour; {29, 30, ...} sets both 29 and 30.
struct default_colour
{
    int first;
    int last;
    float r, g, b;
};

// Entries not listed stay black.
const default_colour s_defaults[] = {
    {0, 0, 1.0f, 1.0f, 1.0f},     {1, 1, 1.0f, 0.2f, 0.2f},
    {2, 2, 1.0f, 1.0f, 0.2f},     {3, 3, 0.7f, 0.7f, 0.7f},
    {4, 4, 0.8f, 0.0f, 0.0f},     {5, 5, 1.0f, 1.0f, 0.0f},
    {6, 6, 0.3f, 0.3f, 0.3f},     {7, 7, 0.2f, 0.0f, 0.0f},
    {8, 8, 1.0f, 0.8f, 0.2f},     {9, 9, 0.1f, 0.1f, 0.1f},
    {10, 10, 0.0f, 0.8f, 0.0f},   {13, 13, 0.0f, 0.4f, 0.0f},
    {15, 15, 0.4f, 0.4f, 1.0f},   {17, 17, 0.0f, 0.0f, 0.6f},
    {18, 18, 0.5f, 0.55f, 0.6f},  {19, 19, 0.2f, 0.2f, 0.25f},
    {20, 20, 0.9f, 0.9f, 0.9f},   {21, 21, 0.8f, 0.1f, 0.1f},
    {22, 22, 0.88f, 0.88f, 1.0f}, {23, 23, 0.84f, 0.75f, 0.63f},
    {24, 24, 0.9f, 0.9f, 0.9f},   {25, 25, 0.1f, 0.1f, 0.1f},
    {27, 27, 0.9f, 0.9f, 0.9f},   {29, 30, 1.0f, 1.0f, 1.0f},
    {31, 32, 0.9f, 0.9f, 1.0f},   {33, 34, 0.84f, 0.75f, 0.63f},
    {36, 39, 1.0f, 1.0f, 1.0f},   {40, 41, 0.84f, 0.75f, 0.63f},
    {42, 42, 1.0f, 1.0f, 1.0f},   {58, 58, 0.8f, 228.0f / 255.0f, 247.0f / 255.0f},
    {62, 62, 1.0f, 1.0f, 1.0f},   {63, 63, 0.4f, 1.0f, 0.4f},
    {64, 64, 1.0f, 0.4f, 0.4f},   {65, 65, 1.0f, 1.0f, 0.6f},
    {66, 66, 0.7f, 0.7f, 1.0f},   {67, 67, 1.0f, 0.5f, 0.0f},
    {68, 68, 0.8f, 0.8f, 0.8f},   {69, 69, 0.0f, 1.0f, 0.0f},
    {70, 70, 1.0f, 0.2f, 0.2f},   {71, 71, 1.0f, 1.0f, 0.2f},
    {72, 72, 0.4f, 0.4f, 1.0f},   {73, 73, 0.5f, 0.3f, 0.0f},
    {74, 74, 0.5f, 0.5f, 0.5f},   {75, 75, 0.0f, 0.6f, 0.0f},
    {76, 76, 0.6f, 0.2f, 0.0f},   {77, 77, 1.0f, 1.0f, 0.0f},
    {78, 78, 0.2f, 0.2f, 0.8f},   {79, 79, 1.0f, 0.4f, 0.0f},
    {80, 80, 0.2f, 0.2f, 0.2f},   {81, 81, 0.0f, 0.2f, 0.0f},
    {82, 82, 1.0f, 0.0f, 0.0f},   {83, 83, 0.6f, 0.6f, 0.0f},
    {84, 84, 0.15f, 0.15f, 0.6f}, {85, 85, 1.0f, 0.9f, 0.4f},
    {87, 87, 0.0f, 0.1f, 0.0f},   {88, 88, 1.0f, 0.2f, 1.0f},
    {89, 89, 0.5f, 0.0f, 0.5f},   {90, 90, 1.0f, 0.0f, 1.0f},
    {91, 91, 0.0f, 1.0f, 1.0f},   {92, 92, 1.0f, 1.0f, 0.0f},
    {107, 107, 0.5f, 0.5f, 0.4f}, {108, 108, 1.0f, 0.3f, 0.0f},
    {109, 109, 0.5f, 0.5f, 0.4f}, {110, 110, 0.8f, 0.8f, 0.7f},
    {111, 111, 0.0f, 0.6f, 0.2f}, {112, 112, 1.0f, 1.0f, 0.9f},
};

// Multipliers of the level B for the pulsing entries 93 to 98.
const double s_pulse[6][3] = {
    {1.0, 1.0, 1.0}, {1.0, 0.5, 0.0}, {1.0, 0.3, 0.3}, {0.3, 0.3, 1.0}, {0.2, 0.8, 0.2}, {0.7, 0.7, 0.2},
};

// Fills ramp[i] with round(255 * (i / 255)^(numerator / gamma)). At gamma 2.2 the 2.2 ramp has
// exponent 1 and maps each value to itself. The 1.8 ramp has exponent about 0.818 and maps 128 to
// 145 (0.502^0.818 = 0.569, times 255 plus 0.5 = 145.58).
void build_ramp(unsigned char ramp[256], float numerator, float gamma)
{
    const float exponent = numerator / gamma;
    for (int i = 0; i < 256; ++i)
    {
        const float x = static_cast<float>(i / 255.0);
        // Index 0 is set to 0 without calling pow.
        if (x <= 0)
        {
            ramp[i] = 0;
            continue;
        }
        const float v = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(exponent)));
        ramp[i] = static_cast<unsigned char>(static_cast<double>(v) * 255.0 + 0.5);
    }
}

// Moves `from` toward `to` by `step` of the way and keeps the result between the two.
float move_toward(float from, float to, float step)
{
    const float moved = from + step * (to - from);
    const float lo = std::fmin(from, to);
    const float hi = std::fmax(from, to);
    // The clamp keeps a step above 1 from overshooting: from 0.2 toward 1.0 with step 1.2 gives
    // 1.16, which is returned as 1.0.
    return std::fmin(std::fmax(moved, lo), hi);
}

float clamp_unit(float v)
{
    // Floor 0.01 and ceiling 1, so a black entry still gets a level of 0.01 under the red shift
    // and the green monochrome.
    return std::fmin(std::fmax(v, 0.01f), 1.0f);
}

} // namespace

colr_class::colr_class()
{
    for (const default_colour& d : s_defaults)
        for (int i = d.first; i <= d.last; ++i)
            col_assign(i, d.r, d.g, d.b);
    rebuild_gamma();
}

colr_class::~colr_class() = default;

void colr_class::col_assign(int index, float r, float g, float b)
{
    if (index < 0 || index >= COLR_COUNT)
        return;
    rgb[index][0] = r;
    rgb[index][1] = g;
    rgb[index][2] = b;
}

void colr_class::set_lit_arc()
{
    const int sources[3] = {11, 14, 16};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            rgb[59 + k][c] = rgb[sources[k]][c] * rgb[57][c];
}

void colr_class::rebuild_gamma()
{
    build_ramp(gamma_ramp_18, 1.8f, gamma);
    build_ramp(gamma_ramp_22, 2.2f, gamma);
}

void colr_class::drawn_colour(int index, float alpha, float rgba[4]) const
{
    float r = rgb[index][0];
    float g = rgb[index][1];
    float b = rgb[index][2];
    if (index <= COLR_LIT_LAST)
    {
        r *= lit_mult[0];
        g *= lit_mult[2];
        b *= lit_mult[4];
    }
    // The red shift wins over green monochrome. With red_shift 0.3 the step is 0.6, and (0.2, 0.5,
    // 0.5) has level 1.0 and becomes (0.68, 0.2, 0.2). From red_shift 0.5 up the step is at least
    // 1 and the result is (level, 0, 0).
    if (red_shift > 0)
    {
        const float level = clamp_unit(r + g + b);
        const float step = 2 * red_shift;
        r = move_toward(r, level, step);
        g = move_toward(g, 0, step);
        b = move_toward(b, 0, step);
    }
    else if (mono_green != 0)
    {
        // All brightness goes to green, as the clamped sum of the channels.
        g = clamp_unit(r + g + b);
        r = 0;
        b = 0;
    }
    rgba[0] = r;
    rgba[1] = g;
    rgba[2] = b;
    rgba[3] = static_cast<double>(alpha) > 0.99 ? 1.0f : alpha;
}

void colr_class::set_pulse(double seconds)
{
    // B runs from 0.6 to 1.0. At seconds 0 the sine is 0, B is 0.8, and entry 94 becomes (0.8,
    // 0.4, 0).
    const float wave = std::sin(static_cast<float>(15.0 * seconds));
    const float level = static_cast<float>(0.8 + 0.2 * static_cast<double>(wave));
    for (int k = 0; k < 6; ++k)
        col_assign(COLR_PULSE_FIRST + k, static_cast<float>(s_pulse[k][0] * static_cast<double>(level)),
                   static_cast<float>(s_pulse[k][1] * static_cast<double>(level)),
                   static_cast<float>(s_pulse[k][2] * static_cast<double>(level)));
    blink_level = level;
}
