/*
 * Implements the picture button base. It works out the current phase from the pressed flag and the
 * subclass's enabled and on answers, and that phase picks the background row, label, style and
 * icon row used for drawing and hit testing. Every setter changes a per-phase table and then asks
 * for minimum width and height to be measured again. Hit testing uses the union of the background
 * and icon boxes, grown by ten and clipped to the widget, or the whole widget when there is no
 * picture. A swipe detector sees every click, so a drag that becomes a swipe releases the button.
 * The action fires only on a release inside the box, after a press that also began there.
 */
#include "core/GUI/GUI_button.h"

#include "core/GUI/GUI_gesture_recognizer.h"
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_font.h"

#include <algorithm>
#include <cmath>

// Both tables are indexed by phase and differ only in phases 1 and 2: the value table draws
// off-pressed with row 4 and on with row 3, and the action table swaps those two rows.
const int dg_button_value_stack[6] = {2, 4, 3, 5, 0, 1};
const int dg_button_action_stack[6] = {2, 3, 4, 5, 0, 1};

namespace
{

// A box is {x1, y1, x2, y2}. Zero width or zero height counts as empty, so a box cleared by
// zero_box is always empty.
bool box_is_empty(int const* box)
{
    return box[0] == box[2] || box[1] == box[3];
}

void zero_box(int* box)
{
    box[0] = box[1] = box[2] = box[3] = 0;
}

// Coordinates are truncated toward zero before the test, and all edges are inclusive, so with box
// {0,0,10,10} the point (10.9, 5) is inside.
bool point_in_box(int const* box, float x, float y)
{
    const int ix = int(x), iy = int(y);
    return box[0] <= ix && ix <= box[2] && box[1] <= iy && iy <= box[3];
}

} // namespace

