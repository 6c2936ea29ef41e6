/*
 * Draws scrollbars over one axis of a gui_scrollbar_provider's value, page and range, with the
 * value kept between 0 and the range. gui_scrollbar has a button at each end, a track and a thumb.
 * get_splits cuts its length at four points, and drawing, presses and the cursor all work from
 * those splits. gui_simple_scrollbar only draws a proportional thumb over an optional track.
 */
#include "core/GUI/GUI_scrollbar.h"

#include "core/GUI/GUI_utils.h"

#include <algorithm>
#include <cmath>

namespace
{

float clamp_value(float v, float range)
{
    return std::max(0.0f, std::min(v, range));
}

bool named(const char* name)
{
    return name && *name;
}

} // namespace

void gui_scrollbar_proportional_thumb(float lo, float hi, float page, float value, float range, int* a,
                                      int* b)
{
    // The track stands for range plus page, so a page-long thumb at value range ends at hi.
    // Example: lo 0, hi 100, page 20, range 80 give k 1, and value 40 puts the thumb at 40 to 60.
    const float total = range + page;
    if (total == 0)
    {
        *a = *b = int((lo + hi) / 2);
        return;
    }
    const float k = (hi - lo) / total;
    auto place = [&](float p) { return p < lo ? int(lo) : p > hi ? int(hi) : int(p); };
    *a = place(lo + value * k);
    *b = place(lo + (value + page) * k);
}

gui_scrollbar::gui_scrollbar(int vertical_, gui_scrollbar_provider* provider_, int axis_, gui_widget* owner,
                             const gui_theme* theme_)
    : gui_widget(owner, gui_flag_none), provider(provider_), theme(theme_), axis(axis_), vertical(vertical_)
{
    if (vertical)
    {
        thickness = float(gui_resource_x(theme->get_scrollbar_v()));
        // One button is half the length of the button picture, which draw_button plots as a 2 by 2
        // grid of cells.
        button_length = float(gui_resource_y(theme->get_scroll_btn_v())) / 2;
        min_thumb = gui_resource_y(theme->get_scrollbar_v());
    }
    else
    {
        thickness = float(gui_resource_y(theme->get_scrollbar_h()));
        button_length = float(gui_resource_x(theme->get_scroll_btn_h())) / 2;
        min_thumb = gui_resource_x(theme->get_scrollbar_h());
    }
    // Thumb lengths grow from min_thumb in steps of a third of it.
    thumb_step = min_thumb / 3;
}

gui_scrollbar::~gui_scrollbar() = default;

bool gui_scrollbar::get_splits(int* s)
{
    const float L = float(vertical ? bounds[1] : bounds[0]);
    const float H = float(vertical ? bounds[3] : bounds[2]);
    // s[0] ends the low button and s[3] starts the high one, while s[1] and s[2] bound the thumb.
    // Without a positive range the thumb collapses onto s[0] and false is returned.
    s[0] = int(L + button_length);
    s[3] = int(H - button_length);
    s[1] = s[2] = s[0];
    const float R = provider->get_range(axis);
    if (!(R > 0))
        return false;
    const float P = provider->get_page(axis), V = provider->get_value(axis);
    int a = 0, b = 0;
    gui_scrollbar_proportional_thumb(L + button_length, H - button_length, P, V, R, &a, &b);
    // A track picture shorter than 3 pixels gives no step; lengths then grow pixel by pixel.
    const int step = std::max(thumb_step, 1);
    // The proportional length is rounded down to min_thumb plus whole steps and never falls below
    // min_thumb. Example: min_thumb 12, step 4 and a proportional length of 30 give 12 + 4 × 4 =
    // 28.
    const int n = min_thumb + step * ((std::max(b - a, min_thumb) - min_thumb) / step);
    // The thumb is placed by V/R across the travel left after its own length, so value 0 puts it
    // against the low button and value R against the high one.
    s[1] = int(float(s[0]) + (V / R) * float(s[3] - s[0] - n));
    s[2] = s[1] + n;
    return true;
}

