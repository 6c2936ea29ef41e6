/*
 * Three picture controls drawn from interface images and driven through provider callbacks. The
 * swipe rocker stores where a press began and judges the release against its edges. The wind dial
 * turns pointer offsets into compass angles on drag and turns the stored value back into a rotated
 * needle quad on draw. The page control derives a page count from the provider's limits and uses
 * it to pick dots or a bar, both for drawing and for measuring.
 */
#include "core/GUI/GUI_picture_controls.h"

#include "core/GUI/GUI_utils.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float k_swipe_distance = 20.0f;
constexpr int k_cursor_draggable = 19;
constexpr int k_default_colour = 62;
// Caps page_count so the conversion of a huge limit range to int stays in range.
constexpr double k_most_pages = 1000000.0;

} // namespace

gui_swipe_rocker::gui_swipe_rocker(gui_widget* owner, const std::string& picture_name, int new_id,
                                   int high_cmd, int low_cmd, gui_command_provider* commands, bool owns,
                                   bool is_vertical)
    : gui_widget(new_id, owner, gui_flag_none), picture(picture_name), vertical(is_vertical),
      high_command(high_cmd), low_command(low_cmd), provider(commands), owns_provider(owns)
{
}

gui_swipe_rocker::~gui_swipe_rocker()
{
    // Only an owned provider is deleted; the pointer is cleared either way.
    if (owns_provider)
        delete provider;
    provider = nullptr;
}

void gui_swipe_rocker::draw(OGL_draw_context* ctx, int const*, int const*)
{
    gui_plot_resource(ctx, picture, bounds[0], bounds[1], bounds[2], bounds[3], 0, pressed ? 1 : 0, 1, 2,
                      pos_stretch, pos_stretch, false, k_default_colour, get_opacity());
}

gui_event_result gui_swipe_rocker::click_down(float x, float y, int, int)
{
    press_x = x;
    press_y = y;
    pressed = true;
    return gui_ate_it;
}

gui_event_result gui_swipe_rocker::click_drag(float, float, int)
{
    return gui_ate_it;
}

void gui_swipe_rocker::click_up(float x, float y, int)
{
    // A release that no press of ours began has no press point to measure from.
    if (!pressed)
        return;
    pressed = false;
    const float at = vertical ? y : x, from = vertical ? press_y : press_x;
    const float low_edge = float(vertical ? bounds[1] : bounds[0]);
    const float high_edge = float(vertical ? bounds[3] : bounds[2]);
    int command = 0;
    // Both tests must hold. Horizontally, with box 0..100 and a press at 80, a release at 110 is
    // past the edge and 30 pixels on, so high_command is sent. A release at 95 sends nothing, and
    // so does a press at 90 released at 105, which moves only 15.
    if (at > high_edge && at - from > k_swipe_distance)
        command = high_command;
    else if (at < low_edge && from - at > k_swipe_distance)
        command = low_command;
    else
        return;
    if (provider)
        provider->btn_command_received(command);
}

void gui_swipe_rocker::click_cancel(int)
{
    pressed = false;
}

void gui_swipe_rocker::minimum_width(int& out)
{
    out = gui_resource_x(picture);
}

void gui_swipe_rocker::minimum_height(int, int& out)
{
    out = gui_resource_y(picture) / 2;
}

float gui_wind_dial_angle(float dx, float dy)
{
    // Passing dx first measures clockwise from the +y axis: (1, 0) gives 90, (0, -1) gives 180,
    // (-1, 0) gives -90 (lifted below to 270), and (0, 0) gives 0 (lifted to 360).
    float angle = float(std::atan2(double(dx), double(dy)) * 180.0 / M_PI);
    // atan2 answers within [-180, 180]: one turn lifts every angle of 0 or less into (0, 360].
    if (angle <= 0)
        angle += 360.0f;
    return angle;
}

float gui_wind_dial_needle_rotation(float value)
{
    // fmod keeps the sign of 180 - value, hence the lift: value 270 gives -90 and then 270, value
    // 90 gives 90, and value 360 gives -180 and then 180.
    float turn = std::fmod(180.0f - value, 360.0f);
    if (turn < 0)
        turn += 360.0f;
    return turn;
}

