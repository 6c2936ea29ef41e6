/*
 * Lays out two child panes around a bar whose position is the provider's split control value.
 * Repack first clamps that value with sanitize. It then places pane 1 from the low edge up to the
 * split and pane 2 just beyond the bar. When only one pane shows, that pane gets the whole box and
 * the other is collapsed to a zero-thickness strip. Measuring adds the panes along the split axis
 * and takes the larger across it. Pointer handling claims points on the bar through owns_point,
 * records where inside the bar the press landed, and on each drag writes a new split and clamps it
 * again.
 */
#include "core/GUI/GUI_splitter.h"

#include "core/GUI/GUI_container.h"

#include <algorithm>

gui_splitter_widget::gui_splitter_widget(int new_vertical, int new_pane1_control, int new_pane2_control,
                                         int new_split_control, gui_widget* new_parent,
                                         const gui_theme* new_theme, gui_controls_provider* new_provider)
    : gui_widget(new_split_control, new_parent, gui_flag_none), theme(new_theme), vertical(new_vertical),
      pane1_control(new_pane1_control), pane2_control(new_pane2_control), split_control(new_split_control),
      provider(new_provider)
{
    // Looking up a picture that does not exist is fatal, so a theme without one gives a bar of 0.
    const std::string image = bar_image();
    if (!image.empty())
        bar = vertical ? gui_resource_y(image) : gui_resource_x(image);
    // Subscribing to every control the splitter reads routes the provider's change messages to
    // ReceiveMessage; a pane control of 0 means always shown, so there is nothing to subscribe to.
    if (pane1_control != 0)
        provider->control_subscribe(pane1_control, this, 0, 0);
    if (pane2_control != 0)
        provider->control_subscribe(pane2_control, this, 0, 0);
    provider->control_subscribe(split_control, this, 0, 0);
}

gui_splitter_widget::~gui_splitter_widget() = default;

std::string gui_splitter_widget::bar_image() const
{
    if (theme == nullptr)
        return std::string();
    const char* name = vertical ? theme->splitter_h : theme->splitter_v;
    return name == nullptr ? std::string() : std::string(name);
}

void gui_splitter_widget::set_limits(int new_pane1_min, int new_pane1_max, int new_pane2_min,
                                     int new_pane2_max)
{
    pane1_min = new_pane1_min;
    pane1_max = new_pane1_max;
    pane2_min = new_pane2_min;
    pane2_max = new_pane2_max;
}

bool gui_splitter_widget::has_c1()
{
    // A pane counts as shown only if its child exists and its control is either 0 or holds a
    // non-zero value.
    return count_children() >= 1 && (pane1_control == 0 || provider->get_control_value(pane1_control) != 0);
}

bool gui_splitter_widget::has_c2()
{
    return count_children() >= 2 && (pane2_control == 0 || provider->get_control_value(pane2_control) != 0);
}

int gui_splitter_widget::get_split()
{
    return int(provider->get_control_value(split_control));
}

void gui_splitter_widget::swap_split()
{
    // The current and remembered values trade places, so a second double click returns the bar to
    // where it was; e.g. split 150 with 0 remembered becomes 0 with 150 remembered, and the next
    // repack's sanitize may raise that 0 to pane 1's minimum.
    const float current = provider->get_control_value(split_control);
    provider->set_control_value(split_control, remembered_split);
    remembered_split = current;
    inval_repack(gui_repack_me);
}

bool gui_splitter_widget::sanitize(bool no_repack)
{
    const int length = vertical ? bounds[3] - bounds[1] : bounds[2] - bounds[0];
    const int avail = length - bar;
    // E.g. side by side, width 400 and bar 6 leave avail 394; with pane1_min 50, pane2_min 100 and
    // no maximums, lo = 50 and hi = max(50, min(999999, 294)) = 294, so a split of 320 becomes
    // 294.
    const int lo = std::max(pane1_min, avail - pane2_max);
    const int hi = std::max(lo, std::min(pane1_max, avail - pane2_min));
    const float split = provider->get_control_value(split_control);
    float wanted = split;
    if (split < float(lo))
        wanted = float(lo);
    else if (split > float(hi))
        wanted = float(hi);
    // An in-range value is left untouched, and nothing is marked for layout.
    if (wanted == split)
        return false;
    provider->set_control_value(split_control, wanted);
    if (!no_repack)
        inval_repack(gui_repack_me);
    return true;
}

