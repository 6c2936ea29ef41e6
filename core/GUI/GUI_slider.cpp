/*
 * Maps a provider's value to a thumb position and back, and adds a wrapper that snaps values to
 * detents. The geometry helpers give the track box and the thumb's travel, from which
 * get_thumb_bounds places the thumb linearly between the limits and set_value_by_mouse inverts
 * that map for a drag. The press handlers hold the grab offset, the pressed flag and whether an
 * edit is open, and feed presses to the swipe detector when swipes are detected. The wrapper, set
 * as a slider's provider, caches the dragged value while an edit is open and passes the real
 * provider only detents.
 */
#include "core/GUI/GUI_slider.h"

#include "core/GUI/GUI_gesture_recognizer.h"
#include "core/GUI/GUI_utils.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int k_cursor_draggable = 19;
// Two detent positions closer than this share of a step are the same detent.
constexpr float k_same_detent = 0.001f;

// Clamps with bounds in either order, so reversed limits work: clamp_between(12, 10, 0) gives 10,
// clamp_between(5, 10, 0) gives 5.
float clamp_between(float v, float a, float b)
{
    return std::min(std::max(v, std::min(a, b)), std::max(a, b));
}

int picture_x(const std::string& name)
{
    return name.empty() ? 0 : gui_resource_x(name);
}

int picture_y(const std::string& name)
{
    return name.empty() ? 0 : gui_resource_y(name);
}

} // namespace

gui_slider::gui_slider(int new_id, gui_controls_provider* provider_, const std::string& thumb,
                       const std::string& track, const std::string& fill, bool vertical_, float min_length_,
                       float inset_, bool detect_swipes_, gui_widget* owner, bool owns_provider_)
    : gui_widget(new_id, owner, gui_flag_none), thumb_res(thumb), track_res(track), fill_res(fill),
      vertical(vertical_), detect_swipes(detect_swipes_), provider(provider_), min_length(min_length_),
      owns_provider(owns_provider_), inset(inset_)
{
}

gui_slider::~gui_slider()
{
    if (owns_provider)
        delete provider;
    provider = nullptr;
}

// The thumb's length along the axis and its size across it: one row of the two-row sheet.
gui_slider::extent gui_slider::thumb_extent()
{
    const float w = float(picture_x(thumb_res)), row_h = float(picture_y(thumb_res)) / 2;
    return vertical ? extent{row_h, w} : extent{w, row_h};
}

gui_slider::extent gui_slider::track_extent()
{
    const float w = float(picture_x(track_res)), h = float(picture_y(track_res));
    return vertical ? extent{h, w} : extent{w, h};
}

void gui_slider::minimum_width(int& out)
{
    const extent thumb = thumb_extent();
    if (vertical)
        out = int(std::max(thumb.across, track_extent().across));
    else
        out = int(std::max(min_length, thumb.along) + 2 * inset * thumb.along);
}

void gui_slider::minimum_height(int, int& out)
{
    const extent thumb = thumb_extent();
    if (vertical)
        out = int(std::max(min_length, thumb.along) + 2 * inset * thumb.along);
    else
        out = int(std::max(thumb.across, track_extent().across));
}

void gui_slider::get_track_bounds(int* out)
{
    const int a = vertical ? 1 : 0, c = vertical ? 0 : 1; // along and across, as box indices
    const float pad = inset * thumb_extent().along;
    const int track_across = int(track_extent().across);
    // Example, horizontal: box 0..120 x 0..30, thumb 20 long, inset 0.5, track picture 8 high give
    // a track x 10..110, y 11..19, centred across the box.
    out[a] = int(float(bounds[a]) + pad);
    out[a + 2] = int(float(bounds[a + 2]) - pad);
    out[c] = int(float(bounds[c]) + float(bounds[c + 2] - bounds[c] - track_across) / 2);
    out[c + 2] = out[c] + track_across;
}

void gui_slider::thumb_travel(int const* track, float& lo, float& hi)
{
    const int a = vertical ? 1 : 0;
    const float along = thumb_extent().along;
    // Whatever the inset, lo puts the thumb's low edge on the widget's low end and hi its far edge
    // on the high end, up to rounding of the track box: in the example lo 0 and hi 100, a 20-long
    // thumb ending at 120.
    lo = float(track[a]) - inset * along;
    hi = float(track[a + 2]) - (1 - inset) * along;
}