// Empty segments are dropped: "a\n\nb\n" gives "a" and "b", and an empty label gives no lines, so
// the button measures and draws no text.
std::vector<std::string> gui_button_label_lines(const std::string& label)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets a last segment with no trailing newline be read; start moves one past each
    // newline, so the loop ends once it passes the string's end.
    while (start <= label.size())
    {
        size_t end = label.find('\n', start);
        if (end == std::string::npos)
            end = label.size();
        if (end > start)
            lines.push_back(label.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

gui_basic_button::gui_basic_button(int widget_id, gui_widget* owner, const std::string& image_res_,
                                   int image_rows_, bool stretch_, const gui_font_style_info& style,
                                   bool keep_aspect_)
    : gui_widget(widget_id, owner, gui_flag_none), image_res(image_res_), image_rows(image_rows_),
      stretch(stretch_), keep_aspect(keep_aspect_)
{
    // Every phase starts from the same style; the colour overloads of the label setters later
    // change single phases.
    for (auto& s : phase_style)
        s = style;
}

gui_basic_button::~gui_basic_button() = default;

std::string gui_basic_button::debug_name()
{
    return phase_label[get_state_now()];
}

// A disabled button ignores pressed, giving 4 when off and 5 when on. Otherwise on adds 2 and
// pressed adds 1, so an enabled, on, pressed button is phase 3.
int gui_basic_button::get_state_now()
{
    const bool on = is_on() != 0;
    if (!is_enabled())
        return on ? 5 : 4;
    return (on ? 2 : 0) + (pressed ? 1 : 0);
}

void gui_basic_button::mark_sizes_stale()
{
    // Picture rows, labels, icons and padding all feed minimum_width and minimum_height, so each
    // setter calls this to have both measured again.
    inval_repack(gui_repack_min_w | gui_repack_min_h);
}

void gui_basic_button::set_phase_pic(int phase, int row)
{
    phase_pic[phase] = row;
    mark_sizes_stale();
}

void gui_basic_button::set_all_pic(int row)
{
    std::fill(std::begin(phase_pic), std::end(phase_pic), row);
    mark_sizes_stale();
}

void gui_basic_button::reset_image_stack(int rows, int const* stack, int gap)
{
    image_rows = rows;
    // Exactly six entries are copied, one row per phase, so stack must hold at least six.
    std::copy(stack, stack + 6, phase_pic);
    label_gap = gap;
    mark_sizes_stale();
}

void gui_basic_button::set_phase_label(int phase, const std::string& text)
{
    phase_label[phase] = text;
    mark_sizes_stale();
}

void gui_basic_button::set_phase_label(int phase, const std::string& text, int color)
{
    // Only this phase's style changes colour; the other five keep theirs.
    phase_style[phase].main_colour = color;
    set_phase_label(phase, text);
}

void gui_basic_button::set_all_label(const std::string& text)
{
    for (auto& label : phase_label)
        label = text;
    mark_sizes_stale();
}

void gui_basic_button::set_all_label(const std::string& text, int color)
{
    for (auto& s : phase_style)
        s.main_colour = color;
    set_all_label(text);
}

void gui_basic_button::set_all_icon(const std::string& icon, int rows, int row, int color)
{
    icon_res = icon;
    icon_rows = rows;
    std::fill(std::begin(phase_icon), std::end(phase_icon), row);
    std::fill(std::begin(phase_icon_color), std::end(phase_icon_color), color);
    mark_sizes_stale();
}

void gui_basic_button::set_phase_icon(int phase, int row, int color)
{
    phase_icon[phase] = row;
    phase_icon_color[phase] = color;
    mark_sizes_stale();
}

void gui_basic_button::set_width_minima(int min_width_, int h_padding_)
{
    min_width = min_width_;
    h_padding = h_padding_;
    mark_sizes_stale();
}

void gui_basic_button::get_background_bounds(int* out4)
{
    if (image_res.empty())
    {
        zero_box(out4);
        return;
    }
    // Stretched backgrounds are sized from the bounds and others centred. With a label gap the
    // picture is pinned to the start edge so the label can follow it.
    const pos_t v = stretch ? pos_scale : pos_center;
    const pos_t h = label_gap != 0 ? pos_start : v;
    // The current phase's row is measured, so the box can change when the phase does.
    gui_calc_textured_bounds(image_res, bounds[0], bounds[1], bounds[2], bounds[3], 0,
                             phase_pic[get_state_now()], 1, image_rows, h, v, false, out4);
}

void gui_basic_button::get_icon_bounds(int* out4)
{
    if (icon_res.empty())
    {
        zero_box(out4);
        return;
    }
    gui_calc_textured_bounds(icon_res, bounds[0], bounds[1], bounds[2], bounds[3], 0,
                             phase_icon[get_state_now()], 1, icon_rows, pos_center, pos_center, false, out4);
}

void gui_basic_button::get_textured_bounds(int* out4)
{
    int bg[4], icon[4];
    get_background_bounds(bg);
    get_icon_bounds(icon);
    // When one box is empty the other is used as it is, rather than being joined with a zeroed box
    // at the origin.
    if (box_is_empty(bg))
    {
        std::copy(icon, icon + 4, out4);
        return;
    }
    if (box_is_empty(icon))
    {
        std::copy(bg, bg + 4, out4);
        return;
    }
    out4[0] = std::min(bg[0], icon[0]);
    out4[1] = std::min(bg[1], icon[1]);
    out4[2] = std::max(bg[2], icon[2]);
    out4[3] = std::max(bg[3], icon[3]);
}

void gui_basic_button::get_clickable_bounds(int* out4)
{
    // Without any picture there is nothing to grow from: a box around the window's origin would make a
    // text-only button unpressable anywhere else, so the whole widget is the target.
    if (image_res.empty() && icon_res.empty())
    {
        std::copy(bounds, bounds + 4, out4);
        return;
    }
    get_textured_bounds(out4);
    // Grows the picture box by 10 on every side but never past the widget: picture {20,20,60,40}
    // in bounds {0,0,100,50} becomes {10,10,70,50}.
    out4[0] = std::max(out4[0] - 10, bounds[0]);
    out4[1] = std::max(out4[1] - 10, bounds[1]);
    out4[2] = std::min(out4[2] + 10, bounds[2]);
    out4[3] = std::min(out4[3] + 10, bounds[3]);
}

bool gui_basic_button::point_in_clickable(float x, float y)
{
    int box[4];
    get_clickable_bounds(box);
    return point_in_box(box, x, y);
}

void gui_basic_button::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    const float alpha = get_opacity();
    const int phase = get_state_now();
    // Layers are drawn as background, then label, then icon, so the icon sits on top of the text.
    if (!image_res.empty())
    {
        const pos_t v = stretch ? (keep_aspect ? pos_scale : pos_stretch) : pos_center;
        const pos_t h = label_gap != 0 ? pos_start : v;
        gui_plot_resource(ctx, image_res, b[0], b[1], b[2], b[3], 0, phase_pic[phase], 1, image_rows, h, v,
                          false, 62, alpha);
    }
    if (!phase_label[phase].empty())
        draw_label(ctx, b, phase, alpha);
    if (!icon_res.empty())
        gui_plot_resource(ctx, icon_res, b[0], b[1], b[2], b[3], 0, phase_icon[phase], 1, icon_rows,
                          pos_center, pos_center, false, phase_icon_color[phase], alpha);
}

void gui_basic_button::draw_label(OGL_draw_context* ctx, int const* b, int phase, float alpha)
{
    const gui_font_style_info& style = phase_style[phase];
    OGL_font* font = style.get_main_font();
    if (!font)
        return;
    float x = 0;
    just_t just = 0;
    // With a positive gap the label is left-justified after the picture's width plus the gap.
    // Otherwise label_align picks the left edge plus padding (0), the right edge minus padding
    // (2), or the centre.
    if (label_gap > 0)
        x = float(b[0] + label_gap + (image_res.empty() ? 0 : gui_resource_x(image_res)));
    else
    {
        just = label_align;
        x = just == 0   ? float(b[0] + h_padding)
            : just == 2 ? float(b[2] - h_padding)
                        : float((b[0] + b[2]) / 2);
    }
    const std::vector<std::string> lines = gui_button_label_lines(phase_label[phase]);
    const float n = float(lines.size());
    const float h = font->get_minimum_height_for_aligned_text();
    const float T = n * h, H = float(b[3] - b[1]);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const float fi = float(i);
        const float lo = float(b[1]) + (T - H) / 2 + (n - 1 - fi) * T / n;
        const float hi = float(b[3]) - (T - H) / 2 - fi * T / n;
        const std::string& line = lines[i];
        gui_draw_styled_text(ctx, style, x, font->aligned_y_for_box(lo, hi), line.data(),
                             line.data() + line.size(), 0, 9999, just, alpha);
    }
}

