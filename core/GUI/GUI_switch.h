#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_slider.h"

#include <string>

class OGL_font;

// An on/off control drawn as a slider thumb that the user drags (or taps) along a horizontal travel; on
// release it lands on 0 or 1. The slider part drags a private value between 0 and 1 through the switch
// itself, as its provider; only the release writes the outcome (0.0 below one half, else 1.0) to the
// target, addressed by the widget's current id. A cancel writes nothing.
//
// Abstract: a concrete switch supplies `begin_control_edit`, `end_control_edit` and `control_subscribe`,
// which the slider part calls on the switch around a press on the thumb. The target is not owned and must
// outlive the switch; destroying the switch deletes no provider. Main thread only.
class gui_switch : public gui_slider, public gui_controls_provider
{
public:
    // The thumb picture is a sheet of two rows (row 0 normal, row 1 held); the switch is at least
    // `min_length` wide. The font is not used.
    gui_switch(const std::string& thumb_res, gui_controls_provider* target, float min_length,
               gui_widget* parent, OGL_font* font);
    ~gui_switch() override;

    // A press takes the target's value as 0 or 1 (any non-zero value is on) and then acts as the slider's
    // press: only a press on the thumb is taken, and one that is not leaves the switch showing the target.
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    // Ends the slider's edit, then settles: the target is set to 0.0 or 1.0.
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;

    // Limits 0 and 1; the thumb's private value while a press is handled, else the target's value.
    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    // Moves the thumb's private value only.
    void set_control_value(int id, float value) override;
    bool is_control_enabled(int id) override;

    gui_controls_provider* target;
    float local_value = 0;
    int handling = 0;
};
