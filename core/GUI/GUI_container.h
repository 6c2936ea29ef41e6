#pragma once

#include "core/GUI/GUI_widget.h"

// The layout contract every container of the toolkit follows: minimum sizes are measured bottom-up and
// lazily (a container reads its children only through `get_minimum_width` / `get_minimum_height`, which
// recompute a stale cache first), and boxes are handed out top-down by `repack`, which gives each child its
// box with `set_bounds` and never changes the container's own box.
//
// Main thread only. A container owns its children: the widget destructor deletes them.

// The axis along which a linear container or a scroll bar runs.
enum gui_orientation_t : int
{
    gui_horizontal = 0,
    gui_vertical = 1
};

// A container that places each child independently, into an area it computes for that child alone.
class gui_container : public gui_widget
{
public:
    gui_container(gui_widget* parent, gui_widget_flags flags);
    ~gui_container() override;

    // Asks `compute_child_area` for each child from index 0 and hands the area to that child; nothing
    // happens without children.
    void repack() override;

    // Writes into `area` the full rectangle the child at `index` gets when the container's box is
    // `bounds`.
    virtual void compute_child_area(const int* bounds, int index, int* area) = 0;
};

// A container that puts every child into the same band under its top edge (inset 15 pixels on the left,
// right and top, as tall as the tallest child's minimum height) and draws a framed legacy panel of
// kind 18 behind that band and its margins. Its minimum size is the largest child's plus 30 each way.
class gui_flexi_container : public gui_container
{
public:
    static constexpr int k_margin = 30;
    static constexpr int k_inset = 15;
    static constexpr int k_frame_kind = 18;

    gui_flexi_container(gui_widget* parent, gui_widget_flags flags);
    ~gui_flexi_container() override;

    // Suspends the batched draw context around the legacy panel, which draws through its own path.
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    void lose_popup_focus() override;
    void minimum_width(int& out) override;
    // The width is ignored: each child is measured at its own minimum width.
    void minimum_height(int width, int& out) override;
    void compute_child_area(const int* bounds, int index, int* area) override;

private:
    // The own cached minimum height at the own cached minimum width.
    int band_height();
};

// A child's minimum width, and its minimum height at `width`, as the layout containers measure children.
int gui_child_min_width(gui_widget* child);
int gui_child_min_height(gui_widget* child, int width);
