// labels: unit
#include "core/GUI/pnl_table.h"
#include "core/GUI/pnl_table_popup.h"
#include "core/OGL/OGL_text.h"
#include "core/legacy_widgets/butn_focus.h"
#include "tests/gui/table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{

// The row height handed to every table here.
const float k_row = 18.0f;
// The inner margin of an open list on each side, as used in the expected box sums.
const float k_margin = 12.0f;

// Forty words "w00" .. "w39"; the completion list holds those that start with the typed text.
void word_filter(std::string const& text, std::vector<std::string>& items, void*)
{
    // Cleared first so that each call reflects only the current text.
    items.clear();
    for (int i = 0; i < 40; ++i)
    {
        char word[8];
        std::snprintf(word, sizeof word, "w%02d", i);
        // compare(0, size, text) matches a prefix: an empty text matches all forty words, and "w3"
        // matches only w30..w39.
        if (std::string(word).compare(0, text.size(), text) == 0)
            items.push_back(word);
    }
}

// Completes to the text with ".png" appended, once.
int png_complete(std::string& text, void* calls)
{
    // Counts every call through the int passed as func_ref.
    ++*static_cast<int*>(calls);
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, ".png") == 0)
        return 1; // found, adds nothing
    // An empty text completes to nothing and reports failure.
    if (text.empty())
        return 0;
    text += ".png";
    return 1;
}

// Answers with a shorter text than the one typed.
int shortening_complete(std::string& text, void*)
{
    // Always "ab", whatever was typed, so the caret can end up past the new end of the text.
    text = "ab";
    return 1;
}

float widest(const std::vector<std::string>& items)
{
    // The floor of 10 keeps the expected list width at no less than 10 plus the margins.
    float w = 10.0f;
    for (const std::string& item : items)
        w = std::max(w, OGL_measure_string(item));
    return w;
}

// One column of 300 and two rows at (100, 300) .. (400, 336): row 0 is 300..318, row 1 318..336.
class table_popup : public table_bench
{
protected:
    void SetUp() override
    {
        table_bench::SetUp();
        content = std::make_unique<grid_content>(1, 2);
        table = make_table(content.get(), 100, 300);
    }
    void TearDown() override
    {
        other.reset();
        table.reset();
        content.reset();
        table_bench::TearDown();
    }
    static std::unique_ptr<pnl_table> make_table(grid_content* of, int left, int bottom)
    {
        auto t = std::make_unique<pnl_table>(of, k_row, nullptr, false);
        t->set_column_width(0, 300.0f, 0.0f);
        t->set_bounds(left, bottom, left + 300, bottom + 36);
        // The columns are built up front so clicks resolve to column 0 at once.
        t->rebuild_columns(300.0f);
        return t;
    }
    pnl_cell_content& cell(int row) { return content->at(0, row); }
    void enum_cell(int row, const std::string& labels, int index)
    {
        cell(row) = make_cell(pnl_cell_enum, 1);
        // Labels are separated by dashes, and int_value is the current index.
        cell(row).text_value = labels;
        cell(row).int_value = index;
    }
    void completion_cell(int row, const std::string& text)
    {
        cell(row) = make_cell(pnl_cell_text_popup, 1);
        cell(row).text_value = text;
        cell(row).filter_func = word_filter;
        cell(row).complete_func = png_complete;
        // The counter reaches png_complete through func_ref.
        cell(row).func_ref = &completions;
    }
    // Passes 0 as the third argument. The drag tests find the table in drag_focus[0] after it, and
    // in drag_focus[1] after a click that passes 1.
    gui_event_result press(float x, float y) { return table->click_down(x, y, 0, 1); }
    // The y of the middle of visible line i of the open list.
    float line_y(int i) const { return table->popup_box[1] + k_margin + k_row * float(i) + k_row / 2; }

    std::unique_ptr<grid_content> content;
    std::unique_ptr<pnl_table> table;
    std::unique_ptr<pnl_table> other;
    int completions = 0;
};