void gui_slider::get_thumb_bounds(int* out)
{
    const int a = vertical ? 1 : 0, c = vertical ? 0 : 1;
    int track[4];
    get_track_bounds(track);
    float lo = 0, hi = 0, min = 0, max = 0;
    thumb_travel(track, lo, hi);
    provider->get_control_limits(getID(), min, max);
    // Equal limits park the thumb mid-travel. Example: limits 0..1, value 0.25 and travel 0..100
    // put the low edge at 25, so the thumb spans 25..45.
    float at = (lo + hi) / 2;
    if (max != min)
        at = clamp_between(lo + (hi - lo) * (provider->get_control_value(getID()) - min) / (max - min), lo,
                           hi);
    const extent thumb = thumb_extent();
    out[a] = int(at);
    out[a + 2] = int(float(out[a]) + thumb.along);
    out[c] = int(float(track[c] + track[c + 2]) / 2 - thumb.across / 2);
    out[c + 2] = int(float(out[c]) + thumb.across);
}

void gui_slider::set_value_by_mouse(float x, float y)
{
    int track[4];
    get_track_bounds(track);
    float lo = 0, hi = 0, min = 0, max = 0;
    thumb_travel(track, lo, hi);
    provider->get_control_limits(getID(), min, max);
    // p is where the thumb's low edge would be: pressed 8 pixels into the thumb, a pointer at 58
    // gives p 50, value 0.5 for limits 0..1 and travel 0..100; a zero travel sets the mid value.
    const float p = (vertical ? y : x) - grab_offset;
    float value = (min + max) / 2;
    if (hi != lo)
        value = clamp_between(min + (max - min) * (p - lo) / (hi - lo), min, max);
    provider->set_control_value(getID(), value);
}

void gui_slider::draw(OGL_draw_context* ctx, int const*, int const*)
{
    const pos_t h_pos = vertical ? pos_center : pos_stretch, v_pos = vertical ? pos_stretch : pos_center;
    int track[4], thumb[4];
    get_track_bounds(track);
    get_thumb_bounds(thumb);
    if (!track_res.empty())
        gui_plot_resource(ctx, track_res, track[0], track[1], track[2], track[3], 0, 0, 1, 1, h_pos, v_pos,
                          false);
    float min = 0, max = 0;
    provider->get_control_limits(getID(), min, max);
    const int a = vertical ? 1 : 0;
    int filled[4] = {track[0], track[1], track[2], track[3]};
    // The fill ends at the thumb's centre: a thumb at 25..45 fills the track up to 35.
    filled[a + 2] = int(std::floor(float(thumb[a] + thumb[a + 2]) / 2));
    // A value at its minimum fills nothing; drawn, the fill's caps would stick out of the track as a stub.
    const bool empty_fill =
        filled[a + 2] <= filled[a] || (min != max && provider->get_control_value(getID()) <= min);
    if (!fill_res.empty() && !empty_fill)
        gui_plot_resource(ctx, fill_res, filled[0], filled[1], filled[2], filled[3], 0, 0, 1, 1, h_pos, v_pos,
                          false);
    // With equal limits there is nothing to drag, so no thumb is drawn.
    if (min != max && !thumb_res.empty())
        gui_plot_resource(ctx, thumb_res, thumb[0], thumb[1], thumb[2], thumb[3], 0, thumb_pressed ? 1 : 0, 1,
                          2, pos_center, pos_center, false);
}

gui_event_result gui_slider::click_down(float x, float y, int slot, int clicks)
{
    // The detector hears every press, including those passed up below, so it sees each gesture
    // from its start.
    if (detect_swipes)
        swipe_detector.inform_click_down(x, y, slot, clicks);
    float min = 0, max = 0;
    provider->get_control_limits(getID(), min, max);
    int thumb[4];
    get_thumb_bounds(thumb);
    const bool on_thumb =
        x >= float(thumb[0]) && x <= float(thumb[2]) && y >= float(thumb[1]) && y <= float(thumb[3]);
    if (min == max || !on_thumb)
        return gui_pass_it_up;
    // A press that arrives while an edit is still open (its release never came) closes that edit first.
    end_open_edit();
    provider->begin_control_edit(getID());
    m_edit_open = true;
    thumb_pressed = true;
    // Kept so set_value_by_mouse moves the thumb by the pointer's motion instead of jumping its
    // low edge to the pointer.
    grab_offset = vertical ? y - float(thumb[1]) : x - float(thumb[0]);
    return gui_ate_it;
}

gui_event_result gui_slider::click_drag(float x, float y, int slot)
{
    if (!thumb_pressed)
        return gui_pass_it_up;
    if (!detect_swipes)
    {
        set_value_by_mouse(x, y);
        return gui_ate_it;
    }
    swipe_detector.inform_click_drag(x, y, slot);
    // Until the detector reports a swipe the drag is kept but the value does not move.
    if (!swipe_detector.swipe)
        return gui_ate_it;
    const bool along_axis = vertical ? swipe_detector.is_a_v_swipe(true) : swipe_detector.is_a_h_swipe(true);
    if (along_axis)
    {
        set_value_by_mouse(x, y);
        return gui_ate_it;
    }
    // The enclosing widget takes the drag over and the slider hears nothing more of this press.
    thumb_pressed = false;
    grab_offset = 0;
    swipe_detector.cancel_gesture();
    end_open_edit();
    return gui_pass_it_up;
}

