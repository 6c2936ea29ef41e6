#pragma once

// What a widget hears from the gesture recognizers attached to it. Cancellation is not an event kind: it
// reaches the widget through `gui_widget::on_gesture_cancelled`.
enum gesture_event_t : int
{
    gesture_event_began = 0,
    gesture_event_changed = 1,
    gesture_event_ended = 2,
    gesture_event_recognized = 3
};

// The record delivered with every gesture event; the recognizers define it.
struct gesture_metadata_t;
class gui_gesture_recognizer;
