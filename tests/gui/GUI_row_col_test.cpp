// labels: unit
// The linear layout: placement along and across the main axis with and without fill ratios, minimum
// sizes, paddings, the debug name, ratios of children that left, and which widgets a change re-measures.
#include "core/GUI/GUI_row_col.h"

#include "tests/gui/layout_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct main_axis_case
{
    const char* label;
    gui_orientation_t orientation;
    gui_row_col::fill_t fill;
    // Each case is checked once along its main axis; the cross axis is always set to fill, so the
    // child spans the whole inner box across it.
    int align; // align_h for a row, align_v for a column
    int gap;
    std::vector<int> sizes;    // minimum lengths along the main axis
    std::vector<float> ratios; // empty: none
    // Length of the inner box along the main axis, between the two paddings on that axis.
    int inner_length;
    std::vector<int> starts; // offsets from the leading edge of the inner box
    std::vector<int> lengths;
};

// Worked cases with gap 5 and sizes 10,20,30: without ratios they take 70 of 100 and centring puts
// the first child at 15; with ratios 1,1,2 the spare 30 splits 7.5, 7.5, 15, rounded down to 7, 7,
// 15, so one pixel is left unused at the end.
static const main_axis_case k_main_axis_cases[] = {
    {"centred row without ratios",
     gui_horizontal,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_h_center,
     5,
     {10, 20, 30},
     {},
     100,
     {15, 30, 55},
     {10, 20, 30}},
    {"ratios 1,1,2 share 30 pixels and leave one over",
     gui_horizontal,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_h_center,
     5,
     {10, 20, 30},
     {1, 1, 2},
     100,
     {0, 22, 54},
     {17, 27, 45}},
    {"right-aligned row",
     gui_horizontal,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_right,
     0,
     {10, 20},
     {},
     100,
     {70, 80},
     {10, 20}},
    {"divider of three",
     gui_horizontal,
     gui_row_col::fill_from_ratios,
     gui_row_col::align_h_fill,
     0,
     {5, 5, 5},
     {1, 1, 1},
     100,
     {0, 33, 66},
     {33, 33, 33}},
    {"overflowing row with ratios shrinks",
     gui_horizontal,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_left,
     0,
     {50, 50},
     {1, 1},
     80,
     {0, 40},
     {40, 40}},
    {"overflowing right-aligned row without ratios keeps its widths",
     gui_horizontal,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_right,
     0,
     {50, 50},
     {},
     80,
     {-20, 30},
     {50, 50}},
    {"fill-1 row: a ratio-0 child gets nothing",
     gui_horizontal,
     gui_row_col::fill_from_ratios,
     gui_row_col::align_left,
     0,
     {10, 10},
     {0, 1},
     60,
     {0, 0},
     {0, 60}},
    {"column from the top",
     gui_vertical,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_top,
     3,
     {10, 20},
     {},
     100,
     {0, 13},
     {10, 20}},
    {"bottom-aligned column",
     gui_vertical,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_bottom,
     0,
     {10, 20},
     {},
     100,
     {70, 80},
     {10, 20}},
    {"centred column",
     gui_vertical,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_v_center,
     0,
     {10, 21},
     {},
     100,
     {34, 44},
     {10, 21}},
    {"column ratios 1,3",
     gui_vertical,
     gui_row_col::fill_from_minimum,
     gui_row_col::align_bottom,
     0,
     {10, 10},
     {1, 3},
     100,
     {0, 30},
     {30, 70}},
};

class RowColMainAxis : public testing::TestWithParam<main_axis_case>
{
};

