// labels: unit
#include "core/GUI/pnl_table.h"
#include "core/GUI/pnl_table_edit.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_text.h"
#include "tests/gui/table_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Clipboard state behind the two calls given to BTN_set_clipboard; with g_clipboard_serves false a
// put stores nothing and reports failure.
std::string g_clipboard;
bool g_clipboard_serves = true;
bool clipboard_put(const char* text)
{
    if (g_clipboard_serves)
        g_clipboard = text;
    return g_clipboard_serves;
}
// A get succeeds only when there is text, so an empty g_clipboard reads as nothing to paste.
bool clipboard_get(std::string* text)
{
    *text = g_clipboard;
    return !text->empty();
}
// Installed in SetUp and removed in TearDown, so no other test runs with these calls.
const BTN_clipboard_calls k_clipboard = {clipboard_put, clipboard_get};

// Three columns of 100 and two rows of 18 filling the box (0, 0, 300, 36): row 0 is 0..18, row 1 18..36.
class table_input : public table_bench
{
protected:
    // Widths are set before rebuild_columns(300), so the three 100-wide columns fill the 300-wide
    // bounds with no spare width left to hand out.
    void SetUp() override
    {
        table_bench::SetUp();
        BTN_set_clipboard(&k_clipboard);
        g_clipboard.clear();
        g_clipboard_serves = true;
        content = std::make_unique<grid_content>(3, 2);
        table = std::make_unique<pnl_table>(content.get(), 18.0f, nullptr, false);
        for (int column = 0; column < 3; ++column)
            table->set_column_width(column, 100.0f, 0.0f);
        table->set_bounds(0, 0, 300, 36);
        table->rebuild_columns(300.0f);
    }
    // The table goes before its content, and the clipboard calls are removed before the base
    // tear-down runs.
    void TearDown() override
    {
        table.reset();
        content.reset();
        BTN_set_clipboard(nullptr);
        table_bench::TearDown();
    }

    // A press at the middle of a cell, or at x within its row.
    gui_event_result click(int column, int row, int clicks = 1)
    {
        // Example: click(1, 0) presses at (150, 9), the centre of the middle column's top row;
        // clicks goes last, 2 for a double click.
        return table->click_down(100.0f * float(column) + 50.0f, 18.0f * float(row) + 9.0f, 0, clicks);
    }
    gui_event_result click_at(float x, int row, int clicks = 1)
    {
        return table->click_down(x, 18.0f * float(row) + 9.0f, 0, clicks);
    }
    void type(const std::string& text)
    {
        // Each byte goes out as its own key press with no virtual key, so the tests type only
        // ASCII through this helper.
        for (unsigned char c : text)
            table->handle_key(c, 0, KEY_FLAG_DOWN);
    }
    void key(int code_point, int virtual_key, int flags = KEY_FLAG_DOWN)
    {
        table->handle_key(code_point, virtual_key, flags);
    }
    // Both ends start at -1 so that an unset selection reads as (-1, -1).
    std::pair<int, int> selection()
    {
        int start = -1, end = -1;
        table->GetSelection(&start, &end);
        return {start, end};
    }
    pnl_cell_content& cell(int column, int row) { return content->at(column, row); }

    std::unique_ptr<grid_content> content;
    std::unique_ptr<pnl_table> table;
};

TEST_F(table_input, FirstClickSelectsSecondStartsEditingWithAllTextSelected)
{
    cell(1, 0) = make_cell(pnl_cell_text, 1, 1);
    cell(1, 0).text_value = "taxiway";
    // The first press on a cell the content does not report as selected only selects it and keeps
    // the mouse down; no edit starts.
    EXPECT_EQ(click(1, 0), gui_ate_it);
    ASSERT_EQ(content->selected.size(), 1u);
    EXPECT_EQ(content->selected[0], std::make_pair(1, 0));
    EXPECT_FALSE(table->is_editing);
    EXPECT_TRUE(table->mouse_is_down);
    table->click_up(0, 0, 0);
    EXPECT_FALSE(table->mouse_is_down);

    // Now that the content reports the cell as selected, the second press starts the edit instead
    // of selecting again (still one selection) and selects all 7 bytes of the text.
    cell(1, 0).is_selected = 1;
    EXPECT_EQ(click(1, 0), gui_ate_it);
    EXPECT_EQ(content->selected.size(), 1u);
    ASSERT_TRUE(table->is_editing);
    EXPECT_EQ(table->edit_col, 1);
    EXPECT_EQ(table->edit_row, 0);
    EXPECT_EQ(table->edit_text, "taxiway");
    EXPECT_EQ(selection(), std::make_pair(0, 7));
    type("apron"); // typing replaces the selected text
    EXPECT_EQ(table->edit_text, "apron");
}

