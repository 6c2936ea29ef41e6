// labels: unit
// The column header, the dynamic table and the scrolling table over the stub GL: the header's measures and
// titles cut to the columns the table laid out, a header or table whose content is gone, the screens the
// scrolling table builds with and without its header, and when it scrolls the selection into view.
#include "core/GUI/pnl_scrolling_table.h"

#include "core/GUI/GUI_packer.h"
#include "core/GUI/GUI_scroller.h"
#include "core/GUI/GUI_text.h"
#include "core/OGL/OGL_text.h"
#include "tests/gui/layout_support.h"
#include "tests/gui/table_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A grid whose changes and selection the test sets; each poll reports them once.
class polled_grid : public dynamic_table_content
{
public:
    polled_grid(int columns, int rows) : m_columns(columns), m_rows(rows) {}

    int get_num_columns() override { return m_columns; }
    int get_num_rows() override { return m_rows; }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override
    {
        cell = make_cell(pnl_cell_text, 0, 1);
        cell.text_value = "r" + std::to_string(row) + "c" + std::to_string(column);
    }
    void set_nth_cell(int, int, pnl_cell_content const&) override {}
    void select_cell(int column, int row) override
    {
        sel_row = row;
        sel_column = column;
    }
    void disclose_cell(int, int) override {}
    std::string get_nth_header(int column) override
    {
        return column < int(titles.size()) ? titles[size_t(column)] : std::string();
    }
    int can_drag_to(int) override { return 0; }
    void do_drag_to(int) override {}
    int external_drag(int, int, float, float, float*, int) override { return 0; }

    std::pair<bool, bool> poll_changes() override
    {
        ++polls;
        const std::pair<bool, bool> out = pending;
        pending = {false, false};
        return out;
    }
    void get_selected_cell(int& row, int& column) override
    {
        row = sel_row;
        column = sel_column;
    }

    int m_columns;
    int m_rows;
    std::vector<std::string> titles;
    std::pair<bool, bool> pending{false, false};
    int polls = 0;
    int sel_row = 0;
    int sel_column = 0;
};

class scrolling_table_bench : public table_bench
{
protected:
    void SetUp() override
    {
        table_bench::SetUp();
        scroll_sheets();
        sheet("separator_hor.png", 8, k_separator_h);
    }
    static constexpr int k_separator_h = 4;

    // Draws the header whole.
    void draw_header(pnl_table_header& header)
    {
        int box[4];
        header.get_bounds(box);
        m_dc.start_using_ctx();
        header.draw(&m_dc, box, box);
        m_dc.stop_using_ctx();
    }
    std::vector<draw_record> strings() const { return records_of(DRAW_STRING); }
};

// The longest start of `text` no wider than `width` in the standard font, found by measuring every start.
std::string widest_start(const std::string& text, float width)
{
    std::string best;
    for (size_t n = 1; n <= text.size(); ++n)
        if (OGL_measure_string(text.substr(0, n)) <= width)
            best = text.substr(0, n);
    return best;
}

// A scrolling table that counts its scrolls instead of moving anything.
class counting_table : public scrolling_table
{
public:
    using scrolling_table::scrolling_table;
    void scroll_table_to_selection() override { ++scrolls; }
    int scrolls = 0;
};

} // namespace

// The header is 17 high and as wide as one more column of the last width; the table's rows are 18 high.
TEST_F(scrolling_table_bench, HeaderAndRowsMeasureToTheirFixedHeights)
{
    polled_grid grid(3, 7);
    dynamic_table table(&grid, 18.0f);
    const float widths[3] = {100, 50, 80};
    for (int c = 0; c < 3; ++c)
        table.set_column_width(c, widths[c], 0);
    table.rebuild_columns(230);
    int width = 0, height = 0;
    table.get_header()->minimum_width(width);
    table.get_header()->minimum_height(400, height);
    EXPECT_EQ(width, 100 + 50 + 80 + 80);
    EXPECT_EQ(height, 17);
    int rows_height = 0;
    table.minimum_height(400, rows_height);
    EXPECT_EQ(rows_height, 7 * 18);
    EXPECT_EQ(table.get_header()->parent, nullptr);
    EXPECT_EQ(table.get_header()->table, &table);

    scrolling_table screen("list", &grid, true);
    EXPECT_EQ(screen.table->row_height, 18.0f);
}