// Rows and columns get the same cases along their main axis; the inner box is offset by paddings so
// that placement relative to it, not to the origin, is what is checked.
TEST_P(RowColMainAxis, ChildrenAreLinedUpAsTheirSizesAndRatiosSay)
{
    const main_axis_case& c = GetParam();
    const bool row = c.orientation == gui_horizontal;
    // Filling across the main axis makes the cross-axis edges fixed (204..294 for a row, 103..145
    // for a column), so only the main-axis placement varies between cases.
    gui_row_col layout(nullptr, c.orientation, c.fill,
                       row ? gui_row_col::align_h_t(c.align) : gui_row_col::align_h_fill,
                       row ? gui_row_col::align_v_fill : gui_row_col::align_v_t(c.align), "case");
    // The padding order is left, bottom, right, top, then gap, which the box below and the
    // expected edges (103, 204, 294, 145) confirm.
    layout.set_padding(3, 4, 5, 6, c.gap);
    std::vector<sized_leaf*> leaves;
    for (size_t i = 0; i < c.sizes.size(); ++i)
    {
        // default_ratio is set before each child is created because the child takes it up when it
        // is added; cases without ratios use 0.
        layout.default_ratio = c.ratios.empty() ? 0.0f : c.ratios[i];
        // The cross-axis size 7 has no effect on the checks, because the cross axis fills.
        leaves.push_back(row ? new sized_leaf(&layout, c.sizes[i], 7)
                             : new sized_leaf(&layout, 7, c.sizes[i]));
    }
    // The outer box is sized so that, after paddings, the inner length is exactly c.inner_length.
    const box_t box = row ? box_t{100, 200, 100 + 3 + c.inner_length + 5, 300}
                          : box_t{100, 200, 150, 200 + 4 + c.inner_length + 6};
    lay_out(&layout, box);
    for (size_t i = 0; i < leaves.size(); ++i)
    {
        SCOPED_TRACE(i);
        const box_t got = box_of(leaves[i]);
        if (row)
        {
            EXPECT_EQ(got[0], 103 + c.starts[i]);
            EXPECT_EQ(got[2] - got[0], c.lengths[i]);
            EXPECT_EQ(got[1], 204);
            EXPECT_EQ(got[3], 294);
        }
        else
        {
            // Column starts are measured downward from the inner box's top edge, so the first
            // child sits highest.
            EXPECT_EQ(got[3], box[3] - 6 - c.starts[i]);
            EXPECT_EQ(got[3] - got[1], c.lengths[i]);
            EXPECT_EQ(got[0], 103);
            EXPECT_EQ(got[2], 145);
        }
    }
}

// Parameter names are built from the case index, since the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, RowColMainAxis, testing::ValuesIn(k_main_axis_cases),
                         [](const testing::TestParamInfo<main_axis_case>& param)
                         { return "case" + std::to_string(param.index); });

TEST(RowCol, CrossAxisAlignment)
{
    struct
    {
        int align;
        // Rows have an inner height of 100 and a child 20 high, so top puts it at 80 and centre at
        // 40; columns are 100 wide with a child 30 wide, so right gives 70 and centre 35.
        int want_low; // offset of the child's low edge from the inner box's low edge
    } rows[] = {{gui_row_col::align_top, 80},
                {gui_row_col::align_bottom, 0},
                {gui_row_col::align_v_center, 40}},
      columns[] = {
          {gui_row_col::align_left, 0}, {gui_row_col::align_right, 70}, {gui_row_col::align_h_center, 35}};
    for (const auto& c : rows)
    {
        gui_row_col row(nullptr, gui_horizontal, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                        gui_row_col::align_v_t(c.align), "r");
        auto* leaf = new sized_leaf(&row, 30, 20);
        lay_out(&row, {0, 10, 200, 110});
        // The row itself is left-aligned, so the child always starts at x 0 and is 30 wide.
        EXPECT_EQ(box_of(leaf), (box_t{0, 10 + c.want_low, 30, 10 + c.want_low + 20})) << c.align;
    }
    for (const auto& c : columns)
    {
        gui_row_col column(nullptr, gui_vertical, gui_row_col::fill_from_minimum,
                           gui_row_col::align_h_t(c.align), gui_row_col::align_top, "c");
        auto* leaf = new sized_leaf(&column, 30, 20);
        lay_out(&column, {10, 0, 110, 200});
        // The column is top-aligned, so the child always sits at the top, from 180 to 200.
        EXPECT_EQ(box_of(leaf), (box_t{10 + c.want_low, 180, 10 + c.want_low + 30, 200})) << c.align;
    }
}

