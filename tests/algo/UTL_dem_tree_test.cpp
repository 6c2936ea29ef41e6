// labels: unit
// The elevation pyramid against a direct search of each finest cell's nearest set ancestor.
#include "core/algo/UTL_dem_tree.h"

#include "tests/algo/algo_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Must equal UTL_dem_tree::unset, which the first test checks, because every comparison here
// treats this value as "nothing written".
static const float UNSET = 9900000256.0f;

// Cells per side at a level: 2 to the power of the level, so level 3 is 8 by 8.
static size_t side_of(int level)
{
    return static_cast<size_t>(1) << level;
}

// Every level's cells, copied before finalize_min releases the coarse ones.
static std::vector<std::vector<float>> copy_levels(const UTL_dem_tree& tree)
{
    std::vector<std::vector<float>> out;
    for (int level = 0; level <= tree.depth; ++level)
        out.emplace_back(tree.levels[level], tree.levels[level] + side_of(level) * side_of(level));
    return out;
}

// The finest grid that finalize_min must leave: each cell takes its own value if set, else that of
// the nearest set ancestor, else stays unset.
static std::vector<float> inherited(const std::vector<std::vector<float>>& levels)
{
    const int depth = static_cast<int>(levels.size()) - 1;
    const size_t side = side_of(depth);
    std::vector<float> out(side * side, UNSET);
    // Each finest cell looks from the finest level up to the root, so the first set value found is
    // the nearest one.
    for (size_t r = 0; r < side; ++r)
        for (size_t c = 0; c < side; ++c)
            for (int level = depth; level >= 0; --level)
            {
                // Shifting row and column right by the level gap gives the ancestor: at depth 2,
                // cell (3,0) maps to (1,0) at level 1, which is index 2, and to index 0 at the
                // root.
                const int up = depth - level;
                const float v = levels[level][(r >> up) * side_of(level) + (c >> up)];
                if (v != UNSET)
                {
                    out[r * side + c] = v;
                    break;
                }
            }
    return out;
}

static std::vector<float> finest_of(const UTL_dem_tree& tree)
{
    return std::vector<float>(tree.finest, tree.finest + side_of(tree.depth) * side_of(tree.depth));
}

TEST(DemTree, StartsWithEveryCellOfEveryLevelUnset)
{
    EXPECT_EQ(UTL_dem_tree::unset, UNSET);
    UTL_dem_tree tree(3);
    ASSERT_EQ(tree.levels.size(), 4u);
    EXPECT_EQ(tree.levels[3], tree.finest);
    size_t cells = 0;
    // Counts unset cells over all levels of a depth-3 tree: 1 + 4 + 16 + 64 = 85, so every cell
    // must start unset.
    for (const std::vector<float>& level : copy_levels(tree))
        for (float v : level)
            cells += v == UNSET;
    EXPECT_EQ(cells, 1u + 4u + 16u + 64u);
    EXPECT_TRUE(tree.is_empty());
}

TEST(DemTree, UnsetCellsInheritFromTheirNearestSetAncestor)
{
    std::mt19937 gen(21);
    // Depths cycle from 1 to 5 and each pass makes up to 11 writes of values from -400 to 599; a
    // repeated cell simply takes the later write.
    for (int pass = 0; pass < 60; ++pass)
    {
        UTL_dem_tree tree(1 + pass % 5);
        const int writes = static_cast<int>(gen() % 12);
        for (int n = 0; n < writes; ++n)
        {
            const int level = static_cast<int>(gen() % (tree.depth + 1));
            const size_t cells = side_of(level) * side_of(level);
            tree.levels[level][gen() % cells] = static_cast<float>(gen() % 1000) - 400.0f;
        }
        // The expected grid must be built before finalize_min, since that call releases the coarse
        // levels.
        const std::vector<float> want = inherited(copy_levels(tree));
        tree.finalize_min();
        EXPECT_EQ(finest_of(tree), want) << "pass " << pass;
        EXPECT_EQ(tree.coarse, nullptr);
    }
}

TEST(DemTree, AQuadrantValueAndARootValueSplitTheFinestGrid)
{
    UTL_dem_tree tree(2);
    tree.levels[1][0 * 2 + 1] = 5.0f; // level 1, row 0, column 1
    tree.levels[0][0] = -2.0f;
    tree.finest[3 * 4 + 0] = 7.0f; // a written finest cell keeps its value
    tree.finalize_min();
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
        {
            // The level-1 cell at row 0, column 1 covers finest rows 0 to 1 and columns 2 to 3;
            // every other cell falls back to the root's -2, except (3,0), which was written
            // directly.
            const float want = r == 3 && c == 0 ? 7.0f : r < 2 && c >= 2 ? 5.0f : -2.0f;
            EXPECT_EQ(tree.finest[r * 4 + c], want) << r << "," << c;
        }
}

TEST(DemTree, IsEmptyAtEveryStage)
{
    UTL_dem_tree root_only(0);
    EXPECT_TRUE(root_only.is_empty());
    root_only.finalize_min();
    EXPECT_TRUE(root_only.is_empty());
    root_only.levels[0][0] = 3.0f;
    EXPECT_FALSE(root_only.is_empty());

    UTL_dem_tree tree(3);
    tree.finalize_min();
    EXPECT_TRUE(tree.is_empty()) << "nothing written, nothing inherited";
    EXPECT_EQ(finest_of(tree), std::vector<float>(64, UNSET));

    tree.init(3);
    tree.levels[1][0] = 1.0f;
    EXPECT_FALSE(tree.is_empty());
    tree.finalize_min();
    EXPECT_FALSE(tree.is_empty());
    // After completion only levels[3], the finest grid, stays reachable.
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(tree.levels[level], nullptr);
    tree.finalize_min(); // a second completion has nothing left to do
    EXPECT_EQ(tree.finest[0], 1.0f);
}

TEST(DemTree, InitStartsOverWithANewDepth)
{
    UTL_dem_tree tree(2);
    tree.levels[0][0] = 4.0f;
    tree.finalize_min();
    tree.init(4);
    EXPECT_EQ(tree.depth, 4);
    ASSERT_EQ(tree.levels.size(), 5u);
    // init allocates coarse storage again even though finalize_min had released it.
    EXPECT_NE(tree.coarse, nullptr);
    for (const std::vector<float>& level : copy_levels(tree))
        EXPECT_EQ(level, std::vector<float>(level.size(), UNSET));
}

class DemTreeDepth : public AlgoDeathTest, public testing::WithParamInterface<int>
{
};

TEST_P(DemTreeDepth, OutsideZeroToFifteenIsRefused)
{
    // The child must stop with exit code 1 and the assertion line; reaching exit(7) would mean the
    // constructor accepted the depth.
    EXPECT_EXIT(
        {
            algo_print_alerts();
            UTL_dem_tree tree(GetParam());
            exit(7);
        },
        testing::ExitedWithCode(1),
        algo_rel_assert_line("depth >= 0 && depth <= max_depth", "init", "core/algo/UTL_dem_tree"));
}

// -1 and 16 sit just past either end of the range the test name gives, and 40 lies far beyond it.
INSTANTIATE_TEST_SUITE_P(Depths, DemTreeDepth, testing::Values(-1, 16, 40));
