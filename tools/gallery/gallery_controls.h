#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"

#include <map>
#include <string>

// The gallery's screens of controls: "buttons" (every kind of picture button in every phase it can show)
// and "scroller" (a scroll controller with both bars over striped content). Main thread only.

enum gallery_button_kind
{
    gallery_toggle_kind,    // "dg_checkbox.png", the standard value rows, picture at the left
    gallery_radio_kind,     // "dg_radiobutton.png", the same
    gallery_momentary_kind, // "dg_pushbutton.png" stretched, the standard value rows
    gallery_action_kind     // "dg_pushbutton.png" stretched, the standard action rows
};

// One button of the "buttons" screen, its box relative to the window's bottom-left corner. Its provider
// holds it in `phase`: enabled below 4, on in phases 2, 3 and 5, pressed in 1 and 3.
struct gallery_button_layout
{
    int id;
    gallery_button_kind kind;
    int phase;
    int box[4];
};
extern const gallery_button_layout gallery_buttons[];
extern const int gallery_button_count;

// The "scroller" screen: the scroll controller's box, its id, and its content's size and stripes (bands
// `gallery_stripe_height` high from the content's top, alternating `gallery_stripe_colours`).
constexpr int gallery_scroller_id = 600;
constexpr int gallery_scroller_box[4] = {100, 100, 500, 400};
constexpr int gallery_scroller_content[2] = {800, 1000};
constexpr int gallery_stripe_height = 50;
extern const float gallery_stripe_colours[2][3];

// Content of a fixed minimum size painted in horizontal bands from its top edge.
class gallery_stripes : public gui_widget
{
public:
    gallery_stripes(gui_widget* owner, int min_w, int min_h);
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

private:
    int m_min[2];
};

// The controller of both screens answers every button's provider side from the table above; a click changes
// the values as a screen would (a toggle flips, a radio selects, a command is counted).
class gallery_controls_screen : public gui_widget_controller
{
public:
    explicit gallery_controls_screen(const std::string& screen_name);

    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    void set_control_value(int id, float value) override;
    bool is_control_enabled(int id) override;
    void begin_control_edit(int id) override;
    void end_control_edit(int id) override;
    void control_subscribe(int id, UTL_listener* listener, long message, long parameter) override;
    bool is_rad_btn_enabled(int group, int id) override;
    void set_selected_rad_btn(int group, int id) override;
    int get_selected_rad_btn(int group) override;
    void btn_command_received(int id) override;
    bool is_cmnd_btn_enabled(int id) override;

    std::map<int, float> values;
    std::map<int, int> selections;
    std::map<int, int> commands;
};

// A new controller of "buttons" or "scroller", owned by the caller; null for another name.
gui_widget_controller* gallery_make_controls_screen(const std::string& name);
