/*
 * Declares the "choices" screen through the builder: an outer column holds two padded columns, the
 * dropdown's above the slider's. The controller answers both widgets' providers. The dropdown's
 * selection lives in `selected`, and the slider's value lives in `slider_value`, with every write
 * logged in `slider_writes` and edit brackets counted. The factory makes the controller first and
 * then declares the widgets against it.
 */
#include "tools/gallery/gallery_choices_screen.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_utils.h"
#include "tools/gallery/gallery_boxes.h"

const char* const gallery_choice_labels[3] = {"Low", "Medium", "High"};

namespace
{

// The window split a quarter of the way down: the dropdown's area above the slider's.
constexpr int k_dropdown_area[4] = {0, 450, 800, 600};
// The dropdown's area is 150 high and the slider's 450, in the same 1 : 3 ratio as the fill ratios
// below.
constexpr int k_slider_area[4] = {0, 0, 800, 450};

void declare_choices_screen(gallery_choices_screen* screen)
{
    gui_builder b(screen, &g_pln_theme, 1.0f);
    b.START_v_div(gui_row_col::align_h_fill, "choices");
    b.PROP_set_id(800);
    // Fill ratios 1 and 3 split the 600-high window into 150 and 450. gallery_open_box computes
    // its padding from the areas above, so it relies on this split being exact.
    b.PROP_row_col_set_fill_ratio(1.0f);
    gallery_open_box(b, k_dropdown_area, gallery_dropdown_box, "dropdown area");
    b.ADD_dropdown_v11(gallery_dropdown_id);
    b.END_v_div();
    b.PROP_row_col_set_fill_ratio(3.0f);
    gallery_open_box(b, k_slider_area, gallery_slider_box, "slider area");
    b.ADD_detent_slider(gallery_slider_id, 1.0f, "slider_thumb.png", "slider_track.png", "slider_fill.png",
                        false, 100);
    b.END_v_div();
    b.END_v_div();
    b.finish();
}

} // namespace

gallery_choices_screen::gallery_choices_screen() : gui_widget_controller("choices") {}

int gallery_choices_screen::dd_get_num_items(int id)
{
    // Three matches the length of gallery_choice_labels; any other id has no items.
    return id == gallery_dropdown_id ? 3 : 0;
}

std::string gallery_choices_screen::dd_get_label_for_id(int id, int item)
{
    // An unknown id or an item outside 0 to 2 gives an empty label rather than reading past the
    // array.
    if (id != gallery_dropdown_id || item < 0 || item >= 3)
        return std::string();
    return gallery_choice_labels[item];
}

void gallery_choices_screen::dd_set_id_selected(int id, int item)
{
    // Out-of-range items and other ids are ignored, and the selection is kept.
    if (id == gallery_dropdown_id && item >= 0 && item < 3)
        selected = item;
}

int gallery_choices_screen::dd_get_id_selected(int id)
{
    // Other ids answer -1, meaning no selection.
    return id == gallery_dropdown_id ? selected : -1;
}

void gallery_choices_screen::get_control_limits(int, float& min, float& max)
{
    // The id is ignored: every control is limited to 0 to 10.
    min = 0;
    max = 10;
}

float gallery_choices_screen::get_control_value(int id)
{
    return id == gallery_slider_id ? slider_value : 0;
}

void gallery_choices_screen::set_control_value(int id, float value)
{
    // Writes to other ids are dropped and are not logged.
    if (id != gallery_slider_id)
        return;
    slider_value = value;
    // Every accepted write is appended, repeats included, so the order of the slider's stores can
    // be checked afterwards.
    slider_writes.push_back(value);
}

void gallery_choices_screen::begin_control_edit(int)
{
    // Only the count is kept; `edits_begun` and `edits_ended` should match once a drag is over.
    ++edits_begun;
}

void gallery_choices_screen::end_control_edit(int)
{
    ++edits_ended;
}

gui_widget_controller* gallery_make_choices_screen(const std::string& name)
{
    if (name != "choices")
        return nullptr;
    auto* screen = new gallery_choices_screen();
    declare_choices_screen(screen);
    return screen;
}
