/*
 * Shows or collapses its content according to the provider's value stored under the squisher's own
 * id. Any provider message triggers fresh measuring and placement.
 */
#include "core/GUI/GUI_squisher.h"

#include "core/GUI/GUI_providers.h"

gui_squisher::gui_squisher(int squisher_id, gui_widget* owner, gui_controls_provider* values)
    : gui_widget(squisher_id, owner, gui_flag_none), provider(values)
{
    if (provider)
        provider->control_subscribe(squisher_id, this, 0, 0);
}

gui_squisher::~gui_squisher() = default;

std::string gui_squisher::debug_name()
{
    return "squishing widget";
}

void gui_squisher::child_added(gui_widget*) {}

bool gui_squisher::shown()
{
    return provider && provider->get_control_value(id) != 0.0f;
}

void gui_squisher::minimum_width(int& out)
{
    out = 0;
    // Collapsed, the squisher measures 0 both ways, so its parent gives it no room.
    if (!children.empty() && shown())
        children.back()->get_minimum_width(out);
}

void gui_squisher::minimum_height(int width, int& out)
{
    out = 0;
    if (!children.empty() && shown())
        children.back()->get_minimum_height(width, out);
}

void gui_squisher::repack()
{
    if (children.empty())
        return;
    // Collapsing keeps the content attached and only shrinks its box to a point; extra children
    // are never placed.
    if (shown())
        children.front()->set_bounds(bounds);
    else
        children.front()->set_bounds(bounds[0], bounds[1], bounds[0], bounds[1]);
}

void gui_squisher::ReceiveMessage(long, long)
{
    inval_repack(gui_repack_me | gui_repack_min_w | gui_repack_min_h);
}
