#pragma once

#include "core/GUI/GUI_click_event.h"
#include "core/GUI/GUI_gesture_event.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class gui_widget;

// Gesture recognizers: each watches the pointer events that the dispatcher offers for one widget, decides
// whether they form a gesture of its kind, and reports the gesture to that widget as a stream of events.
// This is the base: the state machine with its table of allowed transitions, the gate before a gesture
// may begin, failure dependencies with the events held back until they fail, and the global set of
// active recognizers with its failure and reset sweeps. Finger tracking is `gui_gesture_helper`
// (GUI_gesture_helper.h); the concrete recognizers are in GUI_gesture_recognizers.h.
//
// Main thread only; nothing here locks or reports errors. A transition that the table does not allow is
// ignored. Recognizers belong to whoever made them (usually the widget, as members); the widget, the
// active set and other recognizers' dependency sets hold plain pointers, and a recognizer leaves all of
// them when it is destroyed. A recognizer whose widget dies is reset and reports to nobody afterwards.

enum gesture_state_t : int
{
    gesture_state_idle = 0,      // tracking nothing; after construction and after a reset
    gesture_state_possible = 1,  // a finger is down and the gesture may still be recognised
    gesture_state_began = 2,     // a continuous gesture has started
    gesture_state_changed = 3,   // a continuous gesture has been updated at least once
    gesture_state_ended = 4,     // a continuous gesture finished, or a discrete one was recognised
    gesture_state_cancelled = 5, // a running continuous gesture was cancelled
    gesture_state_failed = 6     // the fingers did not form the gesture
};

enum gesture_type_t : int
{
    gesture_type_swipe = 0,
    gesture_type_drag = 1,
    gesture_type_pinch = 2,
    gesture_type_rotation = 3,
    gesture_type_tap = 4
};

// The record delivered with every gesture event. Each recognizer fills its own sub-record and the finger
// count; the other sub-records stay zero. Points are in the events' window pixels with y upwards.
struct gesture_tap_metadata_t
{
    float location[2] = {0, 0}; // centroid of the fingers just before the lift that completed the tap
};

struct gesture_swipe_metadata_t
{
    float location[2] = {0, 0}; // centroid where the swipe started
    float speed = 0;            // pixels per second since the first finger went down
};

struct gesture_drag_metadata_t
{
    float delta[2] = {0, 0};            // centroid movement since the previous event
    float translation[2] = {0, 0};      // centroid movement since the drag began
    float velocity[2] = {0, 0};         // delta over the time since the previous event
    float average_velocity[2] = {0, 0}; // translation over the time since the first finger went down
    float start[2] = {0, 0};            // centroid where the drag began
};

struct gesture_rotation_metadata_t
{
    float delta = 0;            // degrees since the previous event
    float total = 0;            // degrees since the rotation began
    float velocity = 0;         // degrees per second
    float average_velocity = 0; // total over the time since the first finger went down
    float centroid[2] = {0, 0};
};

struct gesture_pinch_metadata_t
{
    float delta = 0; // base-2 logarithm of the change of finger distance since the previous event
    float total = 0; // sum of the deltas since the pinch began
    float velocity = 0;
    float average_velocity = 0;
    float centroid[2] = {0, 0};
};

struct gesture_metadata_t
{
    gesture_tap_metadata_t tap;
    gesture_swipe_metadata_t swipe;
    gesture_drag_metadata_t drag;
    gesture_rotation_metadata_t rotation;
    gesture_pinch_metadata_t pinch;
    int finger_count = 0; // fingers down, 0 to 2
};

// What recognizers build: the record and the time of the event that caused it. Widgets receive only the
// `gesture_metadata_t` base.
struct gesture_internal_metadata_t : gesture_metadata_t
{
    opaque_os_time timestamp = 0;
};

class gui_gesture_recognizer;

