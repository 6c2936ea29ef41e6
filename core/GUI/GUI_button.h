#pragma once

#include "core/GUI/GUI_gesture_detectors.h"
#include "core/GUI/GUI_widget.h"
#include "core/OGL/OGL_font_table.h"

#include <string>
#include <vector>

// The base of every picture button: a background taken from a sheet of equal rows (one row per phase, row 0
// at the bottom), an optional centred icon from a second sheet, and a label of one or more lines. Whether
// the button is enabled and whether it is on are asked of the subclass (which asks its provider) at every
// draw and click; the button stores neither.
//
// Phases: 0 off, 1 off pressed, 2 on, 3 on pressed, 4 disabled off, 5 disabled on.
//
// A press counts only when it begins inside the clickable box, and only such a press can fire the action
// on release. A press that turns into a swipe is given up (`gui_pass_it_up`) so that an enclosing widget
// that takes over drags gets it. Empty picture names are never looked up: they draw nothing and measure 0.
// Phase numbers given to the setters must be 0 to 5. Main thread only.

// Background rows by phase of the standard six-row sheets.
extern const int dg_button_value_stack[6];
extern const int dg_button_action_stack[6];

class gui_basic_button : public gui_widget
{
public:
    gui_basic_button(int id, gui_widget* parent, const std::string& image_res, int image_rows, bool stretch,
                     const gui_font_style_info& style, bool keep_aspect);
    ~gui_basic_button() override;

    std::string debug_name() override;
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    bool is_hovered() override;
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    bool gesture_can_begin(const gui_gesture_recognizer* recognizer) const override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    virtual int is_enabled() = 0;
    virtual int is_on() = 0;
    virtual void got_down_click() {}
    virtual void got_up_click() {}
    virtual void got_action_click() = 0;
    virtual void get_background_bounds(int* out4);
    virtual void get_icon_bounds(int* out4);
    virtual void get_textured_bounds(int* out4);
    virtual void get_clickable_bounds(int* out4);

    void set_phase_pic(int phase, int row);
    void set_all_pic(int row);
    void reset_image_stack(int rows, int const* stack, int label_gap);
    void set_phase_label(int phase, const std::string& text);
    void set_phase_label(int phase, const std::string& text, int color);
    void set_all_label(const std::string& text);
    void set_all_label(const std::string& text, int color);
    void set_all_icon(const std::string& icon_res, int icon_rows, int row, int color);
    void set_phase_icon(int phase, int row, int color);
    void set_width_minima(int min_width, int h_padding);
    void set_label_align(just_t align) { label_align = align; }
    // The phase now, from `pressed`, `is_enabled()` and `is_on()`.
    int get_state_now();

    int pressed = 0;
    int phase_pic[6] = {0, 0, 0, 0, 0, 0};
    std::string phase_label[6];
    gui_font_style_info phase_style[6];
    int phase_icon[6] = {0, 0, 0, 0, 0, 0};
    int phase_icon_color[6] = {62, 62, 62, 62, 62, 62};
    std::string image_res;
    std::string icon_res;
    int image_rows = 0;
    int icon_rows = 0;
    bool stretch = false;
    int label_gap = 0;
    int min_width = 0;
    int h_padding = 0;
    gui_swipe_drag_gesture_detector swipe_detector;
    bool keep_aspect = false;
    just_t label_align = 1;

private:
    void mark_sizes_stale();
    void draw_label(OGL_draw_context* ctx, int const* bounds, int phase, float alpha);
    bool point_in_clickable(float x, float y);
};

// The label split at "\n", empty lines dropped.
std::vector<std::string> gui_button_label_lines(const std::string& label);
