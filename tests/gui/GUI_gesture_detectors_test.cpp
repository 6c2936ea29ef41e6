// labels: unit
// The click-fed detectors on a stepped frame clock: the test sets the clock's smoothed frame time and
// accumulated time before each event.
#include "core/GUI/GUI_gesture_detectors.h"

#include "core/thread/qtim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// One row of the swipe table. `state` is 1 for the rows named as accepted swipes, 2 for the
// refused ones, and 0 where the slot was never tracked. `dir` is only read when `state` is 1.
struct swipe_case
{
    const char* name;
    int slot;
    std::vector<std::vector<float>> moves; // points after the press at (100, 100), one a frame
    int state;
    bool horizontal, vertical;
    // In the table, +1 goes with the rightward row and -1 with the leftward and downward rows,
    // where x or y shrinks.
    int dir;
};

class SwipeDetector : public ::testing::TestWithParam<swipe_case>
{
};

// One frame of 0.05 s: 1 pixel a frame is 20 pixels per second.
TEST_P(SwipeDetector, JudgesEachMoveAgainstTheLast)
{
    const swipe_case& c = GetParam();
    // `xtim` is shared clock state that outlives each case, so every case sets the frame time
    // itself. At 0.05 s a frame, the "8 px/s" row's 0.4-pixel step is 0.4 / 0.05 = 8 px/s, and the
    // table expects that refused.
    xtim.frame_time = 0.05f;
    gui_swipe_gesture_detector d;
    d.inform_click_down(100, 100, c.slot, 1);
    for (const std::vector<float>& p : c.moves)
        d.inform_click_drag(p[0], p[1], c.slot);
    // The release point is far from the last move, yet the accepted rows still end in state 1, so
    // the table does not judge the release position.
    d.inform_click_up(0, 0, c.slot);
    EXPECT_EQ(d.swipe_state, c.state) << c.name;
    EXPECT_EQ(d.is_a_h_swipe(), c.horizontal) << c.name;
    EXPECT_EQ(d.is_a_v_swipe(), c.vertical) << c.name;
    // A direction only means something for an accepted swipe, so refused and ignored rows skip
    // this check.
    if (c.state == 1)
    {
        EXPECT_EQ(d.swipe_dir(), c.dir) << c.name;
    }
}

// "right, then left" and "right, then up" show that a reversal or a change of axis between
// consecutive moves refuses the swipe. "stays refused" shows that a first move of zero pixels (0
// px/s) refuses it for good, even though 3-pixel steps (60 px/s) follow. "left with a little
// drift" accepts 3 px left with 0.5 px of vertical movement, while "diagonal" refuses 2 px right
// with 1.5 px of vertical movement.
INSTANTIATE_TEST_SUITE_P(
    Table, SwipeDetector,
    ::testing::Values(swipe_case{"20 px/s right", 0, {{101, 100}, {102, 100}}, 1, true, false, 1},
                      swipe_case{"right, then left", 0, {{101, 100}, {100, 100}}, 2, false, false, 0},
                      swipe_case{"right, then up", 0, {{101, 100}, {101, 101}}, 2, false, false, 0},
                      swipe_case{"8 px/s", 0, {{100.4f, 100}}, 2, false, false, 0},
                      swipe_case{"diagonal", 0, {{102, 101.5f}}, 2, false, false, 0},
                      swipe_case{"down", 0, {{100, 98}, {100.2f, 96}}, 1, false, true, -1},
                      swipe_case{"left with a little drift", 0, {{97, 100.5f}}, 1, true, false, -1},
                      swipe_case{
                          "stays refused", 0, {{100, 100}, {103, 100}, {106, 100}}, 2, false, false, 0},
                      swipe_case{"slot 1 is ignored", 1, {{110, 100}, {120, 100}}, 0, false, false, 0}));

