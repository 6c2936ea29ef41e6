#pragma once

#include "core/GUI/GUI_popup.h"
#include "core/GUI/GUI_providers.h"
#include "core/OGL/OGL_font_table.h"

#include <string>

// A closed button showing the label of the selected item; a click on its picture opens, directly below
// it, a column of radio buttons, one per item, and choosing one selects that item and closes the column.
// Items are addressed by position (0 to count - 1); their count and labels are read from the provider once,
// when the dropdown is made, while the closed label is read at every draw. The selection lives in the
// provider only.
//
// The provider is deleted with the dropdown only when `owns_provider` is set: never set it for a provider
// that owns the dropdown's tree (a screen's controller). Main thread only.
class gui_dropdown : public gui_popup_host, public gui_radio_button_provider
{
public:
    // `image` is the closed picture, nine-sliced across and centred up and down; `item_image` a four-row
    // sheet (off, off pressed, on, on pressed) stretched behind each item of the list.
    gui_dropdown(int id, const std::string& image, gui_dropdown_provider* provider, gui_widget* parent,
                 const gui_font_style_info& style, bool owns_provider, const std::string& item_image,
                 const gui_font_style_info& item_style);
    // Deletes the provider when it owns it; the popup host then deletes the list.
    ~gui_dropdown() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    // Open: every press belongs to the list (one that misses its items closes it). Closed: a press on the
    // picture's band opens the list. Always eaten.
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    void popup_was_cancelled() override;
    void get_preferred_popup_coords(int& x, int& y, int& least_width) override;

    bool is_rad_btn_enabled(int group, int item) override;
    // Selects the item in the provider and closes the list.
    void set_selected_rad_btn(int group, int item) override;
    int get_selected_rad_btn(int group) override;

    gui_dropdown_provider* provider;
    std::string image;
    gui_font_style_info style;
    bool owns_provider;

private:
    // The band the closed picture is drawn in, from `bottom`, and its height.
    void image_band(int& y0, int& height);
};
