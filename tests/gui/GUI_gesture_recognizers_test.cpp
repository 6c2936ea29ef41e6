// labels: unit
// The five recognizers' state machines through tables of synthetic pointer events (both slots), with the
// records they fill; the tap's time-out runs on a stepped frame clock.
#include "core/GUI/GUI_gesture_recognizers.h"

#include "core/thread/qtim.h"
#include "tests/gui/gesture_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// Kept as plain ints so they compare directly with the vectors that widget.kinds returns; the
// cancelled kind comes from the recording fixture's heard_cancelled, not from the gesture_event
// names.
static const int E_BEGAN = gesture_event_began;
static const int E_CHANGED = gesture_event_changed;
static const int E_ENDED = gesture_event_ended;
static const int E_RECOGNIZED = gesture_event_recognized;
static const int E_CANCELLED = heard_cancelled;

// Each helper fills a pointer_step in the order action, slot, x, y, time; slot picks the finger (0
// or 1), and time is the event's timestamp in seconds.
static pointer_step press(int slot, float x, float y, double t)
{
    return {pointer_press, slot, x, y, t};
}
static pointer_step drag(int slot, float x, float y, double t)
{
    return {pointer_drag, slot, x, y, t};
}
static pointer_step release(int slot, float x, float y, double t)
{
    return {pointer_release, slot, x, y, t};
}
// A cancel carries no position, so x and y are left at zero.
static pointer_step cancel(int slot, double t)
{
    return {pointer_cancel, slot, 0, 0, t};
}

// Finger 1 at `degrees` from finger 0 at (200, 200), `radius` away: 0 straight above, 90 to the right.
static pointer_step at_angle(pointer_action action, float degrees, double t, float radius = 100)
{
    // std::sin and std::cos take radians, so the degrees are divided down first; e.g. 0 degrees
    // gives (200, 300) and 90 degrees gives (300, 200), so y grows upward here.
    double r = degrees / 57.29578;
    return {action, 1, float(200 + radius * std::sin(r)), float(200 + radius * std::cos(r)), t};
}

// A factory rather than a ready object, so every table row builds a fresh recognizer bound to that
// test's own widget.
typedef std::function<gui_gesture_recognizer*(gui_widget*)> recognizer_maker;

// One row of the event-sequence tables below.
struct sequence_case
{
    const char* name;
    recognizer_maker make;
    std::vector<pointer_step> steps;
    // Expected event kinds, in order, recorded for the recognizer's id.
    std::vector<int> kinds;
    // Checked after the last step, so rows that stop mid-gesture expect possible or ended rather
    // than idle.
    gesture_state_t final_state;
};

class RecognizerSequences : public ::testing::TestWithParam<sequence_case>
{
protected:
    // Runs after every row, including those left in the possible or ended state.
    void TearDown() override { forget_active_gestures(); }
};

TEST_P(RecognizerSequences, ReportsTheExpectedEvents)
{
    const sequence_case& c = GetParam();
    gesture_recording_widget widget;
    // Declared after widget, so the recognizer is destroyed before the widget it was registered
    // with.
    std::unique_ptr<gui_gesture_recognizer> r(c.make(&widget));
    pointer_session session({r.get()});
    session.run(c.steps);
    // Events are filtered by r->id; the factories give tap 1, drag 2, swipe 3, pinch 4 and
    // rotation 5.
    EXPECT_EQ(widget.kinds(r->id), c.kinds) << c.name;
    EXPECT_EQ(r->state, c.final_state) << c.name;
}

