#pragma once

#include "core/GUI/UTL_broadcaster.h"
#include "core/reflection/UTL_typeinfo.h"
#include "core/GUI/gui_property_editor.h"

#include <string>

// The gallery's "properties" screen: the property editor over one described record. Its rows, top down:
// "Visible" (eye), the open group "Size" holding "Count" (integer 0 to 999) and "Weight" (float 0 to 100,
// 2 decimals), "Label" (text) and "Finish" (a named value). The table fills the window's width on top;
// the placeholder for sub-editors takes the rest. Main thread only.

struct gallery_record
{
    xint visible;
    xint count;
    xflt weight;
    std::string label;
    xint finish; // a value of "gallery_finish": "matte" 0, "satin" 1, "gloss" 4
};

extern const typeinfo_t g_gallery_record_info;

// Counts the postcards of the editor: "will change", "changed" and "refused".
class gallery_change_counter : public UTL_listener
{
public:
    void ReceiveMessage(long message, long parameter) override;
    int will_change = 0;
    int changed = 0;
    int refused = 0;
};

// Declared first so that the record and the counter exist before the editor takes their addresses.
struct gallery_record_holder
{
    gallery_record record{1, 12, 2.5f, "wing", 1};
    gallery_change_counter counter;
};

class gallery_properties_screen : public gallery_record_holder, public gui_property_table_controller
{
public:
    gallery_properties_screen();
};

// A new controller of the named screen, owned by the caller; null for another name.
gui_widget_controller* gallery_make_properties_screen(const std::string& name);
