#include "tools/gallery/gallery_screens.h"

#include "tools/gallery/gallery_controls.h"
#include "tools/gallery/gallery_panes_screen.h"

#include "core/GUI/GUI_container.h"
#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_grid.h"
#include "core/GUI/GUI_packer.h"
#include "core/GUI/GUI_row_col.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/TEX/tman.h"
#include "tools/gallery/gallery_carousel_screen.h"
#include "tools/gallery/gallery_choices_screen.h"
#include "tools/gallery/gallery_content_screens.h"
#include "tools/gallery/gallery_dials_screen.h"
#include "tools/gallery/gallery_fields_screen.h"
#include "tools/gallery/gallery_form_screen.h"
#include "tools/gallery/gallery_hierarchy_screen.h"
#include "tools/gallery/gallery_properties_screen.h"
#include "tools/gallery/gallery_tabs_screen.h"
#include "tools/gallery/gallery_windows_screen.h"

#include <GL/gl.h>

gallery_swatch::gallery_swatch(int new_id, gui_widget* owner, float red, float green, float blue)
    : gui_widget(new_id, owner, gui_flag_none), rgb{red, green, blue}
{
}

static void fill_box(OGL_draw_context* ctx, int const* box, const float rgb[3], float opacity)
{
    ctx->set_texture(tman.white_tex);
    ctx->set_color(rgb[0], rgb[1], rgb[2], opacity);
    float* out = nullptr;
    ctx->get_chunk(GL_TRIANGLE_FAN, 4, &out);
    if (!out)
        return;
    const float corners[4][2] = {{float(box[0]), float(box[1])},
                                 {float(box[0]), float(box[3])},
                                 {float(box[2]), float(box[3])},
                                 {float(box[2]), float(box[1])}};
    for (const auto& corner : corners)
    {
        *out++ = corner[0];
        *out++ = corner[1];
        *out++ = 0;
        *out++ = 0;
    }
}

void gallery_swatch::draw(OGL_draw_context* ctx, int const* box, int const*)
{
    fill_box(ctx, box, rgb, get_opacity());
}

// 0xCDD2D8: the table's texts and the light selection highlight all read on it.
const float gallery_editor_panel_rgb[3] = {205 / 255.0f, 210 / 255.0f, 216 / 255.0f};

void gallery_editor_panel::draw_before(OGL_draw_context* ctx, float opacity, int const* box, int const*)
{
    fill_box(ctx, box, gallery_editor_panel_rgb, opacity);
}

gallery_panel::gallery_panel(int new_id, gui_widget* owner) : gui_widget(new_id, owner, gui_flag_none) {}

void gallery_panel::place(gui_widget* child, int left, int bottom, int right, int top)
{
    m_placements.push_back({child, {left, bottom, right, top}});
    inval_repack(gui_repack_me);
}

void gallery_panel::repack()
{
    for (const placement& p : m_placements)
        p.child->set_bounds(bounds[0] + p.box[0], bounds[1] + p.box[1], bounds[0] + p.box[2],
                            bounds[1] + p.box[3]);
}

// Red, then green overlapped by blue in front of it, and a white one that is hidden.
const gallery_swatch_layout gallery_swatches[] = {
    {1, {100, 100, 300, 250}, {1, 0, 0}, 1.0f},
    {3, {500, 200, 700, 400}, {0, 0, 1}, 1.0f},
    {2, {350, 100, 550, 250}, {0, 1, 0}, 1.0f},
    {4, {100, 300, 300, 500}, {1, 1, 1}, 0.0f},
};
const int gallery_swatch_count = int(sizeof gallery_swatches / sizeof gallery_swatches[0]);

static gui_widget* make_swatches_tree()
{
    gallery_panel* root = new gallery_panel(100, nullptr);
    for (const gallery_swatch_layout& entry : gallery_swatches)
    {
        gallery_swatch* swatch = new gallery_swatch(entry.id, root, entry.rgb[0], entry.rgb[1], entry.rgb[2]);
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
        gui_widget* widget = new gui_widget(entry.id, root, gui_flag_none);
        decorate(widget, entry);
        root->place(widget, entry.box[0], entry.box[1], entry.box[2], entry.box[3]);
    }
    return root;
}

