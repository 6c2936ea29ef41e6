/*
 * Implements the five concrete recognizers (tap, drag, swipe, pinch and rotation) on top of
 * `gui_gesture_helper`, whose tracked finger state (finger_status, per-finger and centroid
 * locations, init/prev/curr timestamps) the finger hooks read. Each hook turns that state into
 * base transitions: `gesture_beginning`, `gesture_changing` and `gesture_ending` for the
 * continuous kinds, `gesture_recognized` for tap and swipe, and `gesture_failing` for either.
 * Pinch and rotation share their end and cancel handling through the file-level templates and
 * helpers. The helpers also guard divisions by zero time and keep angles within half a turn of a
 * reference.
 */
#include "core/GUI/GUI_gesture_recognizers.h"

#include <cmath>

// Degrees per radian; `finger_angle` multiplies `atan2` results by it.
static const float RAD_TO_DEG = 57.29578f;

// The time between two stamps as the float that the velocities divide by.
static float seconds_between(opaque_os_time later, opaque_os_time earlier)
{
    // The raw stamp difference, unscaled, so every velocity here is per unit of `opaque_os_time`.
    return float(later - earlier);
}

static float over_time(float v, float dt)
{
    // Two events with the same stamp give a velocity of 0 instead of a division by zero.
    return dt != 0 ? v / dt : 0;
}

static bool is_running(gesture_state_t s)
{
    return s == gesture_state_began || s == gesture_state_changed;
}

// The velocity of the ended event stands only when the lift came soon after the last reported move.
static bool velocity_is_stale(const gesture_internal_metadata_t& last, opaque_os_time now, float hold)
{
    // Example: with a hold of 0.1, a last report at 5.0 and a lift at 5.3, the gap 0.3 exceeds the
    // hold, so the velocity is zeroed.
    return seconds_between(now, last.timestamp) > hold;
}

// The end of a two-finger gesture once its last finger lifted: one that never began fails; one that runs
// ends on the last reported values, with no step and, after a pause before the lift, no speed. `values` is
// the gesture's own part of the record.
template <class Values>
static void end_when_fingers_lifted(gui_gesture_helper& recognizer, Values gesture_metadata_t::*values,
                                    const click_event_info_t& event, float velocity_hold_time)
{
    // A finger is still down, so the gesture goes on.
    if (recognizer.get_finger_count() > 0)
        return;
    if (!is_running(recognizer.state))
    {
        // Still possible (never began), so nothing is reported; the base fails it silently.
        recognizer.gesture_failing();
        return;
    }
    // Starting from the last reported record keeps the totals and centroid of a gesture whose
    // events were held and delivered later.
    gesture_internal_metadata_t record = recognizer.last_reported_metadata();
    (record.*values).delta = 0;
    if (velocity_is_stale(record, event.time, velocity_hold_time))
        (record.*values).velocity = 0;
    record.timestamp = event.time;
    recognizer.gesture_ending(record);
}

// A cancelled finger fails a two-finger gesture once no finger remains.
static void fail_when_no_finger_remains(gui_gesture_helper& recognizer)
{
    if (recognizer.get_finger_count() == 0)
        recognizer.gesture_failing();
}

static float wrap_degrees_near(float degrees, float centre)
{
    // Moves `degrees` by whole turns into [centre-180, centre+180]. Example: 350 near 0 becomes
    // -10, and -190 near 0 becomes 170.
    while (degrees > centre + 180)
        degrees -= 360;
    while (degrees < centre - 180)
        degrees += 360;
    return degrees;
}

gui_gesture_tap_recognizer::gui_gesture_tap_recognizer(int recognizer_id, gui_widget* owner)
    : gui_gesture_helper(recognizer_id, gesture_type_tap, true, owner, "Tap Recognizer"), gui_timer(0.35f)
{
}

void gui_gesture_tap_recognizer::finger_down(const click_event_info_t&)
{
    // The pause between taps counts only while no finger is down, so a new press stops the wait.
    timer_stop();
    // Fewer fingers are not checked here; only an extra finger fails the tap.
    if (get_finger_count() > fingers_required)
        gesture_failing();
}

