#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/UTL_broadcaster.h"

// A container that shows one child at a time: the child whose id is the value of the control read under
// the switcher's own id. Every child gets the switcher's size; the children lie side by side, the shown
// one in place. A swipable switcher follows horizontal drags (its descendants' given-up drags included),
// picks a neighbour on release by distance or by a fling, writes that child's id back as the control value
// and glides to it over the following frames with the frame clock. Main thread only; the provider must
// not be null and must outlive the switcher.
class gui_switcher : public gui_widget, public UTL_listener
{
public:
    gui_switcher(int id, gui_controls_provider* provider, gui_widget* parent, bool swipable);
    ~gui_switcher() override;

    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    void repack() override;
    // Adding a child marks nothing by itself.
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long message, long parameter) override;

    // The index of the first child whose id is the control value; the child count when none matches.
    int get_current_child();

    gui_controls_provider* provider;
    bool swipable;
    float position = 0.0f; // the child index at the left edge, fractional while sliding
    int tracking = 0;
    float last_x = 0.0f;
    float last_step = 0.0f;

private:
    void glide_towards(int target);
    // The neighbour a release picks, or -1 to stay.
    int chosen_on_release();
};
