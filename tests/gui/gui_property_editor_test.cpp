// labels: unit
#include "core/GUI/gui_property_editor.h"
#include "core/GUI/pnl_table.h"
#include "tests/gui/data_editor_samples_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{

// A sub-editor standing in for what a factory makes: it remembers the field it edits.
class field_editor : public gui_layout_widget_controller
{
public:
    // The root widget carries id 77.
    explicit field_editor(void* edited) : gui_layout_widget_controller("field editor"), field(edited)
    {
        set_this_as_my_root_widget(new gui_widget(77, nullptr, gui_flag_none));
    }
    void* field;
};

// The factories' record: every field they were asked for.
std::vector<void*> s_made;
// Lets a test make the factory answer null while still recording what it was asked for.
bool s_factory_answers_null = false;

// Records the field, then answers a new editor for it, or null when the flag is set.
gui_widget_controller* make_field_editor(void* field, void*, UTL_postcard const&, UTL_postcard const&,
                                         UTL_postcard const&)
{
    s_made.push_back(field);
    return s_factory_answers_null ? nullptr : new field_editor(field);
}

// Rows top-down: "Count" (with a sub-editor), "Label" (none), "Weight" (with a sub-editor), "Nowhere" (a
// path naming no field, with a sub-editor that can never be made).
void describe_with_factories(gui_property_table_interface* spec, void* perma)
{
    // Each set_factory follows the property it attaches to. When perma is given, set_perma_field
    // follows Weight.
    spec->begin_spec(&g_sample_part_info);
    spec->add_int_prop("Count", "count", 0, 99);
    spec->set_factory(make_field_editor, nullptr);
    spec->add_string_prop("Label", "label");
    spec->add_float_prop("Weight", "weight", 0, 500, 2);
    spec->set_factory(make_field_editor, nullptr);
    if (perma != nullptr)
        spec->set_perma_field();
    spec->add_int_prop("Nowhere", "no_such_field", 0, 1);
    spec->set_factory(make_field_editor, nullptr);
    spec->end_spec();
}

// Adds array handlers to the same spec, which turns the single value column into one column per
// element.
void describe_array(gui_property_table_interface* spec, void* perma)
{
    describe_with_factories(spec, perma);
    spec->set_array_handlers(sample_part_list_count, sample_part_list_index, nullptr);
}

// Counts the postcards that reach it, by message.
class postcard_box : public UTL_listener
{
public:
    void ReceiveMessage(long message, long) override { received.push_back(message); }
    std::vector<long> received;
};

// Looks only at the root's direct children and returns the first table, or null when there is none
// or no root.
pnl_table* table_of(gui_widget_controller& controller)
{
    gui_widget* root = controller.get_root_widget();
    for (int i = 0; root != nullptr && i < root->count_children(); ++i)
        if (pnl_table* table = dynamic_cast<pnl_table*>(root->get_nth_child(i)))
            return table;
    return nullptr;
}

class property_editor : public ::testing::Test
{
protected:
    // The statics outlive each test, so they are reset here; the list has three parts.
    void SetUp() override
    {
        s_made.clear();
        s_factory_answers_null = false;
        list.parts = {sample_part_make(1), sample_part_make(2), sample_part_make(3)};
        single = sample_part_make(4);
    }
    // Runs the scheduled deletions, so sub-editors dropped by one test are gone before the next.
    void TearDown() override { gui_widget_controller::do_widgets_per_frame(); }

    gui_property_table_controller* make(void (*spec)(gui_property_table_interface*, void*), void* ref,
                                        void* data)
    {
        // The three postcards reach box as 12, 13 and 14, which the message test maps to
        // will-store, stored and refused.
        return gui_make_property_editor(spec, ref, data, std::string(), UTL_postcard(&box, 12, 0),
                                        UTL_postcard(&box, 13, 0), UTL_postcard(&box, 14, 0));
    }
    // The visible row showing that name.
    static int row_named(gui_property_table_content& content, const std::string& name)
    {
        for (int row = 0; row < content.get_num_rows(); ++row)
        {
            pnl_cell_content cell;
            content.get_nth_cell(0, row, cell);
            if (cell.text_value == name)
                return row;
        }
        return -1;
    }
    // Null both when there is no sub-editor and when it is not a field_editor.
    static field_editor* shown(gui_property_table_controller& editor)
    {
        return dynamic_cast<field_editor*>(editor.child_editor);
    }

