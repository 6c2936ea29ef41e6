/*
 * Maps screen names to their makers. Screens with files of their own are tried first, in table
 * order, then three screens built here by hand as widget trees without the builder, and last
 * gallery_make_content_screen. Swatches and decorated widgets sit at fixed boxes in a
 * gallery_panel, while the containers screen wires a packer, a column, a grid, a flexi container
 * and a row directly. Each table's count is taken with sizeof, so the counts follow the tables'
 * lengths.
 */
#include "tools/gallery/gallery_screens.h"

#include "core/GUI/GUI_container.h"
#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_grid.h"
#include "core/GUI/GUI_packer.h"
#include "core/GUI/GUI_row_col.h"
#include "tools/gallery/gallery_carousel_screen.h"
#include "tools/gallery/gallery_choices_screen.h"
#include "tools/gallery/gallery_content_screens.h"
#include "tools/gallery/gallery_controls.h"
#include "tools/gallery/gallery_dials_screen.h"
#include "tools/gallery/gallery_fields_screen.h"
#include "tools/gallery/gallery_form_screen.h"
#include "tools/gallery/gallery_hierarchy_screen.h"
#include "tools/gallery/gallery_panes_screen.h"
#include "tools/gallery/gallery_properties_screen.h"
#include "tools/gallery/gallery_tabs_screen.h"
#include "tools/gallery/gallery_widgets.h"
#include "tools/gallery/gallery_windows_screen.h"

// Red, then green overlapped by blue in front of it, and a white one that is hidden.
const gallery_swatch_layout gallery_swatches[] = {
    {1, {100, 100, 300, 250}, {1, 0, 0}, 1.0f},
    {3, {500, 200, 700, 400}, {0, 0, 1}, 1.0f},
    {2, {350, 100, 550, 250}, {0, 1, 0}, 1.0f},
    {4, {100, 300, 300, 500}, {1, 1, 1}, 0.0f},
};
// The count follows the table, four entries here.
const int gallery_swatch_count = int(sizeof gallery_swatches / sizeof gallery_swatches[0]);

static gui_widget* make_swatches_tree()
{
    gallery_panel* root = new gallery_panel(100, nullptr);
    for (const gallery_swatch_layout& entry : gallery_swatches)
    {
        gallery_swatch* swatch = new gallery_swatch(entry.id, root, entry.rgb[0], entry.rgb[1], entry.rgb[2]);
        // An opacity of 0.0 is what hides the white swatch.
        swatch->set_opacity(entry.opacity);
        root->place(swatch, entry.box[0], entry.box[1], entry.box[2], entry.box[3]);
    }
    return root;
}

// Light red and light blue fills, the standard look's corner piece centred, its vertical bar stretched, and
// a light red fill behind the bar used as a depth frame.
const gallery_decorated_layout gallery_decorated[] = {
    {21, {40, 400, 200, 500}, gallery_solid, 64, ""},
    {22, {240, 400, 400, 500}, gallery_rounded, 66, ""},
    {23, {440, 400, 600, 500}, gallery_centred, 0, "scrollbar_corner.png"},
    {24, {40, 100, 100, 350}, gallery_nine_slice, 0, "scrollbar_v.png"},
    {25, {240, 100, 400, 350}, gallery_depth_framed, 64, "scrollbar_v.png"},
};
const int gallery_decorated_count = int(sizeof gallery_decorated / sizeof gallery_decorated[0]);

static void decorate(gui_widget* widget, const gallery_decorated_layout& entry)
{
    // Every kind adds at least one decorator, and gallery_depth_framed adds two.
    switch (entry.kind)
    {
    case gallery_solid:
        widget->add_decorator(new gui_decorator_solid_bkgnd(entry.colour, 1.0f));
        break;
    case gallery_rounded:
        widget->add_decorator(new gui_decorator_rounded_solid_bkgnd(20, entry.colour, 1.0f));
        break;
    case gallery_centred:
        widget->add_decorator(new gui_decorator_tex_bkgnd(entry.image, 1.0f, pos_center, pos_center));
        break;
    case gallery_nine_slice:
        widget->add_decorator(new gui_decorator_tex_bkgnd(entry.image, 1.0f, pos_stretch, pos_stretch));
        break;
    case gallery_depth_framed:
        // The frame is added before the fill on the same widget, and its one image is passed as
        // both arguments.
        widget->add_decorator(new gui_decorator_depth_frame(entry.image, entry.image));
        widget->add_decorator(new gui_decorator_solid_bkgnd(entry.colour, 1.0f));
        break;
    }
}

static gui_widget* make_decorators_tree()
{
    gallery_panel* root = new gallery_panel(200, nullptr);
    for (int i = 0; i < gallery_decorated_count; ++i)
    {
        const gallery_decorated_layout& entry = gallery_decorated[i];
        // This is a plain widget with no content of its own, so only its decorators show.
        gui_widget* widget = new gui_widget(entry.id, root, gui_flag_none);
        decorate(widget, entry);
        root->place(widget, entry.box[0], entry.box[1], entry.box[2], entry.box[3]);
    }
    return root;
}

