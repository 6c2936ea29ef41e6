// labels: unit
#include "core/GUI/pnl_table.h"
#include "tests/gui/table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace
{

using table_layout = table_bench;

// Three rows of 18 in a box 100 high: 46 pixels of slack below them, the top row touching the top.
TEST_F(table_layout, RowsFillTheBoxFromItsTop)
{
    // The grid is built as (columns, rows), as the at(column, row) loops below show; here it is
    // one column of three rows.
    grid_content content(1, 3);
    // The arguments are the content, the row height, a null third argument and the indent-all flag
    // that table_text_place varies.
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 200.0f, 0.0f);
    // Bounds are left, bottom, right, top, so the box is 200 wide and 100 high; 100 minus 3 × 18 =
    // 54 leaves the 46 of slack.
    table.set_bounds(10, 20, 210, 120);
    EXPECT_EQ(table.get_slack(), 46.0f);
    for (int row = 0; row < 3; ++row)
    {
        float box[4];
        table.get_cell_bounds(row, 0, box);
        // Row 0 is the lowest. It starts at the bottom 20 plus the slack 46, which is 66; row 1
        // starts at 84 and row 2 at 102, so indices grow upward.
        EXPECT_EQ(box[1], 20.0f + 46.0f + 18.0f * float(row)) << row;
        EXPECT_EQ(box[3], box[1] + 18.0f) << row;
    }
    float top_row[4];
    table.get_cell_bounds(2, 0, top_row);
    // 102 + 18 = 120, the box top, so the slack lies wholly below the rows and none above them.
    EXPECT_EQ(top_row[3], 120.0f);
    // A box shorter than the rows has no slack; rows then start at the bottom.
    table.set_bounds(10, 20, 210, 40);
    // The 20-high box is shorter than the 54 the rows need, and the slack clamps at zero instead
    // of going negative.
    EXPECT_EQ(table.get_slack(), 0.0f);
}

// One width case: the visible width handed to rebuild_columns and the right edges expected for
// columns 0 and 1.
struct edge_case
{
    float visible_width;
    float right0;
    float right1;
};

class table_columns : public testing::TestWithParam<edge_case>
{
};

// Only column 0 has a stretch weight, so any width beyond the 150 the two columns need goes to it;
// below 150 nothing shrinks.
TEST_P(table_columns, SpareWidthGoesToTheStretchedColumn)
{
    const edge_case& c = GetParam();
    grid_content content(2, 1);
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 1.0f);
    table.set_column_width(1, 50.0f, 0.0f);
    table.rebuild_columns(c.visible_width);
    EXPECT_EQ(table.get_column_right(0), c.right0);
    EXPECT_EQ(table.get_column_right(1), c.right1);
    EXPECT_EQ(table.get_column_left(1), c.right0);
    EXPECT_EQ(table.get_column_left(0), 0.0f);
}

// At 300, column 0 gets its 100 plus the spare 150 and ends at 250. At 120, narrower than the 150
// needed, the widths stay as set. At 150 they fit exactly.
INSTANTIATE_TEST_SUITE_P(Widths, table_columns,
                         testing::Values(edge_case{300.0f, 250.0f, 300.0f}, edge_case{120.0f, 100.0f, 150.0f},
                                         edge_case{150.0f, 100.0f, 150.0f}));

// Columns 100 and 50 wide (no stretch) under a content of five columns.
TEST(table_find_column, EdgesBelongToTheNextColumnAndTheLastWidthRepeats)
{
    // The content has five columns but only two widths are set, so columns 2 to 4 take the last
    // width of 50.
    grid_content content(5, 1);
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_column_width(1, 50.0f, 0.0f);
    // No column stretches, so the visible width of 120 changes nothing.
    table.rebuild_columns(120.0f);
    const struct
    {
        float x;
        int column;
    } cases[] = {{-5.0f, 0},  {0.0f, 0},   {99.5f, 0},  {100.0f, 1}, {149.0f, 1},
                 {150.0f, 2}, {199.0f, 2}, {200.0f, 3}, {260.0f, 4}, {5000.0f, 5}};
    // Each left edge belongs to its own column: 100 is column 1, 150 column 2, 200 column 3,
    // 250..300 column 4. An x below 0 gives 0, and an x past the last right edge, 300, gives 5,
    // the column count.
    for (const auto& c : cases)
        EXPECT_EQ(table.find_column(c.x), c.column) << c.x;
    // Past the defined columns the right edges go on in steps of the last width.
    EXPECT_EQ(table.get_column_right(2), 200.0f);
    // 150 plus three repeats of 50 makes 300 for the right edge of column 4.
    EXPECT_EQ(table.get_column_right(4), 300.0f);
}

