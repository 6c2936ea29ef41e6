// labels: unit
// Finger tracking: locations, times and centroids of the two fingers through synthetic pointer events.
#include "core/GUI/GUI_gesture_helper.h"

#include "tests/gui/gesture_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records the finger hooks it hears.
class tracking_recognizer : public gui_gesture_helper
{
public:
    // Built as a continuous drag recognizer with id 1; the third argument is the discrete flag,
    // passed as false.
    explicit tracking_recognizer(gui_widget* owner)
        : gui_gesture_helper(1, gesture_type_drag, false, owner, "Tracking")
    {
    }
    void finger_down(const click_event_info_t& e) override
    {
        hooks.push_back("down" + std::to_string(e.button));
    }
    // The time is logged in whole milliseconds, so a move at 1.2 s reads "move@1200".
    void finger_move(opaque_os_time t) override { hooks.push_back("move@" + std::to_string(int(t * 1000))); }
    void finger_up(const click_event_info_t& e) override { hooks.push_back("up" + std::to_string(e.button)); }
    void finger_cancel(const click_event_info_t& e) override
    {
        hooks.push_back("cancel" + std::to_string(e.button));
    }
    void gesture_reset() override { hooks.push_back("reset"); }
    // The hooks in the order they were called, each tagged with the slot or time.
    std::vector<std::string> hooks;
};

class FingerTracking : public ::testing::Test
{
protected:
    // The active-gesture set is global, and each fixture's recognizer is destroyed after the test,
    // so it is cleared before the next test can see a dangling entry.
    void TearDown() override { forget_active_gestures(); }
    void expect_point(const float* p, float x, float y, const char* what)
    {
        EXPECT_FLOAT_EQ(p[0], x) << what;
        EXPECT_FLOAT_EQ(p[1], y) << what;
    }
    // `widget` is declared before `r`, and `r` before `session`, because each is built from a
    // pointer to the member before it.
    gesture_recording_widget widget;
    tracking_recognizer r{&widget};
    pointer_session session{{&r}};
};

TEST_F(FingerTracking, FirstPressSetsEveryLocationTimeAndCentroid)
{
    session.step({pointer_press, 0, 10, 20, 1.0});
    EXPECT_EQ(r.state, gesture_state_possible);
    EXPECT_EQ(gui_gesture_recognizer::s_active_gestures.count(&r), 1u);
    // After a single press, the finger, previous and initial locations and all three centroids
    // equal the press point (10, 20).
    for (const float* p : {r.curr_finger_loc[0], r.prev_finger_loc[0], r.init_finger_loc[0], r.curr_centroid,
                           r.prev_centroid, r.init_centroid})
        expect_point(p, 10, 20, "after the first press");
    EXPECT_EQ(r.init_timestamp, 1.0);
    EXPECT_EQ(r.curr_timestamp, 1.0);
    EXPECT_EQ(r.get_finger_count(), 1);
    EXPECT_EQ(r.hooks, std::vector<std::string>{"down0"});
}

TEST_F(FingerTracking, ASecondFingerMovesTheCentroidButNotTheInitialOne)
{
    session.run(
        {{pointer_press, 0, 10, 20, 1.0}, {pointer_drag, 0, 14, 20, 1.1}, {pointer_press, 1, 30, 40, 1.2}});
    // The press of finger 1 shifts the current centroid into the previous one. The current
    // centroid becomes the mean of (14, 20) and (30, 40).
    expect_point(r.prev_centroid, 14, 20, "previous centroid: the old current one");
    expect_point(r.curr_centroid, (14 + 30) / 2.0f, (20 + 40) / 2.0f, "current centroid: both fingers");
    expect_point(r.init_centroid, 10, 20, "initial centroid: where the first finger went down");
    EXPECT_EQ(r.prev_timestamp, 1.1);
    EXPECT_EQ(r.curr_timestamp, 1.2);
    EXPECT_EQ(r.init_timestamp, 1.0);
    // Each finger keeps its own initial time, here the second press at 1.2.
    EXPECT_EQ(r.init_finger_timestamp[1], 1.2);
    char status[2];
    // `get_finger_status` fills one entry per tracked slot, and both fingers are down.
    r.get_finger_status(status);
    EXPECT_TRUE(status[0] && status[1]);
}

TEST_F(FingerTracking, DragSamplesAreBlendedByTheRatio)
{
    // With ratio 0.5, each sample moves the finger half-way from its last location: 0 toward (10,
    // 20) gives (5, 10), and the next (10, 20) sample gives (7.5, 15).
    r.set_blend_ratio(0.5f);
    session.run(
        {{pointer_press, 0, 0, 0, 1.0}, {pointer_drag, 0, 10, 20, 1.1}, {pointer_drag, 0, 10, 20, 1.2}});
    expect_point(r.prev_finger_loc[0], 5, 10, "first sample half-way");
    expect_point(r.curr_finger_loc[0], 7.5f, 15, "second sample half-way again");
    expect_point(r.curr_centroid, 7.5f, 15, "the centroid follows the blended location");
    EXPECT_EQ(r.prev_finger_timestamp[0], 1.1);
}

TEST_F(FingerTracking, ASampleThatDoesNotEndItsBatchMovesOnlyTheFinger)
{
    // The sixth value 0 marks a sample that does not end its batch. Only the finger location
    // moves; the centroid, the timestamps and `finger_move` wait for the batch's last sample.
    session.run({{pointer_press, 0, 0, 0, 1.0}, {pointer_drag, 0, 6, 8, 1.1, 0}});
    expect_point(r.curr_finger_loc[0], 6, 8, "finger location");
    expect_point(r.curr_centroid, 0, 0, "centroid");
    EXPECT_EQ(r.curr_timestamp, 1.0);
    EXPECT_EQ(r.curr_finger_timestamp[0], 1.0);
    EXPECT_EQ(r.hooks, std::vector<std::string>{"down0"});
    session.step({pointer_drag, 0, 6, 8, 1.2});
    expect_point(r.curr_centroid, 6, 8, "the batch's end moves the centroid");
    EXPECT_EQ(r.hooks.back(), "move@1200");
}

