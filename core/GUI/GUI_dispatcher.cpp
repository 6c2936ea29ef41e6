#include "core/GUI/GUI_dispatcher.h"

// No toolkit controller is ever pushed in this program, so every offer comes back unconsumed at once.

int gui_event_dispatcher::event_mouse_down(const click_event_info_t&, int)
{
    return 1;
}

int gui_event_dispatcher::event_mouse_up(const click_event_info_t&)
{
    return 1;
}

int gui_event_dispatcher::event_mouse_wheel(float, float, int)
{
    return 1;
}

void gui_event_dispatcher::event_mouse_move(float, float) {}

void gui_event_dispatcher::event_mouse_drag(const click_event_info_t&) {}

// This dispatcher keeps no widget between events, so a dying widget leaves nothing behind here.
void gui_event_dispatcher::widget_is_dying(gui_widget*) {}