TEST_F(table_popup, ChoiceListPutsTheCurrentLabelOverTheCell)
{
    enum_cell(1, "zero-one-two-three-four", 3);
    // y 327 lies in row 1 (318..336).
    EXPECT_EQ(press(250.0f, 327.0f), gui_ate_it);
    ASSERT_TRUE(table->popup_open);
    // The open list holds the pop-up focus.
    EXPECT_EQ(gui_get_popup_focus(), table.get());
    const std::vector<std::string> labels{"zero", "one", "two", "three", "four"};
    EXPECT_EQ(table->popup_items, labels);
    const float cell_bottom = 318.0f;
    const float* box = table->popup_box;
    // 100 − 12 + 3 = 91, so label text drawn at the box left plus the margin sits 3 right of the
    // cell's left edge, like cell text.
    EXPECT_EQ(box[0], 100.0f - k_margin + 3.0f);
    // The box is lowered so that the current label's line, index 3 counted from the bottom, starts
    // 4 above the cell bottom 318. That puts the box bottom at 322 − 12 − 54 = 256.
    EXPECT_EQ(box[1] + k_margin + 3 * k_row, cell_bottom + 4.0f); // the line of label 3
    EXPECT_EQ(box[2], box[0] + widest(labels) + 2 * k_margin);
    // Five lines plus two margins: 90 + 24 = 114 high.
    EXPECT_EQ(box[3], box[1] + 5 * k_row + 2 * k_margin);

    EXPECT_EQ(press(box[0] + 20.0f, line_y(1)), gui_ate_it);
    EXPECT_FALSE(table->popup_open);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].second.int_value, 1);
}

TEST_F(table_popup, ListNearTheScreensBottomMovesUpWhole)
{
    // A table at the origin, so the list would run below the screen's bottom.
    table = make_table(content.get(), 0, 0);
    enum_cell(0, "a-b-c-d-e", 4);
    press(150.0f, 9.0f);
    const float height = 5 * k_row + 2 * k_margin;
    // Placed by the rule above, the box bottom would be 4 − 12 − 72 = −80; instead the box moves
    // up to 0 with its full height of 114.
    EXPECT_EQ(table->popup_box[1], 0.0f);
    EXPECT_EQ(table->popup_box[3], height);
    // Its left edge, 0 − 12 + 3 = −9, is moved to 0 as well.
    EXPECT_EQ(table->popup_box[0], 0.0f); // also pushed off the left edge
}

TEST(table_popup_screen, BoxesStayOnTheScreenWithTheirSize)
{
    const struct
    {
        float in[4];
        float out[4];
    } cases[] = {{{10, 10, 50, 50}, {10, 10, 50, 50}}, {{780, 10, 830, 50}, {750, 10, 800, 50}},
                 {{-5, -20, 45, 30}, {0, 0, 50, 50}},  {{10, 580, 50, 640}, {10, 540, 50, 600}},
                 {{-50, 0, 900, 10}, {0, 0, 950, 10}}, {{0, -100, 10, 800}, {0, 0, 10, 900}}};
    // The screen is 800 by 600. A box crossing an edge is shifted back inside with its size kept,
    // so 780..830 becomes 750..800. A box wider or taller than the screen is pinned at 0 and keeps
    // its size, 950 wide or 900 high.
    for (const auto& c : cases)
    {
        float box[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        pnl_keep_box_on_screen(box, 800, 600);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.out[i]) << c.in[0] << "," << c.in[1] << " [" << i << "]";
    }
}

TEST_F(table_popup, PressOnTheTopInnerEdgePicksTheLastLabel)
{
    enum_cell(0, "a-b-c", 0);
    // y 309 lies in row 0 (300..318).
    press(150.0f, 309.0f);
    press(table->popup_box[0] + 15.0f, table->popup_box[3] - k_margin);
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].second.int_value, 2);
}

TEST_F(table_popup, LabelsFromTheListKeepTheirDashes)
{
    cell(0) = make_cell(pnl_cell_enum, 1);
    // An explicit label list is used instead of splitting text_value, so dashes inside labels
    // stay.
    cell(0).enum_labels = {"north-east", "south-west", "up"};
    press(150.0f, 309.0f);
    EXPECT_EQ(table->popup_items, cell(0).enum_labels);
    press(table->popup_box[0] + 15.0f, line_y(1));
    ASSERT_EQ(content->stored.size(), 1u);
    EXPECT_EQ(content->stored[0].second.int_value, 1);
    // format_content shows the stored index through the same label list.
    EXPECT_EQ(pnl_table::format_content(content->stored[0].second), "south-west");
}