TEST_F(table_input, UnknownKindsTakeTheClickAndChangeNothing)
{
    // Kind 11 is none of the known kinds, yet the click is still taken.
    cell(1, 1) = make_cell(11, 1);
    cell(1, 1).text_value = "not shown";
    EXPECT_EQ(click(1, 1), gui_ate_it);
    EXPECT_TRUE(content->stored.empty());
    EXPECT_FALSE(table->is_editing);
    EXPECT_FALSE(table->popup_open);
}

struct double_click_case
{
    const char* name;
    int is_selected;
    int can_edit;
    int can_drag;
    bool reaches_double_click;
};

class table_double_click : public table_input, public testing::WithParamInterface<double_click_case>
{
};

// A double click (clicks 2) reaches double_click_cell unless the cell is already selected and also
// editable or draggable; in no case does it call select_cell.
TEST_P(table_double_click, GoesToTheContentWhenTheClickSelects)
{
    const double_click_case& c = GetParam();
    cell(0, 1) = make_cell(pnl_cell_text, c.can_edit, 1, c.can_drag);
    cell(0, 1).is_selected = c.is_selected;
    EXPECT_EQ(click(0, 1, 2), gui_ate_it);
    EXPECT_EQ(content->double_clicked.size(), c.reaches_double_click ? 1u : 0u);
    EXPECT_TRUE(content->selected.empty());
    EXPECT_TRUE(gui_event_dispatcher::drag_focus[0] == nullptr); // a double click never starts a drag
}

INSTANTIATE_TEST_SUITE_P(Cells, table_double_click,
                         testing::Values(double_click_case{"unselected", 0, 1, 1, true},
                                         double_click_case{"selected_read_only", 1, 0, 0, true},
                                         double_click_case{"selected_editable", 1, 1, 0, false},
                                         double_click_case{"selected_draggable", 1, 0, 1, false}),
                         [](const testing::TestParamInfo<double_click_case>& param_info)
                         { return std::string(param_info.param.name); });

TEST_F(table_input, TriangleDisclosesOnlyWhenAllowedAndIsAlwaysConsumed)
{
    for (int can_disclose : {0, 1})
    {
        content->disclosed.clear();
        cell(0, 0) = make_cell(pnl_cell_text, 1, 1);
        cell(0, 0).has_disclosure = 1;
        cell(0, 0).can_disclose = can_disclose;
        cell(0, 0).indent_level = 2;
        // The triangle lies left of 2 x 10 + half the picture's width.
        const float on_triangle = 20.0f + float(k_disclose_w) / 2.0f - 1.0f;
        EXPECT_EQ(click_at(on_triangle, 0), gui_ate_it);
        // The content hears of the disclosure only when can_disclose is 1, yet the click is taken
        // and no mouse-down is kept either way.
        EXPECT_EQ(content->disclosed.size(), size_t(can_disclose));
        EXPECT_TRUE(content->selected.empty()); // not a selecting click
        EXPECT_FALSE(table->mouse_is_down);
    }
}