void gui_basic_button::minimum_width(int& out)
{
    // The widest line over all six phases is measured, so the width does not change when the phase
    // does.
    const int W = image_res.empty() ? 0 : gui_resource_x(image_res);
    int L = 0;
    for (int phase = 0; phase < 6; ++phase)
    {
        OGL_font* font = phase_style[phase].get_main_font();
        if (!font)
            continue;
        for (const std::string& line : gui_button_label_lines(phase_label[phase]))
            L = std::max(L, int(font->measure_string(line)));
    }
    // Without a gap, a 100-wide picture with an 80-wide label, min_width 0 and padding 12 gives
    // max(100, 80 + 24) = 104.
    out = label_gap > 0 ? std::max(W + label_gap + L, min_width)
                        : std::max(std::max(W, min_width), L + 2 * h_padding);
}

void gui_basic_button::minimum_height(int width, int& out)
{
    if (keep_aspect)
    {
        const int rx = image_res.empty() ? 0 : gui_resource_x(image_res);
        // One row's height is scaled to the given width, with integer division: a 200 by 300 sheet
        // of 3 rows at width 100 gives 300 * 100 / 200 / 3 = 50.
        out = rx == 0 || image_rows == 0 ? 0 : gui_resource_y(image_res) * width / rx / image_rows;
        return;
    }
    int result = image_res.empty() || image_rows == 0 ? 0 : gui_resource_y(image_res) / image_rows;
    // The height is the larger of one picture row and, for each phase, its line count times the
    // font's aligned line height, rounded.
    for (int phase = 0; phase < 6; ++phase)
    {
        OGL_font* font = phase_style[phase].get_main_font();
        if (!font)
            continue;
        const float lines = float(gui_button_label_lines(phase_label[phase]).size());
        result = std::max(result, int(std::lround(lines * font->get_minimum_height_for_aligned_text())));
    }
    out = result;
}

gui_event_result gui_basic_button::click_down(float x, float y, int slot, int clicks)
{
    // The detector is told of every press, even one outside the box, so a later drag can still be
    // classed as a swipe.
    swipe_detector.inform_click_down(x, y, slot, clicks);
    // A press outside the clickable box leaves pressed at 0 but is still eaten, and its release
    // cannot fire the action.
    pressed = point_in_clickable(x, y) ? 1 : 0;
    if (pressed)
        got_down_click();
    return gui_ate_it;
}

gui_event_result gui_basic_button::click_drag(float x, float y, int slot)
{
    swipe_detector.inform_click_drag(x, y, slot);
    // Once the drag becomes a swipe in either direction, a pressed button shows released, drops
    // the gesture and passes the drag up.
    if (swipe_detector.is_a_h_swipe(false) || swipe_detector.is_a_v_swipe(false))
    {
        if (pressed)
        {
            got_up_click();
            pressed = 0;
            swipe_detector.cancel_gesture();
            return gui_pass_it_up;
        }
        // A press that began outside the button was never its own; the drag belongs to whoever takes it.
        return gui_pass_it_up;
    }
    return gui_ate_it;
}

void gui_basic_button::click_up(float x, float y, int slot)
{
    swipe_detector.inform_click_up(x, y, slot);
    // Only a press that began on the button may fire it: a press elsewhere slid onto it is no click.
    if (pressed && point_in_clickable(x, y) && is_enabled())
        got_action_click();
    // got_up_click runs on every release, whether or not the action fired, so state opened in
    // got_down_click is closed each time.
    got_up_click();
    pressed = 0;
}

void gui_basic_button::click_cancel(int slot)
{
    // A cancel only releases; it never fires the action.
    swipe_detector.inform_click_cancel(slot);
    got_up_click();
    pressed = 0;
}

bool gui_basic_button::is_hovered()
{
    int box[4];
    get_clickable_bounds(box);
    return gui_is_mouse_in_box(box);
}

gui_event_result gui_basic_button::cursor_adjust(float, float, int* cursor)
{
    // A disabled or unhovered button leaves the cursor to the widget above.
    if (!is_enabled() || !is_hovered())
        return gui_pass_it_up;
    *cursor = 18;
    return gui_ate_it;
}

bool gui_basic_button::gesture_can_begin(const gui_gesture_recognizer* recognizer) const
{
    return gui_gesture_utils::is_gesture_safe_for_clickable_widget(this, recognizer);
}
