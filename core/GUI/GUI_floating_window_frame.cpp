/*
 * Lays a floating window's frame around the window's content rectangle, draws the framed style and
 * turns presses on the frame into closing, resizing or moving the window. Every handler looks up
 * the window's settings through the host by content controller at the moment it runs, so a frame
 * whose window is no longer listed draws nothing and only eats presses. click_down picks one mode,
 * trying the close box first, then the border, then the move. click_drag and click_up push the
 * taken edges into the settings' rectangle and ask for a repack, which reads that rectangle back
 * to place the frame and its content.
 */
#include "core/GUI/GUI_floating_window_frame.h"

#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_text.h"

#include <algorithm>

// Framed style only: every side of the border is this wide. A plain frame keeps zero insets, so
// its bounds equal the content rectangle.
static const int k_framed_inset = 15;
// Left, bottom, right and top, measured from the frame's left and top edges. With a frame top of
// 500 the box spans y 488 to 498, inside the 15-pixel top border.
static const int k_framed_close_box[4] = {10, -12, 20, -2};
static const int k_frame_radius = 15;
static const int k_panel_colour = 86;
static const int k_outline_colour = 80;
static const int k_text_colour = 65;
// The close box's picture: row 0 normal, row 1 while a press on it holds the pointer inside it.
static const char* const k_close_box_image = "window_close.png";
// The pointer never comes closer than this to the screen's edges while a window is dragged; more at the top,
// so that the grabbed point and the title band stay on screen.
static const int k_clamp_side = 10;
static const int k_clamp_top = 28;

// A plain style leaves the insets and the close box rectangle at zero.
gui_floating_window_frame::gui_floating_window_frame(gui_floating_window_host* host,
                                                     gui_widget_controller* content, gui_widget* content_root,
                                                     gui_window_style style)
    : gui_widget(host, gui_flag_none), window_style(style), host_widget(host), win_content(content),
      content_widget(content_root)
{
    if (style == GUI_WINDOW_STYLE_FRAMED)
    {
        std::fill(frame_insets, frame_insets + 4, k_framed_inset);
        std::copy(k_framed_close_box, k_framed_close_box + 4, close_box_rect);
    }
}

gui_floating_window_frame::~gui_floating_window_frame() = default;

// Null as soon as the host no longer lists the content, so every caller checks the result.
gui_window_settings* gui_floating_window_frame::record() const
{
    return host_widget->window_settings(win_content);
}

void gui_floating_window_frame::repack()
{
    gui_window_settings* window = record();
    if (!window)
        return;
    int* rect = window->win_rect;
    // Fitting keeps the left and top edges and moves the right and bottom ones. For rect {100,
    // 200, 300, 400} with a minimum size of 150 by 80, right becomes 250 and bottom becomes 320,
    // and the settings keep the fitted values.
    if (window->win_flags & GUI_WINDOW_FIT_CONTENT)
    {
        int width = 0, height = 0;
        content_widget->get_minimum_width(width);
        content_widget->get_minimum_height(width, height);
        rect[2] = rect[0] + width;
        rect[1] = rect[3] - height;
    }
    // The frame takes the rectangle grown by the insets. A framed {100, 200, 300, 400} becomes
    // {85, 185, 315, 415}.
    set_bounds(rect[0] - frame_insets[0], rect[1] - frame_insets[1], rect[2] + frame_insets[2],
               rect[3] + frame_insets[3]);
    // The new box is already laid out below; it need not come back at the next pass.
    reval_repack(gui_repack_me);
    // The content gets the rectangle itself, so it sits inside the border.
    content_widget->set_bounds(rect);
}

void gui_floating_window_frame::draw_centred_text(OGL_draw_context* ctx, const std::string& text, int x,
                                                  float middle_y, int colour)
{
    OGL_font* metrics = OGL_get_font_obj();
    const float ascent = metrics ? metrics->get_line_ascent() : 0.0f;
    const float descent = metrics ? metrics->get_line_descent() : 0.0f;
    // Puts the middle of the ascent-to-descent span on middle_y. With ascent 10 and descent 4 the
    // baseline lies 3 below middle_y; without a font the baseline is middle_y.
    const float baseline = middle_y - ((ascent + descent) / 2 - descent);
    ctx->draw_string(0, font_from_enum(0), colour, colour, float(x), baseline, text.data(),
                     text.data() + text.size(), 0.0f, float(bounds[2] - bounds[0]), JUST_CENTRE, 1.0f);
}

void gui_floating_window_frame::draw(OGL_draw_context* ctx, int const* box, int const*)
{
    gui_window_settings* window = record();
    // A plain frame draws nothing of its own; the content still draws as its child.
    if (window_style != GUI_WINDOW_STYLE_FRAMED || !window)
        return;
    OGL_draw_rounded_box(ctx, box, k_frame_radius, k_panel_colour, 0.5f);
    OGL_draw_rounded_border(ctx, box, k_frame_radius, k_outline_colour, 0.5f);
    const int left = box[0], top = box[3];
    // The pressed picture row is used only while close_state is 2, that is, while the press holds
    // the pointer inside the box.
    if (window->win_flags & GUI_WINDOW_CLOSE_BOX)
        gui_plot_resource(ctx, k_close_box_image, left + close_box_rect[0], top + close_box_rect[1],
                          left + close_box_rect[2], top + close_box_rect[3], 0, close_state == 2 ? 1 : 0, 1,
                          2, pos_center, pos_center, false);
    // The title's vertical middle is the middle of the top border band. With top 415 and inset 15
    // that is (415 + 400) / 2 = 407 in integer division.
    if (!window->win_title.empty())
        draw_centred_text(ctx, window->win_title, (box[0] + box[2]) / 2,
                          float((top + (top - frame_insets[3])) / 2), k_text_colour);
}

