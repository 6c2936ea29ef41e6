/*
 * Three pointer-gesture detectors, each fed the raw down, drag, up and cancel events of press
 * slots. The flick detector judges slot 0's per-frame velocity into a flick state that the queries
 * read. The drag detector fixes one direction angle once a press has moved far enough for its age.
 * The pinch detector tracks every live slot, measures their spread around the centroid and tells
 * its listener when a pinch begins, changes and ends.
 */
#include "core/GUI/GUI_gesture_detectors.h"

#include "core/thread/qtim.h"

#include <algorithm>
#include <cmath>

static const float RAD_TO_DEG = 57.29578f;
// Below this speed (pixels per second) a move is a drift, not a flick.
static const float MIN_SWIPE_SPEED = 10.0f;
// A move within the first 0.1 s must exceed 15 pixels to count; after that, 5 pixels is enough.
static const float QUICK_SWIPE_TIME = 0.1f;
static const float QUICK_SWIPE_DISTANCE = 15.0f;
static const float SLOW_SWIPE_DISTANCE = 5.0f;
// A spread below 40 pixels ends an active pinch and never starts one.
static const float MIN_PINCH_SPREAD = 40.0f;

void gui_swipe_gesture_detector::inform_click_down(float x, float y, int slot, int)
{
    // Only slot 0 is judged. The state is 0 before any move, 1 while every move so far is a flick
    // and 2 once one is not; only the next press resets it.
    if (slot != 0)
        return;
    last_point[0] = x;
    last_point[1] = y;
    swipe_state = 0;
}

// A move that turns to the other axis, or reverses along its axis, is no flick.
void gui_swipe_gesture_detector::judge_move(const float* v)
{
    double ax = std::fabs(double(v[0]));
    double ay = std::fabs(double(v[1]));
    // One axis must be more than twice the other. A velocity of (30, 10) is dominant and
    // horizontal; (30, 20) is not and ends the flick.
    bool dominant = ax > 2 * ay || ay > 2 * ax;
    if (!dominant || std::max(ax, ay) < MIN_SWIPE_SPEED)
    {
        swipe_state = 2;
        return;
    }
    if (swipe_state == 0)
    {
        swipe_state = 1;
        return;
    }
    if (swipe_state != 1)
        return;
    // The new move is compared with the previous frame's velocity; a change of axis or of sign
    // along the axis ends the flick.
    bool was_vertical = std::fabs(velocity[1]) > std::fabs(velocity[0]);
    bool is_vertical = ay > ax;
    if (was_vertical != is_vertical)
        swipe_state = 2;
    else if ((velocity[is_vertical] < 0) != (v[is_vertical] < 0))
        swipe_state = 2;
}

void gui_swipe_gesture_detector::inform_click_drag(float x, float y, int slot)
{
    if (slot != 0)
        return;
    // Velocity is pixels per frame time, so the speed threshold is per second.
    float dt = xtim.frame_time;
    float v[2] = {(x - last_point[0]) / dt, (y - last_point[1]) / dt};
    judge_move(v);
    last_point[0] = x;
    last_point[1] = y;
    velocity[0] = v[0];
    velocity[1] = v[1];
}

void gui_swipe_gesture_detector::inform_click_up(float, float, int) {}

void gui_swipe_gesture_detector::inform_click_cancel(int) {}

bool gui_swipe_gesture_detector::is_a_v_swipe() const
{
    return swipe_state == 1 && std::fabs(velocity[1]) > std::fabs(velocity[0]);
}

bool gui_swipe_gesture_detector::is_a_h_swipe() const
{
    return swipe_state == 1 && std::fabs(velocity[0]) >= std::fabs(velocity[1]);
}

int gui_swipe_gesture_detector::swipe_dir() const
{
    // The sign of the larger component; a tie uses y, and zero counts as 1.
    float along = std::fabs(velocity[0]) > std::fabs(velocity[1]) ? velocity[0] : velocity[1];
    return along < 0 ? -1 : 1;
}

