// labels: unit
#include "core/GUI/gui_hierarchy_contents.h"
#include "external/WIN/WIN_keys.h"
#include "tests/gui/data_editor_samples_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Four distinct ids, so the log can tell a selection from each postcard; the third postcard's id
// lets a test check that it never arrives.
const long k_sel_msg = 55;
const long k_pre_msg = 100;
const long k_post_msg = 101;
const long k_extra_msg = 102;

// Records the selection broadcasts (decoding their record during the call) and the change postcards with
// the tree and the row count seen at that moment.
class hierarchy_log : public UTL_listener
{
public:
    // Any message other than the selection is taken as a change postcard and snapshots the tree
    // text and the row count, so a test sees the state at the pre postcard and at the post
    // postcard. The row count is -1 while contents is unset.
    void ReceiveMessage(long message, long parameter) override
    {
        if (message == k_sel_msg)
        {
            const auto* record = reinterpret_cast<const gui_hierarchy_selection*>(parameter);
            selections.push_back(*record);
            return;
        }
        changes.push_back(message);
        trees.push_back(sample_tree_text(*root));
        row_counts.push_back(contents != nullptr ? contents->get_num_rows() : -1);
    }
    // Empties all four lists together, so that changes, trees and row_counts stay index-aligned.
    void clear()
    {
        selections.clear();
        changes.clear();
        trees.clear();
        row_counts.clear();
    }
    // root must be set before any change postcard arrives, since ReceiveMessage reads it without a
    // check.
    sample_node* root = nullptr;
    gui_hierarchy_contents* contents = nullptr;
    std::vector<gui_hierarchy_selection> selections;
    std::vector<long> changes;
    std::vector<std::string> trees;
    std::vector<int> row_counts;
};

// Counts row or column count notifications, which tells a rebuild of the rows apart from a change
// to one cell.
class count_view : public pnl_content_view
{
public:
    void notify_content_gone(pnl_table_content*) override {}
    void notify_row_col_count_changed() override { ++changes; }
    int changes = 0;
};

class hierarchy : public testing::Test
{
protected:
    // The members are built in declaration order, so tree and log already exist when contents
    // stores their addresses. The tree is filled only in SetUp.
    hierarchy()
        : contents(&tree.root, &g_sample_group_info, k_sel_msg, UTL_postcard(&log, k_pre_msg, 0),
                   UTL_postcard(&log, k_post_msg, 0), UTL_postcard(&log, k_extra_msg, 0))
    {
    }
    // The order matters: handlers are registered before rebuild_cache, so the first rows come from
    // the filled tree (without handlers there are no rows). The Option key is cleared so that
    // toggles start without it.
    void SetUp() override
    {
        sample_tree_fill(tree);
        log.root = &tree.root;
        log.contents = &contents;
        sample_tree_register(&contents, &tree);
        contents.AddListener(&log);
        contents.subscribe(&view);
        contents.rebuild_cache();
        WIN_process_modifier_keys().linkey_optn = 0;
    }
    // view is destroyed before contents, in reverse declaration order, so it is unsubscribed here
    // while both still exist.
    void TearDown() override
    {
        contents.unsubscribe(&view);
        WIN_process_modifier_keys().linkey_optn = 0;
    }

