#pragma once

#include "core/GUI/GUI_button.h"
#include "core/GUI/GUI_providers.h"

// The concrete buttons. Each keeps no value of its own: it asks its provider, by its own widget id, at
// every draw and every click. None deletes a provider, except an action button built with `owns_provider`.
// Main thread only.

// Flips a control value: 0 becomes 1, anything else (a NaN too) becomes 0, within one control edit.
class gui_toggle_button : public gui_basic_button
{
public:
    // Six-row sheet rows by phase 2 3 4 5 0 1; four-row 0 1 2 3 0 0.
    gui_toggle_button(gui_widget* parent, const std::string& image_res, int id, bool six_rows, bool stretch,
                      gui_controls_provider* provider, const gui_font_style_info& style);
    int is_enabled() override;
    int is_on() override;
    void got_action_click() override;

    gui_controls_provider* provider;
};

// Holds a control edit open while pressed: a press on the button begins one, and the release, cancel or
// swipe that follows ends it exactly once. An edit the button did not begin is never ended.
class gui_momentary_button : public gui_basic_button
{
public:
    // Three-row sheet rows by phase 1 2 0 0 0 0; two-row 0 0 0 1 0 0.
    gui_momentary_button(gui_widget* parent, const std::string& image_res, int id, bool three_rows,
                         bool stretch, gui_controls_provider* provider, const gui_font_style_info& style);
    int is_enabled() override;
    int is_on() override;
    void got_down_click() override;
    void got_up_click() override;
    void got_action_click() override;

    gui_controls_provider* provider;

private:
    void end_open_edit();
    bool m_edit_open = false;
};

// On while its group's selection is its id; a click selects it.
class gui_radio_button : public gui_basic_button
{
public:
    gui_radio_button(gui_widget* parent, const std::string& image_res, int group, int id, bool stretch,
                     gui_radio_button_provider* provider, const gui_font_style_info& style, bool six_rows);
    int is_enabled() override;
    int is_on() override;
    void got_action_click() override;

    int group;
    gui_radio_button_provider* provider;
};

// Sends its id as a command; never on.
class gui_action_button : public gui_basic_button
{
public:
    // Three-row sheet rows by phase 1 2 0 0 0 0; two-row 0 1 0 0 0 0.
    gui_action_button(gui_widget* parent, const std::string& image_res, int id, bool three_rows, bool stretch,
                      gui_command_provider* provider, bool owns_provider, const gui_font_style_info& style,
                      bool keep_aspect);
    // Deletes the provider when it owns it.
    ~gui_action_button() override;
    int is_enabled() override;
    int is_on() override;
    void got_action_click() override;

    gui_command_provider* provider;
    bool owns_provider;
};

// An action button whose label is the text provider's text for its id, read before every draw. The label
// (and with it the minimum sizes) changes only when the text did. The text provider is not owned.
class gui_action_button_dynamic_text : public gui_action_button
{
public:
    gui_action_button_dynamic_text(gui_widget* parent, const std::string& image_res, int id, bool three_rows,
                                   bool stretch, gui_command_provider* provider,
                                   gui_text_provider* text_provider, bool owns_provider,
                                   const gui_font_style_info& style, bool keep_aspect);
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;

    gui_text_provider* text_provider;
    int text_id;
};
