/*
 * Default answers that ignore the recognizers and the press passed in: a gesture may begin, may
 * receive any press and may not run alongside another, so a subclass overrides only the questions
 * it needs.
 */
#include "core/GUI/GUI_gesture_delegate.h"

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
