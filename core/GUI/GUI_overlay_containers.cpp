/*
 * Three pass-through containers that report their content's minimum size as their own and, on
 * repack, give that content their own box or a centred part of it. The placeholder forwards only
 * to its last child and answers id searches for itself alone. The layering widget gives every
 * child the full box and takes the largest minimum. The window overlay sizes its first child as a
 * clamped percentage of the box and centres it. Repack only reads the container's current bounds,
 * so those bounds must be set first.
 */
#include "core/GUI/GUI_overlay_containers.h"

#include <algorithm>

// The int cast alone truncates toward zero, so the half is added or subtracted first: 2.5 gives 3,
// -2.5 gives -3, 2.4 gives 2.
static int round_half_away(float v)
{
    return v >= 0.0f ? int(v + 0.5f) : int(v - 0.5f);
}

gui_wc_placeholder::gui_wc_placeholder(int placeholder_id, gui_widget* owner)
    : gui_widget(placeholder_id, owner, gui_flag_none)
{
}

gui_wc_placeholder::~gui_wc_placeholder() = default;

gui_widget* gui_wc_placeholder::findByID(int wanted)
{
    return wanted == id ? this : nullptr;
}

std::string gui_wc_placeholder::debug_name()
{
    return "wc placeholder widget";
}

void gui_wc_placeholder::child_added(gui_widget*) {}

// Only the last child is placed; any earlier children keep whatever bounds they already had.
void gui_wc_placeholder::repack()
{
    if (!children.empty())
        children.back()->set_bounds(bounds);
}

void gui_wc_placeholder::minimum_width(int& out)
{
    out = 0;
    if (!children.empty())
        children.back()->get_minimum_width(out);
}

void gui_wc_placeholder::minimum_height(int width, int& out)
{
    out = 0;
    if (!children.empty())
        children.back()->get_minimum_height(width, out);
}

gui_layering_widget::gui_layering_widget(gui_widget* owner) : gui_widget(owner, gui_flag_flush_layers) {}

gui_layering_widget::~gui_layering_widget() = default;

std::string gui_layering_widget::debug_name()
{
    return "layering widget";
}

void gui_layering_widget::repack()
{
    for (gui_widget* child : children)
        child->set_bounds(bounds);
}

void gui_layering_widget::minimum_width(int& out)
{
    out = 0;
    for (gui_widget* child : children)
    {
        int w = 0;
        child->get_minimum_width(w);
        out = std::max(out, w);
    }
}

void gui_layering_widget::minimum_height(int width, int& out)
{
    out = 0;
    for (gui_widget* child : children)
    {
        int h = 0;
        child->get_minimum_height(width, h);
        out = std::max(out, h);
    }
}

gui_window_overlay::gui_window_overlay(gui_widget* owner, float w_percent, float h_percent, int least_width,
                                       int least_height, int most_width, int most_height,
                                       const std::string& overlay_name)
    : gui_widget(owner, gui_flag_none), width_percent(w_percent), height_percent(h_percent),
      max_width(most_width), max_height(most_height), min_width(least_width), min_height(least_height),
      name(overlay_name)
{
}

gui_window_overlay::~gui_window_overlay() = default;

void gui_window_overlay::child_added(gui_widget*) {}

int gui_window_overlay::calculate_size(int total, float percent, int max, int min)
{
    const int rounded = round_half_away(percent / 100.0f * float(total));
    // Clamping in this order lets min win: total 800, percent 50, max 300 and min 500 turn the
    // rounded 400 into 300 and then into 500.
    return std::max(min, std::min(max, rounded));
}

// The content is centred in the overlay's own box, wherever the overlay sits in the window.
void gui_window_overlay::repack()
{
    if (children.empty())
        return;
    const int total_w = bounds[2] - bounds[0], total_h = bounds[3] - bounds[1];
    const int w = calculate_size(total_w, width_percent, max_width, min_width);
    const int h = calculate_size(total_h, height_percent, max_height, min_height);
    // When min exceeds the box, total_w - w is negative and the child spills out equally on both
    // sides: total 200 and w 500 give x = bounds[0] - 150. An odd leftover of 501 gives an offset
    // of 251.
    const int x = bounds[0] + round_half_away(float(total_w - w) * 0.5f);
    const int y = bounds[1] + round_half_away(float(total_h - h) * 0.5f);
    children.front()->set_bounds(x, y, x + w, y + h);
}

void gui_window_overlay::minimum_width(int& out)
{
    out = 0;
    // The first child is the one repack places, so what is measured and what is placed agree.
    if (!children.empty())
        children.front()->get_minimum_width(out);
}

void gui_window_overlay::minimum_height(int width, int& out)
{
    out = 0;
    if (!children.empty())
        children.front()->get_minimum_height(width, out);
}
