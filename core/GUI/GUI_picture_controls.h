#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_widget.h"

#include <string>

// Three small picture controls working on the provider interfaces: the swipe rocker sends one of two
// commands when a swipe leaves one of its ends, the wind dial sets a compass direction by dragging around
// its centre, and the page control shows the current page as dots or, for many pages, as a bar on a track.
//
// Pictures are interface images (GUI_utils.h) looked up by name when measured or drawn; a missing one is the
// fatal "Missing resource" alert, so callers name pictures that exist. Providers are not owned unless a
// constructor says so, and must outlive the widget. Main thread only.

// A sheet of two rows (row 0 normal, row 1 while pressed) stretched over the box. A release beyond the
// right (top, when vertical) edge and more than 20 pixels past the press point sends `high_command` to the
// provider; one beyond the left (bottom) edge and more than 20 pixels before it sends `low_command`.
// Anything else sends nothing.
class gui_swipe_rocker : public gui_widget
{
public:
    // With `owns_provider` the rocker deletes `provider` when it is destroyed.
    gui_swipe_rocker(gui_widget* parent, const std::string& picture, int id, int high_command,
                     int low_command, gui_command_provider* provider, bool owns_provider, bool vertical);
    ~gui_swipe_rocker() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    // The picture's width, and the height of one of its rows.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    std::string picture;
    bool vertical;
    bool pressed = false;
    float press_x = 0, press_y = 0;
    int high_command;
    int low_command;
    gui_command_provider* provider;
    bool owns_provider;
};

// A compass dial: a drag sets the provider's value (addressed by the widget's id) to the direction of the
// pointer from the widget's centre, in degrees clockwise from straight up, always within (0, 360]: north is
// 360, east 90, south 180, west 270. There is no edit bracket: every drag writes the value.
//
// The dial picture is drawn centred at its natural size; over it the needle picture (two rows: row 0
// normal, row 1 while pressed, the needle pointing up) turned so that it points away from the value's
// direction, where a wind from there blows to.
class gui_wind_dial : public gui_widget
{
public:
    gui_wind_dial(int id, const std::string& dial, const std::string& needle, gui_controls_provider* provider,
                  gui_widget* parent);
    ~gui_wind_dial() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    // Shape 19 (draggable) while hovered.
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    // The dial picture's size, at least as large as one needle row is high.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The centre that angles are measured from: the box's middle, half sizes rounded down.
    void get_centre(float& x, float& y) const;
    // The four corners (x, y pairs: bottom-left, top-left, top-right, bottom-right of the needle row) of the
    // needle quad that shows `value`; false when the value is not a finite number (nothing is drawn then).
    bool get_needle_corners(float value, float* out8);

    std::string dial;
    std::string needle;
    gui_controls_provider* provider;
    bool pressed = false;
};

// The compass direction of the offset (dx, dy) (y up) in degrees clockwise from straight up, within
// (0, 360]; an offset of zero length counts as straight up (360).
float gui_wind_dial_angle(float dx, float dy);
// How far a needle is turned counter-clockwise to show `value`: 180 − value brought into [0, 360).
float gui_wind_dial_needle_rotation(float value);

// Which of the provider's pages is current, without input. With limits (min, max) there are
// trunc(max − min + 1) pages and the current one is value − min. Under `max_dots` pages each page is a dot
// (two rows: row 0 other pages, row 1 the current one), dot-sized gaps between them, the row centred in the
// box; from `max_dots` pages on, a bar one page wide slides on a track, the last page's bar ending at the
// box's right edge.
class gui_page_control : public gui_widget
{
public:
    gui_page_control(int id, gui_controls_provider* provider, gui_widget* parent, const std::string& dot,
                     const std::string& track, const std::string& bar);
    ~gui_page_control() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    // Dots: (2n − 1) dot widths and half the dot picture's height; bar: the track picture's size.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The number of pages the limits give (0 when max is below min, at most 1000000).
    int page_count();
    // The box of dot `k` (dot form) from the box's left edge.
    void get_dot_bounds(int k, int* out4);
    // The bar's box (bar form).
    void get_bar_bounds(int* out4);

    gui_controls_provider* provider;
    std::string dot;
    std::string track;
    std::string bar;
    int max_dots = 8;

private:
    void draw_dots(OGL_draw_context* ctx);
    void draw_bar(OGL_draw_context* ctx);
};
