// labels: unit
#include "core/GUI/pnl_table.h"
#include "core/GUI/pnl_table_content.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// A content that records the selections it receives.
class select_log_content : public pnl_table_content
{
public:
    // Reports a single column and a single row and ignores every write, drag and disclosure, so
    // the tests below observe only the (column, row) pairs that reach select_cell.
    int get_num_columns() override { return 1; }
    int get_num_rows() override { return 1; }
    void get_nth_cell(int, int, pnl_cell_content&) override {}
    void set_nth_cell(int, int, pnl_cell_content const&) override {}
    void select_cell(int column, int row) override { selected.push_back({column, row}); }
    void disclose_cell(int, int) override {}
    std::string get_nth_header(int) override { return std::string(); }
    int can_drag_to(int) override { return 0; }
    void do_drag_to(int) override {}
    int external_drag(int, int, float, float, float*, int) override { return 0; }

    std::vector<std::pair<int, int>> selected;
};

// One row of the parameterised format test; name becomes the test's suffix, so it must be unique
// and hold only letters, digits and underscores.
struct format_case
{
    const char* name;
    int type;
    std::string text;
    int int_value;
    float float_value;
    int precision;
    std::string expected;
};

class format_content_test : public testing::TestWithParam<format_case>
{
};

// Every field of the case is set, whatever the kind, so fields a kind does not use (text on an int
// cell, int on a text cell) are shown to be ignored.
TEST_P(format_content_test, ShowsTheKindsText)
{
    const format_case& c = GetParam();
    pnl_cell_content cell;
    cell.type = c.type;
    cell.text_value = c.text;
    cell.int_value = c.int_value;
    cell.float_value = c.float_value;
    cell.precision = c.precision;
    EXPECT_EQ(pnl_table::format_content(cell), c.expected);
}

// Worked cases: a float at precision 2 turns 2/3 into "0.67", precision 0 turns 1.5 into "2" and
// 12.25 into "12" with no point, and precision -4 gives the same "4" from 3.5 as precision 0
// would. An enum picks the dash-separated label at int_value: 1 in "low-mid-high" is "mid", 7
// shows the last label "high", "single" with no dash is its own label, "a--c" at 1 is the empty
// label, and -1 shows nothing. Buttons, checks and kind 11 show no text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, format_content_test,
    testing::Values(format_case{"none", pnl_cell_none, "hidden", 3, 1.0f, 2, ""},
                    format_case{"text", pnl_cell_text, "runway", 3, 1.0f, 2, "runway"},
                    format_case{"popup_text", pnl_cell_text_popup, "a/b.png", 0, 0.0f, 0, "a/b.png"},
                    format_case{"int", pnl_cell_int, "", -1234, 0.0f, 0, "-1234"},
                    format_case{"float_two", pnl_cell_float, "", 0, 2.0f / 3.0f, 2, "0.67"},
                    format_case{"float_rounds_up", pnl_cell_float, "", 0, 1.5f, 0, "2"},
                    format_case{"float_no_point", pnl_cell_float, "", 0, 12.25f, 0, "12"},
                    format_case{"float_negative_precision", pnl_cell_float, "", 0, 3.5f, -4, "4"},
                    format_case{"enum_first", pnl_cell_enum, "low-mid-high", 0, 0.0f, 0, "low"},
                    format_case{"enum_middle", pnl_cell_enum, "low-mid-high", 1, 0.0f, 0, "mid"},
                    format_case{"enum_past_end", pnl_cell_enum, "low-mid-high", 7, 0.0f, 0, "high"},
                    format_case{"enum_no_dash", pnl_cell_enum, "single", 5, 0.0f, 0, "single"},
                    format_case{"enum_empty_label", pnl_cell_enum, "a--c", 1, 0.0f, 0, ""},
                    format_case{"enum_negative", pnl_cell_enum, "a-b", -1, 0.0f, 0, ""},
                    format_case{"button", pnl_cell_button, "lock.png", 1, 0.0f, 0, ""},
                    format_case{"check", pnl_cell_check, "x", 1, 0.0f, 0, ""},
                    format_case{"unknown_kind", 11, "x", 1, 0.0f, 0, ""}),
    [](const testing::TestParamInfo<format_case>& param_info) { return std::string(param_info.param.name); });