TEST(SwipeDetectorPress, APressOfSlotZeroStartsOver)
{
    xtim.frame_time = 0.05f;
    gui_swipe_gesture_detector d;
    d.inform_click_down(0, 0, 0, 1);
    // 0.1 pixels in one 0.05 s frame is 2 px/s, slow enough to refuse the swipe.
    d.inform_click_drag(0.1f, 0, 0);
    ASSERT_EQ(d.swipe_state, 2);
    // A press on slot 1 leaves the refusal in place; only a slot-0 press clears it.
    d.inform_click_down(50, 50, 1, 1);
    EXPECT_EQ(d.swipe_state, 2);
    d.inform_click_down(50, 50, 0, 1);
    EXPECT_EQ(d.swipe_state, 0);
    // 3 pixels along y in one frame is 60 px/s on the vertical axis.
    d.inform_click_drag(50, 53, 0);
    EXPECT_TRUE(d.is_a_v_swipe());
    // A cancel settles the detector into state 1, the same result the table shows for a release
    // after an accepted move.
    d.inform_click_cancel(0);
    EXPECT_EQ(d.swipe_state, 1);
}

struct swipe_drag_case
{
    const char* name;
    float dx, dy;
    float elapsed; // accumulated time from the press to the drag
    bool swipe;
};

class SwipeDragDetector : public ::testing::TestWithParam<swipe_drag_case>
{
};

TEST_P(SwipeDragDetector, APressBecomesASwipeByDistanceAndTime)
{
    const swipe_drag_case& c = GetParam();
    gui_swipe_drag_gesture_detector d;
    // The press is stamped at time 0, so the elapsed time set next is the whole span between press
    // and drag.
    xtim.sim_elapsed = 0;
    d.inform_click_down(200, 200, 1, 1);
    xtim.sim_elapsed = c.elapsed;
    d.inform_click_drag(200 + c.dx, 200 + c.dy, 1);
    EXPECT_EQ(d.swipe, c.swipe) << c.name;
    if (c.swipe)
    {
        // The angle is measured from +y toward +x, which is why atan2 takes dx first. 57.29578 is
        // degrees per radian. A negative result is wrapped into [0, 360): the up-left row gives
        // atan2(-12, 12) = -45°, which becomes 315°.
        float expected = std::atan2(c.dx, c.dy) * 57.29578f;
        if (expected < 0)
            expected += 360;
        EXPECT_NEAR(d.angle, expected, 1e-3f) << c.name;
    }
}

// The rows pin distance and time together. The same 10 px passes at 0.2 s but fails at 0.05 s. The
// (3, 4) drag is 5 px by Euclidean length and fails. 20 px at exactly 0.1 s fails, so 0.1 s itself
// is not accepted.
INSTANTIATE_TEST_SUITE_P(Table, SwipeDragDetector,
                         ::testing::Values(swipe_drag_case{"16 px in 0.05 s", 16, 0, 0.05f, true},
                                           swipe_drag_case{"10 px in 0.05 s", 10, 0, 0.05f, false},
                                           swipe_drag_case{"10 px in 0.2 s", 0, -10, 0.2f, true},
                                           swipe_drag_case{"5 px in 0.2 s", 3, 4, 0.2f, false},
                                           swipe_drag_case{"20 px at exactly 0.1 s", 20, 0, 0.1f, false},
                                           swipe_drag_case{"up-left", -12, 12, 0.2f, true}));

// Each flag is the expected answer for one axis. The loose answer is true within 45° of that axis
// and the strict answer within 22.5°.
struct direction_case
{
    float degrees;
    bool v, v_strict, h, h_strict;
};

class SwipeDragDirection : public ::testing::TestWithParam<direction_case>
{
};

TEST_P(SwipeDragDirection, AxesAreJudgedWithinFortyFiveOrStrictlyWithin22point5Degrees)
{
    const direction_case& c = GetParam();
    // The degrees are converted to radians with the same factor the detector's angle is compared
    // against above.
    double r = c.degrees / 57.29578;
    gui_swipe_drag_gesture_detector d;
    xtim.sim_elapsed = 0;
    d.inform_click_down(0, 0, 0, 1);
    xtim.sim_elapsed = 0.5f;
    // x = 20·sin and y = 20·cos put the point at the given angle in the detector's convention,
    // where 0° is +y. 20 px over 0.5 s always qualifies as a swipe, so only the axis flags vary
    // between rows.
    d.inform_click_drag(float(20 * std::sin(r)), float(20 * std::cos(r)), 0);
    ASSERT_TRUE(d.swipe);
    EXPECT_EQ(d.is_a_v_swipe(false), c.v) << c.degrees;
    EXPECT_EQ(d.is_a_v_swipe(true), c.v_strict) << c.degrees;
    EXPECT_EQ(d.is_a_h_swipe(false), c.h) << c.degrees;
    EXPECT_EQ(d.is_a_h_swipe(true), c.h_strict) << c.degrees;
}

