// labels: unit
#include "core/GUI/gui_hierarchy_contents.h"
#include "core/GUI/gui_property_table.h"
#include "core/GUI/pnl_table.h"
#include "core/legacy_widgets/butn_focus.h"
#include "tests/gui/data_editor_samples_fixture.h"
#include "tests/gui/table_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Keeps every message the content broadcasts, in order and ignoring the parameter, so a test can
// compare the whole sequence at once.
class message_log : public UTL_listener
{
public:
    void ReceiveMessage(long message, long) override { messages.push_back(message); }
    std::vector<long> messages;
};

// The real table over the data editors' contents: two columns of 100, rows of 18 from the bottom.
class editors_in_table : public table_bench
{
protected:
    // The table is destroyed before table_bench::TearDown runs, rather than by the fixture's
    // destructor, which would run after it.
    void TearDown() override
    {
        table.reset();
        table_bench::TearDown();
    }
    // The height is 18 per row, so every row fits without scrolling: 5 rows give a table 90 high.
    // rebuild_columns gets the same 200 as the bounds' width.
    void show(pnl_table_content* content)
    {
        table = std::make_unique<pnl_table>(content, 18.0f, nullptr, false);
        for (int column = 0; column < 2; ++column)
            table->set_column_width(column, 100.0f, 0.0f);
        const int height = 18 * content->get_num_rows();
        table->set_bounds(0, 0, 200, height);
        table->rebuild_columns(200.0f);
    }
    // Aims at the middle of the cell, with rows counted from the bottom: column 1, row 2 gives x =
    // 150, y = 45. A press then a release makes one click.
    void click(int column, int row)
    {
        table->click_down(100.0f * float(column) + 50.0f, 18.0f * float(row) + 9.0f, 0, 1);
        table->click_up(100.0f * float(column) + 50.0f, 18.0f * float(row) + 9.0f, 0);
    }
    // Each byte goes in as one key-down; reading through unsigned char keeps bytes above 127 from
    // becoming negative key codes.
    void type(const std::string& text)
    {
        for (unsigned char c : text)
            table->handle_key(c, 0, KEY_FLAG_DOWN);
    }
    // Returns the first row whose cell in that column reads name, or -1 when no shown row does.
    static int row_named(pnl_table_content& content, int column, std::string const& name)
    {
        for (int row = 0; row < content.get_num_rows(); ++row)
        {
            pnl_cell_content cell;
            content.get_nth_cell(column, row, cell);
            if (cell.text_value == name)
                return row;
        }
        return -1;
    }

    std::unique_ptr<pnl_table> table;
};

TEST_F(editors_in_table, ANameClickSelectsTheValueAndTypingStoresIt)
{
    sample_part part = sample_part_make(0);
    gui_property_table_content content;
    message_log log;
    sample_part_describe(&content);
    content.set_data(&part);
    content.AddListener(&log);
    show(&content);

    const int count = row_named(content, 0, "Count");
    // Clicking the name moves the selection to column 1, the value column, with a single selection
    // message.
    click(0, count);
    EXPECT_EQ(log.messages, (std::vector<long>{gui_prop_msg_selection}));
    EXPECT_EQ(content.sel_col, 1);

    // A second click, now on the selected value cell, opens the editor with the stored value as
    // its text.
    click(1, count);
    ASSERT_TRUE(table->is_editing);
    EXPECT_EQ(table->edit_text, std::to_string(part.count));
    type("42");
    // Key 13, a carriage return, commits the edit; the store is bracketed by the will-store and
    // stored messages.
    table->handle_key(13, 0, KEY_FLAG_DOWN);
    EXPECT_EQ(part.count, 42);
    EXPECT_EQ(log.messages,
              (std::vector<long>{gui_prop_msg_selection, gui_prop_msg_will_store, gui_prop_msg_stored}));
}

TEST_F(editors_in_table, AHierarchyNameIsEditedInItsCell)
{
    sample_tree tree;
    sample_tree_fill(tree);
    message_log log;
    const UTL_postcard pre(&log, 100, 0);
    const UTL_postcard post(&log, 101, 0);
    // 7 is the selection message; the third postcard reuses pre.
    gui_hierarchy_contents contents(&tree.root, &g_sample_group_info, 7, pre, post, pre);
    sample_tree_register(&contents, &tree);
    contents.rebuild_cache();
    contents.AddListener(&log);
    show(&contents);

    const int ground = row_named(contents, 1, "ground");
    // The first click selects the name; a second click on the selected name opens its editor.
    click(1, ground);
    EXPECT_EQ(contents.sel, static_cast<void*>(sample_find(tree.root, "ground")));
    click(1, ground);
    ASSERT_TRUE(table->is_editing);
    type("terrain");
    table->handle_key(13, 0, KEY_FLAG_DOWN);
    EXPECT_EQ(sample_child_names(tree.root), (std::vector<std::string>{"lights", "terrain", "props"}));
    // 7 is the selection broadcast, then 100 and 101 bracket the rename.
    EXPECT_EQ(log.messages, (std::vector<long>{7, 100, 101}));
    // Renaming leaves the node in its place, so its row does not move.
    EXPECT_EQ(row_named(contents, 1, "terrain"), ground);
}

} // namespace
