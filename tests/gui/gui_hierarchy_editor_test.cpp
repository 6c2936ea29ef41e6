// labels: unit
// The hierarchy editor over the sample tree, laid out and driven through its own widgets: the buttons in
// their order, each enabled only while its command can run, pressing them, the visibility toggle with and
// without the Option key, the selection heard by the caller's listener and re-reading the tree on any
// message of the watched broadcaster.
#include "core/GUI/gui_hierarchy_editor.h"

#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_scroller.h"
#include "external/WIN/WIN_keys.h"
#include "tests/gui/data_editor_samples_fixture.h"
#include "tests/gui/layout_support.h"
#include "tests/gui/table_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

const long k_sel_msg = 71;
const long k_pre_msg = 200;
const long k_post_msg = 201;
const long k_extra_msg = 202;
const int k_ids[5] = {2, 1, 3, 4, 5}; // left to right

// The selections heard (object names, "" when cleared) and the change postcards.
class editor_log : public UTL_listener
{
public:
    void ReceiveMessage(long message, long parameter) override
    {
        if (message == k_sel_msg)
        {
            const auto* record = reinterpret_cast<const gui_hierarchy_selection*>(parameter);
            selections.push_back(record->object ? static_cast<sample_node*>(record->object)->name : "");
            return;
        }
        changes.push_back(message);
    }
    std::vector<std::string> selections;
    std::vector<long> changes;
};

// Where a node sits: its parent and index, found by walking the tree.
bool find_parent(sample_node& from, sample_node const* target, sample_node*& parent, int& index)
{
    for (size_t i = 0; i < from.children.size(); ++i)
    {
        if (from.children[i].get() == target)
        {
            parent = &from;
            index = int(i);
            return true;
        }
        if (find_parent(*from.children[i], target, parent, index))
            return true;
    }
    return false;
}

class hierarchy_editor : public table_bench
{
protected:
    void SetUp() override
    {
        table_bench::SetUp();
        scroll_sheets();
        sheet("dg_pushbutton.png", 24, 6 * 20);
        sample_tree_fill(tree);
        WIN_process_modifier_keys().linkey_optn = 0;
        make(&log, &watched);
    }
    void TearDown() override
    {
        editor.reset();
        WIN_process_modifier_keys().linkey_optn = 0;
        table_bench::TearDown();
    }
    void make(UTL_listener* listener, UTL_broadcaster* broadcaster)
    {
        editor.reset(
            gui_make_hierarchy_editor(sample_tree_register, &tree, &tree.root, &g_sample_group_info, listener,
                                      k_sel_msg, broadcaster, UTL_postcard(&log, k_pre_msg, 0),
                                      UTL_postcard(&log, k_post_msg, 0), UTL_postcard(&log, k_extra_msg, 0)));
        lay_out(editor->get_root_widget(), k_window);
    }
    gui_action_button* button(int id)
    {
        return dynamic_cast<gui_action_button*>(editor->get_root_widget()->findByID(id));
    }
    void press(gui_widget* w, float x, float y)
    {
        w->click_down(x, y, 0, 1);
        w->click_up(x, y, 0);
        lay_out(editor->get_root_widget(), k_window);
    }
    void press_button(int id)
    {
        const box_t b = box_of(button(id));
        press(button(id), float(b[0] + b[2]) / 2, float(b[1] + b[3]) / 2);
    }
    int row_of(std::string const& name)
    {
        gui_hierarchy_contents& c = editor->contents;
        for (int row = 0; row < c.get_num_rows(); ++row)
            if (static_cast<sample_node*>(c.rows[size_t(row)].object)->name == name)
                return row;
        return -1;
    }
    void click_cell(int column, std::string const& name)
    {
        const int row = row_of(name);
        ASSERT_GE(row, 0) << name;
        float cell[4];
        editor->table->get_cell_bounds(row, column, cell);
        // The name away from a group's disclosure triangle; the visibility toggle near its left edge.
        const float x = column == 1 ? (cell[0] + cell[2]) / 2 : cell[0] + 5;
        press(editor->table, x, (cell[1] + cell[3]) / 2);
    }
    std::vector<bool> buttons_enabled()
    {
        std::vector<bool> out;
        for (int id : k_ids)
            out.push_back(button(id)->is_enabled() != 0);
        return out;
    }
    // What each button should offer, read from the tree itself: add under a group (the root when nothing
    // is selected), delete what is not locked, duplicate while its parent takes children, up and down
    // while a neighbour is there.
    std::vector<bool> expected_enabled(sample_node* selected)
    {
        if (selected == nullptr)
            return {tree.adds_allowed, false, false, false, false};
        sample_node* parent = nullptr;
        int index = -1;
        EXPECT_TRUE(find_parent(tree.root, selected, parent, index));
        const int count = int(parent->children.size());
        return {selected->is_group && tree.adds_allowed, !selected->locked, tree.adds_allowed, index > 0,
                index < count - 1};
    }

