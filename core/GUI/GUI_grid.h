#pragma once

#include "core/GUI/GUI_widget.h"

// Two arrangement containers that place children at their minimum sizes without stretching them.
//
// Main thread only. Both measure their children afresh at every repack.

// A table of a fixed number of columns filled row by row from the top left: child i is in row
// i / columns and column i % columns. Each column is as wide as its widest child, each row as tall as its
// tallest child measured at its column's width; the cells keep those sizes whatever the grid's own box.
class gui_grid : public gui_widget
{
public:
    // A column count below 1 is taken as 1: the count divides every measure.
    gui_grid(gui_widget* parent, int columns);
    ~gui_grid() override;

    void repack() override;
    void minimum_width(int& out) override;
    // The width plays no part.
    void minimum_height(int width, int& out) override;

    // The largest minimum width among the column's children; at least 0.
    int calc_col_width(int column);

    int columns;

private:
    int row_count() const;
    int calc_row_height(int row, const int* column_widths);
};

// Children spread along one axis like rungs: the first at the start edge, the last at the end edge and
// the others after the first, evenly spaced; a lone child is centred. Every child spans the ladder's
// whole extent across the axis. Pixels lost to the spacing's division lie before the last child.
class gui_ladder : public gui_widget
{
public:
    // `vertical`: rungs from the top down; otherwise from left to right.
    gui_ladder(gui_widget* parent, bool vertical);
    ~gui_ladder() override;

    void repack() override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    bool vertical;

private:
    // Start offsets along the axis (from the start edge, growing towards the end) for `length` pixels.
    static void spread(const int* sizes, int n, int length, int* starts);
};