TEST_F(table_popup, AnIndexPastTheCellsCurrentLabelsIsNotStored)
{
    enum_cell(0, "a-b-c-d-e", 0);
    press(150.0f, 309.0f);
    cell(0).text_value = "a-b"; // the content changed its labels while the list was open
    press(table->popup_box[0] + 15.0f, line_y(4));
    EXPECT_TRUE(content->stored.empty());
    EXPECT_FALSE(table->popup_open);
}

TEST_F(table_popup, PressOutsideAChoiceListClosesItAndGoesOn)
{
    enum_cell(0, "a-b-c", 0);
    cell(1) = make_cell(pnl_cell_text, 0, 1);
    press(150.0f, 309.0f);
    ASSERT_TRUE(table->popup_open);
    // x 390 is inside the table (100..400) but right of the list. The press closes the list and is
    // then handled as a normal press, selecting row 1.
    EXPECT_EQ(press(390.0f, 327.0f), gui_ate_it); // right of the list, on row 1
    EXPECT_FALSE(table->popup_open);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    ASSERT_EQ(content->selected.size(), 1u);
    // Selected cells are (column, row) pairs.
    EXPECT_EQ(content->selected[0], std::make_pair(0, 1));
}

// The edited cell's list opens with its top 10 above the cell's bottom (row 0: 310); 15 lines fit below.
TEST_F(table_popup, CompletionListShowsItsLastItemsAndFollowsTheTyping)
{
    completion_cell(0, "");
    press(150.0f, 309.0f);
    // One press on a completion cell opens both the text edit and its list.
    ASSERT_TRUE(table->is_editing);
    ASSERT_TRUE(table->popup_open);
    // (310 − 24) / 18 = 15.9, so 15 lines fit between the list top at 310 and the screen bottom.
    const int fit = int((310.0f - 2 * k_margin) / k_row);
    ASSERT_EQ(table->popup_items.size(), 40u);
    EXPECT_EQ(table->popup_box[3], 310.0f);
    // The list hangs down from 310, and its bottom is 310 − 270 − 24 = 16.
    EXPECT_EQ(table->popup_box[1], 310.0f - float(fit) * k_row - 2 * k_margin);
    // Scroll 25 puts item 25 on the lowest line and item 39 on the top one, so the last fifteen
    // items show.
    EXPECT_EQ(table->popup_scroll, 40 - fit);

    table->handle_key('w', 0, KEY_FLAG_DOWN); // still all forty
    EXPECT_EQ(table->popup_scroll, 40 - fit);
    table->handle_key('3', 0, KEY_FLAG_DOWN); // "w30" .. "w39": ten, all of them fit
    EXPECT_EQ(table->popup_items.size(), 10u);
    // All ten items fit, so the scroll drops to 0 and the box shrinks to 180 + 24 high, with its
    // bottom at 106.
    EXPECT_EQ(table->popup_scroll, 0);
    EXPECT_EQ(table->popup_box[1], 310.0f - 10 * k_row - 2 * k_margin);
    table->handle_key(0, VK_BACK, KEY_FLAG_DOWN); // forty again: the list grows at its end
    // Back to forty items: w30, which sat on the lowest line before, is item 30 of the full list.
    // The scroll keeps it there but is capped at 40 − 15 = 25, so the result is min(30, 25) = 25.
    EXPECT_EQ(table->popup_scroll, fit < 40 ? std::min(30, 40 - fit) : 0);

    press(table->popup_box[0] + 15.0f, line_y(0)); // the lowest visible line
    EXPECT_FALSE(table->is_editing);
    EXPECT_FALSE(table->popup_open);
    ASSERT_EQ(content->stored.size(), 1u);
    char expected[8];
    std::snprintf(expected, sizeof expected, "w%02d", std::min(30, 40 - fit));
    // The lowest line shows item popup_scroll, here w25; picking it stores that text and ends the
    // edit.
    EXPECT_EQ(content->stored[0].second.text_value, expected);
}

