// labels: unit
#include "external/WIN/WIN_pointer.h"

#include <gtest/gtest.h>

// Each press or release goes through the button translation at the fixed position 17, -4, and the
// table checks the kind, the right flag and the wheel delta for each button number.
TEST(PointerTranslation, ButtonTable)
{
    using K = WIN_pointer_kind;
    struct Case
    {
        bool is_press;
        unsigned button;
        K kind;
        int right;
        // Wheel step: a button 4 press gives +1, a button 5 press gives -1, and every other case
        // gives 0.
        int delta;
    };
    // Buttons 4 and 5 count only on press; their releases, and buttons 0 and 6 to 8, give kind
    // none. Only button 3 sets right.
    const Case cases[] = {
        {true, 1, K::down, 0, 0},  {true, 2, K::down, 0, 0},   {true, 3, K::down, 1, 0},
        {true, 4, K::wheel, 0, 1}, {true, 5, K::wheel, 0, -1}, {true, 6, K::none, 0, 0},
        {true, 7, K::none, 0, 0},  {true, 8, K::none, 0, 0},   {true, 0, K::none, 0, 0},
        {false, 1, K::up, 0, 0},   {false, 2, K::up, 0, 0},    {false, 3, K::up, 1, 0},
        {false, 4, K::none, 0, 0}, {false, 5, K::none, 0, 0},  {false, 6, K::none, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.is_press ? "press " : "release ") << c.button);
        const WIN_pointer_call call = WIN_translate_button(c.is_press, c.button, 17, -4);
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.right, c.right);
        EXPECT_EQ(call.delta, c.delta);
        EXPECT_EQ(call.axis, 0);
        // Position is asserted only for calls that carry an event.
        if (c.kind != K::none)
        {
            EXPECT_EQ(call.x, 17);
            EXPECT_EQ(call.y, -4);
        }
    }
}

TEST(PointerTranslation, MotionPassesWindowCoordinates)
{
    // Motion passes the window coordinates through unchanged, including the edge values 1023 and
    // 0.
    const WIN_pointer_call call = WIN_translate_motion(1023, 0);
    EXPECT_EQ(call.kind, WIN_pointer_kind::move);
    EXPECT_EQ(call.x, 1023);
    EXPECT_EQ(call.y, 0);
}