// What a recognizer asks of the dispatcher that offers it pointer events (GUI_dispatcher.h). The dispatcher
// lies above the recognizers and installs these while the program loads, when it is part of the program.
// Without them, or for an empty slot, the answers are those of a dispatcher that follows no press: there
// is nothing to forget, and nothing keeps a gesture from beginning.
struct gui_gesture_dispatch_hooks
{
    // A recognizer is being destroyed: the dispatcher forgets it (`gui_event_dispatcher::gesture_is_dying`).
    void (*recognizer_is_dying)(gui_gesture_recognizer* recognizer);
    // Whether every widget under the recognizer's presses lets it begin
    // (`gui_event_dispatcher::gesture_can_begin_in_hierarchy`); empty: true.
    bool (*can_begin_in_hierarchy)(const gui_gesture_recognizer* recognizer);
    // Whether no other active recognizer on the same presses forbids it to begin
    // (`gui_event_dispatcher::gesture_is_first_or_can_run_simultaneously`); empty: true.
    bool (*is_first_or_can_run_simultaneously)(const gui_gesture_recognizer* recognizer);
};

// Installs `hooks`, which must live until they are replaced; null removes them. Main thread.
void gui_gesture_set_dispatch_hooks(const gui_gesture_dispatch_hooks* hooks);

// Lets a recognizer's owner steer it. The base answers: a gesture may begin and may receive any finger,
// and runs alone. Not owned by the recognizer; not deleted through this base.
class gui_gesture_delegate
{
public:
    virtual bool delegate_says_gesture_can_begin(const gui_gesture_recognizer* recognizer) const;
    virtual bool delegate_says_gesture_should_receive_finger(const gui_gesture_recognizer* recognizer,
                                                             const click_event_info_t& event) const;
    virtual bool delegate_says_gesture_can_run_simultaneously(const gui_gesture_recognizer* recognizer,
                                                              const gui_gesture_recognizer* other) const;

protected:
    ~gui_gesture_delegate() = default;
};

class gui_gesture_recognizer
{
public:
    // Idle, no dependencies, no delegate, a zero `last_metadata`; registers with `owner`, which must not
    // be null (a fatal assertion otherwise).
    gui_gesture_recognizer(int id, gesture_type_t type, bool is_discrete, gui_widget* owner,
                           const std::string& name);
    gui_gesture_recognizer(const gui_gesture_recognizer&) = delete;
    gui_gesture_recognizer& operator=(const gui_gesture_recognizer&) = delete;
    // Leaves the active set, its widget's list and every other recognizer's dependency set.
    virtual ~gui_gesture_recognizer();

    // The dispatcher's calls, each after `wants_finger_event` answered true.
    virtual void inform_click_down(const click_event_info_t& event) = 0;
    virtual void inform_click_drag(const click_event_info_t& event) = 0;
    virtual void inform_click_up(const click_event_info_t& event) = 0;
    virtual void inform_click_cancel(const click_event_info_t& event) = 0;
    virtual bool derived_wants_finger_event(bool is_press, const click_event_info_t& event) const = 0;
    virtual void reset() = 0;
    // This recognizer's events are held back until `recognizer` has failed; when `recognizer` begins or is
    // recognised instead, this one fails and drops what it held. `recognizer` must outlive this one or
    // be destroyed first (it then leaves the set).
    virtual void require_recognizer_to_fail(const gui_gesture_recognizer* recognizer);
    // Whether a one-axis control, vertical or not, lets this recognizer of another widget begin over it
    // (`gui_gesture_utils::is_gesture_safe_for_linear_widget`). The base does; a recognizer that moves
    // along the control's own axis overrides it and does not, as it would take the control's presses.
    virtual bool spares_linear_widget(bool is_vertical) const;

    void set_delegate(gui_gesture_delegate* d) { delegate = d; }
    // A press is wanted while idle or under way (possible, began, changed); any other event only while
    // under way; then the concrete class decides.
    bool wants_finger_event(bool is_press, const click_event_info_t& event) const;
    bool is_active() const;
    bool is_failed() const { return state == gesture_state_failed; }
    bool is_resettable() const;

