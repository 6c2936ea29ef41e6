// labels: unit
#include "core/algo/UTL_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

static double value_at(const cspline& s, double t)
{
    return ((s.c3 * t + s.c2) * t + s.c1) * t + s.c0;
}

static double slope_at(const cspline& s, double t)
{
    return (3.0 * s.c3 * t + 2.0 * s.c2) * t + s.c1;
}

TEST(Cspline, StartsAtZero)
{
    const cspline s;
    EXPECT_EQ(s.c3, 0.0f);
    EXPECT_EQ(s.c2, 0.0f);
    EXPECT_EQ(s.c1, 0.0f);
    EXPECT_EQ(s.c0, 0.0f);
}

// The Hermite basis: the value is p0 at t = 0 and p1 at t = 1, the slope m0 and m1 there; for values
// that are exact in float the coefficients are exact too.
TEST(Cspline, MeetsItsEndValuesAndSlopes)
{
    std::mt19937 gen(8);
    std::uniform_int_distribution<int> small(-64, 64);
    for (int n = 0; n < 200; ++n)
    {
        const float p0 = small(gen) / 4.0f, m0 = small(gen) / 8.0f, p1 = small(gen) / 4.0f,
                    m1 = small(gen) / 8.0f;
        cspline s;
        s.set_coeff(p0, m0, p1, m1);
        EXPECT_EQ(value_at(s, 0.0), p0);
        EXPECT_EQ(value_at(s, 1.0), p1);
        EXPECT_EQ(slope_at(s, 0.0), m0);
        EXPECT_EQ(slope_at(s, 1.0), m1);
    }
}

TEST(Cspline, SmoothStepAndStraightLine)
{
    cspline step;
    step.set_coeff(0, 0, 1, 0);
    EXPECT_EQ(step.c3, -2.0f);
    EXPECT_EQ(step.c2, 3.0f);
    EXPECT_EQ(step.c1, 0.0f);
    EXPECT_EQ(step.c0, 0.0f);
    EXPECT_EQ(value_at(step, 0.5), 0.5);

    for (float a : {-3.5f, 0.0f, 12.25f})
        for (float slope : {-2.0f, 0.5f, 7.0f})
        {
            cspline line;
            line.set_coeff(a, slope, a + slope, slope);
            EXPECT_EQ(line.c3, 0.0f);
            EXPECT_EQ(line.c2, 0.0f);
            EXPECT_EQ(line.c1, slope);
            EXPECT_EQ(line.c0, a);
        }
}

// The slope sum is rounded to float before the rest is added in double: with slopes whose float sum
// loses bits the coefficient shows it.
TEST(Cspline, SlopeSumIsAddedInFloat)
{
    const float m0 = 16777216.0f, m1 = 1.0f; // 2^24 + 1 is not a float
    cspline s;
    s.set_coeff(0.0f, m0, 0.5f, m1);
    const float slopes = m0 + m1;
    EXPECT_EQ(s.c3, static_cast<float>(static_cast<double>(slopes) + 0.0 - 1.0));
    EXPECT_EQ(s.c2, static_cast<float>(1.5 - 2.0 * m0 - m1));
}

TEST(InterpModes, FileKeywordsAndMenuLabels)
{
    EXPECT_EQ(sizeof(k_interp_mode_strings_file) / sizeof(k_interp_mode_strings_file[0]), 2u);
    EXPECT_STREQ(k_interp_mode_strings_file[0], "CUBIC_AVG");
    EXPECT_STREQ(k_interp_mode_strings_file[1], "LINEAR");
    EXPECT_STREQ(k_interp_mode_string_popup_menu, "Cubic-Linear");
}