// Each title starts 3 pixels into its column and 3 above the header's bottom, cut after the last character
// that fits the column, without an ellipsis; an empty title draws nothing.
TEST_F(scrolling_table_bench, TitlesAreCutToTheColumnsTheTableLaidOut)
{
    polled_grid grid(3, 2);
    grid.titles = {"Name of the thing shown here", "", "Kind"};
    dynamic_table table(&grid, 18.0f);
    table.set_column_width(0, 40, 0);
    table.set_column_width(1, 30, 0);
    table.set_column_width(2, 60, 1);
    table.rebuild_columns(200); // the last column takes the spare 70
    pnl_table_header& header = *table.get_header();
    header.set_bounds(10, 300, 210, 317);
    draw_header(header);

    const std::vector<draw_record> drawn = strings();
    ASSERT_EQ(drawn.size(), 2u);
    const struct
    {
        int column;
        std::string title;
    } cases[] = {{0, grid.titles[0]}, {2, grid.titles[2]}};
    for (size_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(cases[k].column);
        const float left = table.get_column_left(cases[k].column);
        const float width = table.get_column_right(cases[k].column) - left;
        EXPECT_EQ(drawn[k].text, widest_start(cases[k].title, width));
        EXPECT_FLOAT_EQ(drawn[k].x, 10 + left + 3);
        EXPECT_FLOAT_EQ(drawn[k].y, 303);
        EXPECT_EQ(drawn[k].colour, 113);
    }
    EXPECT_LT(drawn[0].text.size(), grid.titles[0].size());
    EXPECT_EQ(drawn[1].text, "Kind");
}

// Only the columns inside the visible box get their titles.
TEST_F(scrolling_table_bench, OnlyVisibleColumnsAreTitled)
{
    polled_grid grid(4, 2);
    grid.titles = {"a", "b", "c", "d"};
    dynamic_table table(&grid, 18.0f);
    for (int c = 0; c < 4; ++c)
        table.set_column_width(c, 50, 0);
    table.rebuild_columns(200);
    pnl_table_header& header = *table.get_header();
    header.set_bounds(0, 0, 200, 17);
    const int visible[4] = {60, 0, 140, 17}; // columns 1 and 2
    m_dc.start_using_ctx();
    int box[4];
    header.get_bounds(box);
    header.draw(&m_dc, box, visible);
    m_dc.stop_using_ctx();
    std::vector<std::string> titles;
    for (const draw_record& r : strings())
        titles.push_back(r.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"b", "c"}));
}

// With no columns, or once the content is gone, the header draws nothing; a gone content also leaves the
// header without width and the dynamic table without polls.
TEST_F(scrolling_table_bench, HeaderWithoutColumnsOrContentDrawsNothing)
{
    {
        polled_grid grid(0, 3);
        dynamic_table table(&grid, 18.0f);
        table.get_header()->set_bounds(0, 0, 200, 17);
        draw_header(*table.get_header());
        EXPECT_TRUE(strings().empty());
    }
    auto grid = std::make_unique<polled_grid>(2, 3);
    grid->titles = {"x", "y"};
    dynamic_table table(grid.get(), 18.0f);
    pnl_table_header& header = *table.get_header();
    header.set_bounds(0, 0, 200, 17);
    grid.reset();
    EXPECT_EQ(header.content, nullptr);
    draw_header(header);
    EXPECT_TRUE(strings().empty());
    int width = -1;
    header.minimum_width(width);
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(table.update_per_frame());
    float box[4];
    table.get_selection_bounds(box); // answers row 0, column 0 without asking anyone
    EXPECT_EQ(box[0], table.get_column_left(0));
}

// A change of rows marks the table's minimum height stale and measures the header again; the answer of a
// frame is whether the selection changed.
TEST_F(scrolling_table_bench, PollingReportsSelectionAndMarksChangedRows)
{
    polled_grid grid(1, 3);
    dynamic_table table(&grid, 18.0f);
    const struct
    {
        std::pair<bool, bool> changes;
        bool stale;
    } cases[] = {
        {{false, false}, false}, {{true, false}, true}, {{false, true}, false}, {{true, true}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.changes.first << c.changes.second);
        table.repack_bits = 0;
        grid.pending = c.changes;
        EXPECT_EQ(table.update_per_frame(), c.changes.second);
        EXPECT_EQ((table.repack_bits & gui_repack_min_h) != 0, c.stale);
    }
    table.get_header()->repack_bits = 0;
    grid.notify_row_col_count_changed();
    EXPECT_EQ(table.get_header()->repack_bits & (gui_repack_min_w | gui_repack_min_h),
              gui_repack_min_w | gui_repack_min_h);
}