    static constexpr box_t k_window = {0, 0, 400, 300};
    sample_tree tree;
    editor_log log;
    UTL_broadcaster watched;
    std::unique_ptr<gui_hierarchy_controller> editor;
};

} // namespace

// The row of buttons, from left to right: add, delete, duplicate, up and down, with their labels; the table
// below shows the tree's top level.
TEST_F(hierarchy_editor, ButtonsStandInTheirOrderUnderTheTable)
{
    const char* labels[5] = {"+", "-", "+", "^", "V"};
    int previous_right = -1;
    for (int k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(k_ids[k]);
        gui_action_button* b = button(k_ids[k]);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b->parent->debug_name().find(" btns "), std::string::npos);
        EXPECT_GE(box_of(b)[0], previous_right);
        previous_right = box_of(b)[2];
        EXPECT_LE(box_of(b)[3], box_of(editor->table)[1]) << "below the rows";
        EXPECT_EQ(b->phase_label[0], labels[k]);
        EXPECT_EQ(b->phase_label[4], labels[k]);
        EXPECT_EQ(b->image_res, "dg_pushbutton.png");
    }
    EXPECT_EQ(editor->get_name(), "hierarchy");
    EXPECT_EQ(editor->table->row_height, 18.0f);
    EXPECT_TRUE(editor->table->indent_all_columns);
    EXPECT_EQ(editor->table->col_width, (std::vector<float>{15, 100}));
    EXPECT_NE(dynamic_cast<gui_scroller*>(editor->table->parent), nullptr);
    EXPECT_EQ(editor->contents.get_num_rows(), 3);
}

// Each button is enabled exactly while its command can run on the selection made in the table.
TEST_F(hierarchy_editor, ButtonsAreEnabledOnlyWhileTheirCommandCanRun)
{
    const char* selections[] = {"lights", "ground", "props", ""};
    for (bool adds : {true, false})
    {
        tree.adds_allowed = adds;
        for (const char* name : selections)
        {
            SCOPED_TRACE(testing::Message() << name << " adds " << adds);
            if (*name)
                click_cell(1, name);
            else
                editor->contents.set_sel(nullptr, nullptr);
            sample_node* selected = *name ? sample_find(tree.root, name) : nullptr;
            EXPECT_EQ(editor->contents.sel, selected);
            EXPECT_EQ(buttons_enabled(), expected_enabled(selected));
        }
    }
    EXPECT_TRUE(editor->is_button_enabled(0));
    EXPECT_TRUE(editor->is_button_enabled(6));
}