    pnl_cell_content cell(int column, int row)
    {
        pnl_cell_content out;
        contents.get_nth_cell(column, row, out);
        return out;
    }
    // Rows are numbered from the bottom, so walking from the last row down to 0 reads top-down:
    // with 3 rows, row 2 is "lights" and row 0 is "props".
    std::vector<std::string> names_top_down()
    {
        std::vector<std::string> names;
        for (int row = contents.get_num_rows() - 1; row >= 0; --row)
            names.push_back(cell(1, row).text_value);
        return names;
    }
    // Returns -1 for a node that is not shown, such as the child of a closed group.
    int row_of(std::string const& name)
    {
        for (int row = 0; row < contents.get_num_rows(); ++row)
            if (cell(1, row).text_value == name)
                return row;
        return -1;
    }
    // The name must be shown; otherwise row_of gives -1.
    void open(std::string const& name) { contents.disclose_cell(1, row_of(name)); }
    // The log is cleared after selecting, so a test sees only what its command caused.
    void select(std::string const& name)
    {
        contents.select_cell(1, row_of(name));
        log.clear();
    }
    // The order is add, delete, duplicate, up, down, the same as enabling_case's vector.
    std::vector<bool> enabled()
    {
        return {contents.can_add_now(), contents.can_delete_now(), contents.can_dupe_now(),
                contents.can_up_now(), contents.can_down_now()};
    }

    sample_tree tree;
    hierarchy_log log;
    gui_hierarchy_contents contents;
    count_view view;
};

TEST_F(hierarchy, RowsShowTheOpenPartsOfTheTreeTopDown)
{
    // Groups start closed, so only the top level shows.
    EXPECT_EQ(names_top_down(), (std::vector<std::string>{"lights", "ground", "props"}));
    EXPECT_EQ(contents.get_num_columns(), 2);
    EXPECT_EQ(contents.get_nth_header(0), "Name");
    EXPECT_EQ(contents.get_nth_header(1), "Name");

    open("props");
    EXPECT_EQ(names_top_down(),
              (std::vector<std::string>{"lights", "ground", "props", "crate", "barrel", "fence"}));
    const pnl_cell_content props = cell(1, row_of("props"));
    EXPECT_EQ(props.has_disclosure, 1);
    EXPECT_EQ(props.keeps_disclosure_room, 0);
    EXPECT_EQ(props.can_disclose, 1);
    EXPECT_EQ(props.is_disclosed, 1);
    EXPECT_EQ(props.indent_level, 0);
    EXPECT_EQ(props.can_edit, 1);
    EXPECT_EQ(props.can_select, 1);
    const pnl_cell_content crate = cell(1, row_of("crate"));
    EXPECT_EQ(crate.indent_level, 1);
    EXPECT_EQ(crate.has_disclosure, 0);
    EXPECT_EQ(crate.keeps_disclosure_room, 1) << "a leaf's name lines up with its sibling groups'";
    EXPECT_EQ(cell(1, row_of("lights")).is_disclosed, 0);

    // The toggle cell reads the node's flag each time, with no rebuild needed.
    sample_find(tree.root, "barrel")->visible = 0;
    const pnl_cell_content toggle = cell(0, row_of("barrel"));
    EXPECT_EQ(toggle.type, pnl_cell_eyeball);
    EXPECT_EQ(toggle.int_value, 0);
    EXPECT_EQ(toggle.can_edit, 1);
    EXPECT_EQ(cell(0, row_of("crate")).int_value, 1);
}

// With no type registered there are no rows; registering only set_name still gives none and offers
// no add.
TEST(hierarchy_without_handlers, ShowsNoRows)
{
    sample_tree tree;
    sample_tree_fill(tree);
    const UTL_postcard none(nullptr, 0, 0);
    gui_hierarchy_contents unregistered(&tree.root, &g_sample_group_info, 1, none, none, none);
    unregistered.rebuild_cache();
    EXPECT_EQ(unregistered.get_num_rows(), 0);

    gui_hierarchy_contents uncounted(&tree.root, &g_sample_group_info, 1, none, none, none);
    gui_hierarchy_cbs cbs;
    cbs.set_name = [](void*, const std::string&, void*) {};
    uncounted.register_type(&g_sample_group_info, cbs, nullptr);
    uncounted.rebuild_cache();
    EXPECT_EQ(uncounted.get_num_rows(), 0);
    EXPECT_FALSE(uncounted.can_add_now());
}

