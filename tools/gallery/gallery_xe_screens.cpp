/*
 * Builds the "choices" screen: a dropdown of three labels and a detent slider on a fixed-box
 * panel, with the screen as the provider of both. The dropdown gets its count, labels and
 * selection through the dd_ methods. The slider reads limits and value and brackets its edits with
 * begin and end, which the screen counts. Every value the slider writes is logged in
 * slider_writes.
 */
#include "tools/gallery/gallery_xe_screens.h"

#include "core/GUI/GUI_dropdown.h"
#include "core/GUI/GUI_slider.h"
#include "tools/gallery/gallery_screens.h"

const char* const gallery_choice_labels[3] = {"Low", "Medium", "High"};

namespace
{

gui_widget* make_choices_tree(gallery_choices_screen* screen)
{
    gallery_panel* root = new gallery_panel(800, nullptr);
    const gui_font_style_info style(0, 86);
    // The screen owns the tree, so the dropdown must not own the screen.
    auto* dropdown = new gui_dropdown(gallery_dropdown_id, "dropdown.png", screen, root, style, false,
                                      "button_rad_v11_dropdown.png", style);
    const int* d = gallery_dropdown_box;
    root->place(dropdown, d[0], d[1], d[2], d[3]);
    auto* detents = new gui_detent_slider_provider_wrapper(screen, 1, 0.1f);
    auto* slider = new gui_slider(gallery_slider_id, detents, "slider_thumb.png", "slider_track.png",
                                  "slider_fill.png", false, 100, 0.4f, true, root, true);
    const int* s = gallery_slider_box;
    root->place(slider, s[0], s[1], s[2], s[3]);
    return root;
}

} // namespace

gallery_choices_screen::gallery_choices_screen() : gui_widget_controller("choices") {}

int gallery_choices_screen::dd_get_num_items(int id)
{
    return id == gallery_dropdown_id ? 3 : 0;
}

std::string gallery_choices_screen::dd_get_label_for_id(int id, int item)
{
    // Any other id, or an item outside 0 to 2, gives an empty label.
    if (id != gallery_dropdown_id || item < 0 || item >= 3)
        return std::string();
    return gallery_choice_labels[item];
}

void gallery_choices_screen::dd_set_id_selected(int id, int item)
{
    // A selection that is out of range or on another id is ignored, so selected keeps its value.
    if (id == gallery_dropdown_id && item >= 0 && item < 3)
        selected = item;
}

int gallery_choices_screen::dd_get_id_selected(int id)
{
    // Every id but the dropdown's gets -1.
    return id == gallery_dropdown_id ? selected : -1;
}

void gallery_choices_screen::get_control_limits(int, float& min, float& max)
{
    // Every id gets the range 0 to 10.
    min = 0;
    max = 10;
}

float gallery_choices_screen::get_control_value(int id)
{
    return id == gallery_slider_id ? slider_value : 0;
}

void gallery_choices_screen::set_control_value(int id, float value)
{
    // Writes to other ids are dropped and not logged.
    if (id != gallery_slider_id)
        return;
    slider_value = value;
    slider_writes.push_back(value);
}

void gallery_choices_screen::begin_control_edit(int)
{
    ++edits_begun;
}

void gallery_choices_screen::end_control_edit(int)
{
    ++edits_ended;
}

gui_widget_controller* gallery_make_xe_screen(const std::string& name)
{
    if (name != "choices")
        return nullptr;
    auto* screen = new gallery_choices_screen();
    screen->set_this_as_my_root_widget(make_choices_tree(screen));
    return screen;
}