TEST_F(table_popup, HoverBandsAndWheelScrollALongList)
{
    completion_cell(0, "");
    press(150.0f, 309.0f);
    // The list opens scrolled to its last items, the most it can scroll.
    const int top_scroll = table->popup_scroll;
    ASSERT_GT(top_scroll, 2);
    const float x = table->popup_box[0] + 15.0f;
    // Each hover in the bottom band, which reaches 23 above the box bottom, moves the list one
    // item toward the first; two hovers take 2 off the scroll.
    table->hover(x, table->popup_box[1] + 23.0f); // in the bottom band: towards the first item
    table->hover(x, table->popup_box[1] + 5.0f);
    EXPECT_EQ(table->popup_scroll, top_scroll - 2);
    // 24 above the bottom is past the band, so the scroll stays put.
    table->hover(x, table->popup_box[1] + 24.0f); // outside the bands
    EXPECT_EQ(table->popup_scroll, top_scroll - 2);
    // The top band moves the list one item toward the last.
    table->hover(x, table->popup_box[3] - 1.0f); // the top band
    EXPECT_EQ(table->popup_scroll, top_scroll - 1);
    table->hover(x, table->popup_box[3] - 1.0f);
    // A third step up would pass the starting scroll, the largest one, so the scroll stops there.
    table->hover(x, table->popup_box[3] - 1.0f); // clamped at the last items
    EXPECT_EQ(table->popup_scroll, top_scroll);
    // A wheel of −100 over the list clamps the scroll at 0, and the event is eaten.
    EXPECT_EQ(table->scroll_wheel(x, line_y(2), -100), gui_ate_it);
    EXPECT_EQ(table->popup_scroll, 0);
    // With x past the list's right edge, the wheel passes up.
    EXPECT_EQ(table->scroll_wheel(table->popup_box[2] + 5.0f, line_y(2), 3), gui_pass_it_up);
}

TEST_F(table_popup, PressInTheTableKeepsTheCompletionListPressOutsideClosesIt)
{
    completion_cell(0, "w1");
    // A kind-none cell, so the press on row 1 does nothing else.
    cell(1) = make_cell(pnl_cell_none, 0);
    press(150.0f, 309.0f);
    ASSERT_TRUE(table->popup_open);
    press(390.0f, 330.0f); // in the table, beside the list
    // Both the edit and the list survive a press elsewhere in the table.
    EXPECT_TRUE(table->popup_open);
    EXPECT_TRUE(table->is_editing);
    press(600.0f, 500.0f); // beyond the table (the list holds the pop-up focus, so it hears the press)
    EXPECT_FALSE(table->popup_open);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
}

TEST_F(table_popup, TabCompletesAndMovesTheSelectionByTheGrowth)
{
    completion_cell(0, "w1");
    press(150.0f, 309.0f);
    // END puts the caret after "w1", at position 2.
    table->handle_key(0, VK_END, KEY_FLAG_DOWN);
    table->handle_key(9, VK_TAB, KEY_FLAG_DOWN);
    // png_complete appended four characters.
    EXPECT_EQ(table->edit_text, "w1.png");
    int start = 0, end = 0;
    table->GetSelection(&start, &end);
    // The caret moved by the growth, 2 + 4 = 6, with the selection collapsed.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(6, 6));
    EXPECT_TRUE(table->is_editing);              // Tab with completion never leaves the cell
    table->handle_key(9, VK_TAB, KEY_FLAG_DOWN); // found, adds nothing: only the list refreshes
    EXPECT_EQ(table->edit_text, "w1.png");
    // One completer call for each Tab.
    EXPECT_EQ(completions, 2);
    // Nothing is stored while the edit stays open.
    EXPECT_TRUE(content->stored.empty());
}

TEST_F(table_popup, TextReplacedOutsideTheEngineKeepsItsSelectionInside)
{
    completion_cell(0, "w12345");
    cell(0).complete_func = shortening_complete;
    press(150.0f, 309.0f);
    // The caret sits at 6, past the end of the "ab" that the completer returns.
    table->handle_key(0, VK_END, KEY_FLAG_DOWN);
    table->handle_key(9, VK_TAB, KEY_FLAG_DOWN);
    EXPECT_EQ(table->edit_text, "ab");
    int start = -1, end = -1;
    table->GetSelection(&start, &end);
    // The selection is kept inside the new two-character text: 0 ≤ start ≤ end ≤ 2.
    EXPECT_LE(0, start);
    EXPECT_LE(start, end);
    EXPECT_LE(end, 2);
    table->handle_key(0, VK_BACK, KEY_FLAG_DOWN);
    table->handle_key('z', 0, KEY_FLAG_DOWN);
    // Backspace removes one character and 'z' adds one; a length of 2 shows the caret lay inside
    // the text.
    EXPECT_EQ(table->edit_text.size(), 2u);
}