    sample_part_list list;
    sample_part single;
    postcard_box box;
};

TEST_F(property_editor, ColumnsFollowTheArrayHandlers)
{
    std::unique_ptr<gui_property_table_controller> one(make(describe_with_factories, nullptr, &single));
    pnl_table* table = table_of(*one);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->row_height, 18.0f);
    EXPECT_EQ(one->get_name(), "property table controller");
    EXPECT_EQ(one->content.get_num_columns(), 2);
    table->rebuild_columns(400.0f);
    // The name column ends at 130, and the only value column stretches to the full 400.
    EXPECT_EQ(table->get_column_right(0), 130.0f);
    EXPECT_EQ(table->get_column_right(1), 400.0f) << "one value column takes all spare width";

    std::unique_ptr<gui_property_table_controller> many(make(describe_array, nullptr, &list));
    table = table_of(*many);
    ASSERT_NE(table, nullptr);
    // One name column plus one column per element gives 4.
    EXPECT_EQ(many->content.get_num_columns(), 1 + int(list.parts.size()));
    table->rebuild_columns(900.0f);
    EXPECT_EQ(table->get_column_right(0), 130.0f);
    for (int column = 1; column <= int(list.parts.size()); ++column)
        EXPECT_EQ(table->get_column_right(column) - table->get_column_left(column), 150.0f) << column;
}

TEST_F(property_editor, SubEditorFollowsTheSelectedRowAndElement)
{
    std::unique_ptr<gui_property_table_controller> editor(make(describe_array, nullptr, &list));
    gui_property_table_content& content = editor->content;
    struct select_case
    {
        const char* row;
        int column;
        void* field; // null: no sub-editor
        bool selectable;
    };
    // Column 0 of "Count" gives element 0's field; "Label" has no factory, so no sub-editor;
    // "Nowhere" names no field and cannot be selected.
    const select_case cases[] = {
        {"Count", 1, &list.parts[0].count, true},
        {"Weight", 3, &list.parts[2].weight, true},
        {"Label", 2, nullptr, true},
        {"Count", 0, &list.parts[0].count, true},
        {"Nowhere", 2, nullptr, false},
        {"Weight", 2, &list.parts[1].weight, true},
    };
    for (const select_case& entry : cases)
    {
        if (!entry.selectable) // a row without a field: the selection and its sub-editor stay
        {
            gui_widget_controller* kept = editor->child_editor;
            content.select_cell(entry.column, row_named(content, entry.row));
            EXPECT_EQ(editor->child_editor, kept);
            continue;
        }
        gui_widget_controller* before = editor->child_editor;
        const int row = row_named(content, entry.row);
        ASSERT_GE(row, 0) << entry.row;
        content.select_cell(entry.column, row);
        // The old sub-editor is only scheduled for deletion, not deleted on the spot.
        if (before != nullptr)
        {
            const auto& doomed = gui_widget_controller::scheduled_deletions();
            EXPECT_NE(std::find(doomed.begin(), doomed.end(), before), doomed.end()) << entry.row;
        }
        if (entry.field == nullptr)
        {
            EXPECT_EQ(editor->child_editor, nullptr) << entry.row << " " << entry.column;
            EXPECT_FALSE(editor->is_sub_widget_attached(1)) << entry.row;
            continue;
        }
        ASSERT_NE(shown(*editor), nullptr) << entry.row << " " << entry.column;
        EXPECT_EQ(shown(*editor)->field, entry.field) << entry.row << " " << entry.column;
        EXPECT_TRUE(editor->is_sub_widget_attached(1, editor->child_editor));
        EXPECT_EQ(editor->child_editor->get_parent_controller(), editor.get());
        // Runs the deletions scheduled in this pass, so the next check sees only its own.
        gui_widget_controller::do_widgets_per_frame();
    }
}

