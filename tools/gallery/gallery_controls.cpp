/*
 * Builds the "buttons" and "scroller" screens on one controller class. The buttons screen makes
 * one picture button for each entry of gallery_buttons. It places each button at the entry's box
 * and seeds the controller's `values` and `selections` so that the button shows its phase. The
 * controller then answers enabling from the same table. The scroller screen puts a gallery_stripes
 * widget, larger than the scroller's box, into a scroll controller's content area. gallery_stripes
 * paints alternating bands from its top edge down.
 */
#include "tools/gallery/gallery_controls.h"

#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_scroller.h"
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/TEX/tman.h"
#include "tools/gallery/gallery_widgets.h"

#include <GL/gl.h>

#include <algorithm>

// Four rows of kinds, from the top; each column a phase. Action buttons are never on.
const gallery_button_layout gallery_buttons[] = {
    {700, gallery_toggle_kind, 0, {40, 480, 140, 510}},
    {701, gallery_toggle_kind, 1, {160, 480, 260, 510}},
    {702, gallery_toggle_kind, 2, {280, 480, 380, 510}},
    {703, gallery_toggle_kind, 3, {400, 480, 500, 510}},
    {704, gallery_toggle_kind, 4, {520, 480, 620, 510}},
    {705, gallery_toggle_kind, 5, {640, 480, 740, 510}},
    {710, gallery_radio_kind, 0, {40, 380, 140, 410}},
    {711, gallery_radio_kind, 1, {160, 380, 260, 410}},
    {712, gallery_radio_kind, 2, {280, 380, 380, 410}},
    {713, gallery_radio_kind, 3, {400, 380, 500, 410}},
    {714, gallery_radio_kind, 4, {520, 380, 620, 410}},
    {715, gallery_radio_kind, 5, {640, 380, 740, 410}},
    {720, gallery_momentary_kind, 0, {40, 270, 140, 310}},
    {721, gallery_momentary_kind, 1, {160, 270, 260, 310}},
    {722, gallery_momentary_kind, 2, {280, 270, 380, 310}},
    {723, gallery_momentary_kind, 3, {400, 270, 500, 310}},
    {724, gallery_momentary_kind, 4, {520, 270, 620, 310}},
    {725, gallery_momentary_kind, 5, {640, 270, 740, 310}},
    {730, gallery_action_kind, 0, {40, 160, 140, 200}},
    {731, gallery_action_kind, 1, {160, 160, 260, 200}},
    {734, gallery_action_kind, 4, {520, 160, 620, 200}},
};
// The table has 21 entries: six each for toggles, radios and momentaries, and three for actions.
const int gallery_button_count = int(sizeof gallery_buttons / sizeof gallery_buttons[0]);

// Band 0, at the top, uses the first row; bands then alternate.
const float gallery_stripe_colours[2][3] = {{1, 0.5f, 0}, {0, 0.5f, 1}};