void gui_slider::end_open_edit()
{
    // The flag makes the later of release, cancel and hand-off find no edit open and return.
    if (!m_edit_open)
        return;
    m_edit_open = false;
    provider->end_control_edit(getID());
}

void gui_slider::click_up(float x, float y, int slot)
{
    if (detect_swipes)
        swipe_detector.inform_click_up(x, y, slot);
    end_open_edit();
    thumb_pressed = false;
    grab_offset = 0;
}

void gui_slider::click_cancel(int slot)
{
    if (detect_swipes)
        swipe_detector.inform_click_cancel(slot);
    end_open_edit();
    thumb_pressed = false;
    grab_offset = 0;
}

gui_event_result gui_slider::cursor_adjust(float x, float y, int* cursor)
{
    int thumb[4];
    get_thumb_bounds(thumb);
    const bool on_thumb =
        x >= float(thumb[0]) && x <= float(thumb[2]) && y >= float(thumb[1]) && y <= float(thumb[3]);
    // Off the thumb or when not hovered, the cursor is left to the widgets above.
    if (!on_thumb || !is_hovered())
        return gui_pass_it_up;
    *cursor = k_cursor_draggable;
    return gui_ate_it;
}

bool gui_slider::gesture_can_begin(const gui_gesture_recognizer* recognizer) const
{
    return gui_gesture_utils::is_gesture_safe_for_linear_widget(this, vertical, recognizer);
}

gui_detent_slider_provider_wrapper::gui_detent_slider_provider_wrapper(gui_controls_provider* inner_,
                                                                       float step, float snap)
    : inner(inner_), detent_step(step), snap_distance(snap)
{
}

void gui_detent_slider_provider_wrapper::get_control_limits(int id, float& min, float& max)
{
    inner->get_control_limits(id, min, max);
}

float gui_detent_slider_provider_wrapper::get_control_value(int id)
{
    // While editing, the cached value is shown, which can lie between detents; otherwise the inner
    // value is read and cached.
    if (editing)
        return edit_value;
    edit_value = inner->get_control_value(id);
    return edit_value;
}

float gui_detent_slider_provider_wrapper::nearest_detent(float value) const
{
    // The negated test also passes NaN steps through. Example: step 0.25, value 0.6: 0.6 / 0.25 is
    // 2.4, rounded to 2, detent 0.5.
    if (!(detent_step > 0))
        return value;
    return std::round(value / detent_step) * detent_step;
}

bool gui_detent_slider_provider_wrapper::same_position(float a, float b) const
{
    if (!(detent_step > 0))
        return a == b;
    return std::fabs(a - b) <= k_same_detent * detent_step;
}

void gui_detent_slider_provider_wrapper::set_control_value(int id, float value)
{
    const float inner_value = inner->get_control_value(id);
    const float detent = nearest_detent(value);
    // Outside an edit every value snaps. Example, step 10, snap 2, inner 20: during an edit 29 is
    // within 2 of 30 and snaps; 26.5 is 3.5 away and stays free.
    if (!editing || std::fabs(value - detent) <= snap_distance)
    {
        edit_value = detent;
        // Writing only on a change spares the inner provider a write for each drag inside one
        // detent.
        if (!same_position(inner_value, detent))
            inner->set_control_value(id, detent);
        return;
    }
    edit_value = value;
    // The real value trails the pointer by less than one step; beyond that it catches up to a detent.
    if (detent_step > 0 && std::fabs(inner_value - value) > detent_step &&
        !same_position(inner_value, detent))
        inner->set_control_value(id, detent);
}

bool gui_detent_slider_provider_wrapper::is_control_enabled(int id)
{
    return inner->is_control_enabled(id);
}

void gui_detent_slider_provider_wrapper::begin_control_edit(int id)
{
    editing = true;
    inner->begin_control_edit(id);
}

void gui_detent_slider_provider_wrapper::end_control_edit(int id)
{
    // Cleared first so set_control_value takes the snapping path and stores the nearest detent,
    // which reaches the inner provider before its edit is ended.
    editing = false;
    set_control_value(id, edit_value);
    inner->end_control_edit(id);
}

void gui_detent_slider_provider_wrapper::control_subscribe(int id, UTL_listener* listener, long message,
                                                           long parameter)
{
    inner->control_subscribe(id, listener, message, parameter);
}
