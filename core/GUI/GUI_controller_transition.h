#pragma once

class gui_widget_controller;

// An animation of a change of the top controller. While it runs, the controller stack's per-frame pass
// hands it the seconds since the change, the window box and the two controllers, and it draws both
// widget trees itself; the dispatcher asks it whether pointer events go on meanwhile. The stack owns the
// transitions handed to it. Main thread only, inside the toolkit's frame pass. The ready-made transitions
// are in GUI_transition.h, beside `draw_at`, which they all use.
class gui_widget_controller_transition
{
public:
    virtual ~gui_widget_controller_transition() = default;
    // Draws one frame at t seconds into the window box; false once the animation has ended (the final
    // positions are still drawn in that frame). Either controller may be null and is then drawn as nothing.
    virtual bool draw(float t, const int* bounds, gui_widget_controller* from, gui_widget_controller* to) = 0;
    // Whether a pointer event at (x, y) goes to the toolkit during the animation; may rewrite the point.
    virtual bool map_click(float t, const int* bounds, float* x, float* y) = 0;
    // The transition that undoes this one, owned by the caller.
    virtual gui_widget_controller_transition* create_opposite() = 0;

    // The controller's root widget laid out and drawn into the box (with popup and drag feedback when
    // `overlays` is set); nothing for a null controller.
    void draw_at(gui_widget_controller* controller, const int* bounds, bool overlays);
};