// Each factory returns a new object that the test takes over through a unique_ptr.
static gui_gesture_recognizer* tap(gui_widget* w)
{
    return new gui_gesture_tap_recognizer(1, w);
}
static gui_gesture_recognizer* drag_h(gui_widget* w)
{
    return new gui_gesture_drag_recognizer(2, w);
}
// Same id as the horizontal drag, but only vertical motion may start it.
static gui_gesture_recognizer* drag_v(gui_widget* w)
{
    auto* r = new gui_gesture_drag_recognizer(2, w);
    r->direction_mask = gui_gesture_drag_recognizer::drag_vertical;
    return r;
}
// The drag may only begin once min_fingers fingers are down.
static gui_gesture_recognizer* drag_two_fingers(gui_widget* w)
{
    auto* r = new gui_gesture_drag_recognizer(2, w);
    r->min_fingers = 2;
    return r;
}
// A second finger prevents the drag from beginning.
static gui_gesture_recognizer* drag_one_finger_at_most(gui_widget* w)
{
    auto* r = new gui_gesture_drag_recognizer(2, w);
    r->max_fingers = 1;
    return r;
}
static gui_gesture_recognizer* swipe(gui_widget* w)
{
    return new gui_gesture_swipe_recognizer(3, w);
}
// Both flags are set, so either direction is accepted.
static gui_gesture_recognizer* swipe_right_or_up(gui_widget* w)
{
    auto* r = new gui_gesture_swipe_recognizer(3, w);
    r->direction_flags = gui_gesture_swipe_recognizer::swipe_right | gui_gesture_swipe_recognizer::swipe_up;
    return r;
}
// In these coordinates y grows upward, so the down swipe below moves to y = -30.
static gui_gesture_recognizer* swipe_down(gui_widget* w)
{
    auto* r = new gui_gesture_swipe_recognizer(3, w);
    r->direction_flags = gui_gesture_swipe_recognizer::swipe_down;
    return r;
}
static gui_gesture_recognizer* pinch(gui_widget* w)
{
    return new gui_gesture_pinch_recognizer(4, w);
}
static gui_gesture_recognizer* rotation(gui_widget* w)
{
    return new gui_gesture_rotation_recognizer(5, w);
}

// The rows place the tap's slop between 8 px (10 to 18, still a tap) and 9 px (10 to 19, no tap);
// a 5 s hold still counts, a second finger fails the tap, and a cancel leaves it possible.
INSTANTIATE_TEST_SUITE_P(
    Tap, RecognizerSequences,
    ::testing::Values(
        sequence_case{"press and release",
                      tap,
                      {press(0, 10, 10, 1), release(0, 10, 10, 1.1)},
                      {E_RECOGNIZED},
                      gesture_state_idle},
        sequence_case{"long press",
                      tap,
                      {press(0, 10, 10, 1), release(0, 10, 10, 6)},
                      {E_RECOGNIZED},
                      gesture_state_idle},
        sequence_case{"slot 1",
                      tap,
                      {press(1, 10, 10, 1), release(1, 10, 10, 1.1)},
                      {E_RECOGNIZED},
                      gesture_state_idle},
        sequence_case{"moves 8 px",
                      tap,
                      {press(0, 10, 10, 1), drag(0, 18, 10, 1.05), release(0, 18, 10, 1.1)},
                      {E_RECOGNIZED},
                      gesture_state_idle},
        sequence_case{"moves 9 px",
                      tap,
                      {press(0, 10, 10, 1), drag(0, 10, 19, 1.05), release(0, 10, 19, 1.1)},
                      {},
                      gesture_state_idle},
        sequence_case{
            "second finger",
            tap,
            {press(0, 10, 10, 1), press(1, 40, 10, 1.05), release(1, 40, 10, 1.1), release(0, 10, 10, 1.2)},
            {},
            gesture_state_idle},
        sequence_case{
            "cancelled press", tap, {press(0, 10, 10, 1), cancel(0, 1.1)}, {}, gesture_state_possible}));

// For the horizontal drag, 6 right and 2 up begins, but 6 right and 6 up does not; once a vertical
// move is seen, later horizontal motion (up to 30) never begins it. A 3 px move ends with nothing
// reported. A cancel after an 8 px begin gives BEGAN then the cancelled kind, with no CHANGED.
// With two fingers needed, BEGAN follows the second finger's move and ENDED follows that finger's
// lift.
INSTANTIATE_TEST_SUITE_P(
    Drag, RecognizerSequences,
    ::testing::Values(
        sequence_case{"6 right, 2 up",
                      drag_h,
                      {press(0, 0, 0, 1), drag(0, 6, 2, 1.1), drag(0, 10, 2, 1.2), release(0, 10, 2, 1.25)},
                      {E_BEGAN, E_CHANGED, E_ENDED},
                      gesture_state_idle},
        sequence_case{"6 right, 6 up",
                      drag_h,
                      {press(0, 0, 0, 1), drag(0, 6, 6, 1.1), release(0, 6, 6, 1.2)},
                      {},
                      gesture_state_idle},
        sequence_case{"3 right, 20 up, then 5 right",
                      drag_h,
                      {press(0, 0, 0, 1), drag(0, 3, 20, 1.1), drag(0, 5, 20, 1.2), drag(0, 30, 20, 1.3)},
                      {},
                      gesture_state_idle},
        sequence_case{"vertical mask",
                      drag_v,
                      {press(0, 0, 0, 1), drag(0, 1, -6, 1.1), drag(0, 2, -12, 1.2), release(0, 2, -12, 1.3)},
                      {E_BEGAN, E_CHANGED, E_ENDED},
                      gesture_state_idle},
        sequence_case{"lift before the start",
                      drag_h,
                      {press(0, 0, 0, 1), drag(0, 3, 0, 1.1), release(0, 3, 0, 1.2)},
                      {},
                      gesture_state_idle},
        sequence_case{"cancel while running",
                      drag_h,
                      {press(0, 0, 0, 1), drag(0, 8, 0, 1.1), cancel(0, 1.2)},
                      {E_BEGAN, E_CANCELLED},
                      gesture_state_idle},
        sequence_case{"too many fingers",
                      drag_one_finger_at_most,
                      {press(0, 0, 0, 1), press(1, 50, 0, 1.05), drag(0, 20, 0, 1.1)},
                      {},
                      gesture_state_idle},
        sequence_case{"two fingers needed",
                      drag_two_fingers,
                      {press(0, 0, 0, 1), drag(0, 20, 0, 1.1), press(1, 50, 0, 1.15), drag(1, 70, 0, 1.2),
                       release(1, 70, 0, 1.25)},
                      {E_BEGAN, E_ENDED},
                      gesture_state_idle}));

