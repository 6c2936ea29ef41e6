/*
 * Places children at their minimum sizes, measured afresh on every call with no cached sizes. The
 * grid derives column widths first, then row heights at those widths, since a child's height
 * depends on the width it gets. The ladder measures sizes, lets spread turn them into start
 * offsets, and converts those offsets into boxes measured from the top or left edge.
 */
#include "core/GUI/GUI_grid.h"

#include "core/GUI/GUI_container.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Ceiling division for a non-negative count: 7 children in 3 columns give 2 + 1 = 3 rows, 6 give
// 2, and 0 give 0.
static int divide_up(int a, int b)
{
    return a / b + (a % b > 0 ? 1 : 0);
}

gui_grid::gui_grid(gui_widget* owner, int column_count)
    : gui_widget(owner, gui_flag_none), columns(std::max(1, column_count))
{
}

gui_grid::~gui_grid() = default;

int gui_grid::row_count() const
{
    // columns is public and may drop below 1 after construction, so each use clamps it again.
    return divide_up(count_children(), std::max(1, columns));
}

int gui_grid::calc_col_width(int column)
{
    const int step = std::max(1, columns);
    int out = 0;
    // Strides through the column: column 1 of 3 reads children 1, 4, 7 and so on.
    for (int i = column; i < count_children(); i += step)
        out = std::max(out, gui_child_min_width(children[size_t(i)]));
    return out;
}

int gui_grid::calc_row_height(int row, const int* column_widths)
{
    const int step = std::max(1, columns);
    int out = 0;
    // The last row may be short, so the bound on the child index stops the loop early.
    for (int c = 0; c < step && row * step + c < count_children(); ++c)
        out = std::max(out, gui_child_min_height(children[size_t(row * step + c)], column_widths[c]));
    return out;
}

void gui_grid::minimum_width(int& out)
{
    out = 0;
    for (int c = 0; c < std::max(1, columns); ++c)
        out += calc_col_width(c);
}

void gui_grid::minimum_height(int, int& out)
{
    std::vector<int> widths(size_t(std::max(1, columns)));
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] = calc_col_width(int(c));
    out = 0;
    for (int r = 0; r < row_count(); ++r)
        out += calc_row_height(r, widths.data());
}

void gui_grid::repack()
{
    const int step = std::max(1, columns);
    std::vector<int> widths(static_cast<size_t>(step)), lefts(static_cast<size_t>(step));
    for (int c = 0, x = bounds[0]; c < step; ++c)
    {
        widths[size_t(c)] = calc_col_width(c);
        lefts[size_t(c)] = x;
        x += widths[size_t(c)];
    }
    // bounds[3] is the top edge; each row spans top - height to top, then top moves down past it.
    int top = bounds[3];
    for (int r = 0; r < row_count(); ++r)
    {
        const int height = calc_row_height(r, widths.data());
        for (int c = 0; c < step && r * step + c < count_children(); ++c)
            children[size_t(r * step + c)]->set_bounds(lefts[size_t(c)], top - height,
                                                       lefts[size_t(c)] + widths[size_t(c)], top);
        top -= height;
    }
}

gui_ladder::gui_ladder(gui_widget* owner, bool is_vertical)
    : gui_widget(-1, owner, gui_flag_none), vertical(is_vertical)
{
}

gui_ladder::~gui_ladder() = default;

void gui_ladder::minimum_width(int& out)
{
    out = 0;
    for (gui_widget* child : children)
        out = vertical ? std::max(out, gui_child_min_width(child)) : out + gui_child_min_width(child);
}

void gui_ladder::minimum_height(int width, int& out)
{
    out = 0;
    for (gui_widget* child : children)
        out = vertical ? out + gui_child_min_height(child, width)
                       : std::max(out, gui_child_min_height(child, width));
}

void gui_ladder::spread(const int* sizes, int n, int length, int* starts)
{
    if (n == 1)
    {
        // A size of 30 in a length of 100 starts at 35; a child longer than the length starts at
        // 0.
        starts[0] = int(std::floor(0.5 * double(std::max(0, length - sizes[0]))));
        return;
    }
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += sizes[i];
    // The remainder of the division stays before the last child: sizes 10, 10, 10 in 101 give a
    // gap of 35 and starts 0, 45, 91.
    const int gap = std::max(0, length - sum) / (n - 1);
    starts[0] = 0;
    int at = sizes[0] + gap;
    for (int i = 1; i < n - 1; ++i)
    {
        starts[i] = at;
        at += sizes[i] + gap;
    }
    starts[n - 1] = length - sizes[n - 1];
}

void gui_ladder::repack()
{
    const int n = count_children();
    // spread reads sizes[0], so an empty ladder stops here.
    if (n == 0)
        return;
    std::vector<int> sizes(static_cast<size_t>(n)), starts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const int w = gui_child_min_width(children[size_t(i)]);
        // A vertical rung's height is measured at the child's own minimum width, not at the
        // ladder's width.
        sizes[size_t(i)] = vertical ? gui_child_min_height(children[size_t(i)], w) : w;
    }
    const int length = vertical ? bounds[3] - bounds[1] : bounds[2] - bounds[0];
    spread(sizes.data(), n, length, starts.data());
    for (int i = 0; i < n; ++i)
    {
        const int a = starts[size_t(i)], b = a + sizes[size_t(i)];
        if (vertical)
            children[size_t(i)]->set_bounds(bounds[0], bounds[3] - b, bounds[2], bounds[3] - a);
        else
            children[size_t(i)]->set_bounds(bounds[0] + a, bounds[1], bounds[0] + b, bounds[3]);
    }
}
