// labels: unit
// Measuring work in every kind of layout container: after one leaf changes its minimum size, the next
// layout pass measures that leaf again and none of the leaves around it, and a pass over an unmarked tree
// measures nothing.
#include "core/GUI/GUI_container.h"
#include "core/GUI/GUI_grid.h"
#include "core/GUI/GUI_overlay_containers.h"
#include "core/GUI/GUI_packer.h"
#include "core/GUI/GUI_row_col.h"

#include "tests/gui/layout_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// A container kind: its trace label and a factory that builds it under the given parent.
struct container_kind
{
    const char* label;
    std::function<gui_widget*(gui_widget* parent)> make;
};

const container_kind k_kinds[] = {
    {"column",
     [](gui_widget* p)
     {
         return new gui_row_col(p, gui_vertical, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                                gui_row_col::align_top, "c");
     }},
    {"row with ratios",
     [](gui_widget* p)
     {
         auto* row = new gui_row_col(p, gui_horizontal, gui_row_col::fill_from_minimum,
                                     gui_row_col::align_left, gui_row_col::align_top, "r");
         // The "row with ratios" kind differs from the column only in direction and in this
         // default_ratio of 1.
         row->default_ratio = 1;
         return row;
     }},
    {"packer", [](gui_widget* p) { return new gui_packer("", bkgnd_stretch_h, p, "p"); }},
    {"grid", [](gui_widget* p) { return new gui_grid(p, 2); }},
    {"ladder", [](gui_widget* p) { return new gui_ladder(p, true); }},
    {"flexi", [](gui_widget* p) { return new gui_flexi_container(p, gui_flag_none); }},
    {"layering", [](gui_widget* p) { return new gui_layering_widget(p); }},
};

// Counts every measure of a leaf, on either axis.
int measures(const sized_leaf* leaf)
{
    return leaf->width_measures + leaf->height_measures;
}

// Lays the tree out until a pass leaves nothing marked.
void settle(gui_widget* root, const box_t& box)
{
    // At most four passes are run while bits stay set, so a tree that never settles cannot loop
    // forever; the extra pass afterwards makes the baseline include one clean pass.
    for (int pass = 0; pass < 4 && root->repack_bits != 0; ++pass)
        lay_out(root, box);
    lay_out(root, box);
}

} // namespace

TEST(LayoutMeasures, AChangedLeafIsTheOnlyLeafMeasuredAgain)
{
    for (const container_kind& kind : k_kinds)
    {
        SCOPED_TRACE(kind.label);
        gui_row_col outer(nullptr, gui_vertical, gui_row_col::fill_from_minimum, gui_row_col::align_left,
                          gui_row_col::align_top, "outer");
        gui_widget* inner = kind.make(&outer);
        std::vector<sized_leaf*> leaves;
        for (int i = 0; i < 4; ++i)
            leaves.push_back(new sized_leaf(inner, 10 + i, 10 + i));
        // A fifth leaf sits beside the container, directly in outer, to check that siblings of the
        // changed container are not measured again either.
        leaves.push_back(new sized_leaf(&outer, 30, 10));
        const box_t box = {0, 0, 400, 400};
        settle(&outer, box);

        std::vector<int> before;
        for (sized_leaf* leaf : leaves)
            before.push_back(measures(leaf));
        lay_out(&outer, box);
        for (size_t i = 0; i < leaves.size(); ++i)
            EXPECT_EQ(measures(leaves[i]), before[i]) << "an unmarked pass measured leaf " << i;

        // Leaf 1 was 11 x 11; the new size changes its minimum and so marks it.
        leaves[1]->resize(11, 31);
        lay_out(&outer, box);
        // Only checks that leaf 1 was measured at least once more, not how many times.
        EXPECT_GT(measures(leaves[1]), before[1]);
        for (size_t i = 0; i < leaves.size(); ++i)
        {
            if (i == 1)
                continue;
            EXPECT_EQ(measures(leaves[i]), before[i]) << "leaf " << i;
        }
    }
}
