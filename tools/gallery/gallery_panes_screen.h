#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <string>

// The gallery's "panes" screen, 800 x 600: a side-by-side splitter over two coloured panes along the top,
// and an open disclosure holding two coloured blocks below it. Boxes are relative to the window's
// bottom-left corner. Main thread only.

// The splitter: its box, its split control (the bar's distance from the box's left edge, at first
// `gallery_panes_split`) and the panes' smallest widths; pane 1 (left) and pane 2 in their colours.
constexpr int gallery_panes_splitter_id = 710;
constexpr int gallery_panes_splitter_box[4] = {50, 320, 750, 570};
constexpr float gallery_panes_split = 250;
constexpr int gallery_panes_pane1_min = 100;
constexpr int gallery_panes_pane2_min = 150;
extern const float gallery_panes_rgb[2][3];

// The disclosure: its id (its open state, at first 1), its box, title and header picture, and its two
// blocks' minimum sizes and colours, the first stacked lowest.
constexpr int gallery_panes_disclosure_id = 720;
constexpr int gallery_panes_disclosure_box[4] = {50, 40, 450, 280};
extern const char* const gallery_panes_title;
extern const char* const gallery_panes_header;
constexpr int gallery_panes_block_size[2][2] = {{300, 60}, {200, 40}};
extern const float gallery_panes_block_rgb[2][3];

// A new controller of "panes", owned by the caller; null for another name.
gui_widget_controller* gallery_make_panes_screen(const std::string& name);
