/*
 * Builds a closed button that opens a column of radio buttons when its picture is pressed. The
 * column is made once, from the provider's item count and labels. The dropdown is itself the
 * radio-button provider of that column, so a choice goes straight into the dropdown provider's
 * selection and closes the column. Drawing, hit testing, minimum height and the popup's placement
 * all use the same band: the closed picture's height, centred vertically in the bounds.
 */
#include "core/GUI/GUI_dropdown.h"

#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_row_col.h"
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_font.h"

#include <algorithm>

namespace
{

// Cursor code that cursor_adjust reports while the pointer is over the closed dropdown.
constexpr int k_cursor_button = 18;
constexpr int k_item_label_colour = 86;
constexpr int k_label_inset = 15;
// Total horizontal room around a label: minimum_width adds it to each label's width, and draw
// takes it off the width the label may use.
constexpr int k_label_margins = 30;

// The column is created without a parent because the popup host takes it through set_popup_widget.
// Each item becomes radio button group 0 with its position as the value and the dropdown as its
// provider; for three items the values are 0, 1 and 2.
gui_widget* make_item_list(gui_dropdown* dropdown, const std::string& item_image,
                           const gui_font_style_info& item_style)
{
    auto* list = new gui_row_col(nullptr, gui_vertical, gui_row_col::fill_from_ratios,
                                 gui_row_col::align_h_fill, gui_row_col::align_top, "Child Popup");
    list->default_ratio = 1.0f;
    list->add_decorator(new gui_decorator_solid_bkgnd(62, 1.0f));
    const int dd_id = dropdown->getID();
    for (int item = 0; item < dropdown->provider->dd_get_num_items(dd_id); ++item)
    {
        auto* button = new gui_radio_button(list, item_image, 0, item, true, dropdown, item_style, false);
        const std::string label = dropdown->provider->dd_get_label_for_id(dd_id, item);
        // The same label and colour go on all six phases, so the text stays the same whatever
        // state the button is drawn in.
        for (int phase = 0; phase < 6; ++phase)
            button->set_phase_label(phase, label, k_item_label_colour);
        button->set_label_align(0);
        button->set_width_minima(10, 10);
    }
    return list;
}

} // namespace

// The list is built in the body, after the initialisers, because make_item_list reads `provider`
// through `this`.
gui_dropdown::gui_dropdown(int new_id, const std::string& image_, gui_dropdown_provider* provider_,
                           gui_widget* owner, const gui_font_style_info& style_, bool owns_provider_,
                           const std::string& item_image, const gui_font_style_info& item_style)
    : gui_popup_host(new_id, owner, gui_flag_none), provider(provider_), image(image_), style(style_),
      owns_provider(owns_provider_)
{
    set_popup_widget(make_item_list(this, item_image, item_style));
}

gui_dropdown::~gui_dropdown()
{
    if (owns_provider)
        delete provider;
    provider = nullptr;
}

// Example: bounds[1] = 100, bounds[3] = 140 and a picture 20 high give y0 = 100 + (40 - 20) / 2 =
// 110.
void gui_dropdown::image_band(int& y0, int& height)
{
    height = gui_resource_y(image);
    y0 = bounds[1] + (bounds[3] - bounds[1] - height) / 2;
}

// Takes the widest of the picture's width and each label's measured width plus k_label_margins.
// Example: picture 40, labels 55.2 and 80.7 give 85 and 110, so the result is 110. Without a main
// font, only the picture's width counts.
void gui_dropdown::minimum_width(int& out)
{
    int widest = gui_resource_x(image);
    OGL_font* font = style.get_main_font();
    const int count = font ? provider->dd_get_num_items(getID()) : 0;
    for (int item = 0; item < count; ++item)
        widest = std::max(widest, int(font->measure_string(provider->dd_get_label_for_id(getID(), item)) +
                                      float(k_label_margins)));
    out = widest;
}

void gui_dropdown::minimum_height(int, int& out)
{
    out = gui_resource_y(image);
}

// The list opens at the left edge and at the bottom of the picture band, and is never narrower
// than the dropdown.
void gui_dropdown::get_preferred_popup_coords(int& x, int& y, int& least_width)
{
    x = bounds[0];
    y = bounds[1] + (bounds[3] - bounds[1] - gui_resource_y(image)) / 2;
    least_width = bounds[2] - bounds[0];
}

void gui_dropdown::draw(OGL_draw_context* ctx, int const*, int const*)
{
    int y0 = 0, h = 0;
    image_band(y0, h);
    gui_plot_resource(ctx, image, bounds[0], y0, bounds[2], y0 + h, 0, 0, 1, 1, pos_stretch, pos_center,
                      false);
    OGL_font* font = style.get_main_font();
    if (!font)
        return;
    const int self = getID();
    // The selection is read at every draw, so a change made through the provider shows at the next
    // frame.
    const std::string label = provider->dd_get_label_for_id(self, provider->dd_get_id_selected(self));
    gui_draw_styled_text(ctx, style, float(bounds[0] + k_label_inset),
                         font->aligned_y_for_box(float(bounds[1]), float(bounds[3])), label.data(),
                         label.data() + label.size(), 0, float(bounds[2] - bounds[0] - k_label_margins), 0,
                         1.0f);
}

gui_event_result gui_dropdown::click_down(float x, float y, int slot, int clicks)
{
    // Once the popup host reports the press handled, the closed-button test below is skipped.
    if (handle_click_down(x, y, slot, clicks))
        return gui_ate_it;
    const int px = int(x), py = int(y);
    int y0 = 0, h = 0;
    image_band(y0, h);
    // Only presses inside the picture band open the list; presses in the bounds above or below it
    // are still eaten.
    if (px >= bounds[0] && px <= bounds[2] && py >= y0 && py <= y0 + h)
        begin_popup();
    return gui_ate_it;
}

gui_event_result gui_dropdown::click_drag(float x, float y, int slot)
{
    handle_click_drag(x, y, slot);
    return gui_ate_it;
}

void gui_dropdown::click_up(float x, float y, int slot)
{
    handle_click_up(x, y, slot);
}

void gui_dropdown::click_cancel(int) {}

void gui_dropdown::popup_was_cancelled() {}

gui_event_result gui_dropdown::cursor_adjust(float x, float y, int* cursor)
{
    if (!popup_open && is_hovered())
    {
        *cursor = k_cursor_button;
        return gui_ate_it;
    }
    return gui_popup_host::cursor_adjust(x, y, cursor);
}

bool gui_dropdown::is_rad_btn_enabled(int, int)
{
    return true;
}

// The radio buttons call this on a choice: the provider is updated first, then the column is
// closed.
void gui_dropdown::set_selected_rad_btn(int, int item)
{
    provider->dd_set_id_selected(getID(), item);
    end_popup_internal();
}

int gui_dropdown::get_selected_rad_btn(int)
{
    return provider->dd_get_id_selected(getID());
}