// 200° is 20° from the 180° axis, so it is strictly vertical. 330° is 30° from 360°, so it is only
// loosely vertical, and 60° is only loosely horizontal.
INSTANTIATE_TEST_SUITE_P(Table, SwipeDragDirection,
                         ::testing::Values(direction_case{0, true, true, false, false},
                                           direction_case{30, true, false, false, false},
                                           direction_case{60, false, false, true, false},
                                           direction_case{90, false, false, true, true},
                                           direction_case{180, true, true, false, false},
                                           direction_case{200, true, true, false, false},
                                           direction_case{270, false, false, true, true},
                                           direction_case{330, true, false, false, false}));

TEST(SwipeDragDetectorState, ASwipeKeepsItsAngleUntilTheFlagIsCleared)
{
    gui_swipe_drag_gesture_detector d;
    xtim.sim_elapsed = 0;
    d.inform_click_down(0, 0, 0, 1);
    xtim.sim_elapsed = 0.2f;
    // A 10-pixel drag straight along +y in 0.2 s makes a swipe at angle 0.
    d.inform_click_drag(0, 10, 0);
    ASSERT_TRUE(d.swipe);
    // This second drag would point at 90°, but while `swipe` is set, neither the angle nor
    // `current_point` follows it.
    d.inform_click_drag(10, 0, 0);
    EXPECT_NEAR(d.angle, 0, 1e-4);
    EXPECT_EQ(d.current_point[1], 10.0f);
    d.cancel_gesture();
    EXPECT_FALSE(d.swipe);
    EXPECT_FALSE(d.is_a_v_swipe(false));
    // The press is still remembered after `cancel_gesture`, so a 10-pixel drag along +x from it is
    // a new, strictly horizontal swipe.
    d.inform_click_drag(10, 0, 0);
    EXPECT_TRUE(d.is_a_h_swipe(true));
    d.inform_click_cancel(0);
    EXPECT_FALSE(d.swipe);
    // After `inform_click_cancel` no press is left to measure from, so neither this drag nor the
    // release makes a swipe.
    d.inform_click_drag(0, -10, 0);
    d.inform_click_up(0, -10, 0);
    EXPECT_FALSE(d.swipe);
}

// Records every listener call in order, with the spread rounded to whole pixels, and every
// reported ratio.
class recording_pinch_listener : public gui_pinch_gesture_listener
{
public:
    bool pinch_began(float spread, float, float) override
    {
        calls.push_back("began " + std::to_string(int(std::lround(spread))));
        return accept;
    }
    void pinch_ended(float, float, float) override { calls.push_back("ended"); }
    void pinch_changed(float ratio, float, float) override
    {
        calls.push_back("changed");
        ratios.push_back(ratio);
    }
    // Returned from `pinch_began`. A refusal leaves the detector inactive, and it reports no
    // changes afterwards.
    bool accept = true;
    std::vector<std::string> calls;
    std::vector<float> ratios;
};

class PinchDetector : public ::testing::Test
{
protected:
    recording_pinch_listener listener;
    // Declared after `listener`, so the listener exists before the detector is given its address
    // and outlives it.
    gui_pinch_gesture_detector d{&listener};
};

TEST_F(PinchDetector, StartsOnTheFirstDragThatChangesTheSpreadAndReportsRatios)
{
    d.inform_click_down(100, 100, 0, 1);
    d.inform_click_down(150, 100, 1, 1);
    EXPECT_TRUE(listener.calls.empty()) << "45 or 50 pixels at the press are the anchor, not a pinch";
    d.inform_click_drag(160, 100, 1);
    // The pinch begins on the first drag with the current 60-pixel spread. The first change is
    // reported at once with ratio 1.
    std::vector<std::string> expected = {"began 60", "changed"};
    EXPECT_EQ(listener.calls, expected);
    EXPECT_FLOAT_EQ(listener.ratios[0], 1.0f);
    d.inform_click_drag(166, 100, 1);
    // Ratios are taken against the spread at the start (60), not the press-time anchor: 66 / 60 =
    // 1.1.
    EXPECT_FLOAT_EQ(listener.ratios.back(), 66.0f / 60.0f);
    EXPECT_TRUE(d.active);
}

