#pragma once

#include <map>

// Click-fed gesture detectors: plain objects that a widget owns and feeds from its own click handlers.
// The swipe detector sees a fast straight flick of slot 0; the swipe-drag detector sees a press of any
// slot turn into a swipe and keeps its direction; the pinch detector follows two or more pointers and
// reports a pinch to a listener. Times come from the frame clock (`xtim`). Main thread only; nothing here
// reports errors.

// What the detectors are fed. Not deleted through this base.
class gui_gesture
{
public:
    virtual void inform_click_down(float x, float y, int slot, int clicks) = 0;
    virtual void inform_click_drag(float x, float y, int slot) = 0;
    virtual void inform_click_up(float x, float y, int slot) = 0;
    virtual void inform_click_cancel(int slot) = 0;

protected:
    ~gui_gesture() = default;
};

// A flick of slot 0: every move must run along one axis (one component more than twice the other), at 10
// pixels per second or more, without turning. Velocities are over the frame clock's smoothed frame time.
class gui_swipe_gesture_detector : public gui_gesture
{
public:
    gui_swipe_gesture_detector() = default;

    void inform_click_down(float x, float y, int slot, int clicks) override;
    void inform_click_drag(float x, float y, int slot) override;
    void inform_click_up(float x, float y, int slot) override;
    void inform_click_cancel(int slot) override;

    bool is_a_v_swipe() const;
    bool is_a_h_swipe() const;
    // +1 or -1 along the dominant component of the last velocity.
    int swipe_dir() const;

    float last_point[2] = {0, 0};
    float velocity[2] = {0, 0}; // pixels per second
    int swipe_state = 0;        // 0 undecided, 1 swiping, 2 not a swipe

private:
    void judge_move(const float* v);
};

// A press that moved far enough, soon enough, to count as a swipe: more than 15 pixels within the first
// 0.1 s or more than 5 pixels after it, by the frame clock's accumulated time. The angle is in degrees,
// 0 straight up and 90 to the right, within 0..360.
class gui_swipe_drag_gesture_detector : public gui_gesture
{
public:
    gui_swipe_drag_gesture_detector() = default;

    void inform_click_down(float x, float y, int slot, int clicks) override;
    void inform_click_drag(float x, float y, int slot) override;
    void inform_click_up(float x, float y, int slot) override;
    void inform_click_cancel(int slot) override;

    // Within 45 degrees of the axis (22.5 when strict), limits included.
    bool is_a_v_swipe(bool strict) const;
    bool is_a_h_swipe(bool strict) const;
    void cancel_gesture() { swipe = false; }

    float press_point[2] = {0, 0};
    float current_point[2] = {0, 0};
    float press_time = 0;
    float angle = 0;
    bool swipe = false;
};

// Hears the pinches of a `gui_pinch_gesture_detector`. Spreads are in pixels: the spread of the pointers
// and its x and y components.
class gui_pinch_gesture_listener
{
public:
    // Whether the listener takes the pinch.
    virtual bool pinch_began(float spread, float spread_x, float spread_y) = 0;
    virtual void pinch_ended(float spread, float spread_x, float spread_y) = 0;
    // `ratio` is the spread over the spread at the previous report.
    virtual void pinch_changed(float ratio, float spread, float previous_spread) = 0;

protected:
    ~gui_pinch_gesture_listener() = default;
};

// A pinch of two or more pointers: it starts once their spread is at least 40 pixels and has changed
// since the set of pointers last changed, and ends when a pointer goes down or up or the spread falls
// below 40. A change of pointers while pinching restarts it at once when the spread allows.
class gui_pinch_gesture_detector : public gui_gesture
{
public:
    enum event_action_t
    {
        action_down = 0,
        action_up = 1,
        action_drag = 2,
        action_cancel = 3
    };

    struct click_history_t
    {
        float start[2] = {0, 0};
        float current[2] = {0, 0};
    };

    // The listener is not owned and must outlive the detector's use.
    explicit gui_pinch_gesture_detector(gui_pinch_gesture_listener* listener);

    void inform_click_down(float x, float y, int slot, int clicks) override;
    void inform_click_drag(float x, float y, int slot) override;
    void inform_click_up(float x, float y, int slot) override;
    void inform_click_cancel(int slot) override;

    void handle_click(event_action_t action, float x, float y, int slot);
    void add_btn(int slot, float x, float y);
    void remove_btn(int slot);

    bool active = false;
    gui_pinch_gesture_listener* listener;
    std::map<int, click_history_t> clicks;
    float centroid[2] = {0, 0};
    float anchor_spread = 0;
    float previous_spread = 0;
    float current_spread = 0;
    float previous_spread_components[2] = {0, 0};
    float current_spread_components[2] = {0, 0};

private:
    void update_clicks(event_action_t action, float x, float y, int slot);
    void set_spreads(float spread, float sx, float sy);
    void measure_spread(float& spread, float& sx, float& sy);
    void end_pinch(float spread, float sx, float sy);
    void report_drag(float spread, float sx, float sy);
};