TEST_F(hierarchy, SelectionIsBroadcastWithTheObjectAndItsType)
{
    contents.select_cell(0, row_of("ground"));
    ASSERT_EQ(log.selections.size(), 1u);
    EXPECT_EQ(log.selections[0].object, static_cast<void*>(sample_find(tree.root, "ground")));
    EXPECT_EQ(log.selections[0].type, &g_sample_item_info);
    EXPECT_EQ(cell(1, row_of("ground")).is_selected, 1);
    EXPECT_EQ(cell(0, row_of("ground")).is_selected, 1);
    EXPECT_EQ(cell(1, row_of("props")).is_selected, 0);
    // Selecting the same object through the other column broadcasts nothing new.
    contents.select_cell(1, row_of("ground"));
    EXPECT_EQ(log.selections.size(), 1u);

    // A change made by other means: the owner rebuilds, and the vanished selection is cleared once.
    tree.root.children.erase(tree.root.children.begin() + 1);
    // The rebuild finds the selected node gone and broadcasts a null object and type once.
    contents.rebuild_cache();
    ASSERT_EQ(log.selections.size(), 2u);
    EXPECT_EQ(log.selections[1].object, nullptr);
    EXPECT_EQ(log.selections[1].type, nullptr);
    EXPECT_EQ(contents.sel, nullptr);
}

struct enabling_case
{
    const char* select; // empty: nothing selected
    std::vector<bool> add_delete_dupe_up_down;
};

TEST_F(hierarchy, CommandsAreOfferedOnlyWhereTheyCanRun)
{
    open("props");
    open("lights");
    // Worked case: "ground" is an item, so add is off, and it is locked, so delete is off; it can
    // be duplicated and has neighbours on both sides. "crate", a first child, cannot go up;
    // "moon", a last child, cannot go down.
    const enabling_case cases[] = {
        {"", {true, false, false, false, false}},     {"lights", {true, true, true, false, true}},
        {"ground", {false, false, true, true, true}}, // an item: no children, and locked
        {"props", {true, true, true, true, false}},   {"crate", {false, true, true, false, true}},
        {"barrel", {false, true, true, true, true}},  {"moon", {false, true, true, true, false}},
    };
    for (enabling_case const& c : cases)
    {
        SCOPED_TRACE(c.select);
        if (*c.select == 0)
            contents.set_sel(nullptr, nullptr);
        else
            select(c.select);
        EXPECT_EQ(enabled(), c.add_delete_dupe_up_down);
    }
    // Once adds are refused, add and duplicate are disabled, and calling them anyway sends no
    // postcard and leaves the tree text unchanged.
    tree.adds_allowed = false;
    select("lights");
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, false, false, true}));
    contents.do_add_now();
    contents.do_dupe_now();
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(sample_tree_text(tree.root), "lights[sun,moon],ground,props[crate,barrel,fence]");
}

TEST_F(hierarchy, AddingToTheRootSelectsTheNewChildBetweenTheTwoPostcards)
{
    contents.do_add_now();
    EXPECT_EQ(sample_tree_text(tree.root), "lights[sun,moon],ground,props[crate,barrel,fence],new 1");
    EXPECT_EQ(log.changes, (std::vector<long>{k_pre_msg, k_post_msg}));
    EXPECT_EQ(log.trees[0], "lights[sun,moon],ground,props[crate,barrel,fence]");
    EXPECT_EQ(log.trees[1], sample_tree_text(tree.root));
    // Both snapshots see 3 rows: the rows are rebuilt only after the post postcard.
    EXPECT_EQ(log.row_counts, (std::vector<int>{3, 3})); // rows are rebuilt after the postcard
    ASSERT_EQ(log.selections.size(), 1u);
    EXPECT_EQ(log.selections[0].object, static_cast<void*>(sample_find(tree.root, "new 1")));
    EXPECT_EQ(contents.sel_type, &g_sample_item_info);
    EXPECT_EQ(names_top_down().back(), "new 1");
    EXPECT_EQ(cell(1, row_of("new 1")).is_selected, 1);
}

