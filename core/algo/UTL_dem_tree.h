#pragma once

#include <vector>

// A quadtree pyramid of float values over a square grid: level 0 is one cell covering the grid, level L
// is 2^L x 2^L cells stored row by row, and the children of cell (r, c) of level L are (2r, 2c),
// (2r, 2c + 1), (2r + 1, 2c) and (2r + 1, 2c + 1) of level L + 1. Every cell starts unset
// (UTL_dem_tree::unset); users write the values they know through `levels`, then `finalize_min` fills
// every unset cell from its nearest set ancestor. Main thread only; storage comes from malloc_retry,
// which never returns without memory.
struct UTL_dem_tree
{
    // The value of a cell that holds nothing yet: 9.9e9 as a float, 9900000256.0; compared exactly.
    static constexpr float unset = 9.9e9f;
    // The deepest tree accepted: 4^15 floats in the finest level already take 4 GiB.
    static constexpr int max_depth = 15;

    int depth = 0;              // index of the finest level; levels 0 to depth
    float* finest = nullptr;    // 4^depth floats
    float* coarse = nullptr;    // levels 0 to depth - 1 in one block; null at depth 0 and after finalize_min
    std::vector<float*> levels; // levels[L]: first cell of level L; levels[depth] == finest

    explicit UTL_dem_tree(int depth);
    ~UTL_dem_tree();
    UTL_dem_tree(const UTL_dem_tree&) = delete;
    UTL_dem_tree& operator=(const UTL_dem_tree&) = delete;

    // Starts over: releases the grids and makes every cell of `depth` + 1 levels unset. A depth below 0
    // or above max_depth raises the assertion alert (the program ends).
    void init(int depth);

    // Whether the tree holds no value: before finalize_min, cell (0, 0) of level 1 is unset (the root at
    // depth 0); after it, every cell of the finest level is unset.
    bool is_empty() const;

    // For levels 0 to depth - 1 in increasing order, every unset child of a cell takes the cell's value,
    // so values cascade down in one pass; then the coarse levels are released (their entries in `levels`
    // become null) and only `finest` remains.
    void finalize_min();

private:
    void release();
};