namespace
{

// A linear scan of the table. Ids not in it, such as the scroller's 600, give null.
const gallery_button_layout* layout_of(int id)
{
    for (const gallery_button_layout& entry : gallery_buttons)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// Phases 2, 3 and 5 are on; 1 and 3 are pressed; 4 and 5 are disabled.
bool phase_is_on(int phase)
{
    return phase == 2 || phase == 3 || phase == 5;
}

gui_basic_button* make_button(gallery_controls_screen* screen, gui_widget* parent,
                              const gallery_button_layout& entry)
{
    const gui_font_style_info style(0, 62);
    gui_basic_button* button = nullptr;
    switch (entry.kind)
    {
    case gallery_toggle_kind:
        button = new gui_toggle_button(parent, "dg_checkbox.png", entry.id, true, false, screen, style);
        button->reset_image_stack(6, dg_button_value_stack, 4);
        break;
    case gallery_radio_kind:
        // The radio is given its id as its group too, so each radio sits in a group of its own,
        // keyed in `selections` by its id.
        button = new gui_radio_button(parent, "dg_radiobutton.png", entry.id, entry.id, false, screen, style,
                                      true);
        button->reset_image_stack(6, dg_button_value_stack, 4);
        break;
    case gallery_momentary_kind:
        button = new gui_momentary_button(parent, "dg_pushbutton.png", entry.id, true, true, screen, style);
        button->reset_image_stack(6, dg_button_value_stack, 0);
        break;
    case gallery_action_kind:
        button = new gui_action_button(parent, "dg_pushbutton.png", entry.id, true, true, screen, false,
                                       style, false);
        button->reset_image_stack(6, dg_button_action_stack, 0);
        break;
    }
    // Held down for the picture: the pressed phases show without a pointer.
    button->pressed = entry.phase == 1 || entry.phase == 3;
    return button;
}

gui_widget* make_buttons_tree(gallery_controls_screen* screen)
{
    gallery_panel* root = new gallery_panel(699, nullptr);
    for (const gallery_button_layout& entry : gallery_buttons)
    {
        gui_basic_button* button = make_button(screen, root, entry);
        root->place(button, entry.box[0], entry.box[1], entry.box[2], entry.box[3]);
        // Values are seeded for every kind, so toggles and momentaries read 1 in on phases. Action
        // buttons are never on because no action entry has phase 2, 3 or 5.
        screen->values[entry.id] = phase_is_on(entry.phase) ? 1.0f : 0.0f;
        // A radio's group holds its own id when on and 0 otherwise. For example, 712 in phase 2
        // stores selections[712] = 712.
        screen->selections[entry.id] = phase_is_on(entry.phase) ? entry.id : 0;
    }
    return root;
}

gui_widget* make_scroller_tree()
{
    gallery_panel* root = new gallery_panel(599, nullptr);
    auto* controller = new gui_scroll_controller(1, 1, 0, "", root, &g_pln_theme);
    controller->setID(gallery_scroller_id);
    // The content's minimum of 800 by 1000 is larger than the scroller's 400 by 300 box, so both
    // directions scroll.
    new gallery_stripes(controller->get_content_area(), gallery_scroller_content[0],
                        gallery_scroller_content[1]);
    root->place(controller, gallery_scroller_box[0], gallery_scroller_box[1], gallery_scroller_box[2],
                gallery_scroller_box[3]);
    return root;
}

} // namespace

gallery_stripes::gallery_stripes(gui_widget* owner, int min_w, int min_h)
    : gui_widget(owner, gui_flag_none), m_min{min_w, min_h}
{
}

void gallery_stripes::minimum_width(int& out)
{
    out = m_min[0];
}

void gallery_stripes::minimum_height(int, int& out)
{
    out = m_min[1];
}

// Paints bands from the top edge down, each gallery_stripe_height high. The last band is cut at
// the bottom edge, so a 120-high box gets bands of 50, 50 and 20.
void gallery_stripes::draw(OGL_draw_context* ctx, int const* box, int const*)
{
    ctx->set_texture(tman.white_tex);
    int band = 0;
    // The loop stops once a band's top reaches the bottom edge; `band` picks the colour.
    for (int top = box[3]; top > box[1]; top -= gallery_stripe_height, ++band)
    {
        const float* rgb = gallery_stripe_colours[band % 2];
        ctx->set_color(rgb[0], rgb[1], rgb[2], get_opacity());
        float* out = nullptr;
        ctx->get_chunk(GL_TRIANGLE_FAN, 4, &out);
        // If no chunk is given, the rest of the bands are skipped.
        if (!out)
            return;
        const float bottom = float(std::max(top - gallery_stripe_height, box[1]));
        const float corners[4][2] = {{float(box[0]), bottom},
                                     {float(box[0]), float(top)},
                                     {float(box[2]), float(top)},
                                     {float(box[2]), bottom}};
        // Each corner is written as four floats: x, y, then two zeros.
        for (const auto& corner : corners)
        {
            *out++ = corner[0];
            *out++ = corner[1];
            *out++ = 0;
            *out++ = 0;
        }
    }
}

gallery_controls_screen::gallery_controls_screen(const std::string& screen_name)
    : gui_widget_controller(screen_name)
{
}

void gallery_controls_screen::get_control_limits(int, float& min, float& max)
{
    min = 0;
    max = 1;
}

float gallery_controls_screen::get_control_value(int id)
{
    // map::operator[] inserts 0 for an id never seeded, so an unknown control reads as off.
    return values[id];
}

void gallery_controls_screen::set_control_value(int id, float value)
{
    values[id] = value;
}

bool gallery_controls_screen::is_control_enabled(int id)
{
    const gallery_button_layout* entry = layout_of(id);
    // Ids outside the table are enabled; table entries are enabled only in phases 0 to 3.
    return !entry || entry->phase < 4;
}

// Edits and subscriptions are not tracked on these screens.
void gallery_controls_screen::begin_control_edit(int) {}

void gallery_controls_screen::end_control_edit(int) {}

void gallery_controls_screen::control_subscribe(int, UTL_listener*, long, long) {}

bool gallery_controls_screen::is_rad_btn_enabled(int, int id)
{
    return is_control_enabled(id);
}

void gallery_controls_screen::set_selected_rad_btn(int group, int id)
{
    // The group is the radio's own id, as the radios are made in make_button.
    selections[group] = id;
}

int gallery_controls_screen::get_selected_rad_btn(int group)
{
    return selections[group];
}

void gallery_controls_screen::btn_command_received(int id)
{
    // Each action button's clicks are counted by id, starting from 0.
    ++commands[id];
}

bool gallery_controls_screen::is_cmnd_btn_enabled(int id)
{
    return is_control_enabled(id);
}

gui_widget_controller* gallery_make_controls_screen(const std::string& name)
{
    if (name != "buttons" && name != "scroller")
        return nullptr;
    auto* screen = new gallery_controls_screen(name);
    // The controller is made first because the buttons tree takes it as every button's provider.
    screen->set_this_as_my_root_widget(name == "buttons" ? make_buttons_tree(screen) : make_scroller_tree());
    return screen;
}
