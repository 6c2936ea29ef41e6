#pragma once

// The GUI toolkit's event dispatcher: the entry point through which the shell's window delegates offer
// pointer events to the toolkit's windows before the legacy UI sees them. The toolkit's windows are pushed
// as controllers; with none pushed, as in this installer, no event is consumed. Main thread only.

// The time stamp of a pointer event: the frame clock's time (`xtim.elapsed`) in seconds.
typedef double opaque_os_time;

// A pointer event. Positions are in window pixels from the window's bottom-left corner.
struct click_event_info_t
{
    float x = 0;
    float y = 0;
    int button = 0; // the button or pointer slot
    // Non-zero when the event completes an update, 0 when further events of the same update follow; the
    // shell's window delegate always passes 1.
    int end_of_batch = 1;
    opaque_os_time time = 0;
};

class gui_widget;
class gui_gesture_recognizer;

class gui_event_dispatcher
{
public:
    // Offer a press, a release or a wheel step to the toolkit's windows. Non-zero: no window consumed
    // it, and the caller handles it.
    static int event_mouse_down(const click_event_info_t& info, int unused);
    static int event_mouse_up(const click_event_info_t& info);
    static int event_mouse_wheel(float x, float y, int delta);

    // Lays out and draws a widget tree into `box` with the toolkit's draw context, once a frame per
    // controller on screen; a null widget draws nothing. With `overlays`, the feedback that floats above
    // the tree comes on top. Main thread, GL context current.
    static void draw_loop(gui_widget* widget, const int* box, bool overlays);

    // Motion and drag notices; they answer nothing.
    static void event_mouse_move(float x, float y);
    static void event_mouse_drag(const click_event_info_t& info);

    // Called by every widget's destructor: the dispatcher forgets every reference it holds to `w`, and
    // the gesture recognizers that report to `w` are detached from it.
    static void widget_is_dying(gui_widget* w);

    // The gate of a recognizer that tries to begin or to be recognised. Every widget under the pointers
    // that the recognizer follows must accept it, and no other active recognizer on those pointers may
    // block it. This dispatcher routes no press to recognizers, so no recognizer follows a pointer and
    // both answer true.
    static bool gesture_can_begin_in_hierarchy(const gui_gesture_recognizer* recognizer);
    static bool gesture_is_first_or_can_run_simultaneously(const gui_gesture_recognizer* recognizer);
};
