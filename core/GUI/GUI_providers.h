#pragma once

#include <string>

class UTL_listener;

// The interfaces through which the toolkit's widgets read and write the values they show, by widget id;
// the screen's controller implements all five. A widget keeps no value of its own: it asks its provider
// at every draw and every click. Main thread only.

class gui_text_provider
{
public:
    virtual ~gui_text_provider() = default;
    virtual void get_text(int id, std::string& text) = 0;
    // Non-zero when the provider accepted the edited text.
    virtual int set_text(int id, const std::string& text) = 0;
    virtual bool can_edit(int id) = 0;
    // Asks to be sent (message, parameter) when the text of `id` changes.
    virtual void text_subscribe(int id, UTL_listener* listener, long message, long parameter) = 0;
};

class gui_controls_provider
{
public:
    virtual ~gui_controls_provider() = default;
    virtual void get_control_limits(int id, float& min, float& max) = 0;
    virtual float get_control_value(int id) = 0;
    virtual void set_control_value(int id, float value) = 0;
    virtual bool is_control_enabled(int id) = 0;
    // Bracket a user's change of a value, so that the changes in between count as one edit.
    virtual void begin_control_edit(int id) = 0;
    virtual void end_control_edit(int id) = 0;
    // Asks to be sent (message, parameter) when the value of `id` changes.
    virtual void control_subscribe(int id, UTL_listener* listener, long message, long parameter) = 0;
};

class gui_radio_button_provider
{
public:
    virtual ~gui_radio_button_provider() = default;
    virtual bool is_rad_btn_enabled(int group, int button) = 0;
    virtual void set_selected_rad_btn(int group, int button) = 0;
    virtual int get_selected_rad_btn(int group) = 0;
};

class gui_dropdown_provider
{
public:
    virtual ~gui_dropdown_provider() {}
    virtual int dd_get_num_items(int id) = 0;
    virtual std::string dd_get_label_for_id(int id, int item_id) = 0;
    virtual int dd_get_nth_id(int id, int n) = 0;
    virtual void dd_set_id_selected(int id, int item_id) = 0;
    virtual int dd_get_id_selected(int id) = 0;
};

class gui_command_provider
{
public:
    virtual ~gui_command_provider() {}
    virtual void btn_command_received(int id) = 0;
    virtual bool is_cmnd_btn_enabled(int id) = 0;
};
