/*
 * Keeps a layering widget as the root, with the content as its last child and the layers' roots
 * placed in front of it. Id lookups go only through the content, replacing the content deletes the
 * old last child, and layers are attached and detached together with their controller links.
 */
#include "core/GUI/GUI_layering_controller.h"

#include "core/GUI/GUI_overlay_containers.h"
#include "core/GUI/GUI_widget.h"

gui_layering_widget_controller::gui_layering_widget_controller(const std::string& controller_name)
    : gui_widget_controller(controller_name)
{
    auto* layers = new gui_layering_widget(nullptr);
    gui_widget_controller::set_this_as_my_root_widget(layers);
    layer_widget = layers;
}

gui_layering_widget_controller::~gui_layering_widget_controller() = default;

gui_widget* gui_layering_widget_controller::find_in_content(int id) const
{
    gui_widget* root = get_root_widget();
    // The content is the last child; an empty layering widget has no content to search.
    if (!root || root->count_children() == 0)
        return nullptr;
    return root->get_last_child()->findByID(id);
}

void gui_layering_widget_controller::show_by_id(int id)
{
    set_opacity_by_id(id, 1.0f);
}

void gui_layering_widget_controller::hide_by_id(int id)
{
    set_opacity_by_id(id, 0.0f);
}

void gui_layering_widget_controller::set_opacity_by_id(int id, float opacity)
{
    if (gui_widget* widget = find_in_content(id))
        widget->set_opacity(opacity);
}

void gui_layering_widget_controller::set_this_as_my_root_widget(gui_widget* widget)
{
    if (!get_root_widget() || !layer_widget)
    {
        gui_widget_controller::set_this_as_my_root_widget(widget);
        return;
    }
    gui_widget* old_content = layer_widget->get_last_child();
    // Passing the current content again returns before it could be deleted.
    if (old_content == widget)
        return;
    delete old_content;
    if (widget)
        widget->set_parent(layer_widget);
}

void gui_layering_widget_controller::add_layered_widget_controller(gui_widget_controller* layer)
{
    if (!layer)
        return;
    if (gui_widget* layer_root = layer->get_root_widget())
        layer_root->set_parent_front(layer_widget);
    internal_add_child_widget_controller(layer);
}

void gui_layering_widget_controller::remove_layered_widget_controller(gui_widget_controller* layer)
{
    if (!layer)
        return;
    if (gui_widget* layer_root = layer->get_root_widget())
        layer_root->set_parent(nullptr);
    gui_widget_controller* parent = layer->get_parent_controller();
    // A layer with a null parent still goes through internal removal; only a child of another
    // controller is left linked.
    if (parent && parent != this)
        return;
    internal_remove_child_widget_controller(layer);
}
