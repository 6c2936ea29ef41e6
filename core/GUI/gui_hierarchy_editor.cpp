/*
 * Builds the hierarchy editor screen around a gui_hierarchy_contents and forwards button clicks
 * and enable queries to its can_ and do_ operations. Construction registers the caller's types
 * before the first rebuild_cache, because objects of unregistered types never get rows. It then
 * wires the selection listener and the outside broadcaster, whose messages trigger rebuilds.
 */
#include "core/GUI/gui_hierarchy_editor.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/pnl_table.h"

gui_hierarchy_controller::gui_hierarchy_controller(
    void (*register_types)(gui_hierarchy_table_interface* table, void* ref), void* ref, void* root,
    const typeinfo_t* root_type, UTL_listener* listener, long sel_msg, UTL_broadcaster* broadcaster,
    const UTL_postcard& pre_change, const UTL_postcard& post_change, const UTL_postcard& extra)
    : gui_layout_widget_controller("hierarchy"),
      contents(root, root_type, sel_msg, pre_change, post_change, extra)
{
    // The types must be in place before the first rebuild, which follows.
    if (register_types)
        register_types(&contents, ref);
    // Fills the rows once; before this, the table would show nothing.
    contents.rebuild_cache();
    if (listener)
        contents.AddListener(listener);
    // Any message from this broadcaster reaches ReceiveMessage and makes the editor read the tree
    // again.
    if (broadcaster)
        broadcaster->AddListener(this);

    gui_builder builder(this, &g_pln_theme, 1.0f);
    builder.START_packer("packer");
    // The button row is packed at the bottom before the fill area, so the table takes the
    // remaining height above it.
    builder.pack_bottom();
    builder.START_row(gui_builder::align_h_t(0), gui_builder::align_v_t(2), "btns");
    // Listed in screen order from left to right; the ids come from command_id, and add and
    // duplicate share the "+" label.
    const std::pair<int, const char*> buttons[] = {
        {cmd_add, "+"}, {cmd_delete, "-"}, {cmd_duplicate, "+"}, {cmd_up, "^"}, {cmd_down, "V"}};
    for (const auto& button : buttons)
        builder.ADD_action_button_std_text(button.second, button.first);
    builder.END_row();
    builder.pack_fill();
    builder.START_scroll_controller(0, 1, 0, "");
    table = new pnl_table(&contents, 18.0f, nullptr, true);
    // Column 0 is narrow for the visibility toggle; column 1 holds the names.
    table->set_column_width(0, 15.0f, 0.0f);
    table->set_column_width(1, 100.0f, 0.0f);
    builder.ADD_custom_widget(table);
    builder.END_scroll_controller();
    builder.END_packer();
    builder.finish();
}

gui_hierarchy_controller::~gui_hierarchy_controller() = default;

void gui_hierarchy_controller::btn_command_received(int id)
{
    switch (id)
    {
    case cmd_delete:
        contents.do_delete_now();
        break;
    case cmd_add:
        contents.do_add_now();
        break;
    case cmd_duplicate:
        contents.do_dupe_now();
        break;
    case cmd_up:
        contents.do_up_now();
        break;
    case cmd_down:
        contents.do_down_now();
        break;
    default:
        break;
    }
}

bool gui_hierarchy_controller::is_cmnd_btn_enabled(int id)
{
    // Routed through the virtual is_button_enabled so that a subclass can change when buttons are
    // enabled.
    return is_button_enabled(id);
}

bool gui_hierarchy_controller::is_button_enabled(int id)
{
    switch (id)
    {
    case cmd_delete:
        return contents.can_delete_now();
    case cmd_add:
        return contents.can_add_now();
    case cmd_duplicate:
        return contents.can_dupe_now();
    case cmd_up:
        return contents.can_up_now();
    case cmd_down:
        return contents.can_down_now();
    default:
        // Ids that are not commands stay enabled.
        return true;
    }
}

void gui_hierarchy_controller::ReceiveMessage(long, long)
{
    contents.rebuild_cache();
}

gui_hierarchy_controller*
gui_make_hierarchy_editor(void (*register_types)(gui_hierarchy_table_interface* table, void* ref), void* ref,
                          void* root, const typeinfo_t* root_type, UTL_listener* listener, long sel_msg,
                          UTL_broadcaster* broadcaster, const UTL_postcard& pre_change,
                          const UTL_postcard& post_change, const UTL_postcard& extra)
{
    return new gui_hierarchy_controller(register_types, ref, root, root_type, listener, sel_msg, broadcaster,
                                        pre_change, post_change, extra);
}