bool gui_floating_window_frame::in_close_box(int x, int y) const
{
    // The edges are inclusive and measured from the frame's left and top, the same origin draw
    // uses.
    return x >= bounds[0] + close_box_rect[0] && x <= bounds[0] + close_box_rect[2] &&
           y >= bounds[3] + close_box_rect[1] && y <= bounds[3] + close_box_rect[3];
}

// Takes the edges of the content rectangle that the pointer lies beyond; a corner of the border takes two.
bool gui_floating_window_frame::start_resize(gui_window_settings* window, float x, float y)
{
    const int* rect = window->win_rect;
    // The offsets keep the gap between the grabbed edge and the pointer, so the edge does not
    // jump. A press at x 92 with left edge 100 stores 8, and a later pointer x of 50 puts the left
    // edge at 58.
    if (x < float(rect[0]))
        drag_left = 1, drag_offset[0] = int(float(rect[0]) - x);
    if (x > float(rect[2]))
        drag_right = 1, drag_offset[2] = int(float(rect[2]) - x);
    if (y < float(rect[1]))
        drag_bottom = 1, drag_offset[1] = int(float(rect[1]) - y);
    if (y > float(rect[3]))
        drag_top = 1, drag_offset[3] = int(float(rect[3]) - y);
    return drag_left || drag_right || drag_bottom || drag_top;
}

gui_event_result gui_floating_window_frame::click_down(float x, float y, int, int)
{
    // Clearing the previous press's edges and close state means a press that starts nothing cannot
    // move the window.
    drag_left = drag_bottom = drag_right = drag_top = 0;
    close_state = 0;
    gui_window_settings* window = record();
    if (!window)
        return gui_ate_it;
    const int window_flags = window->win_flags;
    // The close box lies in the top border, so it is tested before the border resize would take
    // that press.
    if ((window_flags & GUI_WINDOW_CLOSE_BOX) && in_close_box(int(x), int(y)))
    {
        close_state = 2;
        return gui_ate_it;
    }
    if ((window_flags & GUI_WINDOW_RESIZE_BY_BORDER) && start_resize(window, x, y))
        return gui_ate_it;
    if (window_flags & GUI_WINDOW_MOVE_BY_FRAME)
    {
        // A move takes all four edges. Even edges (left, right) follow the pointer's x and odd
        // ones (bottom, top) its y.
        drag_left = drag_bottom = drag_right = drag_top = 1;
        for (int edge = 0; edge < 4; ++edge)
            drag_offset[edge] = int(float(window->win_rect[edge]) - (edge % 2 == 0 ? x : y));
    }
    return gui_ate_it;
}

void gui_floating_window_frame::follow_pointer(float x, float y)
{
    int screen[4];
    gui_get_screen_bounds(screen);
    // The clamp uses fixed margins from 10 up to the screen's right or top edge, whatever the
    // screen's left and bottom are. On a 0, 0, 1024, 768 screen px stays in 10..1014 and py in
    // 10..740.
    const int px = std::max(k_clamp_side, std::min(int(x), screen[2] - k_clamp_side));
    const int py = std::max(k_clamp_side, std::min(int(y), screen[3] - k_clamp_top));
    // During a close-box press only the pressed look follows the pointer; the window stays put.
    if (close_state > 0)
    {
        close_state = in_close_box(px, py) ? 2 : 1;
        return;
    }
    gui_window_settings* window = record();
    if (!window)
        return;
    // The order matches win_rect: left, bottom, right, top.
    const int* taken[4] = {&drag_left, &drag_bottom, &drag_right, &drag_top};
    for (int edge = 0; edge < 4; ++edge)
        if (*taken[edge])
            window->win_rect[edge] = drag_offset[edge] + (edge % 2 == 0 ? px : py);
    inval_repack(gui_repack_me);
}

gui_event_result gui_floating_window_frame::click_drag(float x, float y, int)
{
    follow_pointer(x, y);
    return gui_ate_it;
}

void gui_floating_window_frame::click_up(float x, float y, int)
{
    // The release point is applied first, so the final move lands and close_state reflects where
    // the press ends.
    follow_pointer(x, y);
    gui_window_settings* window = record();
    if (close_state == 2 && window)
    {
        if (window->win_flags & GUI_WINDOW_CLOSE_DELETES)
        {
            // A second close of the same content before the end of the frame must not delete it twice.
            const auto& doomed = gui_widget_controller::scheduled_deletions();
            if (std::find(doomed.begin(), doomed.end(), win_content) == doomed.end())
                win_content->schedule_delete();
        }
        else
            host_widget->hide_window(win_content);
    }
    close_state = 0;
}

void gui_floating_window_frame::click_cancel(int)
{
    // The rectangle keeps whatever the last drag gave it; only a pending close is dropped.
    close_state = 0;
}

gui_event_result gui_floating_window_frame::cursor_adjust(float, float, int* cursor)
{
    *cursor = 0;
    return gui_ate_it;
}

gui_event_result gui_floating_window_frame::get_help_tip(float, float, std::string* tip)
{
    tip->clear();
    return gui_ate_it;
}