void gui_gesture_tap_recognizer::finger_move(opaque_os_time)
{
    // Each tracked finger is measured from its own start, so one finger that drifts beyond
    // `max_movement` fails the tap even if the centroid stays.
    for (int i = 0; i < 2; ++i)
    {
        if (!finger_status[i])
            continue;
        float dx = curr_finger_loc[i][0] - init_finger_loc[i][0];
        float dy = curr_finger_loc[i][1] - init_finger_loc[i][1];
        if (std::sqrt(dx * dx + dy * dy) > max_movement)
        {
            timer_stop();
            gesture_failing();
            return;
        }
    }
}

void gui_gesture_tap_recognizer::finger_up(const click_event_info_t& event)
{
    // The short-circuit increments `tap_count` only when the last finger lifts. Example: with
    // `taps_required` 2, the first full lift makes it 1 and starts the wait, and the second makes
    // it 2 and recognizes.
    if (get_finger_count() == 0 && ++tap_count == taps_required)
    {
        gesture_internal_metadata_t record;
        record.tap.location[0] = curr_centroid[0];
        record.tap.location[1] = curr_centroid[1];
        record.finger_count = 0;
        record.timestamp = event.time;
        timer_stop();
        gesture_recognized(record);
        return;
    }
    // A partial lift also starts the wait, so the remaining fingers must lift, or a new tap begin,
    // within `tap_timeout`.
    set_interval(tap_timeout);
    timer_start();
}

void gui_gesture_tap_recognizer::finger_cancel(const click_event_info_t&) {}

void gui_gesture_tap_recognizer::gesture_reset()
{
    tap_count = 0;
}

void gui_gesture_tap_recognizer::timer_fired()
{
    // Waiting longer than the interval between taps fails the tap.
    gesture_failing();
    timer_stop();
}

gui_gesture_drag_recognizer::gui_gesture_drag_recognizer(int recognizer_id, gui_widget* owner)
    : gui_gesture_helper(recognizer_id, gesture_type_drag, false, owner, "Drag Recognizer")
{
}

void gui_gesture_drag_recognizer::finger_down(const click_event_info_t&)
{
    // More than `max_fingers` fails the drag at once; too few only keeps it from moving (see
    // `finger_move`).
    if (get_finger_count() > max_fingers)
        gesture_failing();
}

// Zeroes the components on axes outside `direction_mask`, so every reported vector stays on the
// allowed axes.
void gui_gesture_drag_recognizer::clean_vector_for_direction(float* v) const
{
    if (!(direction_mask & drag_horizontal))
        v[0] = 0;
    if (!(direction_mask & drag_vertical))
        v[1] = 0;
}

bool gui_gesture_drag_recognizer::spares_linear_widget(bool is_vertical) const
{
    // A drag limited to one axis spares only controls along the other axis; a mask with both axes
    // or none spares every control.
    if (direction_mask == drag_horizontal)
        return is_vertical;
    if (direction_mask == drag_vertical)
        return !is_vertical;
    return true;
}

// A movement of the start distance along a forbidden axis is not a drag of this recognizer.
void gui_gesture_drag_recognizer::try_to_begin(int fingers)
{
    float dx = std::fabs(curr_centroid[0] - init_centroid[0]);
    float dy = std::fabs(curr_centroid[1] - init_centroid[1]);
    bool h = direction_mask & drag_horizontal;
    bool v = direction_mask & drag_vertical;
    // Example with horizontal only and a start distance of 10: dx 5 with dy 15 only waits, dx 12
    // with dy 4 begins, and dx 12 with dy 15 fails in the next test.
    if (!((h && dx >= start_distance) || (v && dy >= start_distance)))
        return;
    if ((!h && dx > start_distance) || (!v && dy > start_distance))
    {
        gesture_failing();
        return;
    }
    reset_all_centroids();
    gesture_internal_metadata_t record;
    record.drag.start[0] = init_centroid[0];
    record.drag.start[1] = init_centroid[1];
    record.finger_count = fingers;
    record.timestamp = curr_timestamp;
    gesture_beginning(record);
}