// A check cell at indentation 1 in column 2: its icon square spans 210 .. 228 (exclusive).
TEST_F(table_input, ToggleCellsChangeOnlyInTheirIconSquare)
{
    // Checks on each side of both edges: 209 and 210 at the left, where 210 is column 2's left
    // edge 200 plus 10 for one indent level; 227.5 and 228 at the right; 290 lies far right in the
    // same cell.
    const struct
    {
        float x;
        bool toggles;
    } cases[] = {{209.0f, false}, {210.0f, true}, {227.5f, true}, {228.0f, false}, {290.0f, false}};
    // The four toggle kinds behave alike: a press in the square stores the cell with int_value
    // flipped from 1 to 0.
    for (int type : {pnl_cell_check, pnl_cell_eyeball, pnl_cell_lock, pnl_cell_link})
        for (const auto& c : cases)
        {
            content->stored.clear();
            cell(2, 1) = make_cell(type, 1);
            cell(2, 1).indent_level = 1;
            cell(2, 1).int_value = 1;
            EXPECT_EQ(click_at(c.x, 1), gui_ate_it);
            ASSERT_EQ(content->stored.size(), c.toggles ? 1u : 0u) << type << " at " << c.x;
            if (c.toggles)
            {
                EXPECT_EQ(content->stored[0].second.int_value, 0);
            }
        }
}

// A press stores the button cell unchanged, int_value 7 kept, but only while can_edit is set; once
// it is cleared, the second press stores nothing.
TEST_F(table_input, ButtonCellSendsItselfBackOnlyWhenEditable)
{
    cell(1, 1) = make_cell(pnl_cell_button, 1);
    cell(1, 1).text_value = "push.png";
    cell(1, 1).int_value = 7;
    click(1, 1);
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].first, std::make_pair(1, 1));
    EXPECT_EQ(content->stored[0].second.int_value, 7);
    cell(1, 1).can_edit = 0;
    click(1, 1);
    EXPECT_EQ(content->stored.size(), 1u);
}

// One way of ending an edit: the kind, the typed text, the key that ends it, and the fields the
// stored cell must carry.
struct commit_case
{
    const char* name;
    int type;
    std::string typed;
    int end_code; // 13 Return, 27 Escape
    int end_key;  // or a virtual key (Enter, keypad Enter)
    bool stores;
    std::string text;
    int int_value;
    float float_value;
};

class table_commit : public table_input, public testing::WithParamInterface<commit_case>
{
};

// The cell starts with text "before", int 99 and float 9.5, so the fields left at those values
// show which one a kind reads the typed text back into.
TEST_P(table_commit, ReturnStoresTheTextReadBackByKindEscapeDropsIt)
{
    const commit_case& c = GetParam();
    cell(0, 0) = make_cell(c.type, 1);
    cell(0, 0).text_value = "before";
    cell(0, 0).int_value = 99;
    cell(0, 0).float_value = 9.5f;
    cell(0, 0).precision = 1;
    click(0, 0);
    ASSERT_TRUE(table->is_editing);
    type(c.typed);
    key(c.end_code, c.end_key);
    EXPECT_FALSE(table->is_editing);
    ASSERT_EQ(content->stored.size(), c.stores ? 1u : 0u);
    if (!c.stores)
        return;
    const pnl_cell_content& stored = content->stored[0].second;
    EXPECT_EQ(stored.text_value, c.text);
    EXPECT_EQ(stored.int_value, c.int_value);
    EXPECT_EQ(stored.float_value, c.float_value);
}

// Worked cases: an int cell reads " 12ab" as 12, skipping the space and dropping the letters, and
// "ab" as 0; a float cell reads "-2.25e1" as -22.5; kinds other than text keep "before". Typing
// nothing leaves the shown "99", so 99 is stored. Escape ends the edit and stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, table_commit,
    testing::Values(
        commit_case{"text", pnl_cell_text, "gate 4", 13, 0, true, "gate 4", 99, 9.5f},
        commit_case{"int_trailing_letters", pnl_cell_int, " 12ab", 13, 0, true, "before", 12, 9.5f},
        commit_case{"int_letters_only", pnl_cell_int, "ab", 0, VK_ENTER, true, "before", 0, 9.5f},
        commit_case{"float", pnl_cell_float, "-2.25e1", 0, VK_NUMPAD_ENT, true, "before", 99, -22.5f},
        commit_case{"unchanged", pnl_cell_int, "", 13, 0, true, "before", 99, 9.5f},
        commit_case{"escape", pnl_cell_text, "lost", 27, 0, false, "", 0, 0.0f}),
    [](const testing::TestParamInfo<commit_case>& param_info) { return std::string(param_info.param.name); });