void gui_swipe_drag_gesture_detector::inform_click_down(float x, float y, int, int)
{
    press_point[0] = current_point[0] = x;
    press_point[1] = current_point[1] = y;
    swipe = false;
    press_time = xtim.sim_elapsed;
}

void gui_swipe_drag_gesture_detector::inform_click_drag(float x, float y, int)
{
    // Once a direction is fixed, later moves change neither the angle nor the current point until
    // up or cancel.
    if (swipe)
        return;
    current_point[0] = x;
    current_point[1] = y;
    float e = xtim.sim_elapsed - press_time;
    float dx = x - press_point[0];
    float dy = y - press_point[1];
    float d = std::sqrt(dx * dx + dy * dy);
    // A drag exactly 0.1 s after the press is neither quick nor slow, so that move fixes nothing.
    bool quick = e < QUICK_SWIPE_TIME && d > QUICK_SWIPE_DISTANCE;
    bool slow = e > QUICK_SWIPE_TIME && d > SLOW_SWIPE_DISTANCE;
    if (!quick && !slow)
        return;
    swipe = true;
    // The angle is measured from the +y axis toward +x: dx 10 and dy 0 give 90, and the result is
    // folded into 0..360.
    angle = std::atan2(dx, dy) * RAD_TO_DEG;
    while (angle < 0)
        angle += 360;
    while (angle >= 360)
        angle -= 360;
}

void gui_swipe_drag_gesture_detector::inform_click_up(float, float, int)
{
    swipe = false;
}

void gui_swipe_drag_gesture_detector::inform_click_cancel(int)
{
    swipe = false;
}

// Whether `degrees`, folded into -90..90 by half turns, lies within the limit of 0.
static bool near_axis(float degrees, bool strict)
{
    // 170 folds to -10, so a near-reverse counts as the same axis.
    while (degrees > 90)
        degrees -= 180;
    while (degrees < -90)
        degrees += 180;
    return std::fabs(degrees) <= (strict ? 22.5f : 45.0f);
}

bool gui_swipe_drag_gesture_detector::is_a_v_swipe(bool strict) const
{
    return swipe && near_axis(angle, strict);
}

bool gui_swipe_drag_gesture_detector::is_a_h_swipe(bool strict) const
{
    // The angle is turned by 90 so the same folding serves the horizontal test. An angle of 270
    // gives -180, which folds to 0.
    return swipe && near_axis(90 - angle, strict);
}

gui_pinch_gesture_detector::gui_pinch_gesture_detector(gui_pinch_gesture_listener* pinch_listener)
    : listener(pinch_listener)
{
}

void gui_pinch_gesture_detector::inform_click_down(float x, float y, int slot, int)
{
    handle_click(action_down, x, y, slot);
}

void gui_pinch_gesture_detector::inform_click_drag(float x, float y, int slot)
{
    handle_click(action_drag, x, y, slot);
}

void gui_pinch_gesture_detector::inform_click_up(float x, float y, int slot)
{
    handle_click(action_up, x, y, slot);
}

void gui_pinch_gesture_detector::inform_click_cancel(int slot)
{
    // The coordinates are unused, since a cancel only removes the slot.
    handle_click(action_cancel, -1, -1, slot);
}

void gui_pinch_gesture_detector::add_btn(int slot, float x, float y)
{
    // A down on a slot already listed restarts its start point.
    click_history_t& entry = clicks[slot];
    entry.start[0] = entry.current[0] = x;
    entry.start[1] = entry.current[1] = y;
}

void gui_pinch_gesture_detector::remove_btn(int slot)
{
    clicks.erase(slot);
}