// With a last width of 0.5, x 400 resolves to column 1, not to the 4 that repeated half-pixel
// columns ending at 101.5 would give.
TEST(table_find_column, LastColumnNarrowerThanAPixelTakesThePoint)
{
    grid_content content(4, 1);
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_column_width(1, 0.5f, 0.0f);
    table.rebuild_columns(0.0f);
    EXPECT_EQ(table.find_column(400.0f), 1);
    EXPECT_EQ(table.find_column(100.25f), 1);
}

TEST(table_find_column, ColumnsBeyondTheDefinedCountAreRefused)
{
    grid_content content(2, 1);
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 40.0f, 0.0f);
    table.set_column_width(2, 99.0f, 0.0f); // not the next index: nothing changes
    // The change on index 5, past the defined widths, leaves them untouched as well.
    table.change_column_width(5, 99.0f);
    table.rebuild_columns(0.0f);
    EXPECT_EQ(table.col_width, std::vector<float>{40.0f});
    // With only the 40 stored, column 1 repeats it and ends at 80.
    EXPECT_EQ(table.get_column_right(1), 80.0f);
}

TEST(table_find_row, GapsAreClampedToTheRowCount)
{
    grid_content content(1, 3);
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_bounds(0, 0, 100, 100); // slack 46
    const struct
    {
        float y;
        int gap;
    } cases[] = {{-30.0f, 0}, {45.0f, 0}, {46.0f, 0}, {64.0f, 1}, {99.0f, 2}, {100.0f, 3}, {500.0f, 3}};
    // The gap is floor((y − 46) / 18) clamped to 0..3. For example, 99 gives 53 / 18, which floors
    // to 2, not to the nearer gap 3; a y in the slack gives 0 and a y above the top gives 3.
    for (const auto& c : cases)
        EXPECT_EQ(table.find_row(c.y), c.gap) << c.y;
}

TEST_F(table_layout, MinimumSizes)
{
    // Two columns of three rows, with a fractional row height and fractional widths.
    grid_content content(2, 3);
    pnl_table table(&content, 18.5f, nullptr, false);
    table.set_column_width(0, 10.7f, 0.0f);
    table.set_column_width(1, 10.7f, 0.0f);
    int width = 0, height = 0;
    table.minimum_width(width);
    table.minimum_height(0, height);
    // The width is summed as float and truncated after each column: int(10.7) = 10, then 10 + 10.7
    // = 20.7 truncates to 20, where truncating the plain sum 21.4 would give 21.
    EXPECT_EQ(width, int(float(int(10.7f)) + 10.7f)); // each partial sum truncated
    // 3 × 18.5 = 55.5, which truncates to 55.
    EXPECT_EQ(height, int(3 * 18.5f));
    table.set_column_width(1, 10.7f, 0.5f);
    table.minimum_width(width);
    // With column 1 given a stretch weight of 0.5, the minimum width becomes the screen width
    // k_screen_w.
    EXPECT_EQ(width, k_screen_w);
}