bool gui_scrollbar::get_thumb_bounds_and_splits(int* thumb4, int* splits4)
{
    if (!get_splits(splits4))
        return false;
    if (vertical)
    {
        thumb4[0] = bounds[0];
        thumb4[2] = bounds[2];
        thumb4[1] = splits4[1];
        thumb4[3] = splits4[2];
    }
    else
    {
        thumb4[0] = splits4[1];
        thumb4[2] = splits4[2];
        thumb4[1] = bounds[1];
        thumb4[3] = bounds[3];
    }
    return true;
}

void gui_scrollbar::draw_button(OGL_draw_context* ctx, int lo, int hi, int which)
{
    // Part 0 is the low button and part 4 the high one; only the button being held is drawn
    // pressed.
    const int pressed = pressed_part == (which == 0 ? 0 : 4) ? 1 : 0;
    if (vertical)
        gui_plot_resource(ctx, theme->get_scroll_btn_v(), bounds[0], lo, bounds[2], hi, pressed, which, 2, 2,
                          pos_center, pos_center, false);
    else
        gui_plot_resource(ctx, theme->get_scroll_btn_h(), lo, bounds[1], hi, bounds[3], which, pressed, 2, 2,
                          pos_center, pos_center, false);
}

void gui_scrollbar::draw(OGL_draw_context* ctx, int const*, int const*)
{
    int thumb[4] = {}, s[4] = {};
    const bool has_thumb = get_thumb_bounds_and_splits(thumb, s);
    const int L = vertical ? bounds[1] : bounds[0], H = vertical ? bounds[3] : bounds[2];
    draw_button(ctx, L, s[0], 0);
    if (vertical)
        gui_plot_resource(ctx, theme->get_scrollbar_v(), bounds[0], s[0], bounds[2], s[3], 0, 0, 1, 1,
                          pos_center, pos_stretch, false);
    else
        gui_plot_resource(ctx, theme->get_scrollbar_h(), s[0], bounds[1], s[3], bounds[3], 0, 0, 1, 1,
                          pos_stretch, pos_center, false);
    draw_button(ctx, s[3], H, 1);
    if (!has_thumb)
        return;
    if (vertical)
        gui_vertical_tile(ctx, theme->get_scrollbar_thumb_v(), thumb[0], thumb[1], thumb[2], thumb[3], 0, 0,
                          1, 1);
    else
        gui_horizontal_tile(ctx, theme->get_scrollbar_thumb_h(), thumb[0], thumb[1], thumb[2], thumb[3], 0, 0,
                            1, 1);
}

void gui_scrollbar::step_value(float delta)
{
    const float R = provider->get_range(axis);
    provider->set_value(axis, clamp_value(provider->get_value(axis) + delta, std::max(R, 0.0f)));
}

gui_event_result gui_scrollbar::click_down(float x, float y, int, int)
{
    int s[4];
    get_splits(s);
    const float c = along(x, y);
    pressed_part = 0;
    // pressed_part counts the splits the press lies beyond: 0 low button, 1 track before the
    // thumb, 2 thumb, 3 track after it, 4 high button. Without a positive range s[1] and s[2]
    // equal s[0], so only parts 0, 3 and 4 occur.
    for (int i = 0; i < 4; ++i)
        if (c > float(s[i]))
            pressed_part = i + 1;
    last_pos = c;
    const float page = provider->get_page(axis);
    switch (pressed_part)
    {
    // Buttons move a tenth of a page and the track a whole page; a press on the thumb only records
    // last_pos for dragging.
    case 0:
        step_value(-0.1f * page);
        break;
    case 1:
        step_value(-page);
        break;
    case 3:
        step_value(page);
        break;
    case 4:
        step_value(0.1f * page);
        break;
    default:
        break;
    }
    return gui_ate_it;
}

