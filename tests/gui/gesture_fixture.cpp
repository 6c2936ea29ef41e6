/*
 * Drives gesture recognizers from scripted pointer steps and records what they report.
 * gesture_recording_widget logs every event and cancellation it hears, and kinds and last_of query
 * that log per recognizer. pointer_session turns each step into a click event and, per slot, keeps
 * a list of recognizers filled from m_all on a press, offers the event to each one still listed
 * and empties the list on release or cancel.
 */
#include "tests/gui/gesture_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

void gesture_recording_widget::on_gesture_event(int recognizer_id, gesture_event_t event,
                                                const gesture_metadata_t& data)
{
    // The event is stored as an int so that cancellations can share the same kind list under
    // heard_cancelled.
    heard.push_back({recognizer_id, int(event), data});
}

void gesture_recording_widget::on_gesture_cancelled(int recognizer_id)
{
    // A cancellation carries no metadata, so a default one is stored with it.
    heard.push_back({recognizer_id, heard_cancelled, gesture_metadata_t()});
}

std::vector<int> gesture_recording_widget::kinds(int recognizer_id) const
{
    // Kinds come in the order heard, for one recognizer only, with repeats kept.
    std::vector<int> out;
    for (const heard_event& e : heard)
        if (e.id == recognizer_id)
            out.push_back(e.kind);
    return out;
}

gesture_metadata_t gesture_recording_widget::last_of(int recognizer_id, int kind) const
{
    // Searches from the newest, so the last matching event wins; a miss adds a non-fatal failure
    // and returns default metadata so the test runs on.
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
        if (it->id == recognizer_id && it->kind == kind)
            return it->data;
    ADD_FAILURE() << "no event of kind " << kind << " from recognizer " << recognizer_id;
    return gesture_metadata_t();
}

click_event_info_t make_click_event(const pointer_step& step)
{
    click_event_info_t event;
    event.x = step.x;
    event.y = step.y;
    // The step's slot becomes the event's button, and each slot keeps its own recognizer list in
    // m_lists.
    event.button = step.slot;
    event.end_of_batch = step.end_of_batch;
    event.time = step.time;
    return event;
}

static void inform(gui_gesture_recognizer* r, pointer_action action, const click_event_info_t& event)
{
    switch (action)
    {
    case pointer_press:
        r->inform_click_down(event);
        break;
    case pointer_drag:
        r->inform_click_drag(event);
        break;
    case pointer_release:
        r->inform_click_up(event);
        break;
    case pointer_cancel:
        r->inform_click_cancel(event);
        break;
    }
}

// A snapshot walk: a recognizer removed from the live list meanwhile is skipped.
void pointer_session::offer(int slot, bool is_press, const click_event_info_t& event, pointer_action action)
{
    std::vector<gui_gesture_recognizer*>& live = m_lists[slot];
    // The walk runs over a copy because the erase below changes live while it is walked.
    std::vector<gui_gesture_recognizer*> snapshot = live;
    for (gui_gesture_recognizer* r : snapshot)
    {
        if (std::find(live.begin(), live.end(), r) == live.end())
            continue;
        // A recognizer that declines is dropped from this slot's list and hears nothing more until
        // the next press adds it back.
        if (r->wants_finger_event(is_press, event))
            inform(r, action, event);
        else
            live.erase(std::find(live.begin(), live.end(), r));
    }
}

void pointer_session::step(const pointer_step& s)
{
    click_event_info_t event = make_click_event(s);
    if (s.action == pointer_press)
        m_lists[s.slot].insert(m_lists[s.slot].end(), m_all.begin(), m_all.end());
    offer(s.slot, s.action == pointer_press, event, s.action);
    if (s.action == pointer_release || s.action == pointer_cancel)
    {
        // Release or cancel ends the slot's gesture after the recognizers have been informed:
        // resettable gestures are reset and the slot's list is emptied.
        gui_gesture_utils::reset_resettable_gestures();
        m_lists[s.slot].clear();
    }
}

void pointer_session::run(const std::vector<pointer_step>& steps)
{
    for (const pointer_step& s : steps)
        step(s);
}

void forget_active_gestures()
{
    // Walks a copy, so the loop does not rely on s_active_gestures staying unchanged while each
    // reset_internal runs.
    std::set<gui_gesture_recognizer*> left = gui_gesture_recognizer::s_active_gestures;
    for (gui_gesture_recognizer* r : left)
        r->reset_internal();
}