// Whether the cell may be edited is checked again at commit: once the content clears can_edit, the
// stored cell carries the content's "kept", not the typed "typed".
TEST_F(table_input, ReadOnlyCellAtCommitGetsItsOwnValuesBack)
{
    cell(0, 0) = make_cell(pnl_cell_text, 1);
    cell(0, 0).text_value = "kept";
    click(0, 0);
    type("typed");
    cell(0, 0).can_edit = 0; // the content forbids it meanwhile
    key(13, 0);
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].second.text_value, "kept");
}

// Editable text-like cells at (0, 0), (2, 1) and (1, 1); every other cell is of the empty kind or not
// editable.
TEST_F(table_input, TabWalksTheEditableCellsAndWraps)
{
    cell(0, 0) = make_cell(pnl_cell_text, 1);
    cell(2, 1) = make_cell(pnl_cell_int, 1);
    cell(1, 1) = make_cell(pnl_cell_float, 1);
    cell(1, 0) = make_cell(pnl_cell_text, 0);
    cell(2, 0) = make_cell(pnl_cell_check, 1);
    click(2, 1);
    const struct
    {
        bool backwards;
        int column;
        int row;
    } walk[] = {{false, 0, 0}, {false, 1, 1}, {false, 2, 1}, {true, 1, 1}, {true, 0, 0}, {true, 2, 1}};
    size_t stores = 0;
    for (const auto& step : walk)
    {
        key(9, VK_TAB, KEY_FLAG_DOWN | (step.backwards ? nbpm_ShiftFlag : 0));
        EXPECT_EQ(content->stored.size(), ++stores); // each Tab commits the cell it leaves
        ASSERT_TRUE(table->is_editing);
        EXPECT_EQ(std::make_pair(table->edit_col, table->edit_row), std::make_pair(step.column, step.row));
    }
}

// With one editable cell, Tab commits "new" and reopens the same cell with all 3 bytes of "new"
// selected.
TEST_F(table_input, TabWithASingleEditableCellEditsItAgain)
{
    cell(1, 1) = make_cell(pnl_cell_text, 1);
    cell(1, 1).text_value = "only";
    click(1, 1);
    type("new");
    key(9, VK_TAB);
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].second.text_value, "new");
    ASSERT_TRUE(table->is_editing);
    EXPECT_EQ(std::make_pair(table->edit_col, table->edit_row), std::make_pair(1, 1));
    EXPECT_EQ(table->edit_text, "new");
    EXPECT_EQ(selection(), std::make_pair(0, 3));
}

TEST_F(table_input, ShiftClickExtendsTheSelectionInTheEditedCell)
{
    cell(0, 1) = make_cell(pnl_cell_text, 1);
    cell(0, 1).text_value = "hello world";
    click(0, 1);
    // Once the edit runs, a press inside the cell moves the caret rather than starting a new edit.
    click_at(1.0f, 1); // left of the text: the caret goes to its start
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    EXPECT_TRUE(table->is_text_dragging);
    WIN_process_modifier_keys().linkey_shft = 1;
    click_at(99.0f, 1); // right of the text: the selection reaches its end
    EXPECT_EQ(selection(), std::make_pair(0, 11));
    WIN_process_modifier_keys().linkey_shft = 0;
    // Dragging back to x 1 in row 1 (y 27 lies in 18..36) pulls the selection's start back to 0.
    table->click_drag(1.0f, 27.0f, 0);
    EXPECT_EQ(selection().first, 0);
}

