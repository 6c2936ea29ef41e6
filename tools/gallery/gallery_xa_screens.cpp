/*
 * Builds the "panes" screen on a fixed-box panel with id 700. The panel holds a splitter between
 * two coloured swatches and a disclosure section holding two sized blocks, and a values controller
 * drives both. The controller's values are set before any widget is made, so the split position
 * and the disclosure's value are there on their first read. The root is handed to the controller
 * last.
 */
#include "tools/gallery/gallery_xa_screens.h"

#include "core/GUI/GUI_disclosure.h"
#include "core/GUI/GUI_splitter.h"
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_font_table.h"
#include "tools/gallery/gallery_content_screens.h"
#include "tools/gallery/gallery_screens.h"

const float gallery_panes_rgb[2][3] = {{0.8f, 0.2f, 0.2f}, {0.2f, 0.4f, 1.0f}};
const char* const gallery_panes_title = "Details";
const char* const gallery_panes_header = "scrollbar_thumb_h.png";
const float gallery_panes_block_rgb[2][3] = {{0.2f, 0.7f, 0.3f}, {0.9f, 0.8f, 0.2f}};

static gui_widget_controller* make_panes_screen()
{
    gallery_values_controller* controller = new gallery_values_controller("panes");
    controller->set_control_value(gallery_panes_splitter_id, gallery_panes_split);
    controller->set_control_value(gallery_panes_disclosure_id, 1);
    gallery_panel* root = new gallery_panel(700, nullptr);

    gui_splitter_widget* splitter =
        new gui_splitter_widget(0, 0, 0, gallery_panes_splitter_id, root, &g_pln_theme, controller);
    // Only the minimums of pane1 and pane2 are limited; neither side has a maximum.
    splitter->set_limits(gallery_panes_pane1_min, gui_splitter_widget::k_no_limit, gallery_panes_pane2_min,
                         gui_splitter_widget::k_no_limit);
    for (const float* rgb : gallery_panes_rgb)
        new gallery_swatch(-1, splitter, rgb[0], rgb[1], rgb[2]);
    const int* s = gallery_panes_splitter_box;
    root->place(splitter, s[0], s[1], s[2], s[3]);

    gui_disclosure* section =
        new gui_disclosure(gallery_panes_title, gallery_panes_header, bkgnd_stretch_both,
                           gallery_panes_disclosure_id, root, &g_pln_theme, font_from_enum(0), controller);
    // Each block reports its listed width and height as its minimum size.
    for (int k = 0; k < 2; ++k)
        new gallery_block(-1, section, gallery_panes_block_rgb[k], gallery_panes_block_size[k][0],
                          gallery_panes_block_size[k][1]);
    const int* d = gallery_panes_disclosure_box;
    root->place(section, d[0], d[1], d[2], d[3]);

    controller->set_this_as_my_root_widget(root);
    return controller;
}

gui_widget_controller* gallery_make_xa_screen(const std::string& name)
{
    return name == "panes" ? make_panes_screen() : nullptr;
}
