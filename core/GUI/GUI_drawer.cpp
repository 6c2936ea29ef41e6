/*
 * Turns finger drags, handle clicks and the control value into a spring-driven slide of the
 * drawer's content, and lays that content out at the spring's position. A drag gesture moves the
 * spring directly while `gesturing` stops the per-frame physics, and the gesture's end sets it
 * flinging. A click toggle or an outside control change instead sets the spring animating to one
 * end. Each frame `draw` advances the spring, relays out the content and writes 1 or 0 to the
 * control value when the ratio crosses half-way. `follow_bounds` runs before any use of the ends
 * so the spring is placed for the current box.
 */
#include "core/GUI/GUI_drawer.h"

#include "core/GUI/GUI_utils.h"
#include "core/thread/qtim.h"

#include <algorithm>
#include <cmath>

// Between these open ratios (inclusive) the handle ignores presses: the drawer is on its way.
static const float CLICK_DEAD_LOW = 0.1f;
static const float CLICK_DEAD_HIGH = 0.9f;
// Above this open ratio the content takes clicks.
static const float CONTENT_CLICKS_FROM = 0.95f;
// The slowest release speed along the axis that still carries the drawer, and the fling's gain on it.
static const float MIN_FLING_SPEED = 20.0f;
static const float FLING_GAIN = 2.0f;

// Box is {left, bottom, right, top} with y growing upward: a closed top drawer's content starts at
// the box's top edge and lies wholly above it, so the clip hides it, leaving only the handle
// inside.
static int closed_position(const int* box, gui_drawer::gui_drawer_pos_t edge)
{
    switch (edge)
    {
    case gui_drawer::drawer_top:
        return box[3];
    case gui_drawer::drawer_bottom:
        return box[1];
    case gui_drawer::drawer_left:
        return box[0];
    default:
        return box[2];
    }
}

// Open leaves `handle` pixels between the content and the box's far edge, so the handle stays
// inside the box.
static int open_position(const int* box, gui_drawer::gui_drawer_pos_t edge, int handle)
{
    switch (edge)
    {
    case gui_drawer::drawer_top:
        return box[1] + handle;
    case gui_drawer::drawer_bottom:
        return box[3] - handle;
    case gui_drawer::drawer_left:
        return box[2] - handle;
    default:
        return box[0] + handle;
    }
}

// Example: a top drawer in a box from y 0 to 300 with a 40-pixel handle has closed 300 and open
// 40; a position of 170 gives (170 - 300) / (40 - 300) = 0.5.
static float open_ratio(float position, int closed, int open)
{
    if (open == closed)
        return 0.5f;
    const float r = (position - float(closed)) / float(open - closed);
    return std::min(std::max(r, 0.0f), 1.0f);
}

// The pixel the moving edge is drawn at. A glide approaches its end from one side and comes to rest a
// fraction of a pixel short of it; truncation would leave a closed drawer's content a pixel into view.
static int edge_pixel(float value)
{
    // Rounds to nearest: 99.6 gives 100, 99.4 gives 99.
    return int(std::floor(value + 0.5f));
}

// The handle's thickness along the sliding axis is half the image's width for side drawers and a
// quarter of its height for top and bottom drawers.
static int handle_size_of(const std::string& image, gui_drawer::gui_drawer_pos_t edge)
{
    if (edge == gui_drawer::drawer_left || edge == gui_drawer::drawer_right)
        return gui_resource_x(image) / 2;
    return gui_resource_y(image) / 4;
}

gui_drawer::gui_drawer(int new_id, gui_controls_provider* new_provider, gui_widget* owner,
                       gui_drawer_pos_t new_edge, const std::string& image)
    : gui_widget(new_id, owner, gui_flag_clip_children), edge(new_edge),
      handle_size(handle_size_of(image, new_edge)), handle_image(image), spring("drawer", 1, 0),
      recognizer(0, this), provider(new_provider)
{
    // The recognizer only follows motion along the axis the drawer slides on.
    recognizer.direction_mask = is_vertical() ? gui_gesture_drag_recognizer::drag_vertical
                                              : gui_gesture_drag_recognizer::drag_horizontal;
    recognizer.set_delegate(this);
    // Subscribing under the drawer's id is what brings control value changes into
    // `ReceiveMessage`.
    provider->control_subscribe(new_id, this, 0, 0);
}