gui_wind_dial::gui_wind_dial(int new_id, const std::string& dial_name, const std::string& needle_name,
                             gui_controls_provider* values, gui_widget* owner)
    : gui_widget(new_id, owner, gui_flag_none), dial(dial_name), needle(needle_name), provider(values)
{
}

gui_wind_dial::~gui_wind_dial() = default;

void gui_wind_dial::get_centre(float& x, float& y) const
{
    x = float(bounds[0] + (bounds[2] - bounds[0]) / 2);
    y = float(bounds[1] + (bounds[3] - bounds[1]) / 2);
}

bool gui_wind_dial::get_needle_corners(float value, float* out8)
{
    if (!std::isfinite(value))
        return false;
    const double turn = double(gui_wind_dial_needle_rotation(value)) * M_PI / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    // The sheet height is halved to one row in integer arithmetic before the second halving, so a
    // 41-pixel sheet gives a 20-pixel row and half_h 10.
    const double half_w = gui_resource_x(needle) / 2.0, half_h = (gui_resource_y(needle) / 2) / 2.0;
    float cx = 0, cy = 0;
    get_centre(cx, cy);
    const double offsets[4][2] = {{-half_w, -half_h}, {-half_w, half_h}, {half_w, half_h}, {half_w, -half_h}};
    for (int i = 0; i < 4; ++i)
    {
        const double dx = offsets[i][0], dy = offsets[i][1];
        // A counter-clockwise rotation in y-up coordinates: value 180 gives turn 0 and an upright
        // needle, while value 90 turns it 90 degrees to point left.
        out8[2 * i] = float(cx + dx * c - dy * s);
        out8[2 * i + 1] = float(cy + dx * s + dy * c);
    }
    return true;
}

void gui_wind_dial::draw(OGL_draw_context* ctx, int const*, int const*)
{
    gui_plot_resource(ctx, dial, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 1, pos_center,
                      pos_center, false);
    if (provider == nullptr)
        return;
    float corners[8];
    if (!get_needle_corners(provider->get_control_value(getID()), corners))
        return;
    const int row_h = gui_resource_y(needle) / 2, row = pressed ? 1 : 0;
    const int texels[4] = {0, row * row_h, gui_resource_x(needle), (row + 1) * row_h};
    gui_plot_resource_region(ctx, needle, corners, texels);
}

gui_event_result gui_wind_dial::click_down(float, float, int, int)
{
    // The press only highlights the needle; the value first changes on a drag.
    pressed = true;
    return gui_ate_it;
}

gui_event_result gui_wind_dial::click_drag(float x, float y, int)
{
    float cx = 0, cy = 0;
    get_centre(cx, cy);
    if (provider)
        provider->set_control_value(getID(), gui_wind_dial_angle(x - cx, y - cy));
    return gui_ate_it;
}

void gui_wind_dial::click_up(float, float, int)
{
    pressed = false;
}

void gui_wind_dial::click_cancel(int)
{
    pressed = false;
}

gui_event_result gui_wind_dial::cursor_adjust(float, float, int* cursor)
{
    if (!is_hovered())
        return gui_pass_it_up;
    *cursor = k_cursor_draggable;
    return gui_ate_it;
}

void gui_wind_dial::minimum_width(int& out)
{
    // The needle row's height is its length, which can lie either way once turned, so it bounds
    // both the width and the height.
    out = std::max(gui_resource_x(dial), gui_resource_y(needle) / 2);
}

void gui_wind_dial::minimum_height(int, int& out)
{
    out = std::max(gui_resource_y(dial), gui_resource_y(needle) / 2);
}

gui_page_control::gui_page_control(int new_id, gui_controls_provider* values, gui_widget* owner,
                                   const std::string& dot_name, const std::string& track_name,
                                   const std::string& bar_name)
    : gui_widget(new_id, owner, gui_flag_none), provider(values), dot(dot_name), track(track_name),
      bar(bar_name)
{
}

