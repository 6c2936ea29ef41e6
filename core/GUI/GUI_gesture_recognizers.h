#pragma once

#include "core/GUI/GUI_gesture_helper.h"
#include "core/GUI/GUI_timer.h"

#include <cfloat>

// The five recognizers that widgets attach: tap, drag, swipe, pinch and rotation. Each registers with
// its widget when made and reports to it through the base's state machine, filling its own sub-record
// of `gesture_metadata_t`. The fields are the tuning a widget may change after construction. Main thread
// only; the tap recognizer's timer fires from the toolkit's frame pass.

// Discrete: recognised at the lift that completes `taps_required` taps, each finger staying within
// `max_movement` of where it went down; fails with more fingers than allowed, on moving too far, or when
// no press follows a lift within `tap_timeout`.
class gui_gesture_tap_recognizer : public gui_gesture_helper, public gui_timer
{
public:
    gui_gesture_tap_recognizer(int id, gui_widget* owner);

    void finger_down(const click_event_info_t& event) override;
    void finger_move(opaque_os_time time) override;
    void finger_up(const click_event_info_t& event) override;
    void finger_cancel(const click_event_info_t& event) override;
    void gesture_reset() override;
    void timer_fired() override;

    int fingers_required = 1;
    int taps_required = 1;
    int tap_count = 0;
    float tap_timeout = 0.35f; // seconds
    float max_movement = 8.0f; // pixels
};

// Continuous: begins once the centroid has moved `start_distance` along an allowed axis (and fails when
// it moved that far along a forbidden one), reports the movement with the forbidden axis zeroed, and ends
// when fewer than `min_fingers` remain.
class gui_gesture_drag_recognizer : public gui_gesture_helper
{
public:
    enum
    {
        drag_horizontal = 1,
        drag_vertical = 2
    };

    gui_gesture_drag_recognizer(int id, gui_widget* owner);

    void finger_down(const click_event_info_t& event) override;
    void finger_move(opaque_os_time time) override;
    void finger_up(const click_event_info_t& event) override;
    void finger_cancel(const click_event_info_t& event) override;
    // Zeroes the components of a forbidden axis.
    void clean_vector_for_direction(float* v) const;
    // A drag along one axis only spares controls of the other axis.
    bool spares_linear_widget(bool is_vertical) const override;

    int direction_mask = drag_horizontal;
    int min_fingers = 1;
    int max_fingers = 9999;
    float start_distance = 5.0f;     // pixels
    float velocity_hold_time = 0.1f; // seconds between the last move and the lift that keep the velocity

private:
    void try_to_begin(int fingers);
    void report_change(int fingers, opaque_os_time time);
};

// Discrete: recognised by a move within `max_duration` of the first press that covers the distance
// limits along an allowed direction and stays within the limits across it; fails when the fingers lift
// first. Horizontal directions are tried first.
class gui_gesture_swipe_recognizer : public gui_gesture_helper
{
public:
    enum
    {
        swipe_right = 1,
        swipe_left = 2,
        swipe_up = 4,
        swipe_down = 8
    };

    gui_gesture_swipe_recognizer(int id, gui_widget* owner);

    void finger_move(opaque_os_time time) override;
    void finger_up(const click_event_info_t& event) override;
    // A swipe that may go right spares vertical controls only.
    bool spares_linear_widget(bool is_vertical) const override;

    int direction_flags = swipe_right | swipe_left;
    float max_duration = 0.5f;  // seconds
    float min_distance = 25.0f; // pixels along the axis
    float max_distance = FLT_MAX;
    float min_cross_distance = 0.0f; // pixels across the axis
    float max_cross_distance = 25.0f;

private:
    bool horizontal_match(const float* d, bool* tried) const;
    bool vertical_match(const float* d) const;
};

// Continuous, two fingers: begins once their distance changed by more than `start_threshold`, reports
// each change as a base-2 logarithm of the distance ratio, ends when both fingers lifted.
class gui_gesture_pinch_recognizer : public gui_gesture_helper
{
public:
    gui_gesture_pinch_recognizer(int id, gui_widget* owner);

    bool derived_wants_finger_event(bool is_press, const click_event_info_t& event) const override;
    void finger_down(const click_event_info_t& event) override;
    void finger_move(opaque_os_time time) override;
    void finger_up(const click_event_info_t& event) override;
    void finger_cancel(const click_event_info_t& event) override;
    void gesture_reset() override;

    float reference_distance = 0; // pixels, the finger distance at the last step
    float total_scale = 0;
    float start_threshold = 5.0f;
    float velocity_hold_time = 0.1f;

private:
    float finger_distance() const;
};

// Continuous, two fingers: begins once the angle from finger 0 to finger 1 turned by more than
// `start_threshold` degrees, reports the change of a moving average of the last four angles, ends when
// both fingers lifted.
class gui_gesture_rotation_recognizer : public gui_gesture_helper
{
public:
    gui_gesture_rotation_recognizer(int id, gui_widget* owner);

    bool derived_wants_finger_event(bool is_press, const click_event_info_t& event) const override;
    void finger_down(const click_event_info_t& event) override;
    void finger_move(opaque_os_time time) override;
    void finger_up(const click_event_info_t& event) override;
    void finger_cancel(const click_event_info_t& event) override;
    void gesture_reset() override;

    float total_rotation = 0; // degrees
    float angle_samples[4] = {0, 0, 0, 0};
    int sample_count = 0; // the next sample goes to sample_count % 4
    float start_threshold = 5.0f;
    float velocity_hold_time = 0.1f;

private:
    // Degrees, 0 when finger 1 is straight above finger 0 and 90 when it is to its right.
    float finger_angle() const;
    float sample_mean() const;
    void add_sample(float degrees);
};
