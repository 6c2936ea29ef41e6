#pragma once

// The GUI toolkit's event dispatcher: the entry point through which the shell's window delegates offer
// pointer events to the toolkit's windows before the legacy UI sees them. The toolkit's windows are pushed
// as controllers; with none pushed, as in this installer, no event is consumed. Main thread only.

// A pointer event. Positions are in window pixels from the window's bottom-left corner.
struct click_event_info_t
{
    float x = 0;
    float y = 0;
    int button = 0;      // the button or pointer slot
    int click_count = 1; // the shell always passes 1
    double time = 0;     // the frame clock's time (`xtim.elapsed`)
};

class gui_widget;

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

    // Called by every widget's destructor: the dispatcher forgets every reference it holds to `w`.
    static void widget_is_dying(gui_widget* w);
};