gui_drawer::~gui_drawer() = default;

std::string gui_drawer::debug_name()
{
    return "drawer widget";
}

int gui_drawer::get_grid() const
{
    return is_vertical() ? bounds[3] - bounds[1] : bounds[2] - bounds[0];
}

int gui_drawer::get_open_pos_bx() const
{
    return open_position(bounds, edge, handle_size);
}

int gui_drawer::get_closed_pos_bx() const
{
    return closed_position(bounds, edge);
}

float gui_drawer::get_open_rat() const
{
    return open_ratio(spring.get_value_now(), get_closed_pos_bx(), get_open_pos_bx());
}

void gui_drawer::content_box(int* out) const
{
    // With content, its laid-out box is used, so this reflects the last `repack` rather than the
    // spring's current value.
    if (!children.empty())
    {
        children[0]->get_bounds(out);
        return;
    }
    const int p = edge_pixel(spring.get_value_now());
    if (is_vertical())
    {
        const int line[4] = {bounds[0], p, bounds[2], p};
        std::copy(line, line + 4, out);
    }
    else
    {
        const int line[4] = {p, bounds[1], p, bounds[3]};
        std::copy(line, line + 4, out);
    }
}

void gui_drawer::get_handle_pos(int* out) const
{
    // The handle lies on the far side of the content's moving edge, across the whole width of the
    // box.
    int c[4];
    content_box(c);
    const int s = handle_size;
    switch (edge)
    {
    case drawer_top:
        out[0] = bounds[0], out[1] = c[1] - s, out[2] = bounds[2], out[3] = c[1];
        break;
    case drawer_bottom:
        out[0] = bounds[0], out[1] = c[3], out[2] = bounds[2], out[3] = c[3] + s;
        break;
    case drawer_left:
        out[0] = c[2], out[1] = bounds[1], out[2] = c[2] + s, out[3] = bounds[3];
        break;
    default:
        out[0] = c[0] - s, out[1] = bounds[1], out[2] = c[0], out[3] = bounds[3];
        break;
    }
}

bool gui_drawer::handle_contains(float x, float y) const
{
    int h[4];
    get_handle_pos(h);
    // Truncated to whole pixels; both edges of the handle count as inside.
    const int ix = int(x), iy = int(y);
    return ix >= h[0] && ix <= h[2] && iy >= h[1] && iy <= h[3];
}

void gui_drawer::slide_by(int delta)
{
    spring.jump_to_value_and_stop(spring.get_value_now() + float(delta));
    // The content's box only follows the spring in `repack`, so the move is shown after the
    // relayout.
    inval_repack(gui_repack_me);
    provider->set_control_value(getID(), get_open_rat() > 0.5f ? 1.0f : 0.0f);
}

void gui_drawer::ReceiveMessage(long, long)
{
    // Both message arguments are ignored; the stored value alone chooses the end to glide to.
    const bool open = provider->get_control_value(getID()) != 0.0f;
    spring.animate_to_value(float(open ? get_open_pos_bx() : get_closed_pos_bx()));
}

void gui_drawer::follow_bounds()
{
    const bool same_box = std::equal(bounds, bounds + 4, m_spring_box);
    // Nothing to do once placed for this box, which keeps the per-frame call cheap.
    if (m_placed && same_box)
        return;
    const bool open = provider->get_control_value(getID()) != 0.0f;
    const int old_closed = closed_position(m_spring_box, edge);
    const int old_open = open_position(m_spring_box, edge, handle_size);
    const int closed = get_closed_pos_bx(), opened = get_open_pos_bx();
    // Without a box of its own before, the old ratio means nothing: the control value says where to be.
    const float r = !m_placed || old_open == old_closed
                        ? (open ? 1.0f : 0.0f)
                        : open_ratio(spring.get_value_now(), old_closed, old_open);
    // Read before the jump, which stops the spring; a glide under way is then restarted toward the
    // end the control value names.
    const bool moving = spring.velocity != 0.0f;
    spring.jump_to_value_and_stop(float(closed) + r * float(opened - closed));
    if (m_placed && moving)
        spring.animate_to_value(float(open ? opened : closed));
    std::copy(bounds, bounds + 4, m_spring_box);
    m_placed = true;
}