    // Moves along the table of allowed transitions, through the gate when a gesture tries to begin or be
    // recognised; false when the transition did not happen or is not reported. A move into failed runs
    // the failure and reset sweeps, so a failed recognizer holding nothing is idle again on return.
    bool set_state(gesture_state_t requested);
    void gesture_becoming_possible();
    void gesture_beginning(const gesture_internal_metadata_t& record);
    void gesture_changing(const gesture_internal_metadata_t& record);
    void gesture_ending(const gesture_internal_metadata_t& record);
    void gesture_recognized(const gesture_internal_metadata_t& record);
    // Fails a discrete or not yet begun gesture silently; cancels a running one, telling the widget.
    void gesture_failing();
    void die_because_of_dependency();
    // Delivers the held events, oldest first (events held during a delivery included), then empties the
    // queue.
    void fire_queued_events();

    bool failure_dependencies_are_running() const;
    // Every dependency is failed, or failed since this recognizer left idle (true with none).
    bool failure_dependencies_are_met() const;
    bool is_finally_free_of_dependencies() const;
    bool is_dead_because_of_dependencies() const;
    // Back to idle with nothing held, out of the active set, then the concrete `reset`.
    void reset_internal();
    // The record of the last reported transition, delivered or held. An ending continues from it: a
    // gesture whose events were held and delivered later by the failure sweep still ends where it was,
    // where `last_metadata` (records delivered at once only) would give the values of an older gesture.
    const gesture_internal_metadata_t& last_reported_metadata() const { return m_last_reported; }

    // The recognizers that have left idle, ordered by address.
    static std::set<gui_gesture_recognizer*> s_active_gestures;

    int id;
    gui_widget* widget; // not owned; null once the widget died
    gesture_type_t type;
    gesture_state_t state = gesture_state_idle;
    bool is_discrete;
    std::set<const gui_gesture_recognizer*> failure_dependencies;
    std::string name;
    gui_gesture_delegate* delegate = nullptr;
    std::vector<std::pair<gesture_event_t, gesture_metadata_t>> queued_events;
    gesture_internal_metadata_t last_metadata;

private:
    gesture_internal_metadata_t m_last_reported;
    // Dependencies that failed since this recognizer left idle. A failed recognizer is reset to idle by
    // the sweep that its failure runs, so without this note the events of the rest of the gesture would
    // be held again, until the dependency failed in some later gesture.
    std::set<const gui_gesture_recognizer*> m_failed_this_gesture;

    bool passes_gate() const;
    void deliver(gesture_state_t target, gesture_event_t kind, const gesture_internal_metadata_t& record);
    void fail_dependents();
    void drop_because_dependency_took_over();
    void fail_silently();
    void run_failure_sweeps();
};

// Free operations on the recognizers, with no state of their own.
struct gui_gesture_utils
{
    // The failure sweep: every other active recognizer that now has all its dependencies failed and
    // holds events delivers them.
    static void handle_failure(const gui_gesture_recognizer* failed);
    // Every other active recognizer that `is_dead_because_of_dependencies` fires its queue (which is
    // empty by that test, so this changes nothing; the dependents of a running recognizer are failed by
    // the recognizer itself when it begins).
    static void handle_running(const gui_gesture_recognizer* running);
    // The reset sweep: every active recognizer that is over and holds nothing goes back to idle.
    static void reset_resettable_gestures();
    static bool is_gesture_safe_for_any_widget() { return true; }
    // Buttons refuse other widgets' taps.
    static bool is_gesture_safe_for_clickable_widget(const gui_widget* widget,
                                                     const gui_gesture_recognizer* recognizer);
    // One-axis controls refuse drags and swipes along their own axis.
    static bool is_gesture_safe_for_linear_widget(const gui_widget* widget, bool is_vertical,
                                                  const gui_gesture_recognizer* recognizer);
    // The mean of `count` (at least 1) points stored as x, y pairs.
    static void compute_centroid(const float* points, int count, float* out);
    // Called for a dying widget: its recognizers are reset and report to nobody afterwards.
    static void widget_is_dying(const gui_widget* widget);
};
