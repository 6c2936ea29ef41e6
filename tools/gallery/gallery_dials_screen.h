#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <map>
#include <string>

// The gallery's "dials" screen: a switch, a horizontal swipe rocker, a wind dial and two page controls (three
// pages as dots, ten pages as a bar), at fixed boxes relative to the window's bottom-left corner, over the
// window's black. Main thread only.

enum gallery_dials_ids
{
    gallery_dials_root = 800,
    gallery_dials_switch = 801,
    gallery_dials_rocker = 802,
    gallery_dials_dial = 803,
    gallery_dials_few_pages = 804,
    gallery_dials_many_pages = 805,
    gallery_dials_swipe_right = 811, // the rocker's commands
    gallery_dials_swipe_left = 812
};

// Boxes (left, bottom, right, top). The switch is as wide as two thumbs; the dial fits its picture.
constexpr int gallery_dials_switch_box[4] = {100, 450, 164, 474};
// The switch's track, and its fill from the track's left end to the thumb's middle while the switch is on.
constexpr const char* gallery_dials_switch_track = "switch_track.png";
constexpr const char* gallery_dials_switch_fill = "switch_fill.png";
constexpr int gallery_dials_rocker_box[4] = {300, 440, 500, 472};
constexpr int gallery_dials_dial_box[4] = {100, 200, 196, 296};
constexpr int gallery_dials_few_pages_box[4] = {300, 250, 500, 262};
constexpr int gallery_dials_many_pages_box[4] = {300, 150, 500, 158};

// What the screen starts with: the switch off, the wind from the east (the needle points west), the middle of
// pages 0 to 2, the last of pages 0 to 9.
constexpr float gallery_dials_start_wind = 90;
constexpr float gallery_dials_start_few_page = 1;
constexpr float gallery_dials_start_many_page = 9;

// The controller answers the controls' values from `values` and the page controls' limits from its own
// table, and counts the rocker's commands.
class gallery_dials_screen : public gui_widget_controller
{
public:
    gallery_dials_screen();

    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    void set_control_value(int id, float value) override;
    void btn_command_received(int id) override;

    std::map<int, float> values;
    std::map<int, int> commands;
};

// A new controller of "dials", owned by the caller; null for another name.
gui_widget_controller* gallery_make_dials_screen(const std::string& name);
