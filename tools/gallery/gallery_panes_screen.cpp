/*
 * Builds the "panes" screen from the figures in its header: a vertical division with the splitter
 * in the top half of the window and the disclosure in the bottom half, each inside a box opened by
 * gallery_open_box. The screen has no controller class of its own. A gallery_values_controller is
 * seeded with the splitter's position and the disclosure's open state before the builder runs, so
 * both widgets start from those values.
 */
#include "tools/gallery/gallery_panes_screen.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_splitter.h"
#include "core/GUI/GUI_utils.h"
#include "tools/gallery/gallery_boxes.h"
#include "tools/gallery/gallery_widgets.h"

// Pane 1 is red and pane 2 is blue.
const float gallery_panes_rgb[2][3] = {{0.8f, 0.2f, 0.2f}, {0.2f, 0.4f, 1.0f}};
const char* const gallery_panes_title = "Details";
const char* const gallery_panes_header = "section_header.png";
const float gallery_panes_block_rgb[2][3] = {{0.2f, 0.7f, 0.3f}, {0.9f, 0.8f, 0.2f}};

// The window split into two equal halves, the splitter's above the disclosure's.
static const int k_top_half[4] = {0, 300, 800, 600};
// Each half is 800 wide and 300 high.
static const int k_bottom_half[4] = {0, 0, 800, 300};

static void declare_splitter(gui_builder& b)
{
    gallery_open_box(b, k_top_half, gallery_panes_splitter_box, "splitter half");
    b.START_h_splitter(0, 0, gallery_panes_splitter_id);
    // Pane 1 must be at least 100 wide and pane 2 at least 150; neither has a maximum.
    b.split_limits(gallery_panes_pane1_min, gui_splitter_widget::k_no_limit, gallery_panes_pane2_min,
                   gui_splitter_widget::k_no_limit);
    // Each row of gallery_panes_rgb becomes one pane with id -1, taken in order: the first on the
    // left, the second on the right.
    for (const float* rgb : gallery_panes_rgb)
        b.ADD_custom_widget(new gallery_swatch(-1, nullptr, rgb[0], rgb[1], rgb[2]));
    b.END_h_splitter();
    // This closes the division that gallery_open_box opened.
    b.END_v_div();
}

static void declare_disclosure(gui_builder& b)
{
    gallery_open_box(b, k_bottom_half, gallery_panes_disclosure_box, "disclosure half");
    b.START_disclosure(gallery_panes_disclosure_id, gallery_panes_title, gallery_panes_header,
                       bkgnd_stretch_both);
    // Block k gets size gallery_panes_block_size[k]: 300 x 60 for the green one, then 200 x 40 for
    // the yellow one.
    for (int k = 0; k < 2; ++k)
        b.ADD_custom_widget(new gallery_block(-1, nullptr, gallery_panes_block_rgb[k],
                                              gallery_panes_block_size[k][0],
                                              gallery_panes_block_size[k][1]));
    b.END_disclosure();
    b.END_v_div();
}

static gui_widget_controller* make_panes_screen()
{
    gallery_values_controller* controller = new gallery_values_controller("panes");
    // The bar starts 250 from the left edge of the splitter's box.
    controller->set_control_value(gallery_panes_splitter_id, gallery_panes_split);
    // A value of 1 starts the disclosure open.
    controller->set_control_value(gallery_panes_disclosure_id, 1);
    gui_builder b(controller, &g_pln_theme, 1.0f);
    b.START_v_div(gui_row_col::align_h_fill, "panes");
    b.PROP_set_id(700);
    declare_splitter(b);
    declare_disclosure(b);
    b.END_v_div();
    b.finish();
    return controller;
}

gui_widget_controller* gallery_make_panes_screen(const std::string& name)
{
    return name == "panes" ? make_panes_screen() : nullptr;
}
