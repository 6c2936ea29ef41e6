/*
 * Builds the "tabs" screen by making its widgets directly: a fixed-box panel with id 600 holding a
 * tab view of three coloured pages and a bottom drawer holding one block. The controller comes
 * first, since the tab view keeps a pointer to its selected_tab and the drawer is given the
 * controller.
 */
#include "tools/gallery/gallery_xb_screens.h"

#include "core/GUI/GUI_drawer.h"
#include "core/GUI/GUI_tabview.h"
#include "core/OGL/OGL_font_table.h"
#include "tools/gallery/gallery_screens.h"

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

static gui_widget* make_tabview(gallery_tabs_controller* controller, gui_widget* parent)
{
    auto* view = new gui_tabview(parent, gallery_tab_image, 2, &controller->selected_tab, font_from_enum(0));
    view->setID(gallery_tabview_id);
    const char* titles[3] = {"One", "Two", "Three"};
    for (int k = 0; k < 3; ++k)
    {
        // Pages get ids 1 to 3, and each swatch gets its page's id; selected_tab starts at 1, so
        // "One" shows first.
        view->begin_tab(k + 1, titles[k]);
        const float* rgb = gallery_tab_page_rgb[k];
        new gallery_swatch(k + 1, view, rgb[0], rgb[1], rgb[2]);
        view->end_tab();
    }
    return view;
}

static gui_widget* make_drawer(gallery_tabs_controller* controller, gui_widget* parent)
{
    auto* drawer = new gui_drawer(gallery_drawer_id, controller, parent, gui_drawer::drawer_bottom,
                                  gallery_drawer_handle);
    new gallery_block(-1, drawer, gallery_drawer_content_rgb, gallery_drawer_content_size[0],
                      gallery_drawer_content_size[1]);
    return drawer;
}

static gui_widget_controller* make_tabs_screen()
{
    auto* controller = new gallery_tabs_controller;
    // The drawer's value is stored before the drawer exists, so its first read finds 0.
    controller->set_control_value(gallery_drawer_id, 0);
    gallery_panel* root = new gallery_panel(600, nullptr);
    const int* t = gallery_tabview_box;
    // Each maker returns its widget so the root can place it: the tab view at {40, 100, 400, 500}
    // and the drawer at {460, 60, 760, 540}, both from the panel's bottom-left.
    root->place(make_tabview(controller, root), t[0], t[1], t[2], t[3]);
    const int* d = gallery_drawer_box;
    root->place(make_drawer(controller, root), d[0], d[1], d[2], d[3]);
    controller->set_this_as_my_root_widget(root);
    return controller;
}

gui_widget_controller* gallery_make_xb_screen(const std::string& name)
{
    return name == "tabs" ? make_tabs_screen() : nullptr;
}