TEST(RowCol, MinimumSizes)
{
    struct
    {
        const char* label;
        gui_orientation_t orientation;
        gui_row_col::fill_t fill;
        std::vector<box_t> leaves; // min width, min height, ratio
        int want_w, want_h;
    } cases[] = {
        {"empty column", gui_vertical, gui_row_col::fill_from_minimum, {}, 0, 4 + 6 - 5},
        {"empty row", gui_horizontal, gui_row_col::fill_from_minimum, {}, 3 + 5, 0},
        {"empty fill-1 row", gui_horizontal, gui_row_col::fill_from_ratios, {}, 3 + 5 - 5, 0},
        {"row of minimums",
         gui_horizontal,
         gui_row_col::fill_from_minimum,
         {{10, 8, 0}, {20, 12, 0}, {30, 9, 0}},
         3 + 5 + 60 + 2 * 5,
         4 + 6 + 12},
        {"fill-1 row: the child needing most length wins",
         gui_horizontal,
         gui_row_col::fill_from_ratios,
         {{30, 8, 1}, {30, 8, 3}, {90, 8, 0}},
         120 + 3 + 5 + 2 * 5,
         4 + 6 + 8},
        {"column of minimums",
         gui_vertical,
         gui_row_col::fill_from_minimum,
         {{10, 8, 0}, {25, 12, 0}},
         25 + 3 + 5,
         8 + 12 + 4 + 6 + 5},
        {"fill-1 column",
         gui_vertical,
         gui_row_col::fill_from_ratios,
         {{10, 10, 1}, {10, 30, 1}},
         10 + 3 + 5,
         60 + 4 + 6 + 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        gui_row_col layout(nullptr, c.orientation, c.fill, gui_row_col::align_left, gui_row_col::align_top,
                           "m");
        // Every case uses paddings 3, 4, 5, 6 and gap 5, so each expected size adds 3 + 5 across
        // and 4 + 6 up and down, plus one gap between each pair of children.
        layout.set_padding(3, 4, 5, 6, 5);
        for (const box_t& leaf : c.leaves)
        {
            layout.default_ratio = float(leaf[2]);
            // Each leaf's ratio comes from the third value of its row, through default_ratio as it
            // is created.
            new sized_leaf(&layout, leaf[0], leaf[1]);
        }
        int w = -1, h = -1;
        layout.get_minimum_width(w);
        // The height is asked for at the minimum width just measured, as a caller laying out at
        // minimum size would do.
        layout.get_minimum_height(w, h);
        EXPECT_EQ(w, c.want_w);
        EXPECT_EQ(h, c.want_h);
    }
}

TEST(RowCol, HeightsAreMeasuredAtTheWidthsTheChildrenWillGet)
{
    // A row of minimum width 40 measured 100 wide: 60 spare pixels, 3/4 to the first child.
    gui_row_col row(nullptr, gui_horizontal, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                    gui_row_col::align_top, "r");
    row.default_ratio = 3;
    auto* first = new sized_leaf(&row, 20, 0, 2000);
    row.default_ratio = 1;
    auto* second = new sized_leaf(&row, 20, 0, 2000);
    int h = 0;
    // With min widths 20 and 20 the row needs 40, so at 100 there are 60 spare pixels: 3/4 gives
    // 45 and 1/4 gives 15, and the heights are asked at 65 and 35; the expected height is 2000
    // over 35 rounded up, the taller of the two.
    row.get_minimum_height(100, h);
    EXPECT_EQ(first->last_height_width, 20 + 45);
    EXPECT_EQ(second->last_height_width, 20 + 15);
    EXPECT_EQ(h, (2000 + 34) / 35);

    // A stretched column measures at its inner width, an aligned one at each child's own width.
    for (auto align : {gui_row_col::align_h_fill, gui_row_col::align_left})
    {
        gui_row_col column(nullptr, gui_vertical, gui_row_col::fill_from_minimum, align,
                           gui_row_col::align_top, "c");
        // Paddings 2 and 3 at width 105 leave an inner width of 100, which a filling column hands
        // to the child, while a left-aligned one measures the child at its own minimum of 10.
        column.set_padding(2, 0, 3, 0, 0);
        auto* leaf = new sized_leaf(&column, 10, 0, 100);
        column.get_minimum_height(105, h);
        EXPECT_EQ(leaf->last_height_width, align == gui_row_col::align_h_fill ? 100 : 10);
    }
}

TEST(RowCol, PaddingFormsAndDebugName)
{
    gui_row_col row(nullptr, gui_horizontal, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                    gui_row_col::align_top, "r");
    row.set_padding(4);
    // A single value sets all four paddings and the gap.
    EXPECT_EQ((std::vector<int>{row.pad_left, row.pad_bottom, row.pad_right, row.pad_top, row.gap}),
              (std::vector<int>{4, 4, 4, 4, 4}));
    row.set_padding(1, 2, 3, 4);
    // With four values, a row's gap becomes left plus right and a column's gap becomes bottom plus
    // top.
    EXPECT_EQ(row.gap, 1 + 3);
    gui_row_col column(nullptr, gui_vertical, gui_row_col::fill_from_minimum, gui_row_col::align_h_center,
                       gui_row_col::align_bottom, "main");
    column.set_padding(1, 2, 3, 4);
    EXPECT_EQ(column.gap, 2 + 4);
    EXPECT_EQ(column.debug_name(), "vertical linear layout main (center/botom)");
    EXPECT_EQ(row.debug_name(), "horizontal linear layout r (left/top)");
}

TEST(RowCol, NormalizeRatios)
{
    gui_row_col row(nullptr, gui_horizontal, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                    gui_row_col::align_top, "r");
    auto* a = new sized_leaf(&row, 1, 1);
    auto* b = new sized_leaf(&row, 1, 1);
    std::map<gui_widget*, float> map = {{a, 1.0f}, {b, 3.0f}};
    // The ratios are scaled to sum to 1 and the call reports success; when all ratios are zero, or
    // the map is empty, it returns false and leaves the values as they were.
    EXPECT_TRUE(gui_row_col::normalize_ratios(map));
    EXPECT_FLOAT_EQ(map[a], 0.25f);
    EXPECT_FLOAT_EQ(map[b], 0.75f);
    map = {{a, 0.0f}, {b, 0.0f}};
    EXPECT_FALSE(gui_row_col::normalize_ratios(map));
    EXPECT_EQ(map[a], 0.0f);
    map.clear();
    EXPECT_FALSE(gui_row_col::normalize_ratios(map));
}

// A child that leaves, by deletion or by moving to another parent, no longer weighs in the shares of
// the children that stay.
TEST(RowCol, ARemovedChildsRatioNoLongerSkewsTheShares)
{
    for (bool reparent : {false, true})
    {
        SCOPED_TRACE(reparent ? "re-parented" : "deleted");
        gui_row_col row(nullptr, gui_horizontal, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                        gui_row_col::align_top, "r");
        row.default_ratio = 1;
        auto* a = new sized_leaf(&row, 10, 5);
        auto* b = new sized_leaf(&row, 10, 5);
        row.default_ratio = 2;
        auto* c = new sized_leaf(&row, 10, 5);
        std::unique_ptr<gui_widget> elsewhere(new sized_leaf(nullptr, 1, 1));
        // The first layout records all three ratios before c leaves, so the later layout shows
        // whether c's share is still counted.
        lay_out(&row, {0, 0, 100, 50});
        if (reparent)
            c->set_parent(elsewhere.get());
        else
            delete c;
        // Only the ratios of a and b remain once c leaves.
        EXPECT_EQ(row.ratios.size(), 2u);
        lay_out(&row, {0, 0, 100, 50});
        // The 80 spare pixels split 1:1, adding 40 to each 10-wide child; had c's ratio 2 still
        // counted, each would get only 20. The children are 5 high and top-aligned in a 50-high
        // row, so they sit at 45..50.
        EXPECT_EQ(box_of(a), (box_t{0, 50 - 5, 10 + 40, 50}));
        EXPECT_EQ(box_of(b), (box_t{50, 50 - 5, 50 + 10 + 40, 50}));
    }
}

TEST(RowCol, AChangedLeafReMeasuresOnlyItsAncestors)
{
    gui_row_col outer(nullptr, gui_vertical, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                      gui_row_col::align_top, "outer");
    auto* inner = new gui_row_col(&outer, gui_horizontal, gui_row_col::fill_from_minimum,
                                  gui_row_col::align_left, gui_row_col::align_top, "inner");
    auto* changed = new sized_leaf(inner, 10, 10);
    auto* sibling = new sized_leaf(inner, 10, 10);
    auto* cousin = new sized_leaf(&outer, 30, 10);
    const box_t box = {0, 0, 200, 200};
    lay_out(&outer, box);
    // The counts are read after two full passes, so in a third pass with only the changed leaf
    // resized, the sibling and the cousin should add no measurements.
    lay_out(&outer, box);
    const std::vector<sized_leaf*> others = {sibling, cousin};
    std::vector<int> before;
    for (sized_leaf* leaf : others)
        before.push_back(leaf->width_measures + leaf->height_measures);

    // Growing the leaf to 25 high makes the inner row 25 high at the top of the outer column,
    // which pushes the cousin down to 165..175.
    changed->resize(10, 25);
    const int changed_before = changed->width_measures + changed->height_measures;
    lay_out(&outer, box);
    EXPECT_GT(changed->width_measures + changed->height_measures, changed_before);
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(others[i]->width_measures + others[i]->height_measures, before[i]) << i;
    EXPECT_EQ(box_of(changed), (box_t{0, 200 - 25, 10, 200}));
    EXPECT_EQ(box_of(cousin), (box_t{0, 200 - 25 - 10, 30, 200 - 25}));
}
