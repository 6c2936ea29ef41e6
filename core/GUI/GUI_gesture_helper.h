#pragma once

#include "core/GUI/GUI_gesture_recognizer.h"

// Finger tracking between the recognizer base and the concrete recognizers: the location and time of
// each of the two fingers (pointer slots 0 and 1) when it went down, before its last drag sample and
// now, and the same three for the centroid of the fingers down. Drag samples may be smoothed by
// `blend_ratio`. The concrete recognizers override the finger hooks, which do nothing here.
// Events of other slots are not wanted. Main thread only.
class gui_gesture_helper : public gui_gesture_recognizer
{
public:
    gui_gesture_helper(int id, gesture_type_t type, bool is_discrete, gui_widget* owner,
                       const std::string& name);

    void inform_click_down(const click_event_info_t& event) override;
    void inform_click_drag(const click_event_info_t& event) override;
    void inform_click_up(const click_event_info_t& event) override;
    void inform_click_cancel(const click_event_info_t& event) override;
    // A press of either slot; any other event only for a finger that is down.
    bool derived_wants_finger_event(bool is_press, const click_event_info_t& event) const override;
    void reset() override;

    virtual void finger_down(const click_event_info_t& event);
    virtual void finger_move(opaque_os_time time);
    virtual void finger_up(const click_event_info_t& event);
    virtual void finger_cancel(const click_event_info_t& event);
    virtual void gesture_reset();

    void get_curr_finger_loc(int finger, float* out) const;
    void get_prev_finger_loc(int finger, float* out) const;
    void get_init_finger_loc(int finger, float* out) const;
    opaque_os_time get_curr_finger_timestamp(int finger) const { return curr_finger_timestamp[finger]; }
    opaque_os_time get_prev_finger_timestamp(int finger) const { return prev_finger_timestamp[finger]; }
    opaque_os_time get_init_finger_timestamp(int finger) const { return init_finger_timestamp[finger]; }
    opaque_os_time get_curr_timestamp() const { return curr_timestamp; }
    opaque_os_time get_prev_timestamp() const { return prev_timestamp; }
    opaque_os_time get_init_timestamp() const { return init_timestamp; }
    void get_curr_centroid(float* out) const;
    void get_prev_centroid(float* out) const;
    void get_init_centroid(float* out) const;
    void get_finger_status(char* out) const;
    int get_finger_count() const;
    // Current minus initial centroid, and current minus previous.
    void get_abs_centroid_vector(float* out) const;
    void get_rel_centroid_vector(float* out) const;
    // The same over the time between the two centroids; zero when no time passed.
    void get_abs_centroid_velocity(float* out) const;
    void get_rel_centroid_velocity(float* out) const;

    void set_blend_ratio(float ratio) { blend_ratio = ratio; }
    // The mean location of the fingers down; `out` is left alone with no finger down.
    void compute_centroid(float* out) const;
    // Moves the initial centroid, and the previous and current one with it, to the fingers' centroid.
    void reset_all_centroids();

    float curr_finger_loc[2][2] = {};
    float prev_finger_loc[2][2] = {};
    float init_finger_loc[2][2] = {};
    opaque_os_time curr_finger_timestamp[2] = {};
    opaque_os_time prev_finger_timestamp[2] = {};
    opaque_os_time init_finger_timestamp[2] = {};
    opaque_os_time curr_timestamp = 0;
    opaque_os_time prev_timestamp = 0;
    opaque_os_time init_timestamp = 0;
    float curr_centroid[2] = {};
    float prev_centroid[2] = {};
    float init_centroid[2] = {};
    bool finger_status[2] = {false, false};
    float blend_ratio = 1.0f;

private:
    void advance_centroid(opaque_os_time time);
};

// Whether the event names one of the two tracked fingers.
bool gui_gesture_is_tracked_slot(const click_event_info_t& event);