void gui_splitter_widget::ReceiveMessage(long, long)
{
    // The message contents are ignored: a change to any of the split or pane controls can alter
    // both the minimum sizes and the placement, so all three are invalidated.
    inval_repack(gui_repack_me | gui_repack_min_w | gui_repack_min_h);
}

void gui_splitter_widget::repack()
{
    // The clamp runs without requesting another layout, since this already is the layout pass and
    // it uses the current bounds.
    sanitize(true);
    const int* b = bounds;
    const bool c1 = has_c1();
    const bool c2 = has_c2();
    gui_widget* pane1 = count_children() >= 1 ? children[0] : nullptr;
    gui_widget* pane2 = count_children() >= 2 ? children[1] : nullptr;
    if (c1 && c2)
    {
        // E.g. side by side in a box from x 0 to 400 with split 120 and bar 6: pane 1 gets 0 to
        // 120 and pane 2 gets 126 to 400.
        const int split = get_split();
        if (vertical)
        {
            pane1->set_bounds(b[0], b[1], b[2], b[1] + split);
            pane2->set_bounds(b[0], b[1] + split + bar, b[2], b[3]);
        }
        else
        {
            pane1->set_bounds(b[0], b[1], b[0] + split, b[3]);
            pane2->set_bounds(b[0] + split + bar, b[1], b[2], b[3]);
        }
    }
    else if (c1)
    {
        pane1->set_bounds(b);
        // A hidden pane 2 may still exist, so it is squeezed to a zero-thickness strip at the far
        // edge rather than left at its old place.
        if (pane2 != nullptr)
        {
            if (vertical)
                pane2->set_bounds(b[0], b[3], b[2], b[3]);
            else
                pane2->set_bounds(b[2], b[1], b[2], b[3]);
        }
    }
    else if (c2)
    {
        pane2->set_bounds(b);
        // Pane 1 surely exists here, since pane 2 showing requires two children; it is squeezed
        // against the low edge.
        if (vertical)
            pane1->set_bounds(b[0], b[1], b[2], b[1]);
        else
            pane1->set_bounds(b[0], b[1], b[0], b[3]);
    }
}

void gui_splitter_widget::lose_popup_focus() {}

void gui_splitter_widget::child_added(gui_widget*) {}

void gui_splitter_widget::minimum_width(int& out)
{
    const bool c1 = has_c1();
    const bool c2 = has_c2();
    // Side by side the widths add, with the bar counted only when both panes show; stacked, the
    // wider pane decides.
    const int w1 = c1 ? gui_child_min_width(children[0]) : 0;
    const int w2 = c2 ? gui_child_min_width(children[1]) : 0;
    if (vertical)
        out = std::max(w1, w2);
    else
        out = w1 + w2 + (c1 && c2 ? bar : 0);
}

void gui_splitter_widget::minimum_height(int width, int& out)
{
    const bool c1 = has_c1();
    const bool c2 = has_c2();
    if (vertical)
    {
        const int h1 = c1 ? gui_child_min_height(children[0], width) : 0;
        const int h2 = c2 ? gui_child_min_height(children[1], width) : 0;
        out = h1 + h2 + (c1 && c2 ? bar : 0);
        return;
    }
    if (c1 && c2)
    {
        const int split = get_split();
        // A bar further right than the width leaves pane 2 nothing, never a negative width.
        const int rest = std::max(0, width - split - bar);
        // Each pane is measured at its own share of the width and the taller one wins; e.g. width
        // 400, split 120 and bar 6 measure pane 2 at 274.
        out = std::max(gui_child_min_height(children[0], std::max(0, split)),
                       gui_child_min_height(children[1], rest));
    }
    else if (c1)
        out = gui_child_min_height(children[0], width);
    else if (c2)
        out = gui_child_min_height(children[1], width);
    else
        out = 0;
}