TEST_F(table_popup, DrawnListShowsItsLinesAndTheHoveredOne)
{
    enum_cell(0, "alpha-beta-gamma", 1);
    press(150.0f, 309.0f);
    table->hover(table->popup_box[0] + 15.0f, line_y(2));
    // Only the list's own drawing is recorded.
    records.clear();
    table->draw_popup(&m_dc);
    const std::vector<draw_record> strings = records_of(DRAW_STRING);
    // Three labels give three strings, whatever the hover.
    ASSERT_EQ(strings.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(strings[size_t(i)].text, table->popup_items[size_t(i)]);
        EXPECT_EQ(strings[size_t(i)].x, table->popup_box[0] + k_margin);
        // Each baseline is 15, the margin plus 3, above its line's bottom; label i is drawn on
        // line i counting up.
        EXPECT_EQ(strings[size_t(i)].y, table->popup_box[1] + 15.0f + k_row * float(i));
    }
}

// A draggable cell on row 0 (not selectable), pressed at (150, 309).
TEST_F(table_popup, RowDragNeedsFivePixelsBothWaysAndDropsAtTheNearestGap)
{
    cell(0) = make_cell(pnl_cell_text, 1, 0, 1);
    cell(1) = make_cell(pnl_cell_text, 1, 0, 1);
    // The press itself passes up even though it starts a drag.
    EXPECT_EQ(press(150.0f, 309.0f), gui_pass_it_up);
    ASSERT_EQ(gui_event_dispatcher::drag_focus[0], static_cast<gui_drag_data*>(table.get()));
    // drag_box is the pressed cell's box 100, 300, 400, 318 taken relative to the press point.
    EXPECT_EQ(table->drag_box[0], 100.0f - 150.0f);
    EXPECT_EQ(table->drag_box[1], 300.0f - 309.0f);
    EXPECT_EQ(table->drag_box[2], 400.0f - 150.0f);
    EXPECT_EQ(table->drag_box[3], 318.0f - 309.0f);

    // A drop line needs the pointer at least 5 from the press in both x and y, so (154.9, 335) at
    // 4.9 across, (160, 313) at 4 up and (160, 305) at 4 down all get none. Past that, the gap is
    // the nearest row edge: y 326 is 8 from 318, giving gap 1; 335 is near 336, giving gap 2; and
    // 300 lies on gap 0.
    const struct
    {
        float x, y;
        int gap; // -1: no drop line
    } moves[] = {{150.0f, 335.0f, -1}, {154.9f, 335.0f, -1}, {160.0f, 313.0f, -1}, {155.0f, 326.0f, 1},
                 {145.0f, 335.0f, 2},  {160.0f, 305.0f, -1}, {160.0f, 300.0f, 0}};
    for (const auto& m : moves)
    {
        // Returns 1 when a drop line is shown and 0 otherwise.
        EXPECT_EQ(table->drag_within(m.x, m.y, table.get()), m.gap >= 0 ? 1 : 0) << m.x << "," << m.y;
        EXPECT_EQ(table->drop_row, m.gap) << m.x << "," << m.y;
    }
    // The content refuses gap 1, so there is no drop line and the return is 0.
    content->refused_gap = 1;
    EXPECT_EQ(table->drag_within(170.0f, 326.0f, table.get()), 0);
    EXPECT_EQ(table->drop_row, -1);
    content->refused_gap = -1;
    table->drag_within(170.0f, 326.0f, table.get());
    // Leaving the table clears the drop line.
    table->drag_leave(table.get());
    EXPECT_EQ(table->drop_row, -1);

    // At the drop only the gap counts, not the distance.
    EXPECT_EQ(table->drag_drop(150.0f, 335.0f, table.get()), 1);
    EXPECT_EQ(content->dropped_at, std::vector<int>{2});
    // The drop clears drop_row.
    EXPECT_EQ(table->drop_row, -1);
}

TEST_F(table_popup, OnlyTheTablesOwnDragCounts)
{
    grid_content other_content(1, 2);
    other_content.at(0, 0) = make_cell(pnl_cell_text, 1, 0, 1);
    // A second table at (100, 100)..(400, 136), with its row 0 draggable.
    other = make_table(&other_content, 100, 100);
    // Passing 1 puts this drag in drag_focus[1].
    other->click_down(150.0f, 109.0f, 1, 1);
    ASSERT_EQ(gui_event_dispatcher::drag_focus[1], static_cast<gui_drag_data*>(other.get()));
    EXPECT_EQ(table->drag_within(300.0f, 320.0f, other.get()), 0);
    EXPECT_EQ(table->drop_row, -1);
    EXPECT_EQ(table->drag_drop(300.0f, 320.0f, other.get()), 0);
    EXPECT_TRUE(content->dropped_at.empty());
    // The other table's drag never reaches this content: no gap is asked about and nothing is
    // dropped.
    EXPECT_TRUE(content->asked_gaps.empty());
}