// Pressing another editable cell commits "first" to (0, 0) and opens (2, 0) with its int 5 shown
// as "5".
TEST_F(table_input, ClickInAnotherTextCellCommitsAndEditsThatOne)
{
    cell(0, 0) = make_cell(pnl_cell_text, 1);
    cell(2, 0) = make_cell(pnl_cell_int, 1);
    cell(2, 0).int_value = 5;
    click(0, 0);
    type("first");
    click(2, 0);
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].first, std::make_pair(0, 0));
    EXPECT_EQ(content->stored[0].second.text_value, "first");
    EXPECT_EQ(table->edit_col, 2);
    EXPECT_EQ(table->edit_text, "5");
}

TEST_F(table_input, EditingKeysAndCodePoints)
{
    cell(0, 0) = make_cell(pnl_cell_text, 1);
    cell(0, 0).text_value = "abc";
    click(0, 0);
    key(0, VK_END);
    EXPECT_EQ(selection(), std::make_pair(3, 3));
    key(0x20AC, 0);  // three bytes
    key(0x1F6EB, 0); // four bytes
    key(0xE9, 0);    // two bytes
    EXPECT_EQ(table->edit_text, "abc\xE2\x82\xAC\xF0\x9F\x9B\xAB\xC3\xA9");
    // Backspace removes the two bytes of the last character, not just its final byte.
    key(0, VK_BACK); // one whole character
    EXPECT_EQ(table->edit_text, "abc\xE2\x82\xAC\xF0\x9F\x9B\xAB");
    key(0, VK_HOME);
    // After Home, Delete removes the character after the caret, here 'a'.
    key(0, VK_DELETE);
    EXPECT_EQ(table->edit_text, "bc\xE2\x82\xAC\xF0\x9F\x9B\xAB");
    key(0x110000, 0);         // beyond Unicode: ignored
    key('z', 0, KEY_FLAG_UP); // releases are ignored
    key(0, 0);                // nothing at all
    key(0, VK_NEXT);          // Page Down inserts nothing
    EXPECT_EQ(table->edit_text, "bc\xE2\x82\xAC\xF0\x9F\x9B\xAB");
}

TEST_F(table_input, ClipboardKeys)
{
    cell(0, 0) = make_cell(pnl_cell_text, 1);
    cell(0, 0).text_value = "runway";
    click(0, 0);
    // Each clipboard key goes with its control code point, its virtual key and the control flag.
    key(3, VK_C, KEY_FLAG_DOWN | nbpm_ControlFlag);
    EXPECT_EQ(g_clipboard, "runway");

    g_clipboard_serves = false; // the copy goes nowhere: the cut keeps the text
    key(24, VK_X, KEY_FLAG_DOWN | nbpm_ControlFlag);
    EXPECT_EQ(table->edit_text, "runway");
    g_clipboard_serves = true;
    key(24, VK_X, KEY_FLAG_DOWN | nbpm_ControlFlag);
    EXPECT_EQ(table->edit_text, "");
    // After a cut that the clipboard accepts, the text is empty and the clipboard holds the cut
    // text.
    EXPECT_EQ(g_clipboard, "runway");

    key(22, VK_V, KEY_FLAG_DOWN | nbpm_ControlFlag);
    EXPECT_EQ(table->edit_text, "runway");
    // Home and then shift-End select the whole 6-byte text before the paste.
    key(0, VK_HOME);
    key(0, VK_END, KEY_FLAG_DOWN | nbpm_ShiftFlag);
    g_clipboard = "taxiway";
    key(22, VK_V, KEY_FLAG_DOWN | nbpm_ControlFlag); // replaces the selection and leaves it selected
    EXPECT_EQ(table->edit_text, "taxiway");
    EXPECT_EQ(selection(), std::make_pair(0, 7));
    g_clipboard.clear();
    key(22, VK_V, KEY_FLAG_DOWN | nbpm_ControlFlag); // an empty clipboard changes nothing
    EXPECT_EQ(table->edit_text, "taxiway");
}

