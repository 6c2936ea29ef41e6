/*
 * Runs the state machine shared by every recognizer, keeps registries of live and active
 * recognizers, and settles which of several recognizers on the same pointers wins through failure
 * dependencies. Every change of state goes through `set_state`, which allows only the transitions
 * in the table, gates a step from possible to began or ended, and then updates the other
 * recognizers. `deliver` sends an event to the owning widget at once, or holds it while any
 * failure dependency has not failed; failures release held events and reset finished recognizers.
 * Hooks set through `gui_gesture_set_dispatch_hooks` may veto beginnings and hear of dying
 * recognizers; dying widgets are heard through a widget hook set at static initialisation.
 */
#include "core/GUI/GUI_gesture_recognizer.h"

#include "core/GUI/GUI_widget.h"

#include <algorithm>
#include <cassert>

// Recognizers from their idle-to-possible step until `reset_internal` or destruction; the sweeps
// and `fail_dependents` walk only these.
std::set<gui_gesture_recognizer*> gui_gesture_recognizer::s_active_gestures;

// Every live recognizer, so that one being destroyed can leave the dependency sets that name it and a
// dying widget can be forgotten by its recognizers.
static std::set<gui_gesture_recognizer*>& all_recognizers()
{
    // Built on first use, so it exists even for recognizers constructed during the static
    // initialisation of other files.
    static std::set<gui_gesture_recognizer*> s_all;
    return s_all;
}

// Null until set; each use checks the table and each of its hooks for null.
static const gui_gesture_dispatch_hooks* s_dispatch_hooks = nullptr;

void gui_gesture_set_dispatch_hooks(const gui_gesture_dispatch_hooks* hooks)
{
    s_dispatch_hooks = hooks;
}

// A widget can have recognizers only once this file is part of the program, so hearing of dying widgets
// from then on serves them exactly as a direct call would.
static const bool s_hears_dying_widgets =
    (gui_widget_hooks().recognizers = gui_gesture_utils::widget_is_dying, true);

struct gesture_transition
{
    gesture_state_t from;
    gesture_state_t to;
    bool reports;
};

// Any pair not listed is refused: nothing leaves failed, ended or cancelled through the table, and
// only `reset_internal` and `fail_silently` write the state directly. `reports` tells `deliver`
// whether the widget hears of the step.
static const gesture_transition s_allowed_transitions[] = {
    {gesture_state_idle, gesture_state_possible, false},
    {gesture_state_possible, gesture_state_ended, true},
    {gesture_state_possible, gesture_state_failed, false},
    {gesture_state_possible, gesture_state_began, true},
    {gesture_state_began, gesture_state_changed, true},
    {gesture_state_began, gesture_state_cancelled, true},
    {gesture_state_began, gesture_state_ended, true},
    {gesture_state_changed, gesture_state_changed, true},
    {gesture_state_changed, gesture_state_cancelled, true},
    {gesture_state_changed, gesture_state_ended, true},
};

static const gesture_transition* find_transition(gesture_state_t from, gesture_state_t to)
{
    for (const gesture_transition& row : s_allowed_transitions)
        if (row.from == from && row.to == to)
            return &row;
    return nullptr;
}

// Ended and cancelled count as running, so a dependency that has begun blocks its dependents until
// it is reset.
static bool is_running_state(gesture_state_t s)
{
    return s == gesture_state_began || s == gesture_state_changed || s == gesture_state_ended ||
           s == gesture_state_cancelled;
}

bool gui_gesture_delegate::delegate_says_gesture_can_begin(const gui_gesture_recognizer*) const
{
    return true;
}

bool gui_gesture_delegate::delegate_says_gesture_should_receive_finger(const gui_gesture_recognizer*,
                                                                       const click_event_info_t&) const
{
    return true;
}

bool gui_gesture_delegate::delegate_says_gesture_can_run_simultaneously(const gui_gesture_recognizer*,
                                                                        const gui_gesture_recognizer*) const
{
    return false;
}

gui_gesture_recognizer::gui_gesture_recognizer(int recognizer_id, gesture_type_t gesture_type, bool discrete,
                                               gui_widget* owner, const std::string& display_name)
    : id(recognizer_id), widget(owner), type(gesture_type), is_discrete(discrete), name(display_name)
{
    // Registered in the global set before the widget's list, so the destructor can undo both.
    assert(owner && "a gesture recognizer needs a widget");
    all_recognizers().insert(this);
    owner->add_gesture_recognizer(this);
}

