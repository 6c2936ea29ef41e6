/*
 * Lays out children into areas that a subclass computes, and gives the flexi container one band,
 * shared by all children, at its top. repack reads the own box once and hands each child, in index
 * order, the area compute_child_area returns. The flexi container measures its children for its
 * own minimum size, then uses that cached minimum both to place every child into the same inset
 * band and to size the framed panel it draws. Example: a tallest child of 40 gives a minimum
 * height of 70; with the top at 500 the panel spans 430 to 500 and every child 445 to 485.
 */
#include "core/GUI/GUI_container.h"

#include "core/OGL/OGL_draw_context.h"
#include "core/legacy_widgets/butn_frame.h"

#include <algorithm>

gui_container::gui_container(gui_widget* owner, gui_widget_flags widget_flags)
    : gui_widget(owner, widget_flags)
{
}

gui_container::~gui_container() = default;

void gui_container::repack()
{
    int own[4];
    get_bounds(own);
    int area[4];
    for (int index = 0; index < count_children(); ++index)
    {
        compute_child_area(own, index, area);
        get_nth_child(index)->set_bounds(area);
    }
}

gui_flexi_container::gui_flexi_container(gui_widget* owner, gui_widget_flags widget_flags)
    : gui_container(owner, widget_flags)
{
}

gui_flexi_container::~gui_flexi_container() = default;

// Goes through the cached getters, so draw and compute_child_area both see the last measured
// minimum.
int gui_flexi_container::band_height()
{
    int min_w = 0;
    get_minimum_width(min_w);
    int min_h = 0;
    get_minimum_height(min_w, min_h);
    return min_h;
}

void gui_flexi_container::draw(OGL_draw_context* ctx, int const* box, int const*)
{
    const int min_h = band_height();
    ctx->stop_using_ctx();
    // The panel covers the band and its margins from the top edge down, not the whole box.
    BTN_subwin(0, k_frame_kind, float(box[0]), float(box[3] - min_h), float(box[2] - box[0]), float(min_h),
               "", nullptr, nullptr);
    ctx->start_using_ctx();
}

void gui_flexi_container::lose_popup_focus() {}

void gui_flexi_container::minimum_width(int& out)
{
    int widest = 0;
    for (gui_widget* child : children)
    {
        int w = 0;
        child->get_minimum_width(w);
        widest = std::max(widest, w);
    }
    // The widest child's width plus 15 on each side.
    out = widest + k_margin;
}

void gui_flexi_container::minimum_height(int, int& out)
{
    int tallest = 0;
    for (gui_widget* child : children)
    {
        int w = 0;
        // Each child's height is measured at that child's own minimum width, not at the width
        // passed in.
        child->get_minimum_width(w);
        int h = 0;
        child->get_minimum_height(w, h);
        tallest = std::max(tallest, h);
    }
    out = tallest + k_margin;
}

void gui_flexi_container::compute_child_area(const int* box, int, int* area)
{
    // The index is ignored: every child gets the same area, so children overlap.
    const int min_h = band_height();
    area[0] = box[0] + k_inset;
    // The band's bottom sits min_h below the top, plus the 15-pixel inset, leaving exactly the
    // tallest child's height.
    area[1] = box[3] - min_h + k_inset;
    area[2] = box[2] - k_inset;
    area[3] = box[3] - k_inset;
}

// Wrappers for the out-parameter getters, each starting from 0.
int gui_child_min_width(gui_widget* child)
{
    int w = 0;
    child->get_minimum_width(w);
    return w;
}

int gui_child_min_height(gui_widget* child, int width)
{
    int h = 0;
    child->get_minimum_height(width, h);
    return h;
}
