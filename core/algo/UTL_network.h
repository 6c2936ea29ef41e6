#pragma once

#include "core/types/UTL_geoid.h"

#include <utility>
#include <vector>

struct Point2
{
    double x = 0;
    double y = 0;
};

struct Segment2
{
    Point2 p1;
    Point2 p2;
};

// Turns a thinned byte raster (core/algo/UTL_raster.h conventions; a node is a set cell whose number of
// set four-neighbours is not exactly 2, cells beyond the edges count as clear) into line segments on the
// globe, appended to `segments` (never cleared): x holds longitude and y latitude, in degrees, and the
// int is the smallest raster value along the segment's chain.
//
// From every node among `cells` (in order) each chain of cells to the next node is traced once, and then
// every closed loop without a node that passes through a cell of `cells`. Chain cells become points in
// the local frame through `bounds` (x0, y0, x1, y1: the x of column 0, the y of row 0, the x at column
// `width`, the y at row `height`; north is y, the frame's z is -north), are simplified with tolerance
// one cell width plus one cell height, and are converted to longitude and latitude on `geoid` at
// `elevation` above the sphere. A tolerance of 0 or less (bounds in decreasing order, no extent), an
// empty raster or one of more than UTL_raster_max_cells cells (core/algo/UTL_raster.h) is refused: a
// developer message on standard output, nothing appended. `raster` is only
// read. Any thread; no shared state.
void UTL_build_network(const std::vector<int>& cells, int width, int height, const unsigned char* raster,
                       float* bounds, UTL_geoid* geoid, float elevation,
                       std::vector<std::pair<Segment2, int>>& segments);
