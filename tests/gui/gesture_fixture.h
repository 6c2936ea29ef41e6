#pragma once

// Test support for gesture recognizers: a widget that records what its recognizers report, and a pointer
// session that offers synthetic pointer events to recognizers in the order the dispatcher does.
#include "core/GUI/GUI_gesture_recognizer.h"
#include "core/GUI/GUI_widget.h"

#include <vector>

// What a widget heard: an event kind (gesture_event_t) or `heard_cancelled`.
constexpr int heard_cancelled = 4;

struct heard_event
{
    int id;
    int kind;
    gesture_metadata_t data;
};

class gesture_recording_widget : public gui_widget
{
public:
    gesture_recording_widget() : gui_widget(nullptr, gui_flag_none) {}
    void on_gesture_event(int recognizer_id, gesture_event_t event, const gesture_metadata_t& data) override;
    void on_gesture_cancelled(int recognizer_id) override;
    // The kinds heard from one recognizer, in order.
    std::vector<int> kinds(int recognizer_id) const;
    // The last record heard from one recognizer with the given kind; fails the test when there is none.
    gesture_metadata_t last_of(int recognizer_id, int kind) const;

    std::vector<heard_event> heard;
};

enum pointer_action
{
    pointer_press,
    pointer_drag,
    pointer_release,
    pointer_cancel
};

struct pointer_step
{
    pointer_action action;
    int slot;
    float x, y;
    double time;
    int end_of_batch = 1;
};

click_event_info_t make_click_event(const pointer_step& step);

// Each slot keeps the recognizers that follow its press: a press appends every recognizer of the session,
// a recognizer that declines an event leaves the slot's list, and a release or a cancel runs the reset
// sweep and empties the list. The recognizers must outlive the session's use of them.
class pointer_session
{
public:
    explicit pointer_session(std::vector<gui_gesture_recognizer*> recognizers) : m_all(std::move(recognizers))
    {
    }
    void step(const pointer_step& s);
    void run(const std::vector<pointer_step>& steps);

private:
    void offer(int slot, bool is_press, const click_event_info_t& event, pointer_action action);

    std::vector<gui_gesture_recognizer*> m_all;
    std::vector<gui_gesture_recognizer*> m_lists[2];
};

// Resets every recognizer still active and empties the active set, so that one test leaves nothing for
// the next.
void forget_active_gestures();
