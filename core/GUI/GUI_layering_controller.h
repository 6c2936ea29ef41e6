#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <string>

class gui_layering_widget;

// A controller whose sub-controllers lie as layers over one content widget, all in the same box: its root
// widget is a layering widget whose last child is the content and whose other children are the layers'
// root widgets, the layer added last in front.
//
// The content is set (`set_this_as_my_root_widget`) before the first layer is added: until then the
// layering widget's last child is a layer, which a later content would replace. Removing a layer never
// deletes it: the caller owns it again. The layering widget belongs to the controller as its root widget.
//
// Main thread only. Nothing is reported.
class gui_layering_widget_controller : public gui_widget_controller
{
public:
    explicit gui_layering_widget_controller(const std::string& controller_name);
    ~gui_layering_widget_controller() override;

    // Shows, hides or fades the widget with that id inside the content only, never inside a layer; without
    // content, or with no such widget there, nothing happens.
    void show_by_id(int id) override;
    void hide_by_id(int id) override;
    void set_opacity_by_id(int id, float opacity) override;
    // Replaces the content (the previous content is deleted with its tree); the layers stay in front of it.
    // Null only deletes the content.
    void set_this_as_my_root_widget(gui_widget* widget) override;

    // Puts the layer's root widget in front of the layering widget's children and adopts the layer.
    void add_layered_widget_controller(gui_widget_controller* layer);
    // Detaches the layer's root widget and gives the layer up. A layer that is a child of another
    // controller keeps its controller links.
    void remove_layered_widget_controller(gui_widget_controller* layer);

    gui_layering_widget* get_layer_widget() const { return layer_widget; }

private:
    gui_widget* find_in_content(int id) const;

    gui_layering_widget* layer_widget = nullptr;
};