// The new child under the closed "lights" is first selected, then cleared because it has no row,
// so two selections are heard.
TEST_F(hierarchy, AChildAddedUnderAClosedGroupIsNotShownAndTheSelectionEmpties)
{
    select("lights");
    contents.do_add_now();
    EXPECT_EQ(sample_child_names(*sample_find(tree.root, "lights")),
              (std::vector<std::string>{"sun", "moon", "new 1"}));
    ASSERT_EQ(log.selections.size(), 2u);
    EXPECT_EQ(log.selections[0].object, static_cast<void*>(sample_find(tree.root, "new 1")));
    EXPECT_EQ(log.selections[1].object, nullptr);
    EXPECT_EQ(contents.sel, nullptr);
    EXPECT_EQ(row_of("new 1"), -1);
}

// With new_children_first the tree inserts at the front, so the selection must be the node found
// there, not the one at the old end.
TEST_F(hierarchy, NewChildrenGetTheTypeOfWhereTheyActuallyWent)
{
    tree.new_children_first = true;
    contents.do_add_now();
    EXPECT_EQ(sample_child_names(tree.root),
              (std::vector<std::string>{"new 1", "lights", "ground", "props"}));
    EXPECT_EQ(contents.sel, static_cast<void*>(tree.root.children[0].get()));
    EXPECT_EQ(contents.sel_type, &g_sample_item_info);

    // The child count before the change names "props", a group, once the copy went first.
    select("ground");
    // The duplicate of "ground" also goes first, ahead of "new 1".
    contents.do_dupe_now();
    EXPECT_EQ(sample_child_names(tree.root),
              (std::vector<std::string>{"ground copy", "new 1", "lights", "ground", "props"}));
    EXPECT_EQ(contents.sel, static_cast<void*>(tree.root.children[0].get()));
    EXPECT_EQ(contents.sel_type, &g_sample_item_info);
    // The copy of an item is an item, so it has no disclosure triangle.
    EXPECT_EQ(cell(1, row_of("ground copy")).has_disclosure, 0);
}

TEST_F(hierarchy, DuplicateCopiesTheSelectedChildAndSelectsTheCopy)
{
    open("lights");
    select("sun");
    contents.do_dupe_now();
    EXPECT_EQ(sample_child_names(*sample_find(tree.root, "lights")),
              (std::vector<std::string>{"sun", "moon", "sun copy"}));
    EXPECT_EQ(log.changes, (std::vector<long>{k_pre_msg, k_post_msg}));
    EXPECT_EQ(log.trees[0], "lights[sun,moon],ground,props[crate,barrel,fence]");
    EXPECT_EQ(contents.sel, static_cast<void*>(sample_find(tree.root, "sun copy")));
    EXPECT_EQ(contents.sel_type, &g_sample_item_info);
    EXPECT_NE(row_of("sun copy"), -1);
}

TEST_F(hierarchy, DeletingClearsTheSelectionOnce)
{
    open("props");
    select("barrel");
    // Deleting "barrel" brackets the change with both postcards and clears the selection with a
    // single broadcast.
    contents.do_delete_now();
    EXPECT_EQ(sample_tree_text(tree.root), "lights[sun,moon],ground,props[crate,fence]");
    EXPECT_EQ(log.changes, (std::vector<long>{k_pre_msg, k_post_msg}));
    EXPECT_EQ(log.trees[0], "lights[sun,moon],ground,props[crate,barrel,fence]");
    ASSERT_EQ(log.selections.size(), 1u);
    EXPECT_EQ(log.selections[0].object, nullptr);
    EXPECT_EQ(row_of("barrel"), -1);

    select("ground");
    // "ground" is locked, so deleting it changes nothing and sends no postcard.
    contents.do_delete_now();
    EXPECT_TRUE(log.changes.empty());
    EXPECT_NE(row_of("ground"), -1);
}

