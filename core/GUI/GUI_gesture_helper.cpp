/*
 * Turns the base's click callbacks for pointer slots 0 and 1 into per-finger state and a centroid
 * of the fingers down, then calls the finger hooks that concrete recognizers override. A press
 * records the finger's initial, previous and current location and time. The first finger down also
 * resets all three centroids and timestamps, while a second one shifts the current centroid into
 * the previous one. Drag samples are blended into the current location one by one, but timestamps,
 * the centroid and `finger_move` advance only on the sample that ends a batch. The first press of
 * an idle recognizer makes it possible.
 */
#include "core/GUI/GUI_gesture_helper.h"

static void copy2(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
}

// The time between two stamps as the float that the velocities divide by; 0 gives a zero velocity.
static void vector_over_time(const float* v, opaque_os_time later, opaque_os_time earlier, float* out)
{
    // The result is in location units per unit of `opaque_os_time`, whatever that unit is; equal
    // stamps give (0,0) rather than a division by zero.
    float dt = float(later - earlier);
    out[0] = dt != 0 ? v[0] / dt : 0;
    out[1] = dt != 0 ? v[1] / dt : 0;
}

bool gui_gesture_is_tracked_slot(const click_event_info_t& event)
{
    // Only these two buttons may index the two-element finger arrays, so every entry point checks
    // this before using `event.button` as an index.
    return event.button == 0 || event.button == 1;
}

gui_gesture_helper::gui_gesture_helper(int recognizer_id, gesture_type_t gesture_type, bool discrete,
                                       gui_widget* owner, const std::string& display_name)
    : gui_gesture_recognizer(recognizer_id, gesture_type, discrete, owner, display_name)
{
}

void gui_gesture_helper::advance_centroid(opaque_os_time time)
{
    // Previous must be copied before current is overwritten, or previous and current would be
    // equal and the relative vector and velocity would always be zero.
    prev_timestamp = curr_timestamp;
    copy2(curr_centroid, prev_centroid);
    curr_timestamp = time;
    compute_centroid(curr_centroid);
}

void gui_gesture_helper::inform_click_down(const click_event_info_t& event)
{
    if (!gui_gesture_is_tracked_slot(event))
        return;
    // Only an idle recognizer becomes possible here; a second finger arriving while possible or
    // running leaves the state alone.
    if (state == gesture_state_idle)
        gesture_becoming_possible();
    int i = event.button;
    // The flag is set before the count and centroid are taken, so the new finger counts in both.
    finger_status[i] = true;
    curr_finger_loc[i][0] = prev_finger_loc[i][0] = init_finger_loc[i][0] = event.x;
    curr_finger_loc[i][1] = prev_finger_loc[i][1] = init_finger_loc[i][1] = event.y;
    curr_finger_timestamp[i] = prev_finger_timestamp[i] = init_finger_timestamp[i] = event.time;
    // A count of 1 means no other finger is down, so all three centroids sit on this press and the
    // absolute and relative vectors start at zero; a press at (10,20) puts init, prev and curr at
    // (10,20).
    if (get_finger_count() == 1)
    {
        curr_timestamp = prev_timestamp = init_timestamp = event.time;
        compute_centroid(init_centroid);
        copy2(init_centroid, curr_centroid);
        copy2(init_centroid, prev_centroid);
    }
    else
        advance_centroid(event.time);
    finger_down(event);
}

void gui_gesture_helper::inform_click_drag(const click_event_info_t& event)
{
    if (!gui_gesture_is_tracked_slot(event))
        return;
    int i = event.button;
    // With the default ratio 1 the sample replaces the location; with 0.5, a current x of 10 and a
    // sample of 20 give 15.
    float r = blend_ratio;
    copy2(curr_finger_loc[i], prev_finger_loc[i]);
    // Between batch ends the current stamp does not move, so after a mid-batch sample the previous
    // and current finger stamps are equal.
    prev_finger_timestamp[i] = curr_finger_timestamp[i];
    curr_finger_loc[i][0] = (1 - r) * curr_finger_loc[i][0] + r * event.x;
    curr_finger_loc[i][1] = (1 - r) * curr_finger_loc[i][1] + r * event.y;
    // Mid-batch samples only move the location; the hook sees the combined effect of the batch
    // once, with its last time.
    if (event.end_of_batch == 0)
        return;
    curr_finger_timestamp[i] = event.time;
    advance_centroid(event.time);
    finger_move(event.time);
}

