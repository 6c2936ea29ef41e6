#include "core/GUI/GUI_dispatcher.h"

#include "core/GUI/GUI_widget.h"
#include "core/OGL/OGL_draw_context.h"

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

// No popup or drag is held by this dispatcher, so `overlays` adds nothing yet.
void gui_event_dispatcher::draw_loop(gui_widget* widget, const int* box, bool)
{
    if (widget)
    {
        gui_repack_recursive(widget, box, box);
        g_draw_context.start_using_ctx();
        gui_draw_loop_recursive(&g_draw_context, widget, 1.0f, box, box);
        g_draw_context.set_scissors_none();
    }
    else
        g_draw_context.start_using_ctx();
    g_draw_context.set_scissors_none();
    g_draw_context.stop_using_ctx();
}

void gui_event_dispatcher::event_mouse_move(float, float) {}

void gui_event_dispatcher::event_mouse_drag(const click_event_info_t&) {}

// This dispatcher keeps no widget between events, so a dying widget leaves nothing behind here.
void gui_event_dispatcher::widget_is_dying(gui_widget*) {}