void gui_gesture_drag_recognizer::report_change(int fingers, opaque_os_time time)
{
    gesture_internal_metadata_t record;
    gesture_drag_metadata_t& d = record.drag;
    // Averages are measured from the first press and steps from the previous event. The record
    // still carries the `time` argument as its stamp.
    float since_start = seconds_between(curr_timestamp, init_timestamp);
    float since_last = seconds_between(curr_timestamp, prev_timestamp);
    for (int k = 0; k < 2; ++k)
    {
        // Example: init x 100, prev 130 and curr 140 give translation 30 and delta 10; with 0.01
        // since the previous event, velocity is 1000.
        d.translation[k] = curr_centroid[k] - init_centroid[k];
        d.delta[k] = curr_centroid[k] - prev_centroid[k];
        d.average_velocity[k] = over_time(d.translation[k], since_start);
        d.velocity[k] = over_time(d.delta[k], since_last);
        d.start[k] = init_centroid[k];
    }
    // The clean-up comes after the velocities so that they are derived from unmasked values but
    // reported masked.
    clean_vector_for_direction(d.translation);
    clean_vector_for_direction(d.delta);
    clean_vector_for_direction(d.average_velocity);
    clean_vector_for_direction(d.velocity);
    record.finger_count = fingers;
    record.timestamp = time;
    gesture_changing(record);
}

void gui_gesture_drag_recognizer::finger_move(opaque_os_time time)
{
    int n = get_finger_count();
    // A finger count outside the range neither begins nor fails the drag; the event is simply
    // skipped.
    if (n < min_fingers || n > max_fingers)
        return;
    if (state == gesture_state_possible)
        try_to_begin(n);
    else if (is_running(state))
        report_change(n, time);
}

void gui_gesture_drag_recognizer::finger_up(const click_event_info_t& event)
{
    // The drag survives lifts while at least `min_fingers` remain.
    if (get_finger_count() >= min_fingers)
        return;
    if (!is_running(state))
    {
        gesture_failing();
        return;
    }
    // As in `end_when_fingers_lifted`, it ends on the last reported values with both step
    // components zeroed.
    gesture_internal_metadata_t record = last_reported_metadata();
    record.drag.delta[0] = record.drag.delta[1] = 0;
    if (velocity_is_stale(record, event.time, velocity_hold_time))
        record.drag.velocity[0] = record.drag.velocity[1] = 0;
    record.timestamp = event.time;
    gesture_ending(record);
}

void gui_gesture_drag_recognizer::finger_cancel(const click_event_info_t&)
{
    // A cancel that leaves too few fingers fails the drag, which cancels it if running.
    if (get_finger_count() < min_fingers)
        gesture_failing();
}

gui_gesture_swipe_recognizer::gui_gesture_swipe_recognizer(int recognizer_id, gui_widget* owner)
    : gui_gesture_helper(recognizer_id, gesture_type_swipe, true, owner, "Swipe Recognizer")
{
}

// `tried` tells whether the horizontal test claimed the movement (then the vertical one is not tried).
bool gui_gesture_swipe_recognizer::horizontal_match(const float* d, bool* tried) const
{
    float along = std::fabs(d[0]);
    float across = std::fabs(d[1]);
    *tried = (direction_flags & (swipe_right | swipe_left)) && along >= min_distance && along <= max_distance;
    if (!*tried || across < min_cross_distance || across > max_cross_distance)
        return false;
    // A zero x component matches either direction; `swipe_left` wants x not above 0.
    return ((direction_flags & swipe_left) && d[0] <= 0) || ((direction_flags & swipe_right) && d[0] >= 0);
}

bool gui_gesture_swipe_recognizer::vertical_match(const float* d) const
{
    float along = std::fabs(d[1]);
    float across = std::fabs(d[0]);
    if (!(direction_flags & (swipe_up | swipe_down)) || along < min_distance || along > max_distance)
        return false;
    if (across < min_cross_distance || across > max_cross_distance)
        return false;
    // With y upwards, a downward swipe has a non-positive y movement.
    return ((direction_flags & swipe_down) && d[1] <= 0) || ((direction_flags & swipe_up) && d[1] >= 0);
}

void gui_gesture_swipe_recognizer::finger_move(opaque_os_time time)
{
    // Only a gesture still possible can be recognized; later moves are ignored.
    if (state != gesture_state_possible)
        return;
    float elapsed = seconds_between(time, init_timestamp);
    // A slow movement is not failed here; it waits until the last lift fails it in `finger_up`.
    if (elapsed > max_duration)
        return;
    float d[2] = {curr_centroid[0] - init_centroid[0], curr_centroid[1] - init_centroid[1]};
    bool tried = false;
    bool match = horizontal_match(d, &tried);
    if (!tried)
        match = vertical_match(d);
    if (!match)
        return;
    gesture_internal_metadata_t record;
    record.swipe.location[0] = init_centroid[0];
    record.swipe.location[1] = init_centroid[1];
    // Speed is the straight-line distance from the start centroid over the time since the first
    // press.
    record.swipe.speed = over_time(std::sqrt(d[0] * d[0] + d[1] * d[1]), elapsed);
    record.finger_count = get_finger_count();
    record.timestamp = time;
    gesture_recognized(record);
}