TEST_F(table_layout, CursorAndHelpOnlyOverACell)
{
    // Held by a unique_ptr so it can be destroyed while the table still lives.
    auto content = std::make_unique<grid_content>(1, 2);
    // Only row 1, the upper cell, is a text cell with a tip; row 0 keeps the grid's default cell.
    content->at(0, 1) = make_cell(pnl_cell_text, 0);
    content->at(0, 1).help_tip = "the upper cell";
    pnl_table table(content.get(), 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_bounds(0, 0, 100, 100); // rows at 64..82 and 82..100
    int cursor = 0;
    std::string tip;
    // y 90 is in row 1, whose cell handles the cursor query.
    EXPECT_EQ(table.cursor_adjust(50.0f, 90.0f, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, 18);
    EXPECT_EQ(table.get_help_tip(50.0f, 90.0f, &tip), gui_ate_it);
    EXPECT_EQ(tip, "the upper cell");
    tip.clear();
    // y 70 is in row 0, whose cell has no tip, so the query passes up.
    EXPECT_EQ(table.get_help_tip(50.0f, 70.0f, &tip), gui_pass_it_up);     // no tip in the lower cell
    // y 30 lies in the 64 pixels of slack under the rows, where there is no cell.
    EXPECT_EQ(table.cursor_adjust(50.0f, 30.0f, &cursor), gui_pass_it_up); // the slack below the rows
    content.reset();
    // Once the content object is destroyed, the same point over row 1 passes up and the tip string
    // stays empty.
    EXPECT_EQ(table.cursor_adjust(50.0f, 90.0f, &cursor), gui_pass_it_up);
    EXPECT_EQ(table.get_help_tip(50.0f, 90.0f, &tip), gui_pass_it_up);
    EXPECT_TRUE(tip.empty());
}

// A frame reads, and draws, only the cells of the rows in the visible box.
TEST_F(table_layout, AFrameDrawsOnlyTheVisibleRows)
{
    // The box is 1,800,000 pixels high for 100000 rows, so a draw that visited every row would far
    // exceed the dozen reads expected.
    const int rows = 100000;
    const float row_height = 18.0f;
    grid_content content(2, 1);
    content.m_rows = rows;
    content.same_every_row = true;
    content.at(0, 0) = make_cell(pnl_cell_text, 0);
    content.at(1, 0) = make_cell(pnl_cell_int, 0);
    pnl_table table(&content, row_height, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_column_width(1, 100.0f, 0.0f);
    // The box height equals rows × row height, so there is no slack and row r spans 18r..18r + 18.
    table.set_bounds(0, 0, 200, int(rows * row_height));
    // The visible box is left, bottom, right, top: y 900..990 in the table's own coordinates.
    const int visible[4] = {0, 900, 200, 990};
    content.at(0, 0).text_value = "shown";
    draw_table(table, visible);
    // floor(900 / 18) = 50 and floor(990 / 18) = 55, so rows 50 to 55 inclusive: six rows by two
    // columns, twelve cells.
    const int first = int(std::floor(900.0f / row_height));
    const int last = int(std::floor(990.0f / row_height));
    std::set<std::pair<int, int>> expected;
    for (int column = 0; column < 2; ++column)
        for (int row = first; row <= last; ++row)
            expected.insert({column, row});
    // The set comparison checks which cells were read; the size comparison on the raw list checks
    // that none was read twice.
    const std::set<std::pair<int, int>> read(content.read_cells.begin(), content.read_cells.end());
    EXPECT_EQ(read, expected);
    EXPECT_EQ(content.read_cells.size(), expected.size());
    // Both columns drew their text once per visible row.
    EXPECT_EQ(records_of(DRAW_STRING).size(), expected.size());
}

TEST_F(table_layout, NoRowsNoColumnsOrNoContentDrawNothing)
{
    // Two columns and no rows.
    auto content = std::make_unique<grid_content>(2, 0);
    pnl_table table(content.get(), 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_bounds(0, 0, 200, 100);
    // A drop row is set, so a drop line would show if anything were drawn; none must be.
    table.drop_row = 0;
    draw_table(table);
    EXPECT_TRUE(records.empty());
    // No columns and three rows: still nothing is drawn.
    content->resize(0, 3);
    draw_table(table);
    EXPECT_TRUE(records.empty());
    content->resize(2, 3);
    // With the content destroyed, not even the drop line for row 1 is drawn.
    content.reset();
    table.drop_row = 1;
    draw_table(table);
    EXPECT_TRUE(records.empty());
}

// The text of a cell sits 3 pixels right of its (indented) left edge and 6 above its bottom.
struct text_place_case
{
    const char* name;
    bool indent_all;
    // The column whose drawn string is checked; both columns get the same cell settings.
    int column;
    int indent_level;
    int has_disclosure;
    float expected_indent; // pixels, from the rules: 10 a level, half the disclosure picture
    // Defaults to 0 so the cases that leave it out reserve no triangle room.
    int keeps_disclosure_room = 0;
};

class table_text_place : public table_bench, public testing::WithParamInterface<text_place_case>
{
};

TEST_P(table_text_place, IndentsByTenALevelAndHalfTheTriangle)
{
    const text_place_case& c = GetParam();
    grid_content content(2, 1);
    for (int column = 0; column < 2; ++column)
    {
        content.at(column, 0) = make_cell(pnl_cell_text, 1, 1);
        content.at(column, 0).text_value = "cell " + std::to_string(column);
        content.at(column, 0).indent_level = c.indent_level;
        content.at(column, 0).has_disclosure = c.has_disclosure;
        content.at(column, 0).keeps_disclosure_room = c.keeps_disclosure_room;
    }
    // indent_all lets columns after the first take the level indent too.
    pnl_table table(&content, 18.0f, nullptr, c.indent_all);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_column_width(1, 100.0f, 0.0f);
    table.set_bounds(0, 0, 200, 18);
    draw_table(table);
    std::vector<draw_record> strings = records_of(DRAW_STRING);
    auto it =
        std::find_if(strings.begin(), strings.end(),
                     [&](const draw_record& r) { return r.text == "cell " + std::to_string(c.column); });
    ASSERT_NE(it, strings.end());
    // The expected x is the column's left edge (100 per column), plus the indent, plus 3. For
    // second_column_indent_all that is 100 + 30 + 3 = 133.
    EXPECT_EQ(it->x, 100.0f * float(c.column) + c.expected_indent + 3.0f);
    // The row spans 0..18, so 6 above its bottom is y 6.
    EXPECT_EQ(it->y, 6.0f);
    // The same colour is expected for every case, whatever its indent or triangle.
    EXPECT_EQ(it->colour, 113);
}

// The level indent applies in column 0, or in every column with indent_all. The 8 for half the
// triangle applies in any column with a disclosure, so column 1 with a triangle still gets 8.
// keeps_disclosure_room reserves that 8 only where the level indent applies.
INSTANTIATE_TEST_SUITE_P(
    Cells, table_text_place,
    testing::Values(text_place_case{"first_column", false, 0, 2, 0, 20.0f},
                    text_place_case{"second_column_plain", false, 1, 2, 0, 0.0f},
                    text_place_case{"second_column_indent_all", true, 1, 3, 0, 30.0f},
                    text_place_case{"triangle", false, 0, 1, 1, 10.0f + 8.0f},
                    text_place_case{"triangle_not_indented_column", false, 1, 1, 1, 8.0f},
                    // A leaf lines up with sibling rows that have a triangle, in the
                    // indented columns only.
                    text_place_case{"leaf_keeps_the_triangles_room", false, 0, 1, 0, 10.0f + 8.0f, 1},
                    text_place_case{"leaf_room_not_indented_column", false, 1, 1, 0, 0.0f, 1}),
    [](const testing::TestParamInfo<text_place_case>& param_info)
    { return std::string(param_info.param.name); });

TEST_F(table_layout, DropLineLiesOnTheGap)
{
    grid_content content(1, 3);
    for (int row = 0; row < 3; ++row)
        content.at(0, row) = make_cell(pnl_cell_none, 0);
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    // The box is 100 high, so the slack is 46 again.
    table.set_bounds(5, 10, 105, 110); // slack 46
    // Gap 2 is the edge between rows 1 and 2.
    table.drop_row = 2;
    draw_table(table);
    const std::vector<draw_record> lines = records_of(DRAW_LINE);
    // Cells of kind none draw no lines of their own, so the two lines are the drop line alone.
    ASSERT_EQ(lines.size(), 2u);
    // 10 + 46 + 2 × 18 = 92, the top of row 1 and the bottom of row 2.
    const float y = 10.0f + 46.0f + 2.0f * 18.0f;
    EXPECT_EQ(lines[0].y, y);
    // The line is two pixels thick, drawn as two horizontal lines at 92 and 93, each across the
    // full width 5..105.
    EXPECT_EQ(lines[1].y, y + 1.0f);
    for (const draw_record& line : lines)
    {
        EXPECT_EQ(line.x, 5.0f);
        EXPECT_EQ(line.x2, 105.0f);
        EXPECT_EQ(line.y2, line.y);
    }
}

} // namespace

namespace
{

// A one-cell table 100 x 18 at the origin, its cell of a picture kind, drawn once.
struct picture_case
{
    const char* name;
    int type;
    // The state the picture shows is read from this value.
    int int_value;
    int can_edit;
    bool hovered;
    bool mouse_down;
    // Also stored as the cell's text value before drawing.
    const char* image;
    int row; // the picture's row the cell shows
    int rows;
};

class table_pictures : public table_bench, public testing::WithParamInterface<picture_case>
{
};

TEST_P(table_pictures, EachKindShowsItsPictureRow)
{
    const picture_case& c = GetParam();
    grid_content content(1, 1);
    content.at(0, 0) = make_cell(c.type, c.can_edit);
    content.at(0, 0).int_value = c.int_value;
    content.at(0, 0).text_value = c.image;
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_bounds(0, 0, 100, 18);
    // Hovers over the cell's middle before drawing.
    if (c.hovered)
        table.hover(50.0f, 9.0f);
    table.mouse_is_down = c.mouse_down;
    gui_resource_x(c.image); // loaded before the recording starts
    // Its result is dropped here; the replay taken after draw_table is the one checked.
    replayed_draws();
    draw_table(table);
    // The expected placement uses column 0 of 1 and row c.row of c.rows of the picture, aligned at
    // the start horizontally and centred vertically.
    const auto points = layout_points(c.image, 1, 0, 100, 18, 0, c.row, 1, c.rows, pos_start, pos_center);
    EXPECT_TRUE(drew(replayed_draws(), c.image, points));
}

// Check and link show row 1 for 1 and row 0 for 0, and the eyeball shows row 1 for 5 as well. The
// button uses four rows: 1 idle, 2 hovered, 3 hovered and pressed, and 0 when it cannot be edited,
// even if hovered and pressed.
INSTANTIATE_TEST_SUITE_P(
    Kinds, table_pictures,
    testing::Values(picture_case{"check_on", pnl_cell_check, 1, 1, false, false, "option_button.png", 1, 2},
                    picture_case{"check_off", pnl_cell_check, 0, 0, false, false, "option_button.png", 0, 2},
                    picture_case{"eyeball", pnl_cell_eyeball, 5, 1, false, false, "show_hide.png", 1, 2},
                    picture_case{"lock", pnl_cell_lock, 0, 1, false, false, "lock.png", 0, 2},
                    picture_case{"link", pnl_cell_link, 1, 1, false, false, "link.png", 1, 2},
                    picture_case{"button_idle", pnl_cell_button, 0, 1, false, false, "push.png", 1, 4},
                    picture_case{"button_hovered", pnl_cell_button, 0, 1, true, false, "push.png", 2, 4},
                    picture_case{"button_pressed", pnl_cell_button, 0, 1, true, true, "push.png", 3, 4},
                    picture_case{"button_disabled", pnl_cell_button, 0, 0, true, true, "push.png", 0, 4}),
    [](const testing::TestParamInfo<picture_case>& param_info)
    { return std::string(param_info.param.name); });

// The triangle shows the open state in its second column and a selected cell in its second row; the entry
// background marks an editable cell that cannot be selected.
TEST_F(table_layout, TriangleAndEntryBackground)
{
    grid_content content(1, 1);
    content.at(0, 0) = make_cell(pnl_cell_text, 1);
    content.at(0, 0).has_disclosure = 1;
    content.at(0, 0).is_disclosed = 1;
    content.at(0, 0).indent_level = 1;
    content.at(0, 0).text_value = "open";
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_bounds(0, 0, 100, 18);
    // Both pictures are loaded before the recording starts, as in the picture cases.
    gui_resource_x("disclose.png");
    gui_resource_x("fill_box.png");
    replayed_draws();
    draw_table(table);
    const auto draws = replayed_draws();
    // The triangle sits at the level indent of 10, in column 1 of 2 for the open state and in row
    // 0 of 2.
    EXPECT_TRUE(drew(draws, "disclose.png",
                     layout_points("disclose.png", 10, 0, 100, 18, 1, 0, 2, 2, pos_start, pos_center)));
    // The entry background starts past the indent plus half the triangle width, stretches both
    // ways, and uses row 1 of 2 of fill_box.png.
    EXPECT_TRUE(drew(draws, "fill_box.png",
                     layout_points("fill_box.png", 10 + k_disclose_w / 2, 0, 100, 18, 0, 1, 1, 2, pos_stretch,
                                   pos_stretch)));
}

TEST_F(table_layout, UnknownKindShowsOnlyTheEntryBackground)
{
    grid_content content(1, 1);
    // Kind 11 is none of the named kinds used here; the editable cell still gets the entry
    // background.
    content.at(0, 0) = make_cell(11, 1);
    content.at(0, 0).text_value = "not shown";
    pnl_table table(&content, 18.0f, nullptr, false);
    table.set_column_width(0, 100.0f, 0.0f);
    table.set_bounds(0, 0, 100, 18);
    gui_resource_x("fill_box.png");
    replayed_draws();
    draw_table(table);
    EXPECT_TRUE(drew(replayed_draws(), "fill_box.png",
                     layout_points("fill_box.png", 0, 0, 100, 18, 0, 1, 1, 2, pos_stretch, pos_stretch)));
    // The cell's text is never drawn.
    EXPECT_TRUE(records_of(DRAW_STRING).empty());
}

} // namespace
