#pragma once

#include "core/GUI/GUI_layout_controller.h"
#include "core/GUI/UTL_broadcaster.h"
#include "core/GUI/gui_property_table.h"

#include <string>

// The ready-made screen that edits one described record (or an array of them): a Name/Value table over a
// `gui_property_table_content` that the application's callback describes, above a placeholder (id 1) that
// shows the sub-editor made by the selected row's factory (or, with a permanent row, that row's
// sub-editor all the time). The content's messages 2, 3 and 4 become the application's "will change",
// "changed" and "refused" postcards.
//
// The application owns the edited data, which must outlive the controller. Sub-editors are made by the
// rows' factories and belong to this controller once attached; one replaced is scheduled for deletion.
// Main thread only.
class gui_property_table_controller : public gui_layout_widget_controller
{
public:
    // Has the callback describe the rows, points the content at `data`, lists the textures
    // below `texture_folder` (none when it is empty), and builds the screen: a packer with the table
    // (row height 18, every column indented; a name column of 130 pixels, then one value column of 100
    // taking all spare width without array handlers, else value columns of 150) on top and the placeholder
    // filling the rest. With a permanent row its sub-editor is made at once.
    gui_property_table_controller(void (*spec)(gui_property_table_interface*, void*), void* spec_ref,
                                  void* data, std::string const& texture_folder,
                                  UTL_postcard const& will_change, UTL_postcard const& changed,
                                  UTL_postcard const& refused);
    ~gui_property_table_controller() override;

    // Once a frame: when the element count changed, the table is measured again, a selection beyond the
    // elements is cleared, and the sub-editor is made again for the selected (or permanent) row.
    void pre_per_frame() override;
    // From the content: 1 the selection changed (the sub-editor follows it unless a permanent row is
    // shown), 2, 3, 4 send the matching postcard; others are ignored.
    void ReceiveMessage(long message, long parameter) override;

    gui_property_table_content content;
    UTL_postcard will_change_msg;
    UTL_postcard changed_msg;
    UTL_postcard refused_msg;
    gui_widget_controller* child_editor = nullptr;

private:
    // Detaches the shown sub-editor, schedules its deletion and forgets it.
    void drop_child_editor();
    // Calls the factory on the field; a non-null result is shown at the placeholder.
    void show_child_editor(gui_prop_factory_func factory, void* ref, void* field);
    // The sub-editor of the selected row, or of the permanent row when there is one.
    void make_child_editor();
    void build_screen();
};

// Allocates a controller with the same arguments; the caller owns it.
gui_property_table_controller*
gui_make_property_editor(void (*spec)(gui_property_table_interface*, void*), void* spec_ref, void* data,
                         std::string const& texture_folder, UTL_postcard const& will_change,
                         UTL_postcard const& changed, UTL_postcard const& refused);