void gui_gesture_swipe_recognizer::finger_up(const click_event_info_t&)
{
    // A swipe still pending when the last finger lifts fails.
    if (get_finger_count() == 0)
        gesture_failing();
}

bool gui_gesture_swipe_recognizer::spares_linear_widget(bool is_vertical) const
{
    // Any swipe that includes `swipe_right` refuses horizontal controls; swipe flags without it
    // spare every control.
    if (direction_flags & swipe_right)
        return is_vertical;
    return true;
}

// Two fingers make the gesture; a third press is not for this recognizer.
static bool two_finger_wants(const gui_gesture_helper& r, bool is_press, const click_event_info_t& event)
{
    // After this slot check, `event.button` indexes `finger_status`.
    if (!gui_gesture_is_tracked_slot(event))
        return false;
    // A press is taken unless both slots are held; other events only for a slot that is down.
    if (is_press)
        return !(r.finger_status[0] && r.finger_status[1]);
    return r.finger_status[event.button];
}

gui_gesture_pinch_recognizer::gui_gesture_pinch_recognizer(int recognizer_id, gui_widget* owner)
    : gui_gesture_helper(recognizer_id, gesture_type_pinch, false, owner, "Pinch Recognizer")
{
}

bool gui_gesture_pinch_recognizer::derived_wants_finger_event(bool is_press,
                                                              const click_event_info_t& event) const
{
    return two_finger_wants(*this, is_press, event);
}

float gui_gesture_pinch_recognizer::finger_distance() const
{
    float dx = curr_finger_loc[1][0] - curr_finger_loc[0][0];
    float dy = curr_finger_loc[1][1] - curr_finger_loc[0][1];
    return std::sqrt(dx * dx + dy * dy);
}

void gui_gesture_pinch_recognizer::finger_down(const click_event_info_t&)
{
    // The second press sets the distance that the start threshold is measured from.
    if (finger_status[0] && finger_status[1])
        reference_distance = finger_distance();
}

void gui_gesture_pinch_recognizer::finger_move(opaque_os_time time)
{
    if (!(finger_status[0] && finger_status[1]))
        return;
    float dist = finger_distance();
    gesture_internal_metadata_t record;
    record.pinch.centroid[0] = curr_centroid[0];
    record.pinch.centroid[1] = curr_centroid[1];
    record.finger_count = 2;
    record.timestamp = time;
    if (state == gesture_state_possible)
    {
        // Example: with a reference of 100 and a threshold of 8, the pinch begins only at
        // distances above 108 or below 92.
        if (std::fabs(dist - reference_distance) <= start_threshold)
            return;
        // Rebasing at the start makes the first reported step measure from where the pinch began,
        // not from the press.
        reference_distance = dist;
        gesture_beginning(record);
        return;
    }
    float dt = seconds_between(curr_timestamp, prev_timestamp);
    // Moves with the same stamp are skipped without rebasing, so the next step covers them as
    // well.
    if (!is_running(state) || dt == 0)
        return;
    // Fingers on one point have no ratio to report; the next distance is measured from there.
    if (dist <= 0 || reference_distance <= 0)
    {
        reference_distance = dist;
        return;
    }
    // Example: 100 to 200 gives a step of 1 and back to 100 gives -1. As steps add up,
    // `total_scale` is the base-2 logarithm of the current distance over the distance at the
    // start.
    float step = std::log2(dist / reference_distance);
    total_scale += step;
    record.pinch.delta = step;
    record.pinch.total = total_scale;
    record.pinch.velocity = step / dt;
    record.pinch.average_velocity = over_time(total_scale, seconds_between(curr_timestamp, init_timestamp));
    gesture_changing(record);
    reference_distance = dist;
}

void gui_gesture_pinch_recognizer::finger_up(const click_event_info_t& event)
{
    end_when_fingers_lifted(*this, &gesture_internal_metadata_t::pinch, event, velocity_hold_time);
}