// Twice the mean distance from the centroid along each axis; for two pointers, their distance.
void gui_pinch_gesture_detector::measure_spread(float& spread, float& sx, float& sy)
{
    // At least one slot is listed here, because handle_click returns before measuring an empty
    // set. For (0, 0) and (60, 80) the centroid is (30, 40), sx is 60, sy is 80 and the spread is
    // 100.
    float n = float(clicks.size());
    centroid[0] = centroid[1] = 0;
    for (const auto& entry : clicks)
    {
        centroid[0] += entry.second.current[0] / n;
        centroid[1] += entry.second.current[1] / n;
    }
    sx = sy = 0;
    for (const auto& entry : clicks)
    {
        sx += std::fabs(entry.second.current[0] - centroid[0]);
        sy += std::fabs(entry.second.current[1] - centroid[1]);
    }
    sx = 2 * sx / n;
    sy = 2 * sy / n;
    spread = std::sqrt(sx * sx + sy * sy);
}

void gui_pinch_gesture_detector::end_pinch(float spread, float sx, float sy)
{
    listener->pinch_ended(spread, sx, sy);
    active = false;
    // Anchoring at the ending spread keeps the same spread from restarting the pinch on the next
    // drag.
    anchor_spread = spread;
}

void gui_pinch_gesture_detector::report_drag(float spread, float sx, float sy)
{
    current_spread = spread;
    current_spread_components[0] = sx;
    current_spread_components[1] = sy;
    if (!active)
        return;
    // The ratio is taken against the previous report while active; right after a begin the two are
    // equal, so the first ratio is 1.
    float ratio = previous_spread > 0 ? spread / previous_spread : 1.0f;
    listener->pinch_changed(ratio, spread, previous_spread);
    previous_spread = current_spread;
    previous_spread_components[0] = sx;
    previous_spread_components[1] = sy;
}

// Down adds the slot, drag moves it (adding it with a zero start when it is unknown), up and cancel
// remove it.
void gui_pinch_gesture_detector::update_clicks(event_action_t action, float x, float y, int slot)
{
    if (action == action_down)
        add_btn(slot, x, y);
    else if (action == action_drag)
    {
        click_history_t& entry = clicks[slot];
        entry.current[0] = x;
        entry.current[1] = y;
    }
    else
        remove_btn(slot);
}

void gui_pinch_gesture_detector::set_spreads(float spread, float sx, float sy)
{
    previous_spread = current_spread = spread;
    previous_spread_components[0] = current_spread_components[0] = sx;
    previous_spread_components[1] = current_spread_components[1] = sy;
}

void gui_pinch_gesture_detector::handle_click(event_action_t action, float x, float y, int slot)
{
    // Down, up and cancel change the set of pointers, which ends an active pinch and rebases the
    // spreads.
    bool structural = action != action_drag;
    update_clicks(action, x, y, slot);
    // With no pointer left there is no centroid: the next press sets the anchor afresh.
    if ((action == action_up && clicks.size() == 1) || clicks.empty())
    {
        if (active)
            listener->pinch_ended(current_spread, current_spread_components[0], current_spread_components[1]);
        active = false;
        anchor_spread = 0;
        return;
    }
    float spread, sx, sy;
    measure_spread(spread, sx, sy);
    bool was_active = active;
    if (active && (structural || spread < MIN_PINCH_SPREAD))
        end_pinch(spread, sx, sy);
    if (structural)
    {
        set_spreads(spread, sx, sy);
        anchor_spread = spread;
    }
    // After a structural end the pinch restarts at once on the new pointer set. Otherwise the
    // spread must first differ from the anchor: two presses 100 apart start nothing until a drag
    // makes it, say, 102.
    if (!active && spread >= MIN_PINCH_SPREAD && (was_active || std::fabs(spread - anchor_spread) > 0))
    {
        set_spreads(spread, sx, sy);
        // The listener may refuse; it is asked again on later drags whose spread differs from the
        // anchor.
        active = listener->pinch_began(spread, sx, sy);
    }
    if (action == action_drag)
        report_drag(spread, sx, sy);
}