TEST_F(PinchDetector, ASmallSpreadStartsOnceItReachesForty)
{
    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_down(30, 0, 1, 1);
    // A spread of 35 is still below 40, so nothing starts. At 45 the pinch begins with that
    // spread.
    d.inform_click_drag(35, 0, 1);
    EXPECT_TRUE(listener.calls.empty());
    d.inform_click_drag(45, 0, 1);
    ASSERT_FALSE(listener.calls.empty());
    EXPECT_EQ(listener.calls[0], "began 45");
}

TEST_F(PinchDetector, AThirdPointerRestartsAndLiftingOneOfTwoEnds)
{
    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_down(50, 0, 1, 1);
    d.inform_click_drag(60, 0, 1);
    listener.calls.clear();
    d.inform_click_down(30, 60, 2, 1);
    std::vector<std::string> restart = {"ended",
                                        "began " + std::to_string(int(std::lround(d.current_spread)))};
    EXPECT_EQ(listener.calls, restart);
    EXPECT_TRUE(d.active);
    // Calls caused by this release are cleared before checking. Only the lift that leaves a single
    // pointer is judged.
    d.inform_click_up(30, 60, 2);
    listener.calls.clear();
    d.inform_click_up(60, 0, 1);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"ended"});
    EXPECT_FALSE(d.active);
    // Ending the pinch also zeroes the anchor, so the next pinch starts from a fresh press.
    EXPECT_EQ(d.anchor_spread, 0.0f);
}

TEST_F(PinchDetector, ASpreadBelowFortyEndsThePinch)
{
    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_down(50, 0, 1, 1);
    d.inform_click_drag(60, 0, 1);
    listener.calls.clear();
    // The spread drops from 60 to 30, below 40, so the pinch ends with no further change reported.
    d.inform_click_drag(30, 0, 1);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"ended"});
    EXPECT_FALSE(d.active);
}

TEST_F(PinchDetector, AListenerThatRefusesHearsNoChanges)
{
    listener.accept = false;
    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_down(50, 0, 1, 1);
    d.inform_click_drag(60, 0, 1);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"began 60"});
    EXPECT_FALSE(d.active);
}

// With no pointer left there is no centroid to measure: nothing is reported and nothing becomes NaN.
TEST_F(PinchDetector, NoPointerLeftSkipsTheUpdate)
{
    d.inform_click_down(10, 10, 0, 1);
    d.inform_click_cancel(0);
    EXPECT_TRUE(d.clicks.empty());
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(std::isnan(d.centroid[0]));
    EXPECT_FALSE(std::isnan(d.anchor_spread));
    EXPECT_FALSE(std::isnan(d.current_spread));
    // After the detector has emptied, a new two-pointer press and drag starts a pinch normally.
    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_down(50, 0, 1, 1);
    d.inform_click_drag(60, 0, 1);
    EXPECT_EQ(listener.calls.front(), "began 60");
}

TEST_F(PinchDetector, ButtonsAreAddedAndRemovedBySlot)
{
    // A second `add_btn` on the same slot replaces that slot's start point (4 instead of 1)
    // instead of adding an entry.
    d.add_btn(3, 1, 2);
    d.add_btn(3, 4, 5);
    ASSERT_EQ(d.clicks.size(), 1u);
    EXPECT_EQ(d.clicks[3].start[0], 4.0f);
    // Slot 5 was never added. The drag still records its current point, while its start stays 0.
    d.inform_click_drag(7, 8, 5);
    EXPECT_EQ(d.clicks[5].start[0], 0.0f);
    EXPECT_EQ(d.clicks[5].current[1], 8.0f);
    d.remove_btn(3);
    EXPECT_EQ(d.clicks.count(3), 0u);
}