// The rows expect 30 left with 10 of drift in 0.3 s to be recognized; equal drift (30 and 30) and
// the same 30 px over 0.6 s are not. A swipe recognized on a move, with no release, is left in the
// ended state; with right and up allowed, 25 across and 30 up is not reported.
INSTANTIATE_TEST_SUITE_P(
    Swipe, RecognizerSequences,
    ::testing::Values(
        sequence_case{
            "30 left, 10 drift, 0.3 s",
            swipe,
            {press(0, 100, 100, 1), drag(0, 85, 105, 1.15), drag(0, 70, 110, 1.3), release(0, 70, 110, 1.35)},
            {E_RECOGNIZED},
            gesture_state_idle},
        sequence_case{
            "30 drift", swipe, {press(0, 100, 100, 1), drag(0, 70, 130, 1.3)}, {}, gesture_state_possible},
        sequence_case{"too slow, then lift",
                      swipe,
                      {press(0, 100, 100, 1), drag(0, 70, 100, 1.6), release(0, 70, 100, 1.7)},
                      {},
                      gesture_state_idle},
        sequence_case{"horizontal claims the move",
                      swipe_right_or_up,
                      {press(0, 0, 0, 1), drag(0, 25, 30, 1.1)},
                      {},
                      gesture_state_possible},
        sequence_case{"up",
                      swipe_right_or_up,
                      {press(0, 0, 0, 1), drag(0, 10, 30, 1.1)},
                      {E_RECOGNIZED},
                      gesture_state_ended},
        sequence_case{"down only, moving up",
                      swipe_down,
                      {press(0, 0, 0, 1), drag(0, 0, 30, 1.1)},
                      {},
                      gesture_state_possible},
        sequence_case{"down",
                      swipe_down,
                      {press(0, 0, 0, 1), drag(0, 0, -30, 1.1)},
                      {E_RECOGNIZED},
                      gesture_state_ended},
        sequence_case{"cancel leaves it possible",
                      swipe,
                      {press(0, 0, 0, 1), cancel(0, 1.1)},
                      {},
                      gesture_state_possible}));

// Finger 1 moving 6 px away from a 100 px spread begins the pinch, while 4 px does not; with only
// one finger, or after lifting only one finger, no pinch is reported.
INSTANTIATE_TEST_SUITE_P(
    Pinch, RecognizerSequences,
    ::testing::Values(sequence_case{"spread, then lift both",
                                    pinch,
                                    {press(0, 100, 100, 1), press(1, 200, 100, 1.1), drag(1, 206, 100, 1.2),
                                     drag(1, 312, 100, 1.3), release(1, 312, 100, 1.35),
                                     release(0, 100, 100, 1.4)},
                                    {E_BEGAN, E_CHANGED, E_ENDED},
                                    gesture_state_idle},
                      sequence_case{"under the threshold",
                                    pinch,
                                    {press(0, 100, 100, 1), press(1, 200, 100, 1.1), drag(1, 204, 100, 1.2),
                                     release(1, 204, 100, 1.3), release(0, 100, 100, 1.4)},
                                    {},
                                    gesture_state_idle},
                      sequence_case{"one finger lifts first",
                                    pinch,
                                    {press(0, 100, 100, 1), release(0, 100, 100, 1.1)},
                                    {},
                                    gesture_state_idle},
                      sequence_case{"cancelled while running",
                                    pinch,
                                    {press(0, 100, 100, 1), press(1, 200, 100, 1.1), drag(1, 220, 100, 1.2),
                                     cancel(1, 1.3), cancel(0, 1.4)},
                                    {E_BEGAN, E_CANCELLED},
                                    gesture_state_idle}));

