#include "core/GUI/GUI_switch.h"

gui_switch::gui_switch(const std::string& thumb, gui_controls_provider* value_target, float min_len,
                       gui_widget* owner, OGL_font*)
    : gui_slider(-1, nullptr, thumb, "", "", false, min_len, 0.0f, false, owner, false), target(value_target)
{
    // Set here rather than in the slider's initialiser, where the provider side is not built yet.
    provider = this;
}

gui_switch::~gui_switch() = default;

gui_event_result gui_switch::click_down(float x, float y, int slot, int clicks)
{
    local_value = target->get_control_value(getID()) == 0 ? 0.0f : 1.0f;
    handling = 1;
    const gui_event_result taken = gui_slider::click_down(x, y, slot, clicks);
    // A press off the thumb goes elsewhere and no release will come back to end the handling.
    if (taken != gui_ate_it)
        handling = 0;
    return taken;
}

void gui_switch::click_up(float x, float y, int slot)
{
    gui_slider::click_up(x, y, slot);
    thumb_pressed = false;
    grab_offset = 0;
    if (!handling)
        return;
    local_value = local_value < 0.5f ? 0.0f : 1.0f;
    target->set_control_value(getID(), local_value);
    handling = 0;
}

void gui_switch::click_cancel(int slot)
{
    gui_slider::click_cancel(slot);
    handling = 0;
}

void gui_switch::get_control_limits(int, float& min, float& max)
{
    min = 0;
    max = 1;
}

float gui_switch::get_control_value(int value_id)
{
    return handling ? local_value : target->get_control_value(value_id);
}

void gui_switch::set_control_value(int, float value)
{
    local_value = value;
}

bool gui_switch::is_control_enabled(int value_id)
{
    return target->is_control_enabled(value_id);
}
