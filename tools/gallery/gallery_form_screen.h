#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <map>
#include <string>
#include <vector>

// The gallery's "form" screen, declared with the builder: a packer with a padded header frame on a light
// blue background across the top, a column of blocks down the left, and a side-by-side splitter filling
// the rest, whose left pane shares its height 2:1 between two blocks and whose right pane is a tab view: its
// first page, shown, a grid of four, its second page a block that stays hidden. The blocks are the gallery's
// fixed-size swatches, so every one shown shows where the layout puts it. Under the column's blocks come an
// edit field over the screen's text, a dropdown of three items and a slider that snaps to whole values.
// Main thread only.

enum gallery_form_ids
{
    gallery_form_packer = 800,
    gallery_form_header = 801,
    gallery_form_column = 802,
    gallery_form_splitter = 830, // also the control that holds the bar's position
    gallery_form_field = 850,    // the edit field's text
    gallery_form_dropdown = 851,
    gallery_form_slider = 852, // the slider's value, 0 to gallery_form_slider_max in steps of 1
    gallery_form_grid_tab = 1, // the tab ids of the tab view's pages
    gallery_form_block_tab = 2
};

// The tab view's picture (two rows) and the tab it shows.
constexpr const char* gallery_form_tab_image = "tab_view_tab.png";
constexpr int gallery_form_selected_tab = gallery_form_grid_tab;

// The builder's figures for the screen: the packer's margin around everything, the header's paddings and gap,
// its background's colour-table entry, the splitter's position and its first pane's limits.
constexpr int gallery_form_margin = 10;
constexpr int gallery_form_header_padding = 8;
constexpr int gallery_form_header_gap = 6;
constexpr int gallery_form_header_colour = 66;
constexpr int gallery_form_split = 250;
constexpr int gallery_form_pane1_limits[2] = {100, 400};
// The edit field's width, the slider's least length and its range.
constexpr int gallery_form_field_width = 120;
constexpr int gallery_form_slider_length = 120;
constexpr int gallery_form_slider_max = 4;
// The dropdown's items, by position.
extern const char* const gallery_form_choices[3];

// One block of the screen: its id, its minimum size, its colour (RGB, 0 to 1) and whether it is shown.
struct gallery_form_block
{
    int id;
    int min_w, min_h;
    float rgb[3];
    bool shown;
};
// Header blocks 811 to 813, column blocks 821 and 822, left-pane blocks 831 and 832 (shares 2:1), grid
// blocks 841 to 844 on the first tab page, and block 845 alone on the second page.
extern const gallery_form_block gallery_form_blocks[];
extern const int gallery_form_block_count;

// The screen's controller: keeps the control values, the tab view's page, the edit field's text with every
// write it received, and the dropdown's chosen item.
class gallery_form_screen : public gui_widget_controller
{
public:
    gallery_form_screen();

    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    void set_control_value(int id, float value) override;
    void get_text(int id, std::string& text) override;
    int set_text(int id, const std::string& text) override;
    bool can_edit(int id) override;
    int dd_get_num_items(int id) override;
    std::string dd_get_label_for_id(int id, int item) override;
    int dd_get_nth_id(int id, int n) override;
    void dd_set_id_selected(int id, int item) override;
    int dd_get_id_selected(int id) override;

    std::map<int, float> values;
    int selected_tab = gallery_form_selected_tab;
    std::string field_text;
    std::vector<std::string> field_writes;
    int chosen = 0;
};

// A new controller of the named screen ("form"), owned by the caller; null for another name.
gui_widget_controller* gallery_make_form_screen(const std::string& name);