// A 4 degree turn stays possible while a 6 degree turn begins, so the start threshold lies between
// them.
INSTANTIATE_TEST_SUITE_P(
    Rotation, RecognizerSequences,
    ::testing::Values(sequence_case{"4 degrees",
                                    rotation,
                                    {press(0, 200, 200, 1), at_angle(pointer_press, 0, 1.1),
                                     at_angle(pointer_drag, 4, 1.2)},
                                    {},
                                    gesture_state_possible},
                      sequence_case{"6 degrees, then lift both",
                                    rotation,
                                    {press(0, 200, 200, 1), at_angle(pointer_press, 0, 1.1),
                                     at_angle(pointer_drag, 6, 1.2), at_angle(pointer_drag, 12, 1.3),
                                     at_angle(pointer_release, 12, 1.35), release(0, 200, 200, 1.4)},
                                    {E_BEGAN, E_CHANGED, E_ENDED},
                                    gesture_state_idle},
                      sequence_case{"lift before turning",
                                    rotation,
                                    {press(0, 200, 200, 1), at_angle(pointer_press, 0, 1.1),
                                     at_angle(pointer_release, 0, 1.2), release(0, 200, 200, 1.3)},
                                    {},
                                    gesture_state_idle}));

class Recognizers : public ::testing::Test
{
protected:
    // The fixture's widget lives in the test object and outlives each recognizer that a test body
    // declares.
    void TearDown() override { forget_active_gestures(); }
    gesture_recording_widget widget;
};

// The tap location is taken at the lift point (34, 43), not at the press point (30, 40).
TEST_F(Recognizers, TapReportsTheFingerWhereItLifted)
{
    gui_gesture_tap_recognizer r(1, &widget);
    EXPECT_EQ(r.name, "Tap Recognizer");
    pointer_session({&r}).run({press(0, 30, 40, 1), drag(0, 34, 43, 1.05), release(0, 34, 43, 1.1)});
    gesture_metadata_t m = widget.last_of(1, E_RECOGNIZED);
    EXPECT_FLOAT_EQ(m.tap.location[0], 34);
    EXPECT_FLOAT_EQ(m.tap.location[1], 43);
    // The tap's record carries a finger_count of 0, unlike the drag's and swipe's records of 1.
    EXPECT_EQ(m.finger_count, 0);
    EXPECT_EQ(r.tap_count, 0) << "reset after the release";
}

// Frames on a stepped clock: the time-out is tested once a frame, at or after 0.35 s after the lift.
TEST_F(Recognizers, DoubleTapFailsWhenNoSecondPressFollowsInTime)
{
    gui_gesture_tap_recognizer r(1, &widget);
    r.taps_required = 2;
    pointer_session session({&r});
    // The clock is set before the run, so the time-out counts from 10.0, the release time.
    xtim.elapsed = 10.0f;
    session.run({press(0, 5, 5, 9.9), release(0, 5, 5, 10.0)});
    EXPECT_EQ(r.state, gesture_state_possible);
    EXPECT_TRUE(r.timer_running());
    // Frames 0.1, 0.2 and 0.3 s after the lift all fall short of the time-out.
    for (float t : {10.1f, 10.2f, 10.3f})
    {
        xtim.elapsed = t;
        gui_timer::timers_per_frame();
    }
    EXPECT_EQ(r.state, gesture_state_possible);
    // 0.4 s after the lift the time-out has passed, so the tap fails and returns to idle.
    xtim.elapsed = 10.4f;
    gui_timer::timers_per_frame();
    EXPECT_EQ(r.state, gesture_state_idle);
    EXPECT_FALSE(r.timer_running());
    // A failed tap reports no event to the widget.
    EXPECT_TRUE(widget.heard.empty());
}

TEST_F(Recognizers, DoubleTapWithinTheTimeOutIsRecognised)
{
    gui_gesture_tap_recognizer r(1, &widget);
    r.taps_required = 2;
    pointer_session session({&r});
    // The second press at 20.2 is 0.2 s after the first lift, inside the time-out.
    xtim.elapsed = 20.0f;
    session.run({press(0, 5, 5, 19.9), release(0, 5, 5, 20.0)});
    xtim.elapsed = 20.2f;
    gui_timer::timers_per_frame();
    session.run({press(0, 6, 5, 20.2), release(0, 6, 5, 20.3)});
    EXPECT_EQ(widget.kinds(1), std::vector<int>{E_RECOGNIZED});
    EXPECT_FALSE(r.timer_running());
    // A frame well after the time-out adds nothing, since the recognizer's timer stopped once the
    // double tap was recognized.
    xtim.elapsed = 21.0f;
    gui_timer::timers_per_frame();
    EXPECT_EQ(widget.heard.size(), 1u);
}