TEST_F(property_editor, FactoryAnsweringNullLeavesThePlaceholderEmpty)
{
    s_factory_answers_null = true;
    std::unique_ptr<gui_property_table_controller> editor(make(describe_with_factories, nullptr, &single));
    editor->content.select_cell(1, row_named(editor->content, "Count"));
    // The factory was asked once, with the selected field, even though it answered null.
    EXPECT_EQ(s_made, std::vector<void*>{&single.count});
    EXPECT_EQ(editor->child_editor, nullptr);
    EXPECT_FALSE(editor->is_sub_widget_attached(1));
}

TEST_F(property_editor, ContentMessagesSendOnePostcardEach)
{
    std::unique_ptr<gui_property_table_controller> editor(make(describe_with_factories, nullptr, &single));
    // Each pair maps a content message to the postcard it should send; message 9 maps to 0,
    // meaning no postcard.
    const long sent[][2] = {
        {gui_prop_msg_will_store, 12}, {gui_prop_msg_stored, 13}, {gui_prop_msg_refused, 14}, {9, 0}};
    for (const auto& entry : sent)
    {
        box.received.clear();
        editor->content.BroadcastMessage(entry[0], 0);
        EXPECT_EQ(box.received, entry[1] != 0 ? std::vector<long>{entry[1]} : std::vector<long>{})
            << entry[0];
    }
    // A stored value through the table brackets itself with the first two.
    box.received.clear();
    pnl_cell_content cell;
    const int row = row_named(editor->content, "Count");
    editor->content.get_nth_cell(1, row, cell);
    cell.int_value = single.count + 5;
    const int expected = cell.int_value;
    editor->content.set_nth_cell(1, row, cell);
    EXPECT_EQ(single.count, expected);
    EXPECT_EQ(box.received, (std::vector<long>{12, 13}));
}

TEST_F(property_editor, PermanentRowKeepsItsSubEditorUntilTheCountChanges)
{
    int perma = 1;
    // A permanent row makes the Weight sub-editor for element 0 at construction.
    std::unique_ptr<gui_property_table_controller> editor(make(describe_array, &perma, &list));
    ASSERT_NE(shown(*editor), nullptr) << "made at construction";
    EXPECT_EQ(shown(*editor)->field, &list.parts[0].weight);
    gui_widget_controller* first = editor->child_editor;

    editor->content.select_cell(2, row_named(editor->content, "Count"));
    EXPECT_EQ(editor->child_editor, first) << "other rows never replace it";

    editor->pre_per_frame(); // the first frame sees the count for the first time
    gui_widget_controller::do_widgets_per_frame();
    gui_widget_controller* second = editor->child_editor;
    editor->pre_per_frame();
    // The same count keeps the current sub-editor.
    EXPECT_EQ(editor->child_editor, second) << "an unchanged count leaves it";

    // Removing the first element changes the count from 3 to 2, so the next frame remakes the
    // sub-editor for the new first element.
    list.parts.erase(list.parts.begin());
    editor->pre_per_frame();
    ASSERT_NE(shown(*editor), nullptr);
    EXPECT_EQ(shown(*editor)->field, &list.parts[0].weight);
    EXPECT_TRUE(editor->is_sub_widget_attached(1, editor->child_editor));
}

TEST_F(property_editor, ShrinkingArrayClearsASelectionPastTheElements)
{
    std::unique_ptr<gui_property_table_controller> editor(make(describe_array, nullptr, &list));
    editor->pre_per_frame();
    // Column 3 is element 2, the last of three; after the pop only two remain.
    editor->content.select_cell(3, row_named(editor->content, "Count"));
    ASSERT_NE(shown(*editor), nullptr);
    list.parts.pop_back();
    editor->pre_per_frame();
    // The selection past the last element is cleared, its sub-editor goes, and the table still
    // shows the same content.
    EXPECT_EQ(editor->content.sel_row, nullptr);
    EXPECT_EQ(editor->child_editor, nullptr);
    EXPECT_EQ(table_of(*editor)->content, &editor->content);
}

} // namespace