void gui_gesture_pinch_recognizer::finger_cancel(const click_event_info_t&)
{
    fail_when_no_finger_remains(*this);
}

void gui_gesture_pinch_recognizer::gesture_reset()
{
    reference_distance = 0;
    total_scale = 0;
}

gui_gesture_rotation_recognizer::gui_gesture_rotation_recognizer(int recognizer_id, gui_widget* owner)
    : gui_gesture_helper(recognizer_id, gesture_type_rotation, false, owner, "Rotation Recognizer")
{
}

bool gui_gesture_rotation_recognizer::derived_wants_finger_event(bool is_press,
                                                                 const click_event_info_t& event) const
{
    return two_finger_wants(*this, is_press, event);
}

float gui_gesture_rotation_recognizer::finger_angle() const
{
    float dx = curr_finger_loc[1][0] - curr_finger_loc[0][0];
    float dy = curr_finger_loc[1][1] - curr_finger_loc[0][1];
    // The angle of the second finger from the first, measured from the +y axis towards +x, in
    // degrees within [-180, 180].
    return std::atan2(dx, dy) * RAD_TO_DEG;
}

// Averages the up to four most recent samples to smooth the reported angle. Example: samples 10,
// 12 and 14 give 12.
float gui_gesture_rotation_recognizer::sample_mean() const
{
    int k = sample_count < 4 ? sample_count : 4;
    if (k == 0)
        return 0;
    float sum = 0;
    for (int i = 0; i < k; ++i)
        sum += angle_samples[i];
    return sum / float(k);
}

void gui_gesture_rotation_recognizer::add_sample(float degrees)
{
    // The four-entry ring overwrites the oldest sample once `sample_count` passes 4.
    angle_samples[sample_count % 4] = degrees;
    ++sample_count;
}

void gui_gesture_rotation_recognizer::finger_down(const click_event_info_t&)
{
    // The angle at the second press becomes the sample that the start threshold is measured from.
    if (finger_status[0] && finger_status[1])
        add_sample(finger_angle());
}

void gui_gesture_rotation_recognizer::finger_move(opaque_os_time time)
{
    if (!(finger_status[0] && finger_status[1]))
        return;
    float a = finger_angle();
    gesture_internal_metadata_t record;
    record.rotation.centroid[0] = curr_centroid[0];
    record.rotation.centroid[1] = curr_centroid[1];
    record.finger_count = 2;
    record.timestamp = time;
    if (state == gesture_state_possible)
    {
        // The most recent sample in the ring.
        float last = angle_samples[(sample_count + 3) % 4];
        // Wrapping keeps a crossing of ±180 small. Example: last 170 and now -175 differ by -345,
        // which wraps to 15, so the rotation begins with a threshold of 10.
        if (std::fabs(wrap_degrees_near(a - last, 0)) <= start_threshold)
            return;
        // The ring restarts from the current angle, so smoothing and totals begin where the
        // rotation began.
        angle_samples[0] = a;
        total_rotation = 0;
        sample_count = 1;
        gesture_beginning(record);
        return;
    }
    float dt = seconds_between(curr_timestamp, prev_timestamp);
    if (!is_running(state) || dt == 0)
        return;
    float old_mean = sample_mean();
    // The new angle is wrapped near the old mean so the mean never jumps a full turn. Example: a
    // mean of 178 with a new angle of -179 stores 181, giving a mean of 179.5 and a delta of 1.5.
    add_sample(wrap_degrees_near(a, old_mean));
    float delta = sample_mean() - old_mean;
    total_rotation += delta;
    record.rotation.delta = delta;
    record.rotation.total = total_rotation;
    record.rotation.velocity = delta / dt;
    record.rotation.average_velocity =
        over_time(total_rotation, seconds_between(curr_timestamp, init_timestamp));
    gesture_changing(record);
}

void gui_gesture_rotation_recognizer::finger_up(const click_event_info_t& event)
{
    end_when_fingers_lifted(*this, &gesture_internal_metadata_t::rotation, event, velocity_hold_time);
}

void gui_gesture_rotation_recognizer::finger_cancel(const click_event_info_t&)
{
    fail_when_no_finger_remains(*this);
}

void gui_gesture_rotation_recognizer::gesture_reset()
{
    total_rotation = 0;
}