gui_event_result gui_scrollbar::click_drag(float x, float y, int)
{
    if (pressed_part != 2)
        return gui_ate_it;
    const float c = along(x, y);
    const float d = c - last_pos;
    last_pos = c;
    int s[4];
    if (!get_splits(s))
        return gui_ate_it;
    // F is the thumb's free travel in pixels, and dragging across all of it moves the value by the
    // whole range. Example: F 160 and range 800 turn a 10 pixel drag into 50.
    const float F = float((s[3] - s[0]) - (s[2] - s[1]));
    if (F > 0)
        step_value(provider->get_range(axis) * d / F);
    return gui_ate_it;
}

void gui_scrollbar::click_up(float, float, int)
{
    pressed_part = -1;
}

void gui_scrollbar::click_cancel(int)
{
    pressed_part = -1;
}

gui_event_result gui_scrollbar::cursor_adjust(float x, float y, int* cursor)
{
    // Only a hovered scrollbar answers; without a thumb the cursor is 0.
    if (!is_hovered())
        return gui_pass_it_up;
    int thumb[4], s[4];
    if (!get_thumb_bounds_and_splits(thumb, s))
        *cursor = 0;
    else if (thumb[0] <= int(x) && int(x) <= thumb[2] && thumb[1] <= int(y) && int(y) <= thumb[3])
        *cursor = 19;
    return gui_ate_it;
}

void gui_scrollbar::minimum_width(int& out)
{
    // Along its axis a scrollbar asks for 40 pixels; across it, for the track picture's thickness.
    out = vertical ? int(thickness) : 40;
}

void gui_scrollbar::minimum_height(int, int& out)
{
    out = vertical ? 40 : int(thickness);
}

gui_simple_scrollbar::gui_simple_scrollbar(bool vertical_, gui_scrollbar_provider* provider_, int axis_,
                                           gui_widget* owner, const gui_theme* theme_)
    : gui_widget(owner, gui_flag_none), provider(provider_), theme(theme_), vertical(vertical_), axis(axis_)
{
}

gui_simple_scrollbar::~gui_simple_scrollbar() = default;

std::string gui_simple_scrollbar::track_name() const
{
    const char* name = vertical ? theme->scrollbar_v : theme->scrollbar_h;
    // A null or empty track name in the theme means no track is drawn.
    return named(name) ? name : "";
}

std::string gui_simple_scrollbar::thumb_name() const
{
    return vertical ? theme->get_scrollbar_thumb_v() : theme->get_scrollbar_thumb_h();
}

void gui_simple_scrollbar::draw(OGL_draw_context* ctx, int const*, int const*)
{
    const float R = provider->get_range(axis);
    // Without a positive range nothing is drawn, not even the track.
    if (!(R > 0))
        return;
    const float L = float(vertical ? bounds[1] : bounds[0]), H = float(vertical ? bounds[3] : bounds[2]);
    int a = 0, b = 0;
    gui_scrollbar_proportional_thumb(L, H, provider->get_page(axis), provider->get_value(axis), R, &a, &b);
    const std::string track = track_name();
    const pos_t across = pos_center;
    if (!track.empty())
        gui_plot_resource(ctx, track, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 1,
                          vertical ? across : pos_stretch, vertical ? pos_stretch : across, false, 62, 0.7f);
    if (vertical)
        gui_plot_resource(ctx, thumb_name(), bounds[0], a, bounds[2], b, 0, 0, 1, 1, pos_scale, pos_stretch,
                          false, 62, 1.0f);
    else
        gui_plot_resource(ctx, thumb_name(), a, bounds[1], b, bounds[3], 0, 0, 1, 1, pos_stretch, pos_scale,
                          false, 62, 1.0f);
}

int gui_simple_scrollbar::across_size()
{
    const std::string track = track_name();
    // The track picture sets the thickness; without one the thumb picture does.
    const std::string& name = track.empty() ? thumb_name() : track;
    return vertical ? gui_resource_x(name) : gui_resource_y(name);
}

void gui_simple_scrollbar::minimum_width(int& out)
{
    out = vertical ? across_size() : 40;
}

void gui_simple_scrollbar::minimum_height(int, int& out)
{
    out = vertical ? 40 : across_size();
}
