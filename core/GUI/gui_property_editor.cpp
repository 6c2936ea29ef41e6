/*
 * Hosts a property table over a gui_property_table_content, with a sub-editor slot beneath it that
 * follows the selected row or the permanent row. The controller listens to its own content:
 * selection messages replace the sub-editor, and store messages are sent on as the application's
 * postcards. Each frame the content is asked whether its size changed; if it did, the sub-editor
 * is dropped and made again.
 */
#include "core/GUI/gui_property_editor.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/pnl_table.h"

namespace
{

// Id of the placeholder where sub-editors are attached; build_screen and show_child_editor must
// use the same value.
constexpr int k_placeholder_id = 1;
constexpr float k_row_height = 18.0f;
constexpr float k_name_width = 130.0f;
constexpr float k_single_value_width = 100.0f;
constexpr float k_array_value_width = 150.0f;

} // namespace

gui_property_table_controller::gui_property_table_controller(
    void (*spec)(gui_property_table_interface*, void*), void* spec_ref, void* data,
    std::string const& texture_folder, UTL_postcard const& will_change, UTL_postcard const& changed,
    UTL_postcard const& refused)
    : gui_layout_widget_controller("property table controller"), will_change_msg(will_change),
      changed_msg(changed), refused_msg(refused)
{
    // The spec callback fills in the content's rows before the content is pointed at the data.
    if (spec != nullptr)
        spec(&content, spec_ref);
    content.set_data(data);
    if (!texture_folder.empty())
        content.load_texture_names_from_dir(texture_folder);
    // Content messages arrive at this controller's ReceiveMessage.
    content.AddListener(this);
    build_screen();
    // With a permanent row, its sub-editor is shown from the start; otherwise one appears on the
    // first selection message.
    if (content.perma_row >= 0)
        make_child_editor();
}

gui_property_table_controller::~gui_property_table_controller() = default;

void gui_property_table_controller::build_screen()
{
    gui_builder builder(this, &g_pln_theme, 1.0f);
    builder.START_packer(std::string(), bkgnd_scale, "packer");
    builder.pack_top();
    pnl_table* table = new pnl_table(&content, k_row_height, nullptr, true);
    builder.ADD_custom_widget(table);
    table->set_column_width(0, k_name_width, 0);
    // With default array handlers, column 1 gets 100 with last argument 1; otherwise it gets 150
    // with 0.
    if (content.has_default_array_handlers())
        table->set_column_width(1, k_single_value_width, 1);
    else
        table->set_column_width(1, k_array_value_width, 0);
    builder.pack_fill();
    builder.ADD_wc_placeholder(k_placeholder_id);
    builder.END_packer();
    builder.finish();
}

void gui_property_table_controller::drop_child_editor()
{
    if (child_editor == nullptr)
        return;
    // Detached before its deletion is scheduled, and the pointer is reset so that a later drop
    // does nothing.
    remove_sub_widget_controller(child_editor);
    child_editor->schedule_delete();
    child_editor = nullptr;
}

void gui_property_table_controller::show_child_editor(gui_prop_factory_func factory, void* ref, void* field)
{
    if (factory == nullptr || field == nullptr)
        return;
    // The factory receives the three postcards, so the sub-editor reports its changes the way the
    // table does; a null result leaves child_editor null.
    child_editor = factory(field, ref, will_change_msg, changed_msg, refused_msg);
    if (child_editor != nullptr)
        add_sub_widget_controller(k_placeholder_id, child_editor);
}

void gui_property_table_controller::make_child_editor()
{
    gui_prop_factory_func factory = nullptr;
    void* ref = nullptr;
    void* field = nullptr;
    // A permanent row takes precedence over the selection.
    const bool found = content.perma_row >= 0 ? content.get_perma_info(&factory, &ref, &field)
                                              : content.get_sel_info(&factory, &ref, &field);
    if (found)
        show_child_editor(factory, ref, field);
}

void gui_property_table_controller::pre_per_frame()
{
    gui_layout_widget_controller::pre_per_frame();
    // The sub-editor is rebuilt only when the size changed since the last frame.
    if (!content.recheck_size_per_frame())
        return;
    drop_child_editor();
    make_child_editor();
}

void gui_property_table_controller::ReceiveMessage(long message, long)
{
    switch (message)
    {
    case gui_prop_msg_selection:
        // With a permanent row, its sub-editor stays whatever is selected.
        if (content.perma_row >= 0)
            return;
        drop_child_editor();
        make_child_editor();
        return;
    case gui_prop_msg_will_store:
        will_change_msg.send();
        return;
    case gui_prop_msg_stored:
        changed_msg.send();
        return;
    case gui_prop_msg_refused:
        refused_msg.send();
        return;
    default:
        return;
    }
}

gui_property_table_controller*
gui_make_property_editor(void (*spec)(gui_property_table_interface*, void*), void* spec_ref, void* data,
                         std::string const& texture_folder, UTL_postcard const& will_change,
                         UTL_postcard const& changed, UTL_postcard const& refused)
{
    return new gui_property_table_controller(spec, spec_ref, data, texture_folder, will_change, changed,
                                             refused);
}