void gui_drawer::child_added(gui_widget*) {}

void gui_drawer::minimum_width(int& out)
{
    out = 0;
    if (children.empty())
        return;
    children[0]->get_minimum_width(out);
    // The drawer is never narrower than half the handle image's width, even when the content asks
    // for less.
    out = std::max(out, gui_resource_x(handle_image) / 2);
}

void gui_drawer::minimum_height(int width, int& out)
{
    out = 0;
    if (children.empty())
        return;
    children[0]->get_minimum_height(width, out);
    out = std::max(out, gui_resource_y(handle_image) / 2);
}

void gui_drawer::repack()
{
    if (children.empty())
        return;
    // Places the spring for the current box before the content is positioned from it.
    follow_bounds();
    gui_widget* content = children[0];
    int cw = 0, ch = 0;
    content->get_minimum_width(cw);
    content->get_minimum_height(cw, ch);
    const int bw = bounds[2] - bounds[0], bh = bounds[3] - bounds[1], s = handle_size;
    // Along the sliding axis the content may use the box minus the handle; across it, the whole
    // box.
    const int w = is_vertical() ? std::min(bw, cw) : std::min(bw - s, cw);
    const int h = is_vertical() ? std::min(bh - s, ch) : std::min(bh, ch);
    const int p = edge_pixel(spring.get_value_now());
    // Centres the content across the axis, rounding down: a box 300 wide with content 201 wide
    // gives an offset of 49. Only `x0` is used by top and bottom drawers and only `y0` by side
    // drawers.
    const int across = int(std::floor(0.5 * double(is_vertical() ? bw - w : bh - h)));
    const int x0 = bounds[0] + across, y0 = bounds[1] + across;
    switch (edge)
    {
    case drawer_top:
        content->set_bounds(x0, p, x0 + w, p + h);
        break;
    case drawer_bottom:
        content->set_bounds(x0, p - h, x0 + w, p);
        break;
    case drawer_left:
        content->set_bounds(p - w, y0, p, y0 + h);
        break;
    default:
        content->set_bounds(p, y0, p + w, y0 + h);
        break;
    }
}

void gui_drawer::per_frame_motion()
{
    // While a finger drags, `slide_by` alone moves the spring.
    if (gesturing)
        return;
    follow_bounds();
    const float r0 = get_open_rat();
    const int closed = get_closed_pos_bx(), opened = get_open_pos_bx();
    // The spring is bounded by the two ends, whichever is numerically lower.
    if (!spring.do_physics_per_frame(float(std::min(closed, opened)), float(std::max(closed, opened)),
                                     xtim.frame_time))
        return;
    inval_repack(gui_repack_me);
    const float r1 = get_open_rat();
    // Written once per crossing: from 0.45 to 0.52 writes 1, and the next frame at 0.6 writes
    // nothing.
    if (r0 < 0.5f && r1 >= 0.5f)
        provider->set_control_value(getID(), 1.0f);
    if (r1 < 0.5f && r0 >= 0.5f)
        provider->set_control_value(getID(), 0.0f);
}

void gui_drawer::draw_handle(OGL_draw_context* ctx)
{
    int h[4];
    get_handle_pos(h);
    const int p = edge_pixel(spring.get_value_now());
    const int middle = is_vertical() ? (bounds[1] + bounds[3]) / 2 : (bounds[0] + bounds[2]) / 2;
    // Picks the handle image's cell by whether the moving edge is past the box's middle.
    const int past_middle = p >= middle ? 1 : 0;
    if (is_vertical())
        gui_plot_resource(ctx, handle_image, h[0], h[1], h[2], h[3], 0, past_middle, 1, 4, pos_center,
                          pos_center, false);
    else
        gui_plot_resource(ctx, handle_image, h[0], h[1], h[2], h[3], past_middle, 1, 2, 2, pos_center,
                          pos_center, false);
}

void gui_drawer::draw(OGL_draw_context* ctx, int const*, int const*)
{
    per_frame_motion();
    draw_handle(ctx);
}

