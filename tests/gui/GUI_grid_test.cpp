// labels: unit
// The grid (columns as wide as their widest child, rows as tall as their tallest, a short last row) and
// the ladder (first and last at the edges, the middle ones evenly after the first, a lone child centred),
// both axes of the ladder from one table.
#include "core/GUI/GUI_grid.h"

#include "tests/gui/layout_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(Grid, SevenChildrenInThreeColumns)
{
    gui_grid grid(nullptr, 3);
    // Columns hold widths 10/40/5, 30/5 and 15/20; rows hold heights 8/6/9, 12/6/4 and 20.
    const int widths[7] = {10, 30, 15, 40, 5, 20, 5};
    const int heights[7] = {8, 6, 9, 12, 6, 4, 20};
    std::vector<sized_leaf*> leaves;
    for (int i = 0; i < 7; ++i)
        leaves.push_back(new sized_leaf(&grid, widths[i], heights[i]));
    EXPECT_EQ(grid.calc_col_width(0), 40);
    EXPECT_EQ(grid.calc_col_width(1), 30);
    EXPECT_EQ(grid.calc_col_width(2), 20);
    int w = 0, h = 0;
    grid.get_minimum_width(w);
    grid.get_minimum_height(5, h);
    EXPECT_EQ(w, 40 + 30 + 20);
    EXPECT_EQ(h, 9 + 12 + 20) << "the last row holds one child";

    // A box larger than the minimum leaves the cells at their sizes, from the top left.
    lay_out(&grid, {100, 0, 400, 300});
    const int lefts[3] = {100, 140, 170}, col_w[3] = {40, 30, 20};
    const int tops[3] = {300, 291, 279}, row_h[3] = {9, 12, 20};
    for (int i = 0; i < 7; ++i)
    {
        const int r = i / 3, c = i % 3;
        EXPECT_EQ(box_of(leaves[size_t(i)]),
                  (box_t{lefts[c], tops[r] - row_h[r], lefts[c] + col_w[c], tops[r]}))
            << i;
    }
}

TEST(Grid, AColumnOfNonPositiveWidthsIsZeroWide)
{
    gui_grid grid(nullptr, 2);
    new sized_leaf(&grid, 10, 5);
    new sized_leaf(&grid, -4, 5);
    new sized_leaf(&grid, 10, 5);
    new sized_leaf(&grid, 0, 5);
    EXPECT_EQ(grid.calc_col_width(1), 0);
    int w = 0;
    grid.get_minimum_width(w);
    EXPECT_EQ(w, 10);
}

// Without a column to divide by, the grid lays its children out as one column instead of dividing by 0.
TEST(Grid, AColumnCountBelowOneIsOneColumn)
{
    for (int columns : {0, -3})
    {
        gui_grid grid(nullptr, columns);
        EXPECT_EQ(grid.columns, 1);
        auto* a = new sized_leaf(&grid, 10, 5);
        auto* b = new sized_leaf(&grid, 20, 7);
        int w = 0, h = 0;
        grid.get_minimum_width(w);
        grid.get_minimum_height(w, h);
        EXPECT_EQ(w, 20);
        EXPECT_EQ(h, 12);
        lay_out(&grid, {0, 0, 50, 50});
        EXPECT_EQ(box_of(a), (box_t{0, 45, 20, 50}));
        EXPECT_EQ(box_of(b), (box_t{0, 38, 20, 45}));
    }
}

struct ladder_case
{
    const char* label;
    std::vector<int> sizes;
    int length;
    std::vector<int> starts; // from the start edge (left, or top downwards)
};

static const ladder_case k_ladder_cases[] = {
    {"free 60, gap 30", {10, 20, 10}, 100, {0, 40, 90}},
    {"four of 10: gap 20", {10, 10, 10, 10}, 100, {0, 30, 60, 90}},
    {"division leftovers before the last", {10, 10, 10, 10}, 101, {0, 30, 60, 91}},
    {"too wide: no gap, the last stays flush", {40, 40, 40}, 100, {0, 40, 60}},
    {"a lone child is centred", {30}, 100, {35}},
    {"a lone child of odd leftover", {30}, 101, {35}},
    {"two at the edges", {10, 20}, 100, {0, 80}},
};

class LadderSpread : public testing::TestWithParam<ladder_case>
{
};

TEST_P(LadderSpread, BothAxes)
{
    const ladder_case& c = GetParam();
    for (bool vertical : {false, true})
    {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        gui_ladder ladder(nullptr, vertical);
        std::vector<sized_leaf*> leaves;
        for (int size : c.sizes)
            leaves.push_back(vertical ? new sized_leaf(&ladder, 7, size) : new sized_leaf(&ladder, size, 7));
        const box_t box = vertical ? box_t{20, 50, 60, 50 + c.length} : box_t{20, 50, 20 + c.length, 90};
        lay_out(&ladder, box);
        for (size_t i = 0; i < leaves.size(); ++i)
        {
            const box_t got = box_of(leaves[i]);
            const box_t want = vertical
                                   ? box_t{20, box[3] - c.starts[i] - c.sizes[i], 60, box[3] - c.starts[i]}
                                   : box_t{20 + c.starts[i], 50, 20 + c.starts[i] + c.sizes[i], 90};
            EXPECT_EQ(got, want) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LadderSpread, testing::ValuesIn(k_ladder_cases),
                         [](const testing::TestParamInfo<ladder_case>& param)
                         { return "case" + std::to_string(param.index); });

TEST(Ladder, MinimumSizesAddUpAlongTheAxisOnly)
{
    for (bool vertical : {false, true})
    {
        gui_ladder ladder(nullptr, vertical);
        auto* a = new sized_leaf(&ladder, 10, 0, 600);
        new sized_leaf(&ladder, 30, 25);
        int w = 0, h = 0;
        ladder.get_minimum_width(w);
        ladder.get_minimum_height(40, h);
        EXPECT_EQ(a->last_height_width, 40);
        EXPECT_EQ(w, vertical ? 30 : 40);
        EXPECT_EQ(h, vertical ? 600 / 40 + 25 : 25);
    }
    gui_ladder empty(nullptr, false);
    int w = -1, h = -1;
    empty.get_minimum_width(w);
    empty.get_minimum_height(10, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    lay_out(&empty, {0, 0, 10, 10});
}
