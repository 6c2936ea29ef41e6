/*
 * Draws a region of a picture in its box, overlays the highlight when the shared selection equals
 * its id, and writes its id into that selection on a release inside its bounds.
 */
#include "core/GUI/GUI_image_radio_button.h"

#include "core/GUI/GUI_utils.h"

gui_image_radio_button::gui_image_radio_button(gui_widget* owner, const std::string& highlight_,
                                               int highlight_color_, int widget_id, int* selection_,
                                               const std::string& picture_, int x1, int y1, int x2, int y2)
    : gui_widget(widget_id, owner, gui_flag_cancel_on_v_drag), highlight(highlight_), picture(picture_),
      highlight_color(highlight_color_), region{x1, y1, x2, y2}, selection(selection_)
{
}

gui_image_radio_button::~gui_image_radio_button() = default;

void gui_image_radio_button::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    gui_plot_resource_region(ctx, picture, b[0], b[1], b[2], b[3], region[0], region[1], region[2],
                             region[3]);
    if (*selection == getID())
        gui_plot_resource(ctx, highlight, b[0], b[1], b[2], b[3], 0, 0, 1, 1, pos_stretch, pos_stretch, false,
                          highlight_color, 1.0f);
}

gui_event_result gui_image_radio_button::click_down(float, float, int, int)
{
    // Presses and drags are taken without any effect; the selection changes only at the release.
    return gui_ate_it;
}

gui_event_result gui_image_radio_button::click_drag(float, float, int)
{
    return gui_ate_it;
}

void gui_image_radio_button::click_up(float x, float y, int)
{
    const int ix = int(x), iy = int(y);
    // Coordinates are truncated to ints before the inclusive bounds test, so a release dragged off
    // the tile selects nothing.
    if (bounds[0] <= ix && ix <= bounds[2] && bounds[1] <= iy && iy <= bounds[3])
        *selection = getID();
}

void gui_image_radio_button::click_cancel(int) {}

void gui_image_radio_button::minimum_width(int& out)
{
    // Half the region, rounded down: a region 101 wide gives 50.
    out = (region[2] - region[0]) / 2;
}

void gui_image_radio_button::minimum_height(int, int& out)
{
    out = (region[3] - region[1]) / 2;
}