gallery_block::gallery_block(int new_id, gui_widget* owner, const float colour[3], int min_w, int min_h)
    : gallery_swatch(new_id, owner, colour[0], colour[1], colour[2]), min_size{min_w, min_h}
{
}

void gallery_block::minimum_width(int& out)
{
    out = min_size[0];
}

void gallery_block::minimum_height(int, int& out)
{
    out = min_size[1];
}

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
    packer->h_pad = packer->v_pad = 10;
    packer->set_cur_pack_position(gui_packer::pack_left);
    auto* column = new gui_row_col(packer, gui_vertical, gui_row_col::fill_from_minimum,
                                   gui_row_col::align_h_fill, gui_row_col::align_top, "blocks");
    column->setID(gallery_containers_column);
    column->set_padding(0, 0, 0, 0, 10);
    packer->set_cur_pack_position(gui_packer::pack_bottom);
    auto* grid = new gui_grid(packer, 3);
    grid->setID(gallery_containers_grid);
    packer->set_cur_pack_position(gui_packer::pack_fill);
    auto* flexi = new gui_flexi_container(packer, gui_flag_none);
    flexi->setID(gallery_containers_flexi);
    auto* row = new gui_row_col(flexi, gui_horizontal, gui_row_col::fill_from_minimum,
                                gui_row_col::align_left, gui_row_col::align_v_fill, "shares");
    row->setID(gallery_containers_row);
    row->set_padding(0, 0, 0, 0, 5);
    const float ratios[] = {1, 1, 2};
    int in_row = 0;
    for (const gallery_block_layout& entry : gallery_container_blocks)
    {
        if (entry.container == gallery_containers_row)
            row->default_ratio = ratios[in_row++];
        new gallery_block(entry.id, packer->findByID(entry.container), entry.rgb, entry.min_w, entry.min_h);
    }
    return packer;
}

gui_widget_controller* gallery_make_screen(const std::string& name)
{
    if (gui_widget_controller* controls = gallery_make_controls_screen(name))
        return controls;
    if (gui_widget_controller* dials = gallery_make_dials_screen(name))
        return dials;
    if (gui_widget_controller* fields = gallery_make_fields_screen(name))
        return fields;
    if (gui_widget_controller* tabs = gallery_make_tabs_screen(name))
        return tabs;
    if (gui_widget_controller* xe = gallery_make_choices_screen(name))
        return xe;
    if (gui_widget_controller* xh = gallery_make_carousel_screen(name))
        return xh;
    if (gui_widget_controller* panes = gallery_make_panes_screen(name))
        return panes;
    if (gui_widget_controller* xc = gallery_make_form_screen(name))
        return xc;
    if (gui_widget_controller* xg_screen = gallery_make_windows_screen(name))
        return xg_screen;
    if (gui_widget_controller* ye_screen = gallery_make_hierarchy_screen(name))
        return ye_screen;
    if (gui_widget_controller* yd = gallery_make_properties_screen(name))
        return yd;
    gui_widget* root = name == "swatches"     ? make_swatches_tree()
                       : name == "decorators" ? make_decorators_tree()
                       : name == "containers" ? make_containers_tree()
                                              : nullptr;
    if (root == nullptr)
        return gallery_make_content_screen(name);
    gui_widget_controller* controller = new gui_widget_controller(name);
    controller->set_this_as_my_root_widget(root);
    return controller;
}

std::vector<std::string> gallery_screen_names()
{
    return {"swatches", "decorators", "containers", "texts",     "switcher",  "buttons",
            "scroller", "dials",      "fields",     "tabs",      "choices",   "carousel",
            "panes",    "form",       "windows",    "hierarchy", "properties"};
}