// Values that look like halfway cases, such as 2.675f and 1.005f, are judged by what the C library
// prints for the stored binary value, not by rounding the decimal by hand.
TEST(format_content, FloatFollowsTheCLibrarysRoundingOfTheWidenedValue)
{
    for (float value : {0.125f, 2.675f, 1.005f, -0.5f, 1e6f + 0.5f})
    {
        pnl_cell_content cell;
        cell.type = pnl_cell_float;
        cell.float_value = value;
        cell.precision = 2;
        char expected[64];
        // Widening to double matches the promotion a float gets when it is passed to a variadic
        // function such as snprintf.
        std::snprintf(expected, sizeof expected, "%.2f", double(value));
        EXPECT_EQ(pnl_table::format_content(cell), expected) << value;
    }
}

// A non-empty enum_labels wins over splitting text_value, so a label may hold a dash: int_value 1
// shows "south-west" whole.
TEST(format_content, LabelListKeepsLabelsHoldingADash)
{
    pnl_cell_content cell;
    cell.type = pnl_cell_enum;
    cell.text_value = "ignored-when-listed";
    cell.enum_labels = {"north-east", "south-west"};
    cell.int_value = 1;
    EXPECT_EQ(pnl_table::format_content(cell), "south-west");
    EXPECT_EQ(pnl_cell_labels(cell), (std::vector<std::string>{"north-east", "south-west"}));
    // With the list cleared, the labels fall back to text_value split at each dash, giving three.
    cell.enum_labels.clear();
    EXPECT_EQ(pnl_cell_labels(cell), (std::vector<std::string>{"ignored", "when", "listed"}));
}

// Both tables first clear their minimum-size bits, so the bits seen afterwards can only come from
// the one notification reaching every table on the content.
TEST(table_content, NotifyingMarksEveryTableForMeasuring)
{
    select_log_content content;
    pnl_table first(&content, 18.0f, nullptr, false);
    pnl_table second(&content, 18.0f, nullptr, false);
    for (pnl_table* table : {&first, &second})
        table->reval_repack(gui_repack_min_w | gui_repack_min_h);
    content.notify_row_col_count_changed();
    for (pnl_table* table : {&first, &second})
    {
        EXPECT_TRUE(table->repack_bits & gui_repack_min_w);
        EXPECT_TRUE(table->repack_bits & gui_repack_min_h);
    }
}

// Whichever the fourth constructor argument, destroying the content sets each table's content to
// null, and the tables must still destruct afterwards.
TEST(table_content, DestroyingTheContentFirstLeavesTablesWithoutIt)
{
    auto content = std::make_unique<select_log_content>();
    auto first = std::make_unique<pnl_table>(content.get(), 18.0f, nullptr, false);
    auto second = std::make_unique<pnl_table>(content.get(), 18.0f, nullptr, true);
    content.reset();
    EXPECT_EQ(first->content, nullptr);
    EXPECT_EQ(second->content, nullptr);
    first.reset(); // must not reach the freed content (the sanitizer build catches it)
    second.reset();
}

// The destroyed table must drop out of those the content notifies, so the later notification
// reaches only the surviving table.
TEST(table_content, ATableDestroyedFirstIsNoLongerNotified)
{
    select_log_content content;
    auto gone = std::make_unique<pnl_table>(&content, 18.0f, nullptr, false);
    pnl_table stays(&content, 18.0f, nullptr, false);
    gone.reset();
    stays.reval_repack(gui_repack_min_w | gui_repack_min_h);
    content.notify_row_col_count_changed(); // would touch the freed table
    EXPECT_TRUE(stays.repack_bits & gui_repack_min_h);
}

// double_click_cell is not overridden here, so the default passes (column, row) unchanged to
// select_cell.
TEST(table_content, DoubleClickSelectsByDefault)
{
    select_log_content content;
    content.double_click_cell(2, 5);
    ASSERT_EQ(content.selected.size(), 1u);
    EXPECT_EQ(content.selected[0], std::make_pair(2, 5));
}

} // namespace
