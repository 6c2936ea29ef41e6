#include "tools/gallery/gallery_dials_screen.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_switch.h"
#include "core/GUI/GUI_utils.h"
#include "tools/gallery/gallery_boxes.h"

namespace
{

// A switch needs only its edit bracket and subscriptions from a screen, and this one keeps none. Its thumb
// runs along a track as tall as itself, whose blue fill up to the thumb shows it on; off, the track is bare.
class gallery_switch : public gui_switch
{
public:
    gallery_switch(gui_controls_provider* screen, gui_widget* owner)
        : gui_switch("switch_thumb.png", screen, 64, owner, nullptr)
    {
        track_res = gallery_dials_switch_track;
        fill_res = gallery_dials_switch_fill;
    }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    void control_subscribe(int, UTL_listener*, long, long) override {}
};

// The window in two equal halves, each split a quarter of the way across; the lower right part is split
// again a quarter of the way down, so that each widget has an area of its own to be padded into.
constexpr int k_switch_area[4] = {0, 300, 200, 600};
constexpr int k_rocker_area[4] = {200, 300, 800, 600};
constexpr int k_dial_area[4] = {0, 0, 200, 300};
constexpr int k_few_pages_area[4] = {200, 225, 800, 300};
constexpr int k_many_pages_area[4] = {200, 0, 800, 225};

// Opens a row whose first child takes a quarter of its width and the second the rest.
void start_quarter_row(gui_builder& b, const char* name)
{
    b.START_h_div(gui_row_col::align_v_fill, name);
    b.PROP_row_col_set_fill_ratio(1.0f);
}

void declare_upper_half(gui_builder& b, gallery_dials_screen* screen)
{
    start_quarter_row(b, "upper half");
    gallery_open_box(b, k_switch_area, gallery_dials_switch_box, "switch area");
    b.ADD_custom_widget(new gallery_switch(screen, nullptr));
    b.PROP_set_id(gallery_dials_switch);
    b.END_v_div();
    b.PROP_row_col_set_fill_ratio(3.0f);
    gallery_open_box(b, k_rocker_area, gallery_dials_rocker_box, "rocker area");
    b.ADD_swipe_rocker("swipe_rocker.png", gallery_dials_rocker, gallery_dials_swipe_right,
                       gallery_dials_swipe_left, false);
    b.END_v_div();
    b.END_h_div();
}

void declare_page_control(gui_builder& b, int id, const int* area, const int* box)
{
    gallery_open_box(b, area, box, "page control area");
    b.ADD_page_control(id, "page_dot.png", "page_track.png", "page_bar.png");
    b.END_v_div();
}

void declare_lower_half(gui_builder& b)
{
    start_quarter_row(b, "lower half");
    gallery_open_box(b, k_dial_area, gallery_dials_dial_box, "dial area");
    b.ADD_wind_dial(gallery_dials_dial, "wind_dial.png", "wind_needle.png");
    b.END_v_div();
    b.PROP_row_col_set_fill_ratio(3.0f);
    b.START_v_div(gui_row_col::align_h_fill, "page controls");
    b.PROP_row_col_set_fill_ratio(1.0f);
    declare_page_control(b, gallery_dials_few_pages, k_few_pages_area, gallery_dials_few_pages_box);
    b.PROP_row_col_set_fill_ratio(3.0f);
    declare_page_control(b, gallery_dials_many_pages, k_many_pages_area, gallery_dials_many_pages_box);
    b.END_v_div();
    b.END_h_div();
}

void declare_dials_screen(gallery_dials_screen* screen)
{
    gui_builder b(screen, &g_pln_theme, 1.0f);
    b.START_v_div(gui_row_col::align_h_fill, "dials");
    b.PROP_set_id(gallery_dials_root);
    declare_upper_half(b, screen);
    declare_lower_half(b);
    b.END_v_div();
    b.finish();
}

} // namespace

gallery_dials_screen::gallery_dials_screen() : gui_widget_controller("dials")
{
    values[gallery_dials_switch] = 0;
    values[gallery_dials_dial] = gallery_dials_start_wind;
    values[gallery_dials_few_pages] = gallery_dials_start_few_page;
    values[gallery_dials_many_pages] = gallery_dials_start_many_page;
}

void gallery_dials_screen::get_control_limits(int id, float& min, float& max)
{
    min = 0;
    max = id == gallery_dials_few_pages ? 2 : id == gallery_dials_many_pages ? 9 : 1;
}

float gallery_dials_screen::get_control_value(int id)
{
    return values[id];
}

void gallery_dials_screen::set_control_value(int id, float value)
{
    values[id] = value;
}

void gallery_dials_screen::btn_command_received(int id)
{
    ++commands[id];
}

gui_widget_controller* gallery_make_dials_screen(const std::string& name)
{
    if (name != "dials")
        return nullptr;
    auto* screen = new gallery_dials_screen();
    declare_dials_screen(screen);
    return screen;
}