// With the header: header, separator and scroll area in a packer; without: the scroll area alone, while the
// table still owns a header that hangs nowhere.
TEST_F(scrolling_table_bench, TheScreenHoldsTheHeaderOnlyWhenAsked)
{
    for (bool with_header : {true, false})
    {
        SCOPED_TRACE(with_header);
        polled_grid grid(2, 5);
        scrolling_table screen("list", &grid, with_header);
        gui_widget* root = screen.get_root_widget();
        ASSERT_NE(dynamic_cast<gui_packer*>(root), nullptr);
        ASSERT_NE(screen.scroller, nullptr);
        EXPECT_EQ(screen.table->parent, screen.scroller);
        pnl_table_header* header = screen.table->get_header();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(root->count_children(), with_header ? 3 : 1);
        EXPECT_EQ(header->parent, with_header ? root : nullptr);
        if (with_header)
        {
            auto* separator = dynamic_cast<gui_placard*>(root->get_nth_child(1));
            ASSERT_NE(separator, nullptr);
            int h = 0;
            separator->minimum_height(400, h);
            EXPECT_EQ(h, k_separator_h);
        }
        // Laid out, the header sits on top and the rows below it take the rest.
        lay_out(root, {0, 0, 400, 300});
        if (with_header)
        {
            EXPECT_EQ(box_of(header), (box_t{0, 300 - 17, 400, 300}));
        }
        EXPECT_EQ(box_of(screen.table)[2] - box_of(screen.table)[0], 400 - 16); // beside the vertical bar
    }
}

// The countdown: 2 at construction, the first scroll in the second frame before and after its layout;
// afterwards a changed selection scrolls twice in the same frame and a request scrolls in the next frame;
// neither restarts a countdown that runs.
TEST_F(scrolling_table_bench, SelectionIsScrolledIntoViewOnTheCountdown)
{
    struct frame
    {
        bool selection_changed;
        bool request_before;
        int countdown_after_pre;
        int countdown_after_post;
        int scrolls; // in this frame
    };
    const frame frames[] = {
        {false, false, 1, 1, 0},                            // first frame: nothing yet
        {false, false, 0, -1, 2},                           // second frame: before and after its layout
        {false, false, -1, -1, 0}, {true, false, 0, -1, 2}, // a changed selection: at once, twice
        {false, true, 0, -1, 2},                            // a request: 1, counted down in the next frame
        {false, true, 0, -1, 2},   {false, false, -1, -1, 0},
    };
    polled_grid grid(1, 40);
    counting_table screen("list", &grid, true);
    EXPECT_EQ(screen.scroll_countdown, 2);
    int k = 0;
    for (const frame& f : frames)
    {
        SCOPED_TRACE(k++);
        grid.pending = {false, f.selection_changed};
        if (f.request_before)
            screen.request_scroll_update();
        const int before = screen.scrolls;
        screen.pre_per_frame();
        EXPECT_EQ(screen.scroll_countdown, f.countdown_after_pre);
        screen.post_per_frame();
        EXPECT_EQ(screen.scroll_countdown, f.countdown_after_post);
        EXPECT_EQ(screen.scrolls - before, f.scrolls);
    }

    // While the countdown runs, neither a selection change nor a request restarts it.
    counting_table fresh("list", &grid, false);
    grid.pending = {false, true};
    fresh.request_scroll_update();
    fresh.pre_per_frame();
    EXPECT_EQ(fresh.scroll_countdown, 1);
    EXPECT_EQ(fresh.scrolls, 0);
}

// After the scroll the selected cell's lower-left corner is the visible area's lower-left corner, as far as
// the table reaches: the top row can only bring the table's top to the view's top.
TEST_F(scrolling_table_bench, ScrollingBringsTheSelectedCellToTheBottomOfTheView)
{
    polled_grid grid(1, 100);
    scrolling_table screen("list", &grid, true);
    gui_widget* root = screen.get_root_widget();
    const box_t window = {0, 0, 300, 200};
    const int selected_rows[] = {50, 0, 99, 20, 97};
    for (int row : selected_rows)
    {
        SCOPED_TRACE(row);
        grid.sel_row = row;
        grid.pending = {false, true};
        screen.scroll_countdown = -1;
        lay_out(root, window);
        screen.pre_per_frame();
        lay_out(root, window);
        screen.post_per_frame();
        lay_out(root, window);
        int view[4];
        ASSERT_TRUE(screen.scroller->get_visible_bounds(view));
        const box_t rows = box_of(screen.table);
        ASSERT_EQ(rows[3] - rows[1], 100 * 18);
        const float cell_bottom = float(rows[1] + row * 18);
        const float highest = float(rows[3] - (view[3] - view[1]));
        const float expected = std::min(std::max(cell_bottom, float(rows[1])), highest);
        EXPECT_FLOAT_EQ(float(view[1]), expected);
    }
}