// Three blocks go to the column, six to the grid and three to the row, each found by its container
// id.
const gallery_block_layout gallery_container_blocks[] = {
    {311, gallery_containers_column, 80, 50, {1, 0, 0}},
    {312, gallery_containers_column, 80, 50, {0, 1, 0}},
    {313, gallery_containers_column, 80, 50, {0, 0, 1}},
    {321, gallery_containers_grid, 60, 40, {1, 1, 0}},
    {322, gallery_containers_grid, 90, 40, {0, 1, 1}},
    {323, gallery_containers_grid, 60, 30, {1, 0, 1}},
    {324, gallery_containers_grid, 60, 40, {1, 0.5f, 0}},
    {325, gallery_containers_grid, 60, 40, {0.5f, 0, 1}},
    {326, gallery_containers_grid, 60, 40, {0, 0.5f, 0}},
    {341, gallery_containers_row, 100, 40, {0.25f, 0.75f, 0.25f}},
    {342, gallery_containers_row, 100, 40, {0.5f, 0.5f, 1}},
    {343, gallery_containers_row, 100, 40, {1, 0.5f, 0.5f}},
};
const int gallery_container_block_count =
    int(sizeof gallery_container_blocks / sizeof gallery_container_blocks[0]);

static gui_widget* make_containers_tree()
{
    auto* packer = new gui_packer("", bkgnd_stretch_h, nullptr, "containers");
    packer->setID(gallery_containers_packer);
    // Both of the packer's paddings are 10.
    packer->h_pad = packer->v_pad = 10;
    // The pack position set just before each child is created with the packer as parent is the
    // position that child gets: the column on the left, the grid at the bottom, and the flexi
    // container in the rest.
    packer->set_cur_pack_position(gui_packer::pack_left);
    auto* column = new gui_row_col(packer, gui_vertical, gui_row_col::fill_from_minimum,
                                   gui_row_col::align_h_fill, gui_row_col::align_top, "blocks");
    column->setID(gallery_containers_column);
    column->set_padding(0, 0, 0, 0, 10);
    packer->set_cur_pack_position(gui_packer::pack_bottom);
    // With three columns, the grid's six blocks form two rows of three.
    auto* grid = new gui_grid(packer, 3);
    grid->setID(gallery_containers_grid);
    packer->set_cur_pack_position(gui_packer::pack_fill);
    auto* flexi = new gui_flexi_container(packer, gui_flag_none);
    flexi->setID(gallery_containers_flexi);
    auto* row = new gui_row_col(flexi, gui_horizontal, gui_row_col::fill_from_minimum,
                                gui_row_col::align_left, gui_row_col::align_v_fill, "shares");
    row->setID(gallery_containers_row);
    row->set_padding(0, 0, 0, 0, 5);
    // These ratios apply in order to the row's blocks only: 341 and 342 get 1 and 343 gets 2.
    const float ratios[] = {1, 1, 2};
    int in_row = 0;
    for (const gallery_block_layout& entry : gallery_container_blocks)
    {
        // The row's default ratio is set just before each of its blocks is created.
        if (entry.container == gallery_containers_row)
            row->default_ratio = ratios[in_row++];
        // findByID searches the packer's tree, so every container id must be set before this loop
        // and must be unique within the tree.
        new gallery_block(entry.id, packer->findByID(entry.container), entry.rgb, entry.min_w, entry.min_h);
    }
    return packer;
}

// The makers of the screens that have files of their own; each gives null for a name not its own.
using gallery_screen_maker = gui_widget_controller* (*)(const std::string& name);
// The first maker to return non-null wins, so the order matters only if two makers accept the same
// name.
static const gallery_screen_maker own_file_screen_makers[] = {
    gallery_make_controls_screen,  gallery_make_dials_screen,     gallery_make_fields_screen,
    gallery_make_tabs_screen,      gallery_make_choices_screen,   gallery_make_carousel_screen,
    gallery_make_panes_screen,     gallery_make_form_screen,      gallery_make_windows_screen,
    gallery_make_hierarchy_screen, gallery_make_properties_screen};

gui_widget_controller* gallery_make_screen(const std::string& name)
{
    for (gallery_screen_maker make : own_file_screen_makers)
        if (gui_widget_controller* controller = make(name))
            return controller;
    // Only these three names are built here by hand.
    gui_widget* root = name == "swatches"     ? make_swatches_tree()
                       : name == "decorators" ? make_decorators_tree()
                       : name == "containers" ? make_containers_tree()
                                              : nullptr;
    // Every other name, including any unknown one, is passed on to gallery_make_content_screen.
    if (root == nullptr)
        return gallery_make_content_screen(name);
    // A plain controller named after the screen takes the hand-built tree as its root widget.
    gui_widget_controller* controller = new gui_widget_controller(name);
    controller->set_this_as_my_root_widget(root);
    return controller;
}

std::vector<std::string> gallery_screen_names()
{
    // These are all the screen names, in the order shown: the three hand-built screens first, and
    // the rest after them.
    return {"swatches", "decorators", "containers", "texts",     "switcher",  "buttons",
            "scroller", "dials",      "fields",     "tabs",      "choices",   "carousel",
            "panes",    "form",       "windows",    "hierarchy", "properties"};
}
