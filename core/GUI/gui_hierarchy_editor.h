#pragma once

#include "core/GUI/GUI_layout_controller.h"
#include "core/GUI/gui_hierarchy_contents.h"

class pnl_table;

// The ready-made hierarchy editor: a vertically scrolling table of a tree of application objects (the
// visibility toggle, then the indented name), above a row of five command buttons, from left to right:
// add ("+", id 2), delete ("-", id 1), duplicate ("+", id 3), up ("^", id 4) and down ("V", id 5). Each
// button is enabled only while its command can run on the current selection.
//
// The caller registers the callback tables of its object types in `register_types`, which is called once
// during construction with the editor's contents and `ref`. A non-null `listener` hears the selection
// messages (`sel_msg`); any message from a non-null `broadcaster` makes the editor read the tree again,
// clearing a selection whose object is no longer shown. Every change is bracketed by the "before" and
// "after" postcards. The callbacks, their references, the listener and the broadcaster are not owned.
// Main thread only.
class gui_hierarchy_controller : public gui_layout_widget_controller
{
public:
    enum command_id
    {
        cmd_delete = 1,
        cmd_add = 2,
        cmd_duplicate = 3,
        cmd_up = 4,
        cmd_down = 5
    };

    gui_hierarchy_controller(void (*register_types)(gui_hierarchy_table_interface* table, void* ref),
                             void* ref, void* root, const typeinfo_t* root_type, UTL_listener* listener,
                             long sel_msg, UTL_broadcaster* broadcaster, const UTL_postcard& pre_change,
                             const UTL_postcard& post_change, const UTL_postcard& extra);
    // Destroys the contents, then the widget tree.
    ~gui_hierarchy_controller() override;

    // Runs the command of a button id; other ids do nothing.
    void btn_command_received(int id) override;
    // Answers with `is_button_enabled`.
    bool is_cmnd_btn_enabled(int id) override;
    // Reads the tree again, whatever the message.
    void ReceiveMessage(long message, long parameter) override;
    // Whether the command of a button id can run now; any other id is enabled.
    virtual bool is_button_enabled(int id);

    gui_hierarchy_contents contents;
    // The table of the screen, owned by the widget tree.
    pnl_table* table = nullptr;
};

// A new hierarchy editor with these arguments; the caller owns it.
gui_hierarchy_controller*
gui_make_hierarchy_editor(void (*register_types)(gui_hierarchy_table_interface* table, void* ref), void* ref,
                          void* root, const typeinfo_t* root_type, UTL_listener* listener, long sel_msg,
                          UTL_broadcaster* broadcaster, const UTL_postcard& pre_change,
                          const UTL_postcard& post_change, const UTL_postcard& extra);