TEST_F(FingerTracking, LiftingOneOfTwoFingersRecentresWithoutNewTimes)
{
    // Lifting finger 1 at 1.3 recentres from (10, 5) to the remaining finger at (0, 0). The
    // current timestamp stays at the last press, 1.1.
    session.run(
        {{pointer_press, 0, 0, 0, 1.0}, {pointer_press, 1, 20, 10, 1.1}, {pointer_release, 1, 20, 10, 1.3}});
    expect_point(r.prev_centroid, 10, 5, "previous: both fingers");
    expect_point(r.curr_centroid, 0, 0, "current: the remaining finger");
    EXPECT_EQ(r.curr_timestamp, 1.1);
    EXPECT_EQ(r.get_finger_count(), 1);
}

TEST_F(FingerTracking, LiftingTheLastFingerLeavesTheCentroids)
{
    session.run({{pointer_press, 0, 0, 0, 1.0}, {pointer_drag, 0, 4, 2, 1.1}});
    r.state = gesture_state_began; // keeps the recognizer from being reset by the release's sweep
    // The release point (9, 9) is not taken as a sample. Both centroids keep their values from the
    // drag.
    session.step({pointer_release, 0, 9, 9, 1.2});
    expect_point(r.curr_centroid, 4, 2, "current");
    expect_point(r.prev_centroid, 0, 0, "previous");
    EXPECT_EQ(r.get_finger_count(), 0);
    EXPECT_EQ(r.hooks.back(), "up0");
}

TEST_F(FingerTracking, CentroidVelocitiesAreZeroWhenNoTimePassed)
{
    // Press and drag share the time 2.0. The centroid vector is 10, but both velocities come out 0
    // instead of dividing by a zero interval.
    session.run({{pointer_press, 0, 0, 0, 2.0}, {pointer_drag, 0, 10, 0, 2.0}});
    float v[2];
    r.get_abs_centroid_vector(v);
    EXPECT_FLOAT_EQ(v[0], 10);
    r.get_abs_centroid_velocity(v);
    EXPECT_EQ(v[0], 0.0f);
    r.get_rel_centroid_velocity(v);
    EXPECT_EQ(v[0], 0.0f);
    // Over 0.5 s, the relative velocity is measured from the previous centroid (10, 0) to (16, 4),
    // giving 6 / 0.5 = 12 and 4 / 0.5 = 8. The absolute velocity is measured from the initial (0,
    // 0), giving 16 / 0.5 = 32.
    session.step({pointer_drag, 0, 16, 4, 2.5});
    r.get_rel_centroid_velocity(v);
    EXPECT_FLOAT_EQ(v[0], 6 / 0.5f);
    EXPECT_FLOAT_EQ(v[1], 4 / 0.5f);
    r.get_abs_centroid_velocity(v);
    EXPECT_FLOAT_EQ(v[0], 16 / 0.5f);
    r.get_rel_centroid_vector(v);
    EXPECT_FLOAT_EQ(v[0], 6);
}

TEST_F(FingerTracking, ResetAllCentroidsStartsOverFromTheFingers)
{
    session.run({{pointer_press, 0, 0, 0, 1.0}, {pointer_drag, 0, 8, 6, 1.1}});
    // The initial, previous and current centroids are all set to the fingers' present centroid,
    // (8, 6).
    r.reset_all_centroids();
    for (const float* p : {r.init_centroid, r.prev_centroid, r.curr_centroid})
        expect_point(p, 8, 6, "after the reset");
}

TEST_F(FingerTracking, OnlySlotsZeroAndOneAreTracked)
{
    // Slot 2 is beyond the two tracked fingers. It is not wanted, and pressing it leaves the
    // recognizer idle with no hook called.
    click_event_info_t third;
    third.button = 2;
    EXPECT_FALSE(r.wants_finger_event(true, third));
    r.inform_click_down(third);
    EXPECT_EQ(r.state, gesture_state_idle);
    EXPECT_TRUE(r.hooks.empty());
}

TEST_F(FingerTracking, OnlyFingersDownAreWantedAfterThePress)
{
    session.step({pointer_press, 0, 0, 0, 1.0});
    click_event_info_t other;
    other.button = 1;
    // Once a finger is down, slot 1 is wanted only for a press, since it has no finger down to
    // move or lift.
    EXPECT_FALSE(r.wants_finger_event(false, other));
    EXPECT_TRUE(r.wants_finger_event(true, other));
    // A cancel removes the finger like a release does but calls `finger_cancel` instead of
    // `finger_up`.
    session.step({pointer_cancel, 0, 0, 0, 1.1});
    EXPECT_EQ(r.get_finger_count(), 0);
    EXPECT_EQ(r.hooks.back(), "cancel0");
}

TEST_F(FingerTracking, ResetClearsTheFingersAndCallsTheHook)
{
    session.run({{pointer_press, 0, 0, 0, 1.0}, {pointer_press, 1, 5, 5, 1.0}});
    // `reset_internal` drops both fingers, calls the `gesture_reset` hook and returns the state to
    // idle.
    r.reset_internal();
    EXPECT_EQ(r.get_finger_count(), 0);
    EXPECT_EQ(r.hooks.back(), "reset");
    EXPECT_EQ(r.state, gesture_state_idle);
}
