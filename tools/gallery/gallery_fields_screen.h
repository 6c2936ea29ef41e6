#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <map>
#include <string>
#include <vector>

// The gallery's "fields" screen: a one-line edit field that commits when its focus ends and, below it, a
// growing field that commits every change, over a controller that keeps each field's text and logs every
// text written back. Boxes are relative to the window's bottom-left corner. Main thread only.

struct gallery_field_layout
{
    int id;
    int box[4];
    int live;
    int mode; // a gui_edit_scroll_mode
    const char* text;
};
extern const gallery_field_layout gallery_line_field, gallery_grow_field;

// Keeps the fields' texts by id and logs each `set_text`; the base controller tells the fields of changes.
class gallery_fields_screen : public gui_widget_controller
{
public:
    gallery_fields_screen();
    void get_text(int id, std::string& text) override;
    int set_text(int id, const std::string& text) override;
    bool can_edit(int id) override;

    std::map<int, std::string> texts;
    std::vector<std::pair<int, std::string>> writes; // every text written back, in order
};

// A new controller of "fields", owned by the caller; null for another name.
gui_widget_controller* gallery_make_fields_screen(const std::string& name);
