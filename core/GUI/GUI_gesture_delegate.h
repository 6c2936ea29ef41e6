#pragma once

struct click_event_info_t;
class gui_gesture_recognizer;

// How a recognizer's owner steers it. A recognizer has at most one delegate and does not own it. The base
// answers let every gesture begin and receive every press, and let no two gestures on the same press run
// at once. Main thread only; the answers must not change the recognizers or the dispatcher's lists.
class gui_gesture_delegate
{
public:
    // Asked by the recognizer itself when it tries to begin or end.
    virtual bool delegate_says_gesture_can_begin(const gui_gesture_recognizer* recognizer) const;
    // Asked by the dispatcher before the recognizer is listed for a press (with the translated press).
    virtual bool delegate_says_gesture_should_receive_finger(const gui_gesture_recognizer* recognizer,
                                                             const click_event_info_t& event) const;
    // Asked by the dispatcher's simultaneity test: may `recognizer` begin while `other` is active?
    virtual bool delegate_says_gesture_can_run_simultaneously(const gui_gesture_recognizer* recognizer,
                                                              const gui_gesture_recognizer* other) const;

protected:
    // Not deleted through this interface: its owner keeps it.
    ~gui_gesture_delegate() = default;
};
