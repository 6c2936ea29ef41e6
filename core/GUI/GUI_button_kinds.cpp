/*
 * Provides the concrete button kinds. Each kind answers is_enabled, is_on and the action through a
 * provider keyed by the widget ID, with a group added for radio buttons. Each constructor sets the
 * sheet's row count and fills the per-phase row table for that layout. Toggles flip a control
 * value inside a begin/end edit pair, and momentary buttons hold an edit open from press to
 * release. Radio buttons select their own ID in their group, and action buttons send a command and
 * are never on. The dynamic-text kind takes its label from a text provider at each draw.
 */
#include "core/GUI/GUI_button_kinds.h"

namespace
{

// Row tables are indexed by phase; on a four-row sheet the disabled phases 4 and 5 reuse row 0.
const int k_value_six_rows[6] = {2, 3, 4, 5, 0, 1};
const int k_value_four_rows[6] = {0, 1, 2, 3, 0, 0};
const int k_momentary_three_rows[6] = {1, 2, 0, 0, 0, 0};
const int k_momentary_two_rows[6] = {0, 0, 0, 1, 0, 0};
const int k_action_three_rows[6] = {1, 2, 0, 0, 0, 0};
// Action buttons are never on, so only phases 0, 1 and 4 are used: on three rows, off shows row 1,
// pressed row 2 and disabled row 0.
const int k_action_two_rows[6] = {0, 1, 0, 0, 0, 0};

// Writes all six phases directly, without the repack request that set_phase_pic makes; here it is
// called only from constructors.
void fill_rows(gui_basic_button* button, int const* rows)
{
    for (int phase = 0; phase < 6; ++phase)
        button->phase_pic[phase] = rows[phase];
}

} // namespace

gui_toggle_button::gui_toggle_button(gui_widget* owner, const std::string& sheet, int widget_id,
                                     bool six_rows, bool stretch_bg, gui_controls_provider* provider_,
                                     const gui_font_style_info& style)
    : gui_basic_button(widget_id, owner, sheet, six_rows ? 6 : 4, stretch_bg, style, false),
      provider(provider_)
{
    fill_rows(this, six_rows ? k_value_six_rows : k_value_four_rows);
}

int gui_toggle_button::is_enabled()
{
    return provider->is_control_enabled(getID()) ? 1 : 0;
}

int gui_toggle_button::is_on()
{
    // The value is truncated before the test: 0.5 reads as off, while 1.0 or -1.0 read as on.
    return int(provider->get_control_value(getID())) != 0;
}

void gui_toggle_button::got_action_click()
{
    const int widget_id = getID();
    provider->begin_control_edit(widget_id);
    const float v = provider->get_control_value(widget_id);
    // Flips between exactly 0 and 1: any nonzero value becomes 0, even 0.5, which is_on already
    // shows as off.
    provider->set_control_value(widget_id, v == 0 ? 1.0f : 0.0f);
    provider->end_control_edit(widget_id);
}

gui_momentary_button::gui_momentary_button(gui_widget* owner, const std::string& sheet, int widget_id,
                                           bool three_rows, bool stretch_bg, gui_controls_provider* provider_,
                                           const gui_font_style_info& style)
    : gui_basic_button(widget_id, owner, sheet, three_rows ? 3 : 2, stretch_bg, style, false),
      provider(provider_)
{
    fill_rows(this, three_rows ? k_momentary_three_rows : k_momentary_two_rows);
}

int gui_momentary_button::is_enabled()
{
    return provider->is_control_enabled(getID()) ? 1 : 0;
}

int gui_momentary_button::is_on()
{
    return int(provider->get_control_value(getID())) != 0;
}

void gui_momentary_button::got_down_click()
{
    // m_edit_open keeps begin and end paired: a second down with no release in between opens no
    // second edit.
    if (m_edit_open)
        return;
    m_edit_open = true;
    provider->begin_control_edit(getID());
}

void gui_momentary_button::end_open_edit()
{
    if (!m_edit_open)
        return;
    m_edit_open = false;
    provider->end_control_edit(getID());
}

void gui_momentary_button::got_up_click()
{
    end_open_edit();
}

void gui_momentary_button::got_action_click()
{
    // click_up calls got_action_click and then got_up_click, so the second call finds the edit
    // closed and does nothing. A swipe or cancel reaches only got_up_click, which still closes the
    // edit.
    end_open_edit();
}

gui_radio_button::gui_radio_button(gui_widget* owner, const std::string& sheet, int group_, int widget_id,
                                   bool stretch_bg, gui_radio_button_provider* provider_,
                                   const gui_font_style_info& style, bool six_rows)
    : gui_basic_button(widget_id, owner, sheet, six_rows ? 6 : 4, stretch_bg, style, false), group(group_),
      provider(provider_)
{
    fill_rows(this, six_rows ? k_value_six_rows : k_value_four_rows);
}

int gui_radio_button::is_enabled()
{
    return provider->is_rad_btn_enabled(group, getID()) ? 1 : 0;
}

int gui_radio_button::is_on()
{
    // On means this button's ID is the group's selected one; the button keeps no state of its own.
    return provider->get_selected_rad_btn(group) == getID();
}

void gui_radio_button::got_action_click()
{
    provider->set_selected_rad_btn(group, getID());
}

gui_action_button::gui_action_button(gui_widget* owner, const std::string& sheet, int widget_id,
                                     bool three_rows, bool stretch_bg, gui_command_provider* provider_,
                                     bool owns_provider_, const gui_font_style_info& style, bool keep_ratio)
    : gui_basic_button(widget_id, owner, sheet, three_rows ? 3 : 2, stretch_bg, style, keep_ratio),
      provider(provider_), owns_provider(owns_provider_)
{
    fill_rows(this, three_rows ? k_action_three_rows : k_action_two_rows);
}

gui_action_button::~gui_action_button()
{
    // The provider is deleted only when the constructor was told the button owns it.
    if (owns_provider)
        delete provider;
    provider = nullptr;
}

int gui_action_button::is_enabled()
{
    return provider->is_cmnd_btn_enabled(getID()) ? 1 : 0;
}

int gui_action_button::is_on()
{
    // The button is never on, so phases 2, 3 and 5 never occur.
    return 0;
}

void gui_action_button::got_action_click()
{
    provider->btn_command_received(getID());
}

gui_action_button_dynamic_text::gui_action_button_dynamic_text(
    gui_widget* owner, const std::string& sheet, int widget_id, bool three_rows, bool stretch_bg,
    gui_command_provider* provider_, gui_text_provider* text_provider_, bool owns,
    const gui_font_style_info& style, bool keep_ratio)
    : gui_action_button(owner, sheet, widget_id, three_rows, stretch_bg, provider_, owns, style, keep_ratio),
      text_provider(text_provider_), text_id(widget_id)
{
}

void gui_action_button_dynamic_text::draw(OGL_draw_context* ctx, int const* b, int const* visible)
{
    std::string text;
    // The text is fetched on every draw by text_id, which is set to the widget ID at construction.
    text_provider->get_text(text_id, text);
    // The same text every frame must not re-measure the layout above the button every frame.
    bool same = true;
    for (const std::string& label : phase_label)
        same = same && label == text;
    if (!same)
        set_all_label(text);
    gui_basic_button::draw(ctx, b, visible);
}