gui_gesture_recognizer::~gui_gesture_recognizer()
{
    // The hook hears of this recognizer while it is still in every set.
    if (s_dispatch_hooks && s_dispatch_hooks->recognizer_is_dying)
        s_dispatch_hooks->recognizer_is_dying(this);
    s_active_gestures.erase(this);
    all_recognizers().erase(this);
    // Erasing this from the other recognizers' sets keeps them from holding a pointer to a
    // destroyed recognizer.
    for (gui_gesture_recognizer* other : all_recognizers())
    {
        other->failure_dependencies.erase(this);
        other->m_failed_this_gesture.erase(this);
    }
    // `widget` is null when the widget died first, through `widget_is_dying`.
    if (widget)
    {
        std::vector<gui_gesture_recognizer*>& list = widget->gesture_recognizers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void gui_gesture_recognizer::require_recognizer_to_fail(const gui_gesture_recognizer* recognizer)
{
    failure_dependencies.insert(recognizer);
}

bool gui_gesture_recognizer::spares_linear_widget(bool) const
{
    return true;
}

bool gui_gesture_recognizer::wants_finger_event(bool is_press, const click_event_info_t& event) const
{
    bool under_way =
        state == gesture_state_possible || state == gesture_state_began || state == gesture_state_changed;
    // A recognizer that has ended, failed or been cancelled refuses everything until reset, and an
    // idle one takes only a press.
    if (!under_way && !(is_press && state == gesture_state_idle))
        return false;
    return derived_wants_finger_event(is_press, event);
}

bool gui_gesture_recognizer::is_active() const
{
    return state == gesture_state_began || state == gesture_state_changed || state == gesture_state_ended;
}

bool gui_gesture_recognizer::is_resettable() const
{
    // Held events keep a finished recognizer from resetting until they are fired or dropped.
    return queued_events.empty() && (state == gesture_state_ended || state == gesture_state_cancelled ||
                                     state == gesture_state_failed);
}

// A recognizer whose failure dependency is already under way has lost to it; then the widgets under the
// pointers, the owner's delegate and the other recognizers on the same pointers have their say.
bool gui_gesture_recognizer::passes_gate() const
{
    if (failure_dependencies_are_running())
        return false;
    const gui_gesture_dispatch_hooks* hooks = s_dispatch_hooks;
    if (hooks && hooks->can_begin_in_hierarchy && !hooks->can_begin_in_hierarchy(this))
        return false;
    if (delegate && !delegate->delegate_says_gesture_can_begin(this))
        return false;
    return !hooks || !hooks->is_first_or_can_run_simultaneously ||
           hooks->is_first_or_can_run_simultaneously(this);
}

bool gui_gesture_recognizer::set_state(gesture_state_t requested)
{
    gesture_state_t from = state;
    // Example: possible asked for began while a dependency runs; `requested` becomes failed, the
    // possible-to-failed row applies, the sweeps run and false is returned. On a passed gate, the
    // dependents that waited on this one are dropped.
    bool begins = from == gesture_state_possible &&
                  (requested == gesture_state_began || requested == gesture_state_ended);
    if (begins && !passes_gate())
        requested = gesture_state_failed;
    const gesture_transition* row = find_transition(from, requested);
    if (!row)
        return false;
    state = row->to;
    if (state == gesture_state_failed)
        run_failure_sweeps();
    else if (begins)
        fail_dependents();
    return row->reports;
}

// A failure in an earlier gesture does not count for the gesture that starts now.
void gui_gesture_recognizer::gesture_becoming_possible()
{
    set_state(gesture_state_possible);
    s_active_gestures.insert(this);
    // Erases this from the failed sets of the active recognizers, itself included.
    for (gui_gesture_recognizer* other : s_active_gestures)
        other->m_failed_this_gesture.erase(this);
}

// The dependents note the failure before the sweeps, which reset this recognizer to idle when it holds
// nothing.
void gui_gesture_recognizer::run_failure_sweeps()
{
    // Only active recognizers hear of the failure. `handle_failure` then fires the held events of
    // those whose dependencies are now met, and the reset may return this recognizer to idle.
    for (gui_gesture_recognizer* other : s_active_gestures)
        if (other != this && other->failure_dependencies.count(this))
            other->m_failed_this_gesture.insert(this);
    gui_gesture_utils::handle_failure(this);
    gui_gesture_utils::reset_resettable_gestures();
}

void gui_gesture_recognizer::deliver(gesture_state_t target, gesture_event_t kind,
                                     const gesture_internal_metadata_t& record)
{
    // A refused step or one that does not report delivers nothing and records nothing.
    if (!set_state(target))
        return;
    // Recorded even when the event is held; `last_metadata` changes only on delivery.
    m_last_reported = record;
    if (!failure_dependencies_are_met())
    {
        // Held events keep only the `gesture_metadata_t` part of the record.
        queued_events.emplace_back(kind, static_cast<const gesture_metadata_t&>(record));
        return;
    }
    last_metadata = record;
    if (widget)
        widget->on_gesture_event(id, kind, record);
}

void gui_gesture_recognizer::gesture_beginning(const gesture_internal_metadata_t& record)
{
    deliver(gesture_state_began, gesture_event_began, record);
}

void gui_gesture_recognizer::gesture_changing(const gesture_internal_metadata_t& record)
{
    deliver(gesture_state_changed, gesture_event_changed, record);
}

void gui_gesture_recognizer::gesture_ending(const gesture_internal_metadata_t& record)
{
    deliver(gesture_state_ended, gesture_event_ended, record);
}

void gui_gesture_recognizer::gesture_recognized(const gesture_internal_metadata_t& record)
{
    // Same state as `gesture_ending`; only the event kind the widget hears differs.
    deliver(gesture_state_ended, gesture_event_recognized, record);
}

void gui_gesture_recognizer::gesture_failing()
{
    // A discrete recognizer, or one not yet begun, fails and the widget hears nothing; a began or
    // changed one is cancelled and the widget is told.
    if (is_discrete || state == gesture_state_possible)
    {
        set_state(gesture_state_failed);
        return;
    }
    if (set_state(gesture_state_cancelled) && widget)
        widget->on_gesture_cancelled(id);
}

void gui_gesture_recognizer::die_because_of_dependency()
{
    gesture_failing();
}

void gui_gesture_recognizer::fire_queued_events()
{
    for (size_t i = 0; i < queued_events.size(); ++i)
    {
        // Events go out in the order they were held; neither the state nor `last_metadata`
        // changes.
        std::pair<gesture_event_t, gesture_metadata_t> item = queued_events[i];
        if (widget)
            widget->on_gesture_event(id, item.first, item.second);
    }
    queued_events.clear();
}

bool gui_gesture_recognizer::failure_dependencies_are_running() const
{
    for (const gui_gesture_recognizer* d : failure_dependencies)
        if (is_running_state(d->state))
            return true;
    return false;
}

bool gui_gesture_recognizer::failure_dependencies_are_met() const
{
    for (const gui_gesture_recognizer* d : failure_dependencies)
        if (!d->is_failed() && !m_failed_this_gesture.count(d))
            return false;
    return true;
}

bool gui_gesture_recognizer::is_finally_free_of_dependencies() const
{
    return !queued_events.empty() && failure_dependencies_are_met();
}

bool gui_gesture_recognizer::is_dead_because_of_dependencies() const
{
    return queued_events.empty() && failure_dependencies_are_running();
}

void gui_gesture_recognizer::reset_internal()
{
    // Written directly, since the table has no row back to idle; `failure_dependencies` are kept
    // for the next gesture.
    state = gesture_state_idle;
    queued_events.clear();
    m_last_reported = gesture_internal_metadata_t();
    m_failed_this_gesture.clear();
    s_active_gestures.erase(this);
    reset();
}

// This recognizer has just begun or been recognised: every active recognizer that waited for it to fail
// has lost, and what it held back is never delivered.
void gui_gesture_recognizer::fail_dependents()
{
    // Dropping a dependent runs sweeps that can reset it and remove it from the active set, hence
    // the copy and the membership check.
    std::set<gui_gesture_recognizer*> snapshot = s_active_gestures;
    for (gui_gesture_recognizer* other : snapshot)
    {
        if (other == this || !s_active_gestures.count(other) || !other->failure_dependencies.count(this))
            continue;
        other->drop_because_dependency_took_over();
    }
}

// A dependent whose events were held has shown the widget nothing, so it fails without a word even when
// it had begun; one whose beginning was delivered is cancelled, so the widget hears that it is over; one
// whose gesture was delivered whole stays as it is.
void gui_gesture_recognizer::drop_because_dependency_took_over()
{
    // Example: a dependent that began while its dependency was undecided has held events, so it
    // fails silently rather than being cancelled.
    bool held = !queued_events.empty();
    queued_events.clear();
    if (state == gesture_state_possible || held)
        fail_silently();
    else if (state == gesture_state_began || state == gesture_state_changed)
        die_because_of_dependency();
}

// The table has no row from began, changed or ended to failed; a gesture the widget never heard of (its
// events were all held) may still fail, with the sweeps that every failure runs.
void gui_gesture_recognizer::fail_silently()
{
    if (state == gesture_state_possible)
    {
        set_state(gesture_state_failed);
        return;
    }
    // Idle, failed and cancelled recognizers are left as they are.
    if (state != gesture_state_began && state != gesture_state_changed && state != gesture_state_ended)
        return;
    state = gesture_state_failed;
    run_failure_sweeps();
}

void gui_gesture_utils::handle_failure(const gui_gesture_recognizer* failed)
{
    // Firing events can reach widget code, so the loop walks a copy and skips recognizers no
    // longer active.
    std::set<gui_gesture_recognizer*> snapshot = gui_gesture_recognizer::s_active_gestures;
    for (gui_gesture_recognizer* r : snapshot)
    {
        if (r == failed || !gui_gesture_recognizer::s_active_gestures.count(r))
            continue;
        if (r->is_finally_free_of_dependencies())
            r->fire_queued_events();
    }
}

void gui_gesture_utils::handle_running(const gui_gesture_recognizer* running)
{
    std::set<gui_gesture_recognizer*> snapshot = gui_gesture_recognizer::s_active_gestures;
    for (gui_gesture_recognizer* r : snapshot)
    {
        if (r == running || !gui_gesture_recognizer::s_active_gestures.count(r))
            continue;
        if (r->is_dead_because_of_dependencies())
            r->fire_queued_events();
    }
}

void gui_gesture_utils::reset_resettable_gestures()
{
    std::set<gui_gesture_recognizer*> snapshot = gui_gesture_recognizer::s_active_gestures;
    for (gui_gesture_recognizer* r : snapshot)
    {
        if (!gui_gesture_recognizer::s_active_gestures.count(r))
            continue;
        if (r->is_resettable())
            r->reset_internal();
    }
}

bool gui_gesture_utils::is_gesture_safe_for_clickable_widget(const gui_widget* widget,
                                                             const gui_gesture_recognizer* recognizer)
{
    // A tap recognizer of another widget is the only kind this refuses.
    return recognizer->widget == widget || recognizer->type != gesture_type_tap;
}

bool gui_gesture_utils::is_gesture_safe_for_linear_widget(const gui_widget* widget, bool is_vertical,
                                                          const gui_gesture_recognizer* recognizer)
{
    // Another widget's recognizer decides for itself; the base always spares.
    if (recognizer->widget == widget)
        return true;
    return recognizer->spares_linear_widget(is_vertical);
}

void gui_gesture_utils::compute_centroid(const float* points, int count, float* out)
{
    // A count of zero would divide by zero; points (0,0) and (10,4) give (5,2).
    assert(count >= 1);
    float sx = 0, sy = 0;
    for (int i = 0; i < count; ++i)
    {
        sx += points[2 * i];
        sy += points[2 * i + 1];
    }
    out[0] = sx / float(count);
    out[1] = sy / float(count);
}

void gui_gesture_utils::widget_is_dying(const gui_widget* dying)
{
    std::set<gui_gesture_recognizer*> snapshot = all_recognizers();
    for (gui_gesture_recognizer* r : snapshot)
    {
        if (!all_recognizers().count(r) || r->widget != dying)
            continue;
        // The recognizer lives on without a widget, so later events and cancellations reach
        // nobody; a non-idle one is reset and leaves the active set.
        r->widget = nullptr;
        if (r->state != gesture_state_idle)
            r->reset_internal();
    }
}