gui_page_control::~gui_page_control() = default;

int gui_page_control::page_count()
{
    if (provider == nullptr)
        return 0;
    float lo = 0, hi = 0;
    provider->get_control_limits(getID(), lo, hi);
    // Limits 0 and 4 give 5 pages, and 0 and 4.7 give trunc(5.7) = 5; a max more than one below
    // min gives 0 or less.
    const double pages = std::trunc(double(hi) - double(lo) + 1.0);
    // Limits that are not numbers, or absurdly far apart, give no page or a bounded count.
    if (!(pages > 0))
        return 0;
    return int(std::min(pages, k_most_pages));
}

void gui_page_control::get_dot_bounds(int k, int* out4)
{
    const int e = gui_resource_x(dot), n = page_count();
    // The row is centred by half the leftover width: box 0..100, 10-pixel dots and 3 pages give
    // dots at 25, 45 and 65. A row wider than the box gives a negative offset and starts left of
    // it.
    const int first = int(bounds[0] + ((bounds[2] - bounds[0]) - double(2 * n - 1) * e) / 2);
    out4[0] = first + 2 * k * e;
    out4[1] = bounds[1];
    out4[2] = out4[0] + e;
    out4[3] = bounds[3];
}

void gui_page_control::get_bar_bounds(int* out4)
{
    float lo = 0, hi = 0, value = 0;
    if (provider)
    {
        provider->get_control_limits(getID(), lo, hi);
        value = provider->get_control_value(getID());
    }
    // At least one page and one pixel, so neither the division nor the bar width can reach zero.
    const int n = std::max(page_count(), 1);
    const int w = std::max((bounds[2] - bounds[0]) / n, 1);
    // A value outside the limits (or not a number) keeps the bar on the track.
    double page = double(value) - double(lo);
    page = std::isfinite(page) ? std::clamp(page, 0.0, double(n - 1)) : 0.0;
    out4[0] = int(bounds[0] + w * page);
    out4[1] = bounds[1];
    // The last page absorbs the remainder of the integer division: box 0..105 with 10 pages gives
    // w 10, and value = hi puts the bar at 90..105.
    out4[2] = value == hi ? bounds[2] : out4[0] + w;
    out4[3] = bounds[3];
}

void gui_page_control::draw_dots(OGL_draw_context* ctx)
{
    float lo = 0, hi = 0;
    provider->get_control_limits(getID(), lo, hi);
    // Each k below is compared exactly with this value, so a fractional value lights no dot; draw
    // has already checked the provider.
    const float current = provider->get_control_value(getID()) - lo;
    const int n = page_count();
    for (int k = 0; k < n; ++k)
    {
        int box[4];
        get_dot_bounds(k, box);
        gui_plot_resource(ctx, dot, box[0], box[1], box[2], box[3], 0, current == float(k) ? 1 : 0, 1, 2,
                          pos_start, pos_center, false);
    }
}

void gui_page_control::draw_bar(OGL_draw_context* ctx)
{
    gui_plot_resource(ctx, track, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 1, pos_stretch,
                      pos_center, false);
    int box[4];
    get_bar_bounds(box);
    gui_plot_resource(ctx, bar, box[0], box[1], box[2], box[3], 0, 0, 1, 1, pos_stretch, pos_center, false);
}

void gui_page_control::draw(OGL_draw_context* ctx, int const*, int const*)
{
    if (provider == nullptr)
        return;
    if (page_count() >= max_dots)
        draw_bar(ctx);
    else
        draw_dots(ctx);
}

void gui_page_control::minimum_width(int& out)
{
    const int n = page_count();
    if (n >= max_dots)
        out = gui_resource_x(track);
    else
        out = n > 0 ? (2 * n - 1) * gui_resource_x(dot) : 0;
}

void gui_page_control::minimum_height(int, int& out)
{
    out = page_count() >= max_dots ? gui_resource_y(track) : gui_resource_y(dot) / 2;
}