// A node added with the add button goes to the end of the root and is selected; the up button moves it
// above its neighbour; both changes are bracketed by the caller's postcards.
TEST_F(hierarchy_editor, AddedNodeMovesUpWithTheButtons)
{
    const std::string before = sample_tree_text(tree.root);
    press_button(2);
    ASSERT_EQ(tree.root.children.size(), 4u);
    sample_node* made = tree.root.children.back().get();
    EXPECT_EQ(editor->contents.sel, made);
    EXPECT_EQ(log.selections.back(), made->name);
    EXPECT_EQ(editor->contents.get_num_rows(), 4);
    EXPECT_EQ(row_of(made->name), 0) << "the last child is the lowest row";

    press_button(4);
    EXPECT_EQ(tree.root.children[2].get(), made);
    EXPECT_EQ(tree.root.children[3]->name, "props");
    EXPECT_EQ(row_of(made->name), 1);
    EXPECT_EQ(editor->contents.sel, made);
    EXPECT_EQ(buttons_enabled(), expected_enabled(made));

    press_button(5);
    press_button(1);
    EXPECT_EQ(sample_tree_text(tree.root), before);
    EXPECT_EQ(log.changes, (std::vector<long>{k_pre_msg, k_post_msg, k_pre_msg, k_post_msg, k_pre_msg,
                                              k_post_msg, k_pre_msg, k_post_msg}));
    EXPECT_EQ(buttons_enabled(), expected_enabled(nullptr));
}

// A disabled button's press runs nothing; an unknown command id does nothing.
TEST_F(hierarchy_editor, RefusedCommandsChangeNothing)
{
    click_cell(1, "ground");
    log.changes.clear();
    for (int id : {1, 0, 9})
        editor->btn_command_received(id); // ground is locked
    press_button(1);
    EXPECT_TRUE(log.changes.empty());
    EXPECT_NE(sample_find(tree.root, "ground"), nullptr);
}

// The visibility cell toggles the node and hands the toggle whether Option is held.
TEST_F(hierarchy_editor, VisibilityToggleCarriesTheOptionKey)
{
    for (int option : {0, 1, 0})
    {
        SCOPED_TRACE(option);
        WIN_process_modifier_keys().linkey_optn = option;
        sample_node* ground = sample_find(tree.root, "ground");
        const int was = ground->visible;
        click_cell(0, "ground");
        EXPECT_EQ(ground->visible, was ? 0 : 1);
        EXPECT_EQ(tree.last_option_key, option);
    }
}

// Any message of the watched broadcaster reads the tree again; a selection whose object went is cleared
// and the caller hears it.
TEST_F(hierarchy_editor, WatchedMessagesRereadTheTree)
{
    click_cell(1, "props");
    log.selections.clear();
    tree.root.children.pop_back(); // gone behind the editor's back
    watched.BroadcastMessage(12345, 0);
    EXPECT_EQ(editor->contents.get_num_rows(), 2);
    EXPECT_EQ(editor->contents.sel, nullptr);
    EXPECT_EQ(log.selections, (std::vector<std::string>{""}));
    EXPECT_EQ(buttons_enabled(), expected_enabled(nullptr));

    tree.root.children.push_back(std::make_unique<sample_node>());
    tree.root.children.back()->name = "late";
    watched.BroadcastMessage(0, 7);
    EXPECT_EQ(row_of("late"), 0);
}

// Without a listener or a broadcaster the editor works all the same; a broadcaster destroyed first, or
// after the editor, leaves no dangling registration.
TEST_F(hierarchy_editor, ListenerAndBroadcasterAreOptional)
{
    make(nullptr, nullptr);
    log.selections.clear();
    click_cell(1, "lights");
    EXPECT_TRUE(log.selections.empty());
    EXPECT_EQ(editor->contents.sel, sample_find(tree.root, "lights"));
    press_button(3);
    EXPECT_EQ(tree.root.children.size(), 4u);

    {
        UTL_broadcaster short_lived;
        make(&log, &short_lived);
    }
    watched.BroadcastMessage(1, 0);
    auto other = std::make_unique<UTL_broadcaster>();
    make(&log, other.get());
    editor.reset();
    other->BroadcastMessage(1, 0);
}
