// The colour table: defaults, gamma ramps, the drawn-colour rule and the pulsing entries.
#include "core/TEX/colr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct ramp_case
{
    int in;
    int out;
};

TEST(colr, fresh_table_has_gamma_22_and_its_ramps)
{
    // A fresh table is expected to use display gamma 2.2, which makes the 2.2 ramp the identity.
    colr_class table;
    EXPECT_EQ(table.gamma, 2.2f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table.gamma_ramp_22[i], i) << i;
    // The expected values fit 255 × (i / 255)^(1.8 / 2.2), rounded: 128 gives 145.1 → 145, 64
    // gives 82.3 → 82, and 1 gives 2.7 → 3.
    const ramp_case cases[] = {{0, 0},    {1, 3},     {2, 5},     {8, 15},    {16, 26},   {32, 47},  {64, 82},
                               {96, 115}, {128, 145}, {160, 174}, {192, 202}, {224, 229}, {255, 255}};
    for (const ramp_case& c : cases)
        EXPECT_EQ(table.gamma_ramp_18[c.in], c.out) << c.in;
}

TEST(colr, rebuild_gamma_follows_the_display_gamma)
{
    colr_class table;
    table.gamma = 1.8f;
    // rebuild_gamma recomputes both ramps from the new gamma, so the 1.8 ramp becomes the
    // identity.
    table.rebuild_gamma();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table.gamma_ramp_18[i], i) << i;
    // A picture made for 2.2 shown at 1.8 gets darker mid-tones; the ends stay put.
    EXPECT_EQ(table.gamma_ramp_22[0], 0);
    EXPECT_EQ(table.gamma_ramp_22[255], 255);
    EXPECT_LT(table.gamma_ramp_22[128], 128);
    // The ramp must be non-decreasing, so a brighter input never maps darker.
    for (int i = 1; i < 256; ++i)
        ASSERT_LE(table.gamma_ramp_22[i - 1], table.gamma_ramp_22[i]);
}

TEST(colr, default_colours_and_untouched_fields)
{
    colr_class table;
    struct entry
    {
        int index;
        float r, g, b;
    };
    const entry entries[] = {
        {0, 1, 1, 1},   {8, 1, 0.8f, 0.2f},
        {11, 0, 0, 0},  {18, 0.5f, 0.55f, 0.6f},
        {30, 1, 1, 1},  {32, 0.9f, 0.9f, 1},
        {39, 1, 1, 1},  {41, 0.84f, 0.75f, 0.63f},
        {43, 0, 0, 0},  {58, 0.8f, 228.0f / 255, 247.0f / 255},
        {62, 1, 1, 1},  {67, 1, 0.5f, 0},
        {86, 0, 0, 0},  {93, 0, 0, 0},
        {106, 0, 0, 0}, {112, 1, 1, 0.9f},
        {114, 0, 0, 0},
    };
    for (const entry& e : entries)
    {
        EXPECT_EQ(table.rgb[e.index][0], e.r) << e.index;
        EXPECT_EQ(table.rgb[e.index][1], e.g) << e.index;
        EXPECT_EQ(table.rgb[e.index][2], e.b) << e.index;
    }
    // Every light multiplier starts at 1, so lighting leaves colours unchanged until it is set.
    for (float m : table.lit_mult)
        EXPECT_EQ(m, 1.0f);
    EXPECT_EQ(table.mono_green, 0);
    EXPECT_EQ(table.red_shift, 0.0f);
    EXPECT_EQ(table.blink_level, 0.0f);
}

TEST(colr, col_assign_and_set_lit_arc)
{
    colr_class table;
    // col_assign stores components as given, with no clamp to 0–1.
    table.col_assign(113, 2.0f, -1.0f, 0.25f); // stored unclamped
    EXPECT_EQ(table.rgb[113][0], 2.0f);
    EXPECT_EQ(table.rgb[113][1], -1.0f);
    // Indices outside 0 to COLR_COUNT − 1 are expected to be ignored rather than written.
    table.col_assign(COLR_COUNT, 1, 1, 1); // outside the table: ignored
    table.col_assign(-1, 1, 1, 1);

    // On the defaults, set_lit_arc makes entries 59 to 61 black.
    table.set_lit_arc();
    for (int i = 59; i <= 61; ++i)
        EXPECT_EQ(table.rgb[i][0] + table.rgb[i][1] + table.rgb[i][2], 0.0f) << i;

    table.col_assign(57, 0.5f, 0.25f, 2.0f);
    table.col_assign(11, 1, 1, 1);
    table.col_assign(14, 0.5f, 0.5f, 0.5f);
    table.col_assign(16, 0.2f, 0.4f, 0.1f);
    table.set_lit_arc();
    // After the assignments above, entry 59 equals entry 57 exactly, including the unclamped 2.0.
    EXPECT_EQ(table.rgb[59][0], 0.5f);
    EXPECT_EQ(table.rgb[59][1], 0.25f);
    EXPECT_EQ(table.rgb[59][2], 2.0f);
    EXPECT_EQ(table.rgb[60][2], 1.0f);
    EXPECT_FLOAT_EQ(table.rgb[61][1], 0.1f);
    EXPECT_FLOAT_EQ(table.rgb[61][2], 0.2f);
}

struct drawn_case
{
    const char* name;
    int index;
    float colour[3]; // entry `index` before drawing
    float lit;       // light multipliers 0, 2 and 4
    float red_shift;
    int mono_green;
    float alpha;
    float expected[4];
};

