// labels: unit
// The container base and the flexi container: child areas, minimum sizes, the band under the top edge,
// lazy measuring, and moves that shift the subtree without laying it out again.
#include "core/GUI/GUI_container.h"

#include "tests/gui/layout_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Gives child i the box's left part i * 10 pixels wide, and counts its own repacks.
class strip_container : public gui_container
{
public:
    // A null owner makes the strip the root of its own tree; a strip given a container as owner
    // nests inside it, as in the move test.
    explicit strip_container(gui_widget* owner) : gui_container(owner, gui_flag_none) {}
    // Records each index asked for, then returns the box's full height with a width of 10 per
    // index step. For example, box {100, 50, 300, 90} at index 2 gives {100, 50, 130, 90}.
    void compute_child_area(const int* box, int index, int* area) override
    {
        calls.push_back(index);
        area[0] = box[0];
        area[1] = box[1];
        area[2] = box[0] + 10 * (index + 1);
        area[3] = box[3];
    }
    // Counts the call before the base repack runs, so a test can tell whether a layout pass
    // repacked this container at all.
    void repack() override
    {
        ++repacks;
        gui_container::repack();
    }
    // The order in which the base repack asked for child areas.
    std::vector<int> calls;
    int repacks = 0;
};

// Each 5 by 5 leaf still receives the whole strip chosen for it, so the area is handed over
// whatever the leaf's own size.
TEST(GuiContainer, RepackAsksEachChildsAreaInOrderAndHandsItOver)
{
    strip_container root(nullptr);
    std::vector<sized_leaf*> leaves;
    for (int i = 0; i < 3; ++i)
        leaves.push_back(new sized_leaf(&root, 5, 5));
    lay_out(&root, {100, 50, 300, 90});
    EXPECT_EQ(root.calls, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(box_of(leaves[i]), (box_t{100, 50, 100 + 10 * (i + 1), 90})) << i;
}

// The repack runs once, asks for no child area and still keeps the box it was given.
TEST(GuiContainer, RepackWithoutChildrenDoesNothing)
{
    strip_container root(nullptr);
    lay_out(&root, {0, 0, 40, 40});
    EXPECT_EQ(root.repacks, 1);
    EXPECT_TRUE(root.calls.empty());
    EXPECT_EQ(box_of(&root), (box_t{0, 0, 40, 40}));
}

// The second layout keeps the 100 by 100 size and only shifts it by (7, -3). Every box in the
// subtree moves by that offset, and no repack count changes.
TEST(GuiContainer, MovingAtTheSameSizeShiftsTheSubtreeWithoutRepacking)
{
    strip_container root(nullptr);
    auto* inner = new strip_container(&root);
    auto* leaf = new sized_leaf(inner, 5, 5);
    lay_out(&root, {0, 0, 100, 100});
    const box_t inner_before = box_of(inner), leaf_before = box_of(leaf);
    const int root_repacks = root.repacks, inner_repacks = inner->repacks, leaf_repacks = leaf->repacks;

    const box_t moved = {7, -3, 107, 97};
    lay_out(&root, moved);
    EXPECT_EQ(box_of(inner),
              (box_t{inner_before[0] + 7, inner_before[1] - 3, inner_before[2] + 7, inner_before[3] - 3}));
    EXPECT_EQ(box_of(leaf),
              (box_t{leaf_before[0] + 7, leaf_before[1] - 3, leaf_before[2] + 7, leaf_before[3] - 3}));
    EXPECT_EQ(root.repacks, root_repacks);
    EXPECT_EQ(inner->repacks, inner_repacks);
    EXPECT_EQ(leaf->repacks, leaf_repacks);
}

// The empty size is the margin alone, 15 a side, which is why the other tests add 30.
TEST(GuiFlexiContainer, EmptyMeasuresThirtyByThirtyAtAnyWidth)
{
    gui_flexi_container flexi(nullptr, gui_flag_none);
    int w = -1;
    flexi.get_minimum_width(w);
    EXPECT_EQ(w, gui_flexi_container::k_margin);
    for (int width : {0, 30, 500})
    {
        int h = -1;
        flexi.get_minimum_height(width, h);
        EXPECT_EQ(h, gui_flexi_container::k_margin) << width;
    }
}

// Height is each child measured at its own width, never at 400: max(1000 / 20, 35) + 30 = 80.
// Width is the widest child plus the margin: 80 + 30 = 110.
TEST(GuiFlexiContainer, MeasuresTheLargestChildAtItsOwnWidthPlusTheMargin)
{
    gui_flexi_container flexi(nullptr, gui_flag_none);
    auto* narrow_tall = new sized_leaf(&flexi, 20, 0, 1000); // 50 high at its own width of 20
    auto* wide_short = new sized_leaf(&flexi, 80, 35);
    int w = 0;
    flexi.get_minimum_width(w);
    EXPECT_EQ(w, 80 + 30);
    int h = 0;
    flexi.get_minimum_height(400, h);
    EXPECT_EQ(h, std::max(1000 / 20, 35) + 30);
    EXPECT_EQ(narrow_tall->last_height_width, 20) << "the width argument is ignored";
    EXPECT_EQ(wide_short->last_height_width, 80);
}

// With y up, the band hangs from the top edge. For box {10, 20, 310, 520}, with a tallest child of
// 45, it is {25, 460, 295, 505}, and every child gets that band.
TEST(GuiFlexiContainer, ChildrenShareOneBandUnderTheTopInsetHoweverTallTheContainer)
{
    gui_flexi_container flexi(nullptr, gui_flag_none);
    auto* first = new sized_leaf(&flexi, 40, 25);
    auto* second = new sized_leaf(&flexi, 60, 45);
    const box_t box = {10, 20, 310, 520};
    lay_out(&flexi, box);
    const int tallest = 45;
    const box_t band = {box[0] + 15, box[3] - 15 - tallest, box[2] - 15, box[3] - 15};
    EXPECT_EQ(box_of(first), band);
    EXPECT_EQ(box_of(second), band);
    int area[4];
    flexi.compute_child_area(box.data(), 7, area);
    EXPECT_EQ((box_t{area[0], area[1], area[2], area[3]}), band) << "the index plays no part";
}

// The first pass sizes the leaf, and the second measures its height at the new width. After those
// two passes, a third pass with nothing marked must measure nothing.
TEST(GuiFlexiContainer, AChangedLeafIsMeasuredAgainAndTheBandFollows)
{
    gui_flexi_container flexi(nullptr, gui_flag_none);
    auto* leaf = new sized_leaf(&flexi, 40, 25);
    const box_t box = {0, 0, 200, 200};
    lay_out(&flexi, box);
    // Sizing the leaf to the band leaves its height for the new width to be measured at the next pass.
    lay_out(&flexi, box);
    ASSERT_EQ(flexi.repack_bits, 0);
    ASSERT_EQ(leaf->repack_bits, 0);
    const int measures = leaf->width_measures + leaf->height_measures;
    lay_out(&flexi, box);
    EXPECT_EQ(leaf->width_measures + leaf->height_measures, measures) << "an unmarked tree measures nothing";

    // Resizing marks the leaf, so the next pass measures it again and the band grows to 70 high:
    // {15, 115, 185, 185}.
    leaf->resize(40, 70);
    lay_out(&flexi, box);
    EXPECT_EQ(box_of(leaf), (box_t{15, 200 - 15 - 70, 185, 185}));
}
