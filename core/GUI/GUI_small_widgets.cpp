/*
 * Implements the small widgets: a spacer with fixed minimum sizes, a mouse catcher that forwards
 * pointer events to an optional provider, an overlay base, and the growl message box built on that
 * base. The spacer and the catcher draw nothing. The catcher and the overlay each place only their
 * first child. The overlay's repack ignores the box its parent assigned: calculate_my_bounds
 * supplies both the overlay's own box and its child's box. The growl message measures its children
 * as overlapping layers inside a fixed inset, then centres and draws itself as a rounded box.
 */
#include "core/GUI/GUI_small_widgets.h"

#include "core/OGL/OGL_draw_context.h"

#include <algorithm>

gui_spacer::gui_spacer(int width, int height, gui_widget* new_parent)
    : gui_widget(new_parent, gui_flag_none), min_w(width), min_h(height)
{
}

void gui_spacer::draw(OGL_draw_context*, int const*, int const*) {}

void gui_spacer::minimum_width(int& out)
{
    out = min_w;
}

void gui_spacer::minimum_height(int, int& out)
{
    out = min_h;
}

gui_mouse_catcher::gui_mouse_catcher(gui_mouse_catcher_provider* new_provider, gui_widget* new_parent)
    : gui_widget(new_parent, gui_flag_none), provider(new_provider)
{
}

void gui_mouse_catcher::draw(OGL_draw_context*, int const*, int const*) {}

gui_event_result gui_mouse_catcher::click_down(float x, float y, int button, int clicks)
{
    return provider ? provider->mouse_click_down(x, y, button, clicks) : gui_pass_it_up;
}

gui_event_result gui_mouse_catcher::click_drag(float x, float y, int button)
{
    return provider ? provider->mouse_click_drag(x, y, button) : gui_pass_it_up;
}

void gui_mouse_catcher::click_up(float x, float y, int button)
{
    if (provider)
        provider->mouse_click_up(x, y, button);
}

void gui_mouse_catcher::click_cancel(int button)
{
    if (provider)
        provider->mouse_click_cancel(button);
}

gui_event_result gui_mouse_catcher::cursor_adjust(float, float, int* cursor)
{
    // Outside hover the question passes up, so another widget chooses the shape.
    if (!is_hovered())
        return gui_pass_it_up;
    *cursor = 0;
    return gui_ate_it;
}

void gui_mouse_catcher::repack()
{
    // Only the first child is placed; any further children keep whatever bounds they had.
    if (!children.empty())
        children.front()->set_bounds(bounds);
}

void gui_mouse_catcher::minimum_width(int& out)
{
    out = 0;
}

void gui_mouse_catcher::minimum_height(int, int& out)
{
    out = 0;
}

gui_overlay::gui_overlay(gui_widget* new_parent) : gui_widget(new_parent, gui_flag_none) {}

void gui_overlay::repack()
{
    // Both arrays start at zero, so any edge an override leaves unwritten comes out as 0.
    int mine[4] = {0, 0, 0, 0};
    int child[4] = {0, 0, 0, 0};
    calculate_my_bounds(mine, child);
    // The overlay's own box replaces the one the parent's layout just gave it.
    set_bounds(mine);
    if (!children.empty())
        children.front()->set_bounds(child);
}

gui_growl_message::gui_growl_message(gui_widget* new_parent) : gui_overlay(new_parent) {}

static const int k_growl_inset = 20;
static const int k_growl_bottom = 500;

void gui_growl_message::minimum_width(int& out)
{
    // Children are measured as overlapping layers, not tiled, so the widest child decides; with no
    // children the result is just the two insets, 40.
    int widest = 0;
    for (gui_widget* child : children)
    {
        int w = 0;
        child->get_minimum_width(w);
        widest = std::max(widest, w);
    }
    out = widest + 2 * k_growl_inset;
}

void gui_growl_message::minimum_height(int width, int& out)
{
    int tallest = 0;
    for (gui_widget* child : children)
    {
        int h = 0;
        child->get_minimum_height(width, h);
        tallest = std::max(tallest, h);
    }
    out = tallest + 2 * k_growl_inset;
}

void gui_growl_message::calculate_my_bounds(int my_bounds[4], int child_bounds[4])
{
    int w = 0;
    int h = 0;
    get_minimum_width(w);
    // Children are measured at the box width minus both insets; e.g. a widest child of 200 gives w
    // = 240, and the heights are asked for at 200.
    get_minimum_height(w - 2 * k_growl_inset, h);
    int screen[4];
    gui_get_screen_bounds(screen);
    // The box is centred on the screen's width; e.g. a screen 1024 wide with w = 240 gives x0 =
    // 392.
    const int x0 = (screen[2] - screen[0] - w) / 2;
    // A message taller than the room above the usual line slides down rather than leave the screen.
    const int bottom = std::max(screen[1], std::min(k_growl_bottom, screen[3] - h));
    // E.g. a screen top of 768 and h = 300 give bottom = max(0, min(500, 468)) = 468, so the box
    // spans 468 to 768.
    const int box[4] = {x0, bottom, x0 + w, bottom + h};
    std::copy(box, box + 4, my_bounds);
    // The child gets the box shrunk by the inset on every side.
    const int inner[4] = {box[0] + k_growl_inset, box[1] + k_growl_inset, box[2] - k_growl_inset,
                          box[3] - k_growl_inset};
    std::copy(inner, inner + 4, child_bounds);
}

void gui_growl_message::draw(OGL_draw_context* ctx, int const* box, int const*)
{
    // The fill is drawn before the border, so the border stays on top.
    OGL_draw_rounded_box(ctx, box, 20, 86, 0.9f);
    OGL_draw_rounded_border(ctx, box, 20, 80, 0.9f);
}
