/*
 * Shows one child at a time from a control value and, when swipable, lets a horizontal drag slide
 * between the children. The provider's change notice and every drag step only mark a repack;
 * `repack` is where `position` is settled and all children are laid side by side, each offset by
 * whole widths from `position`. A drag moves `position` directly, a release picks the child to
 * show and writes its id to the provider, and later repacks glide `position` toward that child
 * frame by frame. `tracking` is what stops the glide from fighting the finger during a drag.
 */
#include "core/GUI/GUI_switcher.h"

#include "core/thread/qtim.h"

#include <algorithm>
#include <cmath>

gui_switcher::gui_switcher(int new_id, gui_controls_provider* new_provider, gui_widget* new_parent,
                           bool new_swipable)
    : gui_widget(new_id, new_parent,
                 new_swipable ? gui_flag_clip_children | gui_flag_accept_handoff : gui_flag_none),
      provider(new_provider), swipable(new_swipable)
{
    // The control's change notice reaches `ReceiveMessage`, so an outside change of the value also
    // moves the switcher.
    provider->control_subscribe(new_id, this, 0, 0);
}

gui_switcher::~gui_switcher() = default;

int gui_switcher::get_current_child()
{
    const int wanted = int(provider->get_control_value(getID()));
    for (int k = 0; k < count_children(); ++k)
        if (children[size_t(k)]->getID() == wanted)
            return k;
    // No match yields the child count, which `repack` treats as a position past the last child, so
    // every child is laid out to the left.
    return count_children();
}

void gui_switcher::ReceiveMessage(long, long)
{
    inval_repack(gui_repack_me);
}

void gui_switcher::child_added(gui_widget*) {}

// The widest of all children, not just the shown one, so the switcher's size does not change when
// it switches.
void gui_switcher::minimum_width(int& out)
{
    out = 0;
    for (gui_widget* child : children)
    {
        int w = 0;
        child->get_minimum_width(w);
        out = std::max(out, w);
    }
}

void gui_switcher::minimum_height(int width, int& out)
{
    out = 0;
    for (gui_widget* child : children)
    {
        int h = 0;
        child->get_minimum_height(width, h);
        out = std::max(out, h);
    }
}

gui_event_result gui_switcher::click_down(float x, float, int button, int)
{
    if (!swipable || button != 0)
        return gui_pass_it_up;
    tracking = 1;
    last_x = x;
    last_step = 0.0f;
    return gui_ate_it;
}

gui_event_result gui_switcher::click_drag(float x, float, int)
{
    // A drag to the right gives a positive step and lowers `position`, bringing lower-index
    // children into view. For example, w = 400 and a 40-pixel step move `position` by 0.1.
    const float step = x - last_x;
    last_step = step;
    const int w = bounds[2] - bounds[0];
    if (w > 0)
    {
        const float candidate = position - step / float(w);
        // The ends give only a fifth of a page of slack.
        if (candidate >= -0.2f && candidate <= float(count_children() - 1) + 0.2f)
            position = candidate;
    }
    last_x = x;
    inval_repack(gui_repack_me);
    return gui_ate_it;
}

int gui_switcher::chosen_on_release()
{
    const int current = get_current_child();
    const float d = position - float(current);
    const int w = bounds[2] - bounds[0];
    // A fling needs only a short way; a slow drag must pass half a page.
    const float threshold = std::fabs(last_step) > 4.0f && w > 0 ? 60.0f / float(w) : 0.5f;
    if (d < -threshold && current > 0)
        return current - 1;
    if (d > threshold && current < count_children() - 1)
        return current + 1;
    return -1;
}

void gui_switcher::click_up(float, float, int)
{
    if (!children.empty())
    {
        const int chosen = chosen_on_release();
        if (chosen >= 0)
            provider->set_control_value(getID(), float(children[size_t(chosen)]->getID()));
    }
    tracking = 0;
    inval_repack(gui_repack_me);
}

void gui_switcher::click_cancel(int)
{
    tracking = 0;
    inval_repack(gui_repack_me);
}

void gui_switcher::glide_towards(int target)
{
    const float goal = float(target);
    // Once `position` sits exactly on the goal, no further repack is asked for, so the glide ends.
    if (position == goal)
        return;
    // Not there yet: the next frame's layout carries the glide on.
    inval_repack(gui_repack_me);
    // A long frame closes the whole gap instead of overshooting past the target.
    const float k = std::min(std::max(7.0f * xtim.frame_time, 0.0f), 1.0f);
    if (std::fabs(position - goal) >= 0.001f)
        position = (1.0f - k) * position + k * goal;
    else
        position = goal;
}

void gui_switcher::repack()
{
    if (!swipable)
        position = float(get_current_child());
    else if (!tracking)
        glide_towards(get_current_child());
    const int w = bounds[2] - bounds[0];
    for (int k = 0; k < count_children(); ++k)
    {
        // Example: w = 320 and `position` 1.25 give offsets of -400, -80 and 240 for children 0, 1
        // and 2.
        const int o = int(std::roundf((float(k) - position) * float(w)));
        children[size_t(k)]->set_bounds(bounds[0] + o, bounds[1], bounds[2] + o, bounds[3]);
    }
}