void gui_gesture_helper::inform_click_up(const click_event_info_t& event)
{
    if (!gui_gesture_is_tracked_slot(event))
        return;
    finger_status[event.button] = false;
    // With fingers left, the centroid jumps to theirs; timestamps are not advanced, so a relative
    // velocity read in `finger_up` divides that jump by the interval of the last batch. With none
    // left the centroid stays where it was.
    if (get_finger_count() > 0)
    {
        copy2(curr_centroid, prev_centroid);
        compute_centroid(curr_centroid);
    }
    finger_up(event);
}

void gui_gesture_helper::inform_click_cancel(const click_event_info_t& event)
{
    if (!gui_gesture_is_tracked_slot(event))
        return;
    // Unlike a release, a cancel leaves the centroid untouched.
    finger_status[event.button] = false;
    finger_cancel(event);
}

bool gui_gesture_helper::derived_wants_finger_event(bool is_press, const click_event_info_t& event) const
{
    if (!gui_gesture_is_tracked_slot(event))
        return false;
    // An idle or possible recognizer takes a press of either slot; a drag or release needs its
    // finger to be down.
    return is_press || finger_status[event.button];
}

void gui_gesture_helper::reset()
{
    // Clearing the flags makes the count zero; locations and timestamps stay and are overwritten
    // by the next press.
    finger_status[0] = finger_status[1] = false;
    gesture_reset();
}

void gui_gesture_helper::finger_down(const click_event_info_t&) {}
void gui_gesture_helper::finger_move(opaque_os_time) {}
void gui_gesture_helper::finger_up(const click_event_info_t&) {}
void gui_gesture_helper::finger_cancel(const click_event_info_t&) {}
void gui_gesture_helper::gesture_reset() {}

void gui_gesture_helper::get_curr_finger_loc(int finger, float* out) const
{
    copy2(curr_finger_loc[finger], out);
}

void gui_gesture_helper::get_prev_finger_loc(int finger, float* out) const
{
    copy2(prev_finger_loc[finger], out);
}

void gui_gesture_helper::get_init_finger_loc(int finger, float* out) const
{
    copy2(init_finger_loc[finger], out);
}

void gui_gesture_helper::get_curr_centroid(float* out) const
{
    copy2(curr_centroid, out);
}

void gui_gesture_helper::get_prev_centroid(float* out) const
{
    copy2(prev_centroid, out);
}

void gui_gesture_helper::get_init_centroid(float* out) const
{
    copy2(init_centroid, out);
}

void gui_gesture_helper::get_finger_status(char* out) const
{
    out[0] = finger_status[0];
    out[1] = finger_status[1];
}

int gui_gesture_helper::get_finger_count() const
{
    return int(finger_status[0]) + int(finger_status[1]);
}

void gui_gesture_helper::get_abs_centroid_vector(float* out) const
{
    out[0] = curr_centroid[0] - init_centroid[0];
    out[1] = curr_centroid[1] - init_centroid[1];
}

void gui_gesture_helper::get_rel_centroid_vector(float* out) const
{
    out[0] = curr_centroid[0] - prev_centroid[0];
    out[1] = curr_centroid[1] - prev_centroid[1];
}

void gui_gesture_helper::get_abs_centroid_velocity(float* out) const
{
    float v[2];
    get_abs_centroid_vector(v);
    // Divides by the time since the first finger went down.
    vector_over_time(v, curr_timestamp, init_timestamp, out);
}

void gui_gesture_helper::get_rel_centroid_velocity(float* out) const
{
    float v[2];
    get_rel_centroid_vector(v);
    vector_over_time(v, curr_timestamp, prev_timestamp, out);
}

void gui_gesture_helper::compute_centroid(float* out) const
{
    float points[4];
    int count = 0;
    // Packs the fingers down into consecutive pairs in slot order, so `points` holds only `count`
    // valid pairs.
    for (int i = 0; i < 2; ++i)
    {
        if (!finger_status[i])
            continue;
        copy2(curr_finger_loc[i], points + 2 * count);
        ++count;
    }
    // The utility asserts at least one point, hence the guard.
    if (count > 0)
        gui_gesture_utils::compute_centroid(points, count, out);
}

void gui_gesture_helper::reset_all_centroids()
{
    // Timestamps are left alone, so velocities still use the old stamps.
    compute_centroid(init_centroid);
    copy2(init_centroid, curr_centroid);
    copy2(init_centroid, prev_centroid);
}
