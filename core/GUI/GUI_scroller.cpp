/*
 * Scrolls one content child inside a clipped view and pairs it with two scroll bars. gui_scroller
 * keeps offsets scroll_x from the content's left and scroll_y from its top; compute_child_area
 * clamps them against the content's size and places the child, while the provider methods turn
 * them into bar values. set_value and the wheel's zoom store offsets unclamped and request a
 * repack, leaving the clamp to the next layout or read. gui_scroll_controller splits its box among
 * the scroller and the two bars.
 */
#include "core/GUI/GUI_scroller.h"

#include <algorithm>

const float k_zoom[11] = {0.25f, 0.35f, 0.5f, 0.7f, 1.0f, 1.4f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f};

namespace
{

// 0 wins when hi is negative: clamp_to(5, -3) gives 0, so content smaller than the view pins the
// offset at 0.
float clamp_to(float v, float hi)
{
    return std::max(0.0f, std::min(v, hi));
}

} // namespace

gui_scroller::gui_scroller(const std::string& background_, bkgnd_mode_t mode, int h_scroll_, int v_scroll_,
                           int zoomable_, gui_widget* owner_)
    : gui_container(owner_, gui_flag_accept_handoff | gui_flag_clip_children), zoomable(zoomable_),
      h_scroll(h_scroll_), v_scroll(v_scroll_), background(background_), background_mode(mode), owner(owner_)
{
}

gui_scroller::~gui_scroller() = default;

void gui_scroller::setID(int new_id)
{
    if (owner)
        owner->setID(new_id);
    else
        gui_widget::setID(new_id);
}

void gui_scroller::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    gui_plot_bkgnd(ctx, background, background_mode, b[0], b[1], b[2], b[3], get_opacity());
}

void gui_scroller::lose_popup_focus() {}

void gui_scroller::child_added(gui_widget*) {}

void gui_scroller::minimum_width(int& out)
{
    out = 0;
    if (count_children() > 0)
        get_nth_child(0)->get_minimum_width(out);
}

void gui_scroller::minimum_height(int, int& out)
{
    out = 0;
    if (count_children() == 0)
        return;
    int w = 0;
    get_nth_child(0)->get_minimum_width(w);
    get_nth_child(0)->get_minimum_height(w, out);
}

void gui_scroller::compute_child_area(const int* b, int index, int* area)
{
    gui_widget* child = get_nth_child(index);
    const float W = float(b[2] - b[0]), H = float(b[3] - b[1]);
    int child_w = 0;
    child->get_minimum_width(child_w);
    // Example: a 100 x 80 view, content 150 wide and 200 tall, both axes scrolled: w 150, h 200,
    // excess 120, scroll_x kept in 0..50 and scroll_y in 0..120.
    const float w = h_scroll ? std::max(float(child_w), W) : W;
    int child_h = 0;
    child->get_minimum_height(int(w), child_h);
    float h = float(child_h), excess = 0;
    if (v_scroll)
    {
        h = std::max(h, H);
        excess = h - H;
    }
    else
        h = H;
    scroll_y = clamp_to(scroll_y, excess);
    scroll_x = clamp_to(scroll_x, std::max(w - W, 0.0f));
    area[0] = int(float(b[0]) - scroll_x);
    area[2] = area[0] + int(w);
    // With scroll_y 0 the content's top meets the view's top: in the example area[1] is b[1] - 120
    // and area[3] is b[1] + 80.
    area[1] = int(float(b[1]) - (excess - scroll_y));
    area[3] = area[1] + int(h);
}

float gui_scroller::get_page(int axis)
{
    return float(axis == 0 ? bounds[2] - bounds[0] : bounds[3] - bounds[1]);
}

float gui_scroller::get_range(int axis)
{
    // Taken from the content's placed bounds, so it reflects the last layout rather than the
    // content's current minimum size.
    if ((axis == 0 && !h_scroll) || (axis != 0 && !v_scroll) || count_children() == 0)
        return 0;
    int content[4];
    get_nth_child(0)->get_bounds(content);
    const int extent = axis == 0 ? content[2] - content[0] : content[3] - content[1];
    return std::max(0.0f, float(extent) - get_page(axis));
}

float gui_scroller::get_value(int axis)
{
    const float range = get_range(axis);
    float& offset = axis == 0 ? scroll_x : scroll_y;
    // An offset beyond a shrunken range is pulled back here, with a repack so the content moves
    // with it.
    const float clamped = clamp_to(offset, range);
    if (clamped != offset)
    {
        offset = clamped;
        mark_moved();
    }
    // Range 120 and scroll_y 20 read 100; scroll_y 0 reads the full range.
    return axis == 0 ? scroll_x : range - scroll_y;
}

