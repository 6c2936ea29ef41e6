// labels: unit
// Transition arithmetic without a window: slide offsets over time, opposites, the flip's angle and the
// pointer rule of each kind. What they draw is checked under Xvfb (GUI_gallery_window_test).
#include "core/GUI/GUI_transition.h"

#include <gtest/gtest.h>

#include <memory>

using slide = gui_slide_transition;

struct offset_case
{
    slide::mode_t mode;
    slide::direction_t edge;
    float duration, t;
    int width, height;
    // Expected offsets, computed from the rule: v runs linearly from start to end over the duration,
    // start = size and end = 0 except for uncover, sign + for right and top.
    int x, y;
};

class SlideOffsets : public ::testing::TestWithParam<offset_case>
{
};

TEST_P(SlideOffsets, LinearClampedAndSignedByTheEdge)
{
    const offset_case& c = GetParam();
    slide transition(c.duration, c.mode, c.edge);
    const int bounds[4] = {10, 20, 10 + c.width, 20 + c.height};
    EXPECT_EQ(transition.x_push_for_t(c.t, bounds), c.x);
    EXPECT_EQ(transition.y_push_for_t(c.t, bounds), c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlideOffsets,
    ::testing::Values(
        // Cover from the right at half time: the new screen is 400 to the right.
        offset_case{slide::slide_cover, slide::edge_right, 1.0f, 0.5f, 800, 600, 400, 0},
        // Its opposite, uncover towards the right, at the same moment.
        offset_case{slide::slide_uncover, slide::edge_right, 1.0f, 0.5f, 800, 600, 400, 0},
        // Push from the left at a quarter: -(800 - 800/4).
        offset_case{slide::slide_push, slide::edge_left, 2.0f, 0.5f, 800, 600, -600, 0},
        offset_case{slide::slide_push, slide::edge_top, 1.0f, 0.25f, 800, 600, 0, 450},
        offset_case{slide::slide_cover, slide::edge_bottom, 1.0f, 0.75f, 800, 600, 0, -150},
        // Never beyond the end, whichever way it runs.
        offset_case{slide::slide_push, slide::edge_right, 1.0f, 3.0f, 800, 600, 0, 0},
        offset_case{slide::slide_uncover, slide::edge_left, 1.0f, 3.0f, 800, 600, -800, 0},
        offset_case{slide::slide_push, slide::edge_right, 1.0f, -1.0f, 800, 600, 800, 0},
        // Zero duration: the halfway offset.
        offset_case{slide::slide_push, slide::edge_bottom, 0.0f, 0.0f, 800, 601, 0, -300},
        // Truncation towards zero: 333.33 and -333.33.
        offset_case{slide::slide_cover, slide::edge_right, 3.0f, 2.0f, 1000, 10, 333, 0},
        offset_case{slide::slide_cover, slide::edge_left, 3.0f, 2.0f, 1000, 10, -333, 0}));

TEST(SlideOpposite, PushSwapsTheEdgeCoverAndUncoverSwapTheMode)
{
    struct
    {
        slide::mode_t mode;
        slide::direction_t edge;
        slide::mode_t opposite_mode;
        slide::direction_t opposite_edge;
    } cases[] = {{slide::slide_push, slide::edge_left, slide::slide_push, slide::edge_right},
                 {slide::slide_push, slide::edge_right, slide::slide_push, slide::edge_left},
                 {slide::slide_push, slide::edge_top, slide::slide_push, slide::edge_bottom},
                 {slide::slide_push, slide::edge_bottom, slide::slide_push, slide::edge_top},
                 {slide::slide_cover, slide::edge_top, slide::slide_uncover, slide::edge_top},
                 {slide::slide_uncover, slide::edge_left, slide::slide_cover, slide::edge_left}};
    for (const auto& c : cases)
    {
        slide original(0.3f, c.mode, c.edge);
        std::unique_ptr<gui_widget_controller_transition> made(original.create_opposite());
        auto* opposite = dynamic_cast<slide*>(made.get());
        ASSERT_NE(opposite, nullptr);
        EXPECT_EQ(opposite->mode, c.opposite_mode);
        EXPECT_EQ(opposite->direction, c.opposite_edge);
        EXPECT_EQ(opposite->duration, 0.3f);
    }
}

TEST(TransitionPointer, SlidesPassThePointerUnchangedFlipsRefuseIt)
{
    const int bounds[4] = {0, 0, 800, 600};
    float x = 12.5f, y = 30.25f;
    slide moving(1.0f, slide::slide_push, slide::edge_left);
    EXPECT_TRUE(moving.map_click(0.5f, bounds, &x, &y));
    EXPECT_EQ(x, 12.5f);
    EXPECT_EQ(y, 30.25f);
    gui_flip_transition flip(1.0f, true);
    EXPECT_FALSE(flip.map_click(0.5f, bounds, &x, &y));
}

TEST(Flip, AngleRunsThroughTheFirstQuarterThenTheLastAndBackwardsWhenReversed)
{
    gui_flip_transition forward(2.0f, true);
    gui_flip_transition backward(2.0f, false);
    struct
    {
        float t, forward_angle, backward_angle;
    } cases[] = {{0.0f, 0.0f, 360.0f},
                 {0.5f, 45.0f, 315.0f},
                 {1.0f, 90.0f, 90.0f},
                 {1.5f, 315.0f, 45.0f},
                 {2.0f, 360.0f, 0.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(forward.angle_for_t(c.t), c.forward_angle) << c.t;
        EXPECT_FLOAT_EQ(backward.angle_for_t(c.t), c.backward_angle) << c.t;
    }
    std::unique_ptr<gui_widget_controller_transition> made(forward.create_opposite());
    auto* opposite = dynamic_cast<gui_flip_transition*>(made.get());
    ASSERT_NE(opposite, nullptr);
    EXPECT_FALSE(opposite->forward);
    EXPECT_EQ(opposite->duration, 2.0f);
}