// A change in the count of rows or columns ends the edit at once; the Return that follows finds
// nothing to commit, so the text typed for row 1 is never stored.
TEST_F(table_input, RowsChangingDuringAnEditEndItWithoutStoring)
{
    cell(0, 1) = make_cell(pnl_cell_text, 1);
    click(0, 1);
    type("meant for row 1");
    content->notify_row_col_count_changed();
    EXPECT_FALSE(table->is_editing);
    key(13, 0);
    EXPECT_TRUE(content->stored.empty());
}

TEST_F(table_input, FocusGoingElsewhereCommits)
{
    cell(1, 0) = make_cell(pnl_cell_text, 1);
    click(1, 0);
    type("focus");
    // Losing the focus commits the typed text the way Return does.
    table->focus_end();
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].second.text_value, "focus");
}

TEST_F(table_input, NoContentTakesNoClickAndNoKey)
{
    cell(0, 0) = make_cell(pnl_cell_text, 1);
    click(0, 0);
    ASSERT_TRUE(table->is_editing);
    // Destroying the content ends the edit; afterwards presses and drags pass up, and the keys
    // below, Return and Tab included, do nothing.
    content.reset();
    EXPECT_FALSE(table->is_editing);
    EXPECT_EQ(click(0, 0), gui_pass_it_up);
    key('a', 0);
    key(13, 0);
    key(9, VK_TAB);
    EXPECT_EQ(table->click_drag(10.0f, 10.0f, 0), gui_pass_it_up);
}

// Keys reach the edited cell through the focus ring, during the table's draw, and only while that cell
// is drawn.
TEST_F(table_input, KeysArriveWhileTheEditedCellIsDrawn)
{
    BTN_unfocus_any();
    cell(0, 1) = make_cell(pnl_cell_text, 1);
    cell(0, 0) = make_cell(pnl_cell_text, 0);
    click(0, 1);
    // Each frame restarts the focus ring and then draws the table within the given visible box.
    const auto frame = [&](const int* visible)
    {
        BTN_begin_focus_ring();
        draw_table(*table, visible);
    };
    const int whole[4] = {0, 0, 300, 36};
    // y 0..17 lies inside row 0 (0..18), so the edited cell (0, 1) at 18..36 falls outside the
    // visible box.
    const int lower_row_only[4] = {0, 0, 300, 17};
    frame(whole); // the focus arrives
    ASSERT_TRUE(table->has_focus());
    for (char c : std::string("ab"))
        BTN_dispatch_to_focus(c, 0, KEY_FLAG_DOWN);
    // Keys sent between frames are not applied straight away; they come in during the next draw,
    // so the text stays empty until the second frame.
    EXPECT_EQ(table->edit_text, "");
    frame(whole);
    EXPECT_EQ(table->edit_text, "ab");
    frame(lower_row_only); // the edited cell is not drawn: the table leaves the ring
    BTN_dispatch_to_focus('c', 0, KEY_FLAG_DOWN);
    frame(lower_row_only);
    EXPECT_EQ(table->edit_text, "ab");
    // The focus is cleared and the ring restarted so that later tests start with no focus.
    BTN_unfocus_any();
    BTN_begin_focus_ring();
}

struct utf8_case
{
    int code_point;
    std::string bytes;
};

TEST(table_utf8, EncodesOneToFourBytes)
{
    // Each length is checked at both ends: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and 0x10000, up
    // to 0x10FFFF; 0x110000 and -1 give length 0.
    const utf8_case cases[] = {{0x41, "A"},
                               {0x7F, "\x7F"},
                               {0x80, "\xC2\x80"},
                               {0x7FF, "\xDF\xBF"},
                               {0x800, "\xE0\xA0\x80"},
                               {0xFFFF, "\xEF\xBF\xBF"},
                               {0x10000, "\xF0\x90\x80\x80"},
                               {0x10FFFF, "\xF4\x8F\xBF\xBF"},
                               {0x110000, ""},
                               {-1, ""}};
    for (const utf8_case& c : cases)
    {
        // Four bytes are enough, since no valid code point needs more.
        char out[4];
        const int length = pnl_encode_utf8(c.code_point, out);
        EXPECT_EQ(std::string(out, size_t(length)), c.bytes) << c.code_point;
    }
}

} // namespace
