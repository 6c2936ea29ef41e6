#pragma once

#include "core/GUI/GUI_widget.h"

#include <string>

// A picture tile that selects itself in a group by writing its id into an int the group's owner holds; the
// selected tile is overlaid with a nine-sliced highlight. The tile's region is given at twice the layout's
// pixel density. The selection int must outlive the tile. Main thread only.
class gui_image_radio_button : public gui_widget
{
public:
    gui_image_radio_button(gui_widget* parent, const std::string& highlight, int highlight_color, int id,
                           int* selection, const std::string& picture, int x1, int y1, int x2, int y2);
    ~gui_image_radio_button() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    // Selects the tile when the release lies on it (edges included).
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    std::string highlight;
    std::string picture;
    int highlight_color;
    int region[4];
    int* selection;
};