void gui_scroller::set_value(int axis, float v)
{
    // Vertical undoes get_value's flip: 100 with range 120 stores scroll_y 20.
    if (axis == 0)
        scroll_x = v;
    else
        scroll_y = get_range(1) - v;
    mark_moved();
}

void gui_scroller::scroll_to(float x, float y)
{
    scroll_x = clamp_to(x, get_range(0));
    scroll_y = clamp_to(y, get_range(1));
    mark_moved();
}

void gui_scroller::scroll_by(float dx, float dy)
{
    scroll_x = clamp_to(scroll_x + dx, get_range(0));
    // scroll_y 50 with dy 20 becomes 30, moving toward the content's top.
    scroll_y = clamp_to(scroll_y - dy, get_range(1));
    mark_moved();
}

void gui_scroller::zoom_by(float x, float y, int steps)
{
    if (zoomable)
        scroll_wheel(x, y, steps);
}

gui_event_result gui_scroller::scroll_wheel(float x, float y, int clicks)
{
    if (zoomable)
    {
        // Clicks past either end stop there, giving r 1. Example: index 4 to 5 is r 1.4; with the
        // pointer 50 from the left, scroll_x 100 becomes 160, keeping content point 150, scaled to
        // 210, under the pointer.
        const int next = std::max(0, std::min(zoom + clicks, 10));
        const float r = k_zoom[next] / k_zoom[zoom];
        const float dx = x - float(bounds[0]), dy = float(bounds[3]) - y;
        // The content point under the pointer keeps its place on screen as the content scales by r.
        scroll_x = (scroll_x + dx) * r - dx;
        scroll_y = (scroll_y + dy) * r - dy;
        zoom = next;
    }
    else
        scroll_y = clamp_to(scroll_y - 10.0f * float(clicks), get_range(1));
    mark_moved();
    return gui_ate_it;
}

gui_scroll_controller::gui_scroll_controller(int horizontal_, int vertical_, int zoomable,
                                             const std::string& background, gui_widget* owner_,
                                             const gui_theme* theme_)
    : gui_container(owner_, gui_flag_none), theme(theme_), horizontal(horizontal_), vertical(vertical_)
{
    content_area = new gui_scroller(background, bkgnd_stretch_both, horizontal || !vertical,
                                    vertical || !horizontal, zoomable, this);
    // Both bars always exist so children 1 and 2 keep their places; a bar not requested is laid
    // out 0 thick by compute_child_area.
    new gui_scrollbar(0, content_area, 0, this, theme);
    new gui_scrollbar(1, content_area, 1, this, theme);
}

gui_scroll_controller::~gui_scroll_controller() = default;

void gui_scroll_controller::lose_popup_focus() {}

void gui_scroll_controller::child_added(gui_widget*) {}

int gui_scroll_controller::bar_height()
{
    if (!horizontal)
        return 0;
    gui_widget* bar = get_nth_child(1);
    int w = 0, h = 0;
    bar->get_minimum_width(w);
    bar->get_minimum_height(w, h);
    return h;
}

int gui_scroll_controller::bar_width()
{
    if (!vertical)
        return 0;
    int w = 0;
    get_nth_child(2)->get_minimum_width(w);
    return w;
}

void gui_scroll_controller::minimum_width(int& out)
{
    content_area->get_minimum_width(out);
    out += bar_width();
}

void gui_scroll_controller::minimum_height(int, int& out)
{
    int w = 0;
    content_area->get_minimum_width(w);
    content_area->get_minimum_height(w, out);
    out += bar_height();
}

void gui_scroll_controller::compute_child_area(const int* b, int index, int* area)
{
    // Example: 12-pixel bars in a 0..200 x 0..100 box give content 0..188 x 12..100, horizontal
    // bar 0..188 x 0..12, vertical bar 188..200 x 12..100, leaving a 12 x 12 corner.
    const int hb = bar_height(), vb = bar_width();
    std::copy(b, b + 4, area);
    switch (index)
    {
    case 0:
        area[1] += hb;
        area[2] -= vb;
        break;
    case 1:
        area[3] = b[1] + hb;
        area[2] -= vb;
        break;
    case 2:
        area[0] = b[2] - vb;
        area[1] += hb;
        break;
    default:
        break;
    }
}

void gui_scroll_controller::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    // Only with both bars is a corner left uncovered by the children.
    if (horizontal && vertical)
        gui_plot_resource(ctx, theme->scrollbar_corner, b[0], b[1], b[2], b[3], 0, 0, 1, 1, pos_end,
                          pos_start, false);
}