TEST(colr, drawn_colour_rule)
{
    // Light multipliers apply to entries 42 and 6 but not 43. A red shift of 0.25 lowers green and
    // blue to 0.5, and 0.5 lowers them to 0. With mono_green set, red and blue become 0 and black
    // gives green 0.01. A red shift takes precedence over mono.
    const drawn_case cases[] = {
        {"plain", 20, {0.9f, 0.9f, 0.9f}, 1, 0, 0, 0.5f, {0.9f, 0.9f, 0.9f, 0.5f}},
        {"lit entry 42 halves", 42, {1, 1, 1}, 0.5f, 0, 0, 1, {0.5f, 0.5f, 0.5f, 1}},
        {"entry 43 ignores lit", 43, {1, 1, 1}, 0.5f, 0, 0, 1, {1, 1, 1, 1}},
        {"red shift 0.25", 0, {1, 1, 1}, 1, 0.25f, 0, 1, {1, 0.5f, 0.5f, 1}},
        {"red shift 0.5", 0, {1, 1, 1}, 1, 0.5f, 0, 1, {1, 0, 0, 1}},
        {"red shift 1 dark grey", 80, {0.2f, 0.2f, 0.2f}, 1, 1.0f, 0, 1, {0.6f, 0, 0, 1}},
        {"red shift wins over mono", 0, {1, 1, 1}, 1, 0.5f, 1, 1, {1, 0, 0, 1}},
        {"mono black", 26, {0, 0, 0}, 1, 0, 1, 1, {0, 0.01f, 0, 1}},
        {"mono white", 0, {1, 1, 1}, 1, 0, 1, 1, {0, 1, 0, 1}},
        {"lit before mono", 6, {0.3f, 0.3f, 0.3f}, 0.5f, 0, 1, 1, {0, 0.45f, 0, 1}},
        {"alpha 0.995 is 1", 0, {1, 1, 1}, 1, 0, 0, 0.995f, {1, 1, 1, 1}},
        {"alpha 0.98 kept", 0, {1, 1, 1}, 1, 0, 0, 0.98f, {1, 1, 1, 0.98f}},
        {"alpha nearest 0.99 is 1", 0, {1, 1, 1}, 1, 0, 0, 0.99f, {1, 1, 1, 1}},
    };
    for (const drawn_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        colr_class table;
        table.col_assign(c.index, c.colour[0], c.colour[1], c.colour[2]);
        // Multipliers 0, 2 and 4 all get the same value, so each case holds whichever of them the
        // entry uses.
        table.lit_mult[0] = table.lit_mult[2] = table.lit_mult[4] = c.lit;
        table.red_shift = c.red_shift;
        table.mono_green = c.mono_green;
        float out[4] = {};
        table.drawn_colour(c.index, c.alpha, out);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out[k], c.expected[k], 1e-6f) << k;
    }
}

TEST(colr, alpha_above_threshold_is_exactly_one)
{
    colr_class table;
    float out[4] = {};
    table.drawn_colour(0, 0.99f, out); // the float nearest 0.99 lies above it
    EXPECT_EQ(out[3], 1.0f);
    // 0.989 is below the threshold and passes through unchanged.
    table.drawn_colour(0, 0.989f, out);
    EXPECT_EQ(out[3], 0.989f);
}

TEST(colr, pulsing_entries_follow_the_clock)
{
    // 123.456 checks a large clock value, where sin(15 t) has wrapped many times.
    const double times[] = {0.0, 0.1, 0.7, 123.456};
    for (double t : times)
    {
        SCOPED_TRACE(t);
        colr_class table;
        table.set_pulse(t);
        // The level stays within 0.8 ± 0.2, and entries 93 to 98 are fixed colours scaled by it.
        const double level = 0.8 + 0.2 * std::sin(15.0 * t);
        const double factors[6][3] = {{1, 1, 1},     {1, 0.5, 0},     {1, 0.3, 0.3},
                                      {0.3, 0.3, 1}, {0.2, 0.8, 0.2}, {0.7, 0.7, 0.2}};
        EXPECT_NEAR(table.blink_level, level, 1e-5);
        EXPECT_GE(table.blink_level, 0.6f - 1e-6f);
        EXPECT_LE(table.blink_level, 1.0f + 1e-6f);
        for (int k = 0; k < 6; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(table.rgb[93 + k][c], factors[k][c] * level, 1e-5) << 93 + k << "/" << c;
        EXPECT_EQ(table.rgb[92][0], 1.0f); // neighbours untouched
        EXPECT_EQ(table.rgb[99][0], 0.0f);
    }
    colr_class table;
    // At time 0 the sine is 0, so the level is 0.8 and entry 94 is (1, 0.5, 0) × 0.8.
    table.set_pulse(0);
    EXPECT_EQ(table.rgb[94][0], 0.8f);
    EXPECT_EQ(table.rgb[94][1], 0.4f);
    EXPECT_EQ(table.rgb[94][2], 0.0f);
    EXPECT_EQ(table.blink_level, 0.8f);
}

TEST(colr, global_table_is_built_before_main)
{
    // These values match a fresh table, so the global colr has been constructed before any test
    // runs.
    EXPECT_EQ(colr.gamma_ramp_18[128], 145);
    EXPECT_EQ(colr.rgb[62][0], 1.0f);
}

} // namespace
