/*
 * Builds the two content screens by hand. Widgets are made with a gallery_panel as owner and then
 * placed at fixed boxes, relative to the window's bottom-left corner. Each screen uses a
 * gallery_values_controller that answers the placards' texts or the switcher's value. The panel is
 * then set as the controller's root widget. gallery_make_content_screen picks the builder by name.
 */
#include "tools/gallery/gallery_content_screens.h"

#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_image.h"
#include "core/GUI/GUI_switcher.h"
#include "core/GUI/GUI_text.h"
#include "tools/gallery/gallery_widgets.h"

// Each box is left, bottom, right, top; the three one-line texts are stacked 50 apart in the same
// 320-wide column.
const gallery_text_layout gallery_left_text = {{40, 500, 360, 530}};
const gallery_text_layout gallery_centred_text = {{40, 450, 360, 480}};
const gallery_text_layout gallery_right_text = {{40, 400, 360, 430}};
// The box is 160 wide and 180 high, so the long text must wrap onto several lines.
const gallery_text_layout gallery_wrapped_text = {{40, 200, 200, 380}};
const gallery_text_layout gallery_image_placard = {{420, 500, 760, 530}};
const gallery_text_layout gallery_text_placard = {{420, 450, 760, 480}};
const gallery_text_layout gallery_image_box = {{420, 300, 520, 400}};
// The panel's box contains both placard boxes with a margin, from 420 to 760 across and 450 to 530
// up.
const gallery_text_layout gallery_placard_panel = {{400, 440, 780, 545}};
const char* const gallery_image_name = "scrollbar_corner.png";

const int gallery_switcher_id = 300;
const int gallery_switcher_box[4] = {100, 100, 700, 500};
// The colours of the switcher's pages by index: page k + 1 uses row k.
const float gallery_page_rgb[3][3] = {{0.8f, 0.2f, 0.2f}, {0.2f, 0.6f, 0.2f}, {0.2f, 0.4f, 1.0f}};
const int gallery_switcher_toggle_id = 310;
// Away from the points where the window tests read the page's colour.
const int gallery_switcher_toggle_box[4] = {200, 250, 300, 280};

// Places a widget at a layout's box, in the order left, bottom, right, top.
static void place(gallery_panel* root, gui_widget* widget, const gallery_text_layout& where)
{
    root->place(widget, where.box[0], where.box[1], where.box[2], where.box[3]);
}

static gui_text* static_text(gallery_panel* root, const char* text, just_t just, bool wrapping)
{
    // The id is -1 because these texts answer to no controller; the text comes from a fixed
    // provider.
    gui_text* widget = new gui_text(-1, new gui_simple_text_provider(text), gui_font_type(0), 62, root, true);
    widget->justification = just;
    widget->wrapping = wrapping;
    return widget;
}

static gui_widget_controller* make_texts_screen()
{
    gallery_values_controller* controller = new gallery_values_controller("texts");
    // The texts are keyed by the ids of the placards made below, 1 and 2.
    controller->texts[1] = "Placard";
    controller->texts[2] = "Caption";
    gallery_panel* root = new gallery_panel(400, nullptr);
    place(root, static_text(root, "Left", JUST_LEFT, false), gallery_left_text);
    place(root, static_text(root, "Centred", JUST_CENTRE, false), gallery_centred_text);
    place(root, static_text(root, "Right", JUST_RIGHT, false), gallery_right_text);
    place(root,
          static_text(root, "A longer text that wraps onto several lines within its narrow box", JUST_LEFT,
                      true),
          gallery_wrapped_text);
    place(root,
          new gui_placard(1, controller, "pop_list_surface.png", bkgnd_stretch_both, root, font_from_enum(0)),
          gallery_image_placard);
    // This placard is given no image name, so only its text shows.
    place(root, new gui_placard(2, controller, "", bkgnd_scale, root, font_from_enum(0)),
          gallery_text_placard);
    place(root,
          new gui_image(new gui_simple_image_provider(gallery_image_name), root, pos_center, pos_center,
                        false, true),
          gallery_image_box);
    // Made last, so that it is the back one.
    const float* panel_rgb = gallery_editor_panel_rgb;
    place(root, new gallery_swatch(-1, root, panel_rgb[0], panel_rgb[1], panel_rgb[2]),
          gallery_placard_panel);
    controller->set_this_as_my_root_widget(root);
    return controller;
}

static gui_widget_controller* make_switcher_screen()
{
    gallery_values_controller* controller = new gallery_values_controller("switcher");
    // The switcher's value is seeded under its id before the switcher is made.
    controller->set_control_value(gallery_switcher_id, 2);
    gallery_panel* root = new gallery_panel(500, nullptr);
    gui_switcher* switcher = new gui_switcher(gallery_switcher_id, controller, root, true);
    for (int k = 0; k < 3; ++k)
    {
        const float* rgb = gallery_page_rgb[k];
        // Only the middle page (k = 1, id 2) is a panel with a check box; the other pages are
        // plain swatches of their colour.
        if (k != 1)
        {
            new gallery_swatch(k + 1, switcher, rgb[0], rgb[1], rgb[2]);
            continue;
        }
        gallery_panel* page = new gallery_panel(k + 1, switcher);
        // The page has the switcher's size, 600 by 400, so the background swatch placed at 0, 0
        // covers the whole page.
        const int page_w = gallery_switcher_box[2] - gallery_switcher_box[0];
        const int page_h = gallery_switcher_box[3] - gallery_switcher_box[1];
        // The first child is the front one: the check box comes before the page's background.
        gui_toggle_button* toggle =
            new gui_toggle_button(page, "dg_checkbox.png", gallery_switcher_toggle_id, true, false,
                                  controller, gui_font_style_info(0, 62));
        toggle->reset_image_stack(6, dg_button_value_stack, 4);
        const int* t = gallery_switcher_toggle_box;
        // The toggle's box is given in the page's coordinates.
        page->place(toggle, t[0], t[1], t[2], t[3]);
        page->place(new gallery_swatch(-1, page, rgb[0], rgb[1], rgb[2]), 0, 0, page_w, page_h);
    }
    // Shown in place from the first frame rather than gliding in from the first page.
    switcher->position = float(switcher->get_current_child());
    root->place(switcher, gallery_switcher_box[0], gallery_switcher_box[1], gallery_switcher_box[2],
                gallery_switcher_box[3]);
    controller->set_this_as_my_root_widget(root);
    return controller;
}

// Names other than "texts" and "switcher" give null.
gui_widget_controller* gallery_make_content_screen(const std::string& name)
{
    if (name == "texts")
        return make_texts_screen();
    if (name == "switcher")
        return make_switcher_screen();
    return nullptr;
}
