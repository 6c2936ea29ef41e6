/*
 * Builds the "tabs" screen through the declarative builder: a horizontal division holding a tab
 * view of three coloured pages on the left and a bottom drawer holding one block on the right. The
 * controller is made first because it owns the int the tab view reads its page from and the
 * drawer's control value; finish ends the build.
 */
#include "tools/gallery/gallery_tabs_screen.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_drawer.h"
#include "tools/gallery/gallery_boxes.h"
#include "tools/gallery/gallery_widgets.h"

const int gallery_tabview_id = 610;
const int gallery_tabview_box[4] = {40, 100, 400, 500};
const char* const gallery_tab_image = "tab_view_tab.png";
const float gallery_tab_page_rgb[3][3] = {{0.8f, 0.3f, 0.2f}, {0.3f, 0.7f, 0.3f}, {0.6f, 0.3f, 0.9f}};

const int gallery_drawer_id = 620;
const int gallery_drawer_box[4] = {460, 60, 760, 540};
const char* const gallery_drawer_handle = "drawer_handle_tb.png";
const int gallery_drawer_content_size[2] = {240, 300};
const float gallery_drawer_content_rgb[3] = {0.95f, 0.65f, 0.2f};

gallery_tabs_controller::gallery_tabs_controller() : gallery_values_controller("tabs") {}

// The window split into two equal halves side by side, the tab view's left of the drawer's.
static const int k_left_half[4] = {0, 0, 400, 600};
static const int k_right_half[4] = {400, 0, 800, 600};

static void declare_tabview(gui_builder& b, gallery_tabs_controller* controller)
{
    // gallery_open_box opens this half, and the END_v_div at the end of this function closes it;
    // the tab view's box {40, 100, 400, 500} lies inside the left half {0, 0, 400, 600}.
    gallery_open_box(b, k_left_half, gallery_tabview_box, "tab view half");
    b.START_tabview(gallery_tab_image, 2, &controller->selected_tab);
    b.PROP_set_id(gallery_tabview_id);
    const char* titles[3] = {"One", "Two", "Three"};
    for (int k = 0; k < 3; ++k)
    {
        // Tab ids run 1, 2, 3, matching selected_tab's start of 1, so page "One" shows first; each
        // page's swatch has its tab's id.
        b.BEGIN_tab(k + 1, titles[k]);
        const float* rgb = gallery_tab_page_rgb[k];
        b.ADD_custom_widget(new gallery_swatch(k + 1, nullptr, rgb[0], rgb[1], rgb[2]));
        b.END_tab();
    }
    b.END_tabview();
    b.END_v_div();
}

static void declare_drawer(gui_builder& b)
{
    gallery_open_box(b, k_right_half, gallery_drawer_box, "drawer half");
    b.START_drawer(gallery_drawer_id, gui_drawer::drawer_bottom, gallery_drawer_handle);
    b.ADD_custom_widget(new gallery_block(-1, nullptr, gallery_drawer_content_rgb,
                                          gallery_drawer_content_size[0], gallery_drawer_content_size[1]));
    b.END_drawer();
    b.END_v_div();
}

static gui_widget_controller* make_tabs_screen()
{
    auto* controller = new gallery_tabs_controller;
    // Stored before the tree is built, so the drawer's first read already finds 0.
    controller->set_control_value(gallery_drawer_id, 0);
    gui_builder b(controller, &g_pln_theme, 1.0f);
    b.START_h_div(gui_row_col::align_v_fill, "tabs");
    b.PROP_set_id(600);
    declare_tabview(b, controller);
    declare_drawer(b);
    b.END_h_div();
    b.finish();
    return controller;
}

gui_widget_controller* gallery_make_tabs_screen(const std::string& name)
{
    return name == "tabs" ? make_tabs_screen() : nullptr;
}
