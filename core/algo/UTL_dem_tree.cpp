/*
 * Builds and fills the quadtree pyramid. init puts levels 0 to depth - 1 back to back in one
 * coarse block and the finest level in its own block, with every cell unset. finalize_min pushes
 * set values down into unset children one level at a time, then frees the coarse block. init and
 * the destructor both call release, so init may run again.
 */
#include "core/algo/UTL_dem_tree.h"

#include "core/algo/UTL_rel_assert.h"
#include "core/memory/UTL_memory.h"

#include <algorithm>
#include <cstdlib>

// Level L has 4^L cells; for example, level 3 gives 1 << 6 = 64.
static size_t cells_of_level(int level)
{
    return static_cast<size_t>(1) << (2 * level);
}

UTL_dem_tree::UTL_dem_tree(int tree_depth)
{
    init(tree_depth);
}

UTL_dem_tree::~UTL_dem_tree()
{
    release();
}

void UTL_dem_tree::release()
{
    free(finest);
    free(coarse);
    finest = nullptr;
    coarse = nullptr;
    levels.clear();
    depth = 0;
}

void UTL_dem_tree::init(int tree_depth)
{
    rel_assert_check(tree_depth >= 0 && tree_depth <= max_depth, "depth >= 0 && depth <= max_depth", "init",
                     "core/algo/UTL_dem_tree", __LINE__);
    release();
    depth = tree_depth;
    const size_t finest_cells = cells_of_level(depth);
    const size_t coarse_cells = (finest_cells - 1) / 3; // 4^0 + ... + 4^(depth - 1)
    finest = static_cast<float*>(malloc_retry(finest_cells * sizeof(float)));
    std::fill(finest, finest + finest_cells, unset);
    if (coarse_cells > 0)
    {
        coarse = static_cast<float*>(malloc_retry(coarse_cells * sizeof(float)));
        std::fill(coarse, coarse + coarse_cells, unset);
    }
    levels.resize(static_cast<size_t>(depth) + 1);
    // Offsets run 4^0 + 4^1 + ..., so at depth 3 levels 0, 1 and 2 start at cells 0, 1 and 5 of
    // coarse.
    size_t start = 0;
    for (int level = 0; level < depth; ++level)
    {
        levels[level] = coarse + start;
        start += cells_of_level(level);
    }
    levels[depth] = finest;
}

bool UTL_dem_tree::is_empty() const
{
    if (depth == 0)
        return finest[0] == unset;
    if (coarse != nullptr)
        return levels[1][0] == unset;
    const size_t cells = cells_of_level(depth);
    return std::all_of(finest, finest + cells, [](float v) { return v == unset; });
}

static void fill_children(const float* parents, float* children, int level)
{
    const size_t side = static_cast<size_t>(1) << level;
    for (size_t r = 0; r < side; ++r)
        for (size_t c = 0; c < side; ++c)
        {
            const float value = parents[r * side + c];
            // For side 2, cell (1, 0) has its first child at 2*1*4 + 0 = 8.
            float* child_row = children + 2 * r * 2 * side + 2 * c;
            // Only unset children take the parent's value, so a value the user wrote stays.
            for (float* child : {child_row, child_row + 1, child_row + 2 * side, child_row + 2 * side + 1})
                if (*child == UTL_dem_tree::unset)
                    *child = value;
        }
}

void UTL_dem_tree::finalize_min()
{
    if (coarse == nullptr)
        return;
    // Ascending order fills level L + 1 before it acts as the parents of the next level.
    for (int level = 0; level < depth; ++level)
        fill_children(levels[level], levels[level + 1], level);
    free(coarse);
    coarse = nullptr;
    // These entries pointed into the freed block.
    for (int level = 0; level < depth; ++level)
        levels[level] = nullptr;
}