TEST_F(hierarchy, UpAndDownSwapNeighboursAndKeepTheSelection)
{
    open("props");
    struct move_case
    {
        bool up;
        const char* after; // the props' children afterwards
        bool changed;
    };
    // Traced from crate,barrel,fence: up gives barrel,crate,fence; another up at the top is
    // refused; down twice gives crate,barrel,fence and then crate,fence,barrel; a last down at the
    // bottom is refused.
    const move_case moves[] = {
        {true, "barrel,crate,fence", true},   {true, "barrel,crate,fence", false},
        {false, "crate,barrel,fence", true},  {false, "crate,fence,barrel", true},
        {false, "crate,fence,barrel", false},
    };
    select("barrel");
    sample_node* barrel = sample_find(tree.root, "barrel");
    for (move_case const& m : moves)
    {
        SCOPED_TRACE(m.after);
        log.clear();
        if (m.up)
            contents.do_up_now();
        else
            contents.do_down_now();
        std::string names;
        for (std::string const& name : sample_child_names(*sample_find(tree.root, "props")))
            names += (names.empty() ? "" : ",") + name;
        EXPECT_EQ(names, m.after);
        // A move that happens sends exactly the pre and post postcards; a refused one sends none.
        EXPECT_EQ(log.changes.size(), m.changed ? 2u : 0u);
        EXPECT_EQ(contents.sel, static_cast<void*>(barrel));
        EXPECT_EQ(contents.sel_type, &g_sample_item_info);
        // Moving keeps the same selected object, so no selection is broadcast.
        EXPECT_TRUE(log.selections.empty());
    }
    EXPECT_EQ(names_top_down(),
              (std::vector<std::string>{"lights", "ground", "props", "crate", "fence", "barrel"}));
}

TEST_F(hierarchy, RenamingRebuildsTheRowsAndKeepsTheSelection)
{
    select("ground");
    view.changes = 0;
    pnl_cell_content name = cell(1, row_of("ground"));
    name.text_value = "terrain";
    // Writing new text into the name cell renames the node; the rows are rebuilt once and the
    // selection follows the object, now "terrain".
    contents.set_nth_cell(1, row_of("ground"), name);
    EXPECT_EQ(log.changes, (std::vector<long>{k_pre_msg, k_post_msg}));
    EXPECT_EQ(log.trees[0], "lights[sun,moon],ground,props[crate,barrel,fence]");
    EXPECT_EQ(log.trees[1], "lights[sun,moon],terrain,props[crate,barrel,fence]");
    EXPECT_EQ(view.changes, 1);
    EXPECT_EQ(names_top_down(), (std::vector<std::string>{"lights", "terrain", "props"}));
    EXPECT_EQ(contents.sel, static_cast<void*>(sample_find(tree.root, "terrain")));
    EXPECT_TRUE(log.selections.empty());
}

TEST_F(hierarchy, TheToggleCarriesTheOptionKeyAndLeavesTheRowsAlone)
{
    for (int option : {0, 1})
    {
        SCOPED_TRACE(option);
        WIN_process_modifier_keys().linkey_optn = option;
        log.clear();
        view.changes = 0;
        sample_node* props = sample_find(tree.root, "props");
        const int before = props->visible;
        // Writing the cell back unchanged still flips the flag and passes on the Option key. It
        // sends the pre and post postcards but rebuilds no rows.
        contents.set_nth_cell(0, row_of("props"), cell(0, row_of("props")));
        EXPECT_EQ(props->visible, before != 0 ? 0 : 1);
        EXPECT_EQ(tree.last_option_key, option);
        EXPECT_EQ(log.changes, (std::vector<long>{k_pre_msg, k_post_msg}));
        EXPECT_EQ(view.changes, 0);
    }
    // The third postcard is never sent by a toggle.
    EXPECT_EQ(std::count(log.changes.begin(), log.changes.end(), k_extra_msg), 0);
}

} // namespace