TEST_F(Recognizers, DestroyingATapLeavesTheRunningTimers)
{
    // Heap-allocated so the test can destroy it while its double-tap timer is still running.
    auto r = std::make_unique<gui_gesture_tap_recognizer>(1, &widget);
    r->taps_required = 2;
    pointer_session({r.get()}).run({press(0, 5, 5, 1), release(0, 5, 5, 1.1)});
    ASSERT_TRUE(r->timer_running());
    // The tap recognizer is a gui_timer; the pointer is kept only for the lookup in the timer list
    // after the object is gone.
    gui_timer* timer = r.get();
    r.reset();
    // Destruction removes the timer from the timer list, unregisters the recognizer from the
    // widget and leaves no active gesture.
    EXPECT_EQ(get_timer_list().count(timer), 0u);
    EXPECT_TRUE(widget.gesture_recognizers.empty());
    EXPECT_TRUE(gui_gesture_recognizer::s_active_gestures.empty());
}

TEST_F(Recognizers, DragBeginsWithZeroVectorsAndReportsAlongItsAxisOnly)
{
    gui_gesture_drag_recognizer r(2, &widget);
    pointer_session session({&r});
    // The drag begins at (106, 102), the first move past the threshold, so start is that point and
    // not the press point.
    session.run({press(0, 100, 100, 1.0), drag(0, 106, 102, 1.1), drag(0, 116, 110, 1.3)});
    gesture_metadata_t began = widget.last_of(2, E_BEGAN);
    EXPECT_EQ(began.drag.translation[0], 0.0f);
    EXPECT_EQ(began.drag.velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(began.drag.start[0], 106);
    EXPECT_FLOAT_EQ(began.drag.start[1], 102);
    EXPECT_EQ(began.finger_count, 1);
    gesture_metadata_t changed = widget.last_of(2, E_CHANGED);
    EXPECT_FLOAT_EQ(changed.drag.translation[0], 10);
    EXPECT_FLOAT_EQ(changed.drag.delta[0], 10);
    // Velocity spans the last two moves: 10 px from 1.1 to 1.3 s gives 50 px/s.
    EXPECT_NEAR(changed.drag.velocity[0], 10 / 0.2, 1e-3);
    // The average velocity spans the whole drag from the press at 1.0 s: 10 px over 0.3 s, about
    // 33.3 px/s.
    EXPECT_NEAR(changed.drag.average_velocity[0], 10 / 0.3, 1e-3);
    // A horizontal drag reports nothing on the y axis, although the finger moved 8 up.
    for (float y : {changed.drag.translation[1], changed.drag.delta[1], changed.drag.velocity[1],
                    changed.drag.average_velocity[1]})
        EXPECT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(changed.drag.start[0], 106);
}

struct drag_lift_case
{
    // Only the lift time varies between rows.
    double lift_time; // the last move is at 1.3 s
    bool keeps_velocity;
};

class DragLift : public Recognizers, public ::testing::WithParamInterface<drag_lift_case>
{
};

TEST_P(DragLift, TheEndedEventKeepsTheVelocityOnlyAfterAShortPause)
{
    gui_gesture_drag_recognizer r(2, &widget);
    pointer_session({&r}).run({press(0, 0, 0, 1.0), drag(0, 10, 0, 1.1), drag(0, 30, 0, 1.3),
                               release(0, 30, 0, GetParam().lift_time)});
    gesture_metadata_t changed = widget.last_of(2, E_CHANGED);
    gesture_metadata_t ended = widget.last_of(2, E_ENDED);
    // The ended record adds no movement of its own but repeats the last translation and finger
    // count.
    EXPECT_EQ(ended.drag.delta[0], 0.0f);
    // The velocity is kept after a 0.05 s pause and dropped to zero after a 0.2 s pause.
    EXPECT_EQ(ended.drag.velocity[0], GetParam().keeps_velocity ? changed.drag.velocity[0] : 0.0f);
    EXPECT_EQ(ended.drag.translation[0], changed.drag.translation[0]);
    EXPECT_EQ(ended.finger_count, changed.finger_count);
}

// 1.35 s is 0.05 s after the last move; 1.5 s is 0.2 s after.
INSTANTIATE_TEST_SUITE_P(Table, DragLift,
                         ::testing::Values(drag_lift_case{1.35, true}, drag_lift_case{1.5, false}));

TEST_F(Recognizers, SwipeReportsWhereItStartedAndItsSpeed)
{
    gui_gesture_swipe_recognizer r(3, &widget);
    // No release is sent; the swipe is recognized on the move itself.
    pointer_session({&r}).run({press(0, 100, 100, 1.0), drag(0, 70, 110, 1.3)});
    gesture_metadata_t m = widget.last_of(3, E_RECOGNIZED);
    EXPECT_FLOAT_EQ(m.swipe.location[0], 100);
    EXPECT_FLOAT_EQ(m.swipe.location[1], 100);
    // Speed is straight-line distance over elapsed time: sqrt(900 + 100), about 31.62 px over 0.3
    // s, gives about 105.4 px/s.
    EXPECT_NEAR(m.swipe.speed, std::sqrt(30.0 * 30 + 10 * 10) / 0.3, 1e-2);
    EXPECT_EQ(m.finger_count, 1);
}

TEST_F(Recognizers, PinchReportsBaseTwoLogarithmsOfTheDistance)
{
    gui_gesture_pinch_recognizer r(4, &widget);
    pointer_session session({&r});
    session.run({press(0, 100, 100, 1.0), press(1, 200, 100, 1.1), drag(1, 206, 100, 1.2)});
    // The reference is the distance when the pinch began (206 - 100 = 106), not the 100 px at the
    // second press.
    EXPECT_FLOAT_EQ(r.reference_distance, 106);
    session.step(drag(1, 312, 100, 1.4));
    gesture_metadata_t m = widget.last_of(4, E_CHANGED);
    // 312 - 100 = 212, twice 106, so both the step and the total are log2(2) = 1.
    EXPECT_NEAR(m.pinch.delta, 1.0, 1e-5);
    EXPECT_NEAR(m.pinch.total, 1.0, 1e-5);
    // Velocity divides by 0.2 s since the previous move, and the average by 0.4 s since the first
    // press.
    EXPECT_NEAR(m.pinch.velocity, 1.0 / 0.2, 1e-3);
    EXPECT_NEAR(m.pinch.average_velocity, 1.0 / 0.4, 1e-3);
    // The centroid is the midpoint of both fingers, 206.
    EXPECT_FLOAT_EQ(m.pinch.centroid[0], (100 + 312) / 2.0f);
    EXPECT_EQ(m.finger_count, 2);
    session.step(release(1, 312, 100, 1.45));
    EXPECT_EQ(widget.kinds(4).size(), 2u) << "lifting one of two fingers changes nothing";
    // Lifting the last finger 0.2 s after the last move ends the pinch with zero velocity but
    // keeps the total.
    session.step(release(0, 100, 100, 1.6));
    gesture_metadata_t ended = widget.last_of(4, E_ENDED);
    EXPECT_EQ(ended.pinch.delta, 0.0f);
    EXPECT_EQ(ended.pinch.velocity, 0.0f) << "lifted 0.2 s after the last move";
    EXPECT_NEAR(ended.pinch.total, 1.0, 1e-5);
}

TEST_F(Recognizers, PinchDoesNotTakeAThirdFinger)
{
    gui_gesture_pinch_recognizer r(4, &widget);
    // Two fingers are now down, which is all the pinch takes.
    pointer_session({&r}).run({press(0, 0, 0, 1), press(1, 50, 0, 1.1)});
    click_event_info_t again;
    again.button = 0;
    // Asked about another finger press, the pinch declines it.
    EXPECT_FALSE(r.wants_finger_event(true, again));
}

// Fingers that meet have no distance ratio: the pinch reports nothing until they move apart, and never a
// non-finite number.
TEST_F(Recognizers, PinchFingersOnOnePointReportNothingNonFinite)
{
    gui_gesture_pinch_recognizer r(4, &widget);
    // The finger distances run 100, 20, 0, 50 and 100, so one step has the fingers on a single
    // point.
    pointer_session({&r}).run({press(0, 100, 100, 1.0), press(1, 200, 100, 1.1), drag(1, 120, 100, 1.2),
                               drag(1, 100, 100, 1.3), drag(1, 150, 100, 1.4), drag(1, 200, 100, 1.5)});
    for (const heard_event& e : widget.heard)
    {
        EXPECT_TRUE(std::isfinite(e.data.pinch.delta));
        EXPECT_TRUE(std::isfinite(e.data.pinch.total));
        EXPECT_TRUE(std::isfinite(e.data.pinch.velocity));
    }
    // The last change, from distance 50 to 100, gives log2(2) = 1.
    gesture_metadata_t m = widget.last_of(4, E_CHANGED);
    EXPECT_NEAR(m.pinch.delta, 1.0, 1e-5) << "150 to 200 after parting";
}

TEST_F(Recognizers, RotationReportsTheChangeOfTheMovingAverage)
{
    gui_gesture_rotation_recognizer r(5, &widget);
    pointer_session session({&r});
    // The rotation begins at the 6 degree move, taken as its first sample.
    session.run({press(0, 200, 200, 1.0), at_angle(pointer_press, 0, 1.1), at_angle(pointer_drag, 6, 1.2)});
    gesture_metadata_t began = widget.last_of(5, E_BEGAN);
    EXPECT_EQ(began.rotation.total, 0.0f);
    // The begin has the single 6 degree sample, so its total is zero.
    EXPECT_EQ(r.sample_count, 1);
    // Samples: 6, then 10: the average moves from 6 to 8.
    session.step(at_angle(pointer_drag, 10, 1.3));
    gesture_metadata_t m = widget.last_of(5, E_CHANGED);
    EXPECT_NEAR(m.rotation.delta, 2.0, 1e-3);
    EXPECT_NEAR(m.rotation.total, 2.0, 1e-3);
    // Velocity divides 2 degrees by 0.1 s since the previous move; the average divides by 0.3 s
    // since the first press.
    EXPECT_NEAR(m.rotation.velocity, 2.0 / 0.1, 1e-2);
    EXPECT_NEAR(m.rotation.average_velocity, 2.0 / 0.3, 1e-2);
    EXPECT_EQ(m.finger_count, 2);
}

// Angles on both sides of straight down (180 and -180) are brought next to the running average.
TEST_F(Recognizers, RotationAcrossTheHalfTurnKeepsItsDeltasSmall)
{
    gui_gesture_rotation_recognizer r(5, &widget);
    pointer_session session({&r});
    // The loop then turns through 176, 182, 188, 194 and 200 degrees, crossing straight down
    // between 176 and 182.
    session.run({press(0, 200, 200, 1.0), at_angle(pointer_press, 170, 1.1)});
    double t = 1.2;
    for (float a = 176; a <= 200; a += 6, t += 0.1)
        session.step(at_angle(pointer_drag, a, t));
    ASSERT_EQ(widget.kinds(5).front(), E_BEGAN);
    float total = 0;
    for (const heard_event& e : widget.heard)
    {
        EXPECT_LT(std::fabs(e.data.rotation.delta), 10.0f);
        total = e.data.rotation.total;
    }
    // The total lies between 5 and 24 degrees, so no step jumps a full turn.
    EXPECT_GT(total, 5.0f);
    EXPECT_LT(total, 24.0f);
}

TEST_F(Recognizers, RotationEndsOnlyWhenBothFingersLift)
{
    gui_gesture_rotation_recognizer r(5, &widget);
    pointer_session session({&r});
    // Releasing finger 0 with finger 1 still down keeps the rotation running.
    session.run({press(0, 200, 200, 1.0), at_angle(pointer_press, 0, 1.1), at_angle(pointer_drag, 10, 1.2),
                 at_angle(pointer_drag, 20, 1.3), release(0, 200, 200, 1.35)});
    std::vector<int> running = {E_BEGAN, E_CHANGED};
    EXPECT_EQ(widget.kinds(5), running);
    // Finger 1 lifts 0.06 s after the last move, so the ended record keeps that move's velocity.
    session.step(at_angle(pointer_release, 20, 1.36));
    gesture_metadata_t changed = widget.last_of(5, E_CHANGED);
    gesture_metadata_t ended = widget.last_of(5, E_ENDED);
    EXPECT_EQ(ended.rotation.delta, 0.0f);
    EXPECT_EQ(ended.rotation.velocity, changed.rotation.velocity) << "lifted within 0.1 s";
    EXPECT_EQ(ended.rotation.total, changed.rotation.total);
}

TEST_F(Recognizers, NamesTypesAndKindsOfGesture)
{
    gui_gesture_tap_recognizer t(1, &widget);
    gui_gesture_drag_recognizer d(2, &widget);
    gui_gesture_swipe_recognizer s(3, &widget);
    gui_gesture_pinch_recognizer p(4, &widget);
    gui_gesture_rotation_recognizer r(5, &widget);
    struct expected_identity
    {
        const gui_gesture_recognizer* r;
        const char* name;
        gesture_type_t type;
        bool discrete;
    };
    // Tap and swipe are discrete and report one recognized event; the other three report begin,
    // change and end.
    const expected_identity all[] = {{&t, "Tap Recognizer", gesture_type_tap, true},
                                     {&d, "Drag Recognizer", gesture_type_drag, false},
                                     {&s, "Swipe Recognizer", gesture_type_swipe, true},
                                     {&p, "Pinch Recognizer", gesture_type_pinch, false},
                                     {&r, "Rotation Recognizer", gesture_type_rotation, false}};
    for (const expected_identity& e : all)
    {
        EXPECT_EQ(e.r->name, e.name);
        EXPECT_EQ(e.r->type, e.type);
        EXPECT_EQ(e.r->is_discrete, e.discrete);
    }
    // Recognizers register with the widget in the order they are constructed.
    std::vector<gui_gesture_recognizer*> in_order = {&t, &d, &s, &p, &r};
    EXPECT_EQ(widget.gesture_recognizers, in_order);
}

// A single tap that waits for a double tap: the double tap wins when a second tap follows, the single
// tap is delivered when the double tap times out.
TEST_F(Recognizers, SingleTapWaitsForTheDoubleTapToFail)
{
    gui_gesture_tap_recognizer single(1, &widget), twice(2, &widget);
    twice.taps_required = 2;
    single.require_recognizer_to_fail(&twice);
    // twice is listed first, so each pointer event reaches it before single.
    pointer_session session({&twice, &single});
    xtim.elapsed = 30.0f;
    session.run({press(0, 5, 5, 30.0), release(0, 5, 5, 30.05)});
    // The single tap matches on the first lift but is held while twice may still succeed.
    EXPECT_TRUE(widget.heard.empty()) << "the single tap is held";
    // The frame at 30.1 s is 0.05 s after the lift, before the time-out, so the second tap still
    // counts.
    xtim.elapsed = 30.1f;
    gui_timer::timers_per_frame();
    session.run({press(0, 5, 5, 30.1), release(0, 5, 5, 30.15)});
    EXPECT_EQ(widget.kinds(2), std::vector<int>{E_RECOGNIZED});
    EXPECT_TRUE(widget.kinds(1).empty()) << "the held single tap is dropped";
    EXPECT_TRUE(gui_gesture_recognizer::s_active_gestures.empty());

    widget.heard.clear();
    // A new round starts with the earlier events cleared.
    xtim.elapsed = 40.0f;
    session.run({press(0, 5, 5, 40.0), release(0, 5, 5, 40.05)});
    // This frame is 0.45 s after the lift, past the double tap's time-out; twice fails and the
    // held single tap is delivered.
    xtim.elapsed = 40.5f;
    gui_timer::timers_per_frame();
    EXPECT_EQ(widget.kinds(1), std::vector<int>{E_RECOGNIZED});
    EXPECT_TRUE(widget.kinds(2).empty());
    // After the reset no gesture is left active.
    gui_gesture_utils::reset_resettable_gestures();
    EXPECT_TRUE(gui_gesture_recognizer::s_active_gestures.empty());
}

// The drag's events wait for the tap to fail; the tap fails in the same move that changed the drag, so the
// ending must continue from the held change, not from an older record.
TEST_F(Recognizers, ADragHeldForATapEndsWhereItsHeldEventsLeftIt)
{
    gui_gesture_drag_recognizer dragging(2, &widget);
    gui_gesture_tap_recognizer tapping(1, &widget);
    dragging.require_recognizer_to_fail(&tapping);
    pointer_session session({&dragging, &tapping});
    // The 6 px move is enough to begin the drag but within the tap's 8 px slop, so the tap is
    // still possible and the drag's begin is held.
    session.run({press(0, 0, 0, 1.0), drag(0, 6, 0, 1.1)});
    EXPECT_TRUE(widget.heard.empty()) << "held while the tap may still happen";
    // The move to 20 fails the tap, and the drag's held begin and change are delivered together.
    session.step(drag(0, 20, 0, 1.2));
    std::vector<int> fired = {E_BEGAN, E_CHANGED};
    EXPECT_EQ(widget.kinds(2), fired);
    session.step(release(0, 20, 0, 1.25));
    gesture_metadata_t changed = widget.last_of(2, E_CHANGED);
    gesture_metadata_t ended = widget.last_of(2, E_ENDED);
    // Translation is counted from the begin point: 20 - 6 = 14.
    EXPECT_FLOAT_EQ(changed.drag.translation[0], 14);
    EXPECT_EQ(ended.drag.translation[0], changed.drag.translation[0]);
    // The lift comes 0.05 s after the last move, so the ended record keeps the delivered change's
    // velocity.
    EXPECT_EQ(ended.drag.velocity[0], changed.drag.velocity[0]);
    EXPECT_EQ(ended.finger_count, 1);
    EXPECT_TRUE(widget.kinds(1).empty());
}