bool gui_splitter_widget::in_bar_zone(float x, float y)
{
    const float bar_start = float(low_edge() + get_split());
    const float at = along(x, y);
    // E.g. low edge 0, split 120 and bar 6 give a grab zone from 117 to 129 inclusive.
    return at >= bar_start - float(k_grab_margin) && at <= bar_start + float(bar + k_grab_margin);
}

bool gui_splitter_widget::owns_point(float x, float y)
{
    // A fully transparent splitter lets the pointer through to its panes.
    if (opacity <= 0)
        return false;
    if (x < float(bounds[0]) || x >= float(bounds[2]) || y < float(bounds[1]) || y >= float(bounds[3]))
        return false;
    if (!both_shown())
        return false;
    // While dragging, the whole box belongs to the splitter, so a pointer that outruns the bar
    // keeps the drag.
    return dragging != 0 || in_bar_zone(x, y);
}

gui_event_result gui_splitter_widget::click_down(float x, float y, int, int clicks)
{
    if (!both_shown())
        return gui_pass_it_up;
    // Recording where inside the bar the press landed keeps that point under the pointer during
    // the drag, instead of making the bar's edge jump to the pointer.
    grab_offset = along(x, y) - float(low_edge() + get_split());
    dragging = 1;
    if (!in_bar_zone(x, y))
    {
        dragging = 0;
        return gui_pass_it_up;
    }
    // Two or more clicks swap the split rather than start a drag.
    if (clicks >= 2)
    {
        dragging = 0;
        swap_split();
    }
    return gui_ate_it;
}

gui_event_result gui_splitter_widget::click_drag(float x, float y, int)
{
    if (dragging)
    {
        // E.g. low edge 0, grab offset 2 and pointer at 200 write a split of 198, which sanitize
        // then clamps.
        provider->set_control_value(split_control, along(x, y) - grab_offset - float(low_edge()));
        sanitize(false);
        inval_repack(gui_repack_me);
    }
    return gui_ate_it;
}

void gui_splitter_widget::click_up(float x, float y, int button)
{
    // The release is handled as a final drag, so the bar settles where the button came up.
    click_drag(x, y, button);
    dragging = 0;
}

void gui_splitter_widget::click_cancel(int)
{
    dragging = 0;
}

void gui_splitter_widget::get_all_click_eligible_widgets_recursive(float x, float y, int slot, int clicks,
                                                                   std::vector<gui_widget*>& list)
{
    if (owns_point(x, y))
    {
        list.push_back(this);
        return;
    }
    // Away from the bar, the ordinary search through the children runs.
    gui_widget::get_all_click_eligible_widgets_recursive(x, y, slot, clicks, list);
}

gui_widget* gui_splitter_widget::try_cursor_recursive(float x, float y, int* cursor)
{
    if (owns_point(x, y))
    {
        *cursor = vertical ? k_cursor_stacked : k_cursor_side_by_side;
        return this;
    }
    return gui_widget::try_cursor_recursive(x, y, cursor);
}

void gui_splitter_widget::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    const std::string image = bar_image();
    // With no picture, or with either pane hidden, nothing is drawn; owns_point likewise refuses
    // the pointer when a pane is hidden.
    if (image.empty() || !both_shown())
        return;
    const int split = get_split();
    // The picture is plotted on a zero-thickness line at the split, stretched along the bar and
    // anchored at its start across it.
    if (vertical)
        gui_plot_resource(ctx, image, b[0], b[1] + split, b[2], b[1] + split, 0, 0, 1, 1, pos_stretch,
                          pos_start, false);
    else
        gui_plot_resource(ctx, image, b[0] + split, b[1], b[0] + split, b[3], 0, 0, 1, 1, pos_start,
                          pos_stretch, false);
}
