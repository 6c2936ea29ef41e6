#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <map>
#include <string>
#include <vector>

// The gallery's "choices" screen: a dropdown of three items and a slider from 0 to 10 whose value clicks
// into whole detents. Boxes are relative to the window's bottom-left corner. Main thread only.

constexpr int gallery_dropdown_id = 801;
constexpr int gallery_dropdown_box[4] = {100, 450, 300, 490};
constexpr int gallery_slider_id = 802;
constexpr int gallery_slider_box[4] = {100, 300, 500, 330};
// The dropdown's items in order; item 0 is selected at first. The slider starts at 5.
extern const char* const gallery_choice_labels[3];
constexpr float gallery_slider_start = 5;

// The screen's controller: it keeps the dropdown's selection and the slider's value, and counts the
// slider's edits, as a screen's own controller would.
class gallery_choices_screen : public gui_widget_controller
{
public:
    gallery_choices_screen();

    int dd_get_num_items(int id) override;
    std::string dd_get_label_for_id(int id, int item) override;
    void dd_set_id_selected(int id, int item) override;
    int dd_get_id_selected(int id) override;
    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    void set_control_value(int id, float value) override;
    void begin_control_edit(int id) override;
    void end_control_edit(int id) override;

    int selected = 0;
    float slider_value = gallery_slider_start;
    std::vector<float> slider_writes; // every value the slider's provider stored, in order
    int edits_begun = 0, edits_ended = 0;
};

// A new controller of "choices", owned by the caller; null for another name.
gui_widget_controller* gallery_make_choices_screen(const std::string& name);