gui_event_result gui_drawer::click_down(float x, float y, int button, int)
{
    const float r = get_open_rat();
    // A press is refused mid-slide, between 10 % and 90 % open inclusive, and while another press
    // is tracked.
    if ((r >= CLICK_DEAD_LOW && r <= CLICK_DEAD_HIGH) || tracking)
        return gui_pass_it_up;
    if (!handle_contains(x, y))
        return gui_pass_it_up;
    tracked_button = button;
    tracking = true;
    // Eaten so this press's later `click_up` or `click_cancel` reaches the drawer.
    return gui_ate_it;
}

void gui_drawer::click_up(float x, float y, int button)
{
    // A release of another button leaves the tracked press in place.
    if (!tracking || button != tracked_button)
        return;
    // Released off the handle, the press ends without moving the drawer.
    if (handle_contains(x, y))
        spring.animate_to_value(float(get_open_rat() < 0.5f ? get_open_pos_bx() : get_closed_pos_bx()));
    tracking = false;
}

void gui_drawer::click_cancel(int button)
{
    if (tracking && button == tracked_button)
        tracking = false;
}

void gui_drawer::get_all_click_eligible_widgets_recursive(float x, float y, int slot, int clicks,
                                                          std::vector<gui_widget*>& list)
{
    const int ix = int(x), iy = int(y);
    // Invisible drawers and points outside the box add nothing, not even the drawer.
    if (get_opacity() <= 0.0f || ix < bounds[0] || ix > bounds[2] || iy < bounds[1] || iy > bounds[3])
        return;
    // The content's widgets come before the drawer, so the deepest widget is tried first.
    if (get_open_rat() > CONTENT_CLICKS_FROM && !children.empty())
        children[0]->get_all_click_eligible_widgets_recursive(x, y, slot, clicks, list);
    list.push_back(this);
}

bool gui_drawer::delegate_says_gesture_should_receive_finger(const gui_gesture_recognizer*,
                                                             const click_event_info_t& event) const
{
    int c[4];
    content_box(c);
    const float s = float(handle_size);
    switch (edge)
    {
    case drawer_top:
        // Inclusive band of handle thickness on the far side of the content's edge; the comparison
        // is in floats, with no truncation.
        return event.y >= float(c[1]) - s && event.y <= float(c[1]);
    case drawer_bottom:
        return event.y >= float(c[3]) && event.y <= float(c[3]) + s;
    case drawer_left:
        return event.x >= float(c[2]) && event.x <= float(c[2]) + s;
    default:
        return event.x >= float(c[0]) - s && event.x <= float(c[0]);
    }
}

// The fling's resting point is rounded to the grid of extents that starts at the drawer's low edge, so a
// drawer whose box does not start at a multiple of its extent still comes to rest at one of its ends.
void gui_drawer::fling(float velocity)
{
    const float value = spring.get_value_now();
    const float base = float(is_vertical() ? bounds[1] : bounds[0]);
    spring.value = value - base;
    spring.set_velocity(velocity, float(get_grid()));
    // Puts the window coordinate back once `set_velocity` has read the shifted one.
    spring.value = value;
}

void gui_drawer::on_gesture_event(int, gesture_event_t event, const gesture_metadata_t& data)
{
    const int axis = is_vertical() ? 1 : 0;
    switch (event)
    {
    case gesture_event_began:
        gesturing = true;
        break;
    case gesture_event_changed:
        // Truncated to whole pixels per change.
        slide_by(int(data.drag.delta[axis]));
        break;
    case gesture_event_ended:
    {
        gesturing = false;
        const float v = data.drag.velocity[axis];
        // Speed is held to at least 20 away from zero and then doubled: a velocity of 5 gives 40,
        // -100 gives -200, and 0 gives 40.
        fling(FLING_GAIN * (v >= 0 ? std::max(v, MIN_FLING_SPEED) : std::min(v, -MIN_FLING_SPEED)));
        break;
    }
    default:
        break;
    }
}

void gui_drawer::on_gesture_cancelled(int)
{
    // No fling: the spring resumes its physics from wherever the finger left it.
    gesturing = false;
}