TEST_F(table_popup, AContentThatHandlesTheDragGetsNoneOfTheTables)
{
    cell(0) = make_cell(pnl_cell_text, 1, 0, 1);
    // The content takes drags itself, so the table registers none.
    content->handles_drags = 1;
    EXPECT_EQ(press(150.0f, 309.0f), gui_pass_it_up);
    EXPECT_EQ(gui_event_dispatcher::drag_focus[0], nullptr);
}

TEST_F(table_popup, DragImageOutlinesTheCellUnderThePointer)
{
    cell(0) = make_cell(pnl_cell_text, 1, 0, 1);
    press(150.0f, 309.0f);
    records.clear();
    static_cast<gui_drag_data*>(table.get())->draw(&m_dc, 500.0f, 200.0f, 1);
    const std::vector<draw_record> loops = records_of(DRAW_LINE_LOOP);
    ASSERT_EQ(loops.size(), 1u);
    // The outline is the cell's box shifted by drag_box onto the pointer at (500, 200): 500 − 50 =
    // 450, 200 − 9 = 191, 500 + 250 = 750, 200 + 9 = 209. The corners are listed bottom-left,
    // top-left, top-right, bottom-right.
    const float expected[4][2] = {{450.0f, 191.0f}, {450.0f, 209.0f}, {750.0f, 209.0f}, {750.0f, 191.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(loops[0].corners[i][0], expected[i][0]) << i;
        EXPECT_EQ(loops[0].corners[i][1], expected[i][1]) << i;
    }
    // Drawn half transparent.
    EXPECT_EQ(loops[0].alpha, 0.5f);
}

TEST_F(table_popup, OpeningAChoiceListEndsATextEditFirst)
{
    completion_cell(0, "w1");
    enum_cell(1, "left-right", 0);
    press(150.0f, 309.0f);
    ASSERT_TRUE(table->is_editing);
    table->handle_key(0, VK_END, KEY_FLAG_DOWN);
    // With the caret at the end, '7' makes "w17".
    table->handle_key('7', 0, KEY_FLAG_DOWN);
    press(150.0f, 327.0f); // the choice cell above
    EXPECT_FALSE(table->is_editing);
    ASSERT_EQ(content->stored.size(), 1u);
    // The edit is stored before the list opens.
    EXPECT_EQ(content->stored[0].second.text_value, "w17");
    ASSERT_TRUE(table->popup_open);
    EXPECT_EQ(table->popup_items, (std::vector<std::string>{"left", "right"}));
    press(table->popup_box[0] + 15.0f, line_y(1));
    ASSERT_EQ(content->stored.size(), 2u);
    // Stored for column 0, row 1.
    EXPECT_EQ(content->stored[1].first, std::make_pair(0, 1));
    EXPECT_EQ(content->stored[1].second.int_value, 1);
    // Row 0 still holds the text committed from the edit.
    EXPECT_EQ(content->at(0, 0).text_value, "w17"); // the label never reached the edited cell
}

TEST_F(table_popup, NoContentNoListNoDrop)
{
    enum_cell(0, "a-b", 0);
    press(150.0f, 309.0f);
    ASSERT_TRUE(table->popup_open);
    // Destroying the content while the list is open closes it and releases the pop-up focus.
    content.reset();
    EXPECT_FALSE(table->popup_open);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    records.clear();
    table->draw_popup(&m_dc);
    // With no content, none of the list is drawn, no drag or drop is taken, the wheel passes up
    // and the drag image draws nothing.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(table->drag_within(300.0f, 320.0f, table.get()), 0);
    EXPECT_EQ(table->drag_drop(300.0f, 320.0f, table.get()), 0);
    EXPECT_EQ(table->scroll_wheel(150.0f, 309.0f, 1), gui_pass_it_up);
    static_cast<gui_drag_data*>(table.get())->draw(&m_dc, 500.0f, 200.0f, 1);
    EXPECT_TRUE(records.empty());
}

} // namespace
