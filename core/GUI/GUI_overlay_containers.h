#pragma once

#include "core/GUI/GUI_widget.h"

#include <string>

// Containers that hand their box, or a part of it, straight through to their content.
//
// Main thread only.

// Reserves a place in a layout into which another part of the application later puts a widget: the last
// child gets the whole box and lends its minimum sizes (0 without children). Id searches stop here, so a
// widget put into the placeholder is found only through its own controller.
class gui_wc_placeholder : public gui_widget
{
public:
    gui_wc_placeholder(int id, gui_widget* parent);
    ~gui_wc_placeholder() override;

    // Itself when the id is its own; never a child.
    gui_widget* findByID(int id) override;
    // "wc placeholder widget".
    std::string debug_name() override;
    void repack() override;
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
};

// Stacks every child over the whole box as layers; the first child is the top layer. The draw context's
// layers are flushed after each child, so that one layer's text never lands above the next one's images.
class gui_layering_widget : public gui_widget
{
public:
    explicit gui_layering_widget(gui_widget* parent);
    ~gui_layering_widget() override;

    // "layering widget".
    std::string debug_name() override;
    void repack() override;
    // The largest among the children; 0 without children.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
};

// Centres its first child and sizes it as a percentage of its own size, clamped between a minimum and a
// maximum (the minimum wins where they cross). Minimum sizes are the first child's (0 without one).
class gui_window_overlay : public gui_widget
{
public:
    gui_window_overlay(gui_widget* parent, float width_percent, float height_percent, int min_width,
                       int min_height, int max_width, int max_height, const std::string& name);
    ~gui_window_overlay() override;

    void repack() override;
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // percent / 100 × total, rounded half away from zero, then clamped to [min, max] with min winning.
    static int calculate_size(int total, float percent, int max, int min);

    float width_percent;
    float height_percent;
    int max_width;
    int max_height;
    int min_width;
    int min_height;
    std::string name;
};
