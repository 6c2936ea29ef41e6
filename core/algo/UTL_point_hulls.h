#pragma once

#include <vector>

// Convex hulls of point clouds as triangle lists with one plane per triangle, and the filtering of points
// against such planes. Buffers are std::vector<float>:
// - points: x, y, z triples;
// - triangles: 9 floats a hull face, corners P0, P1, P2, clockwise seen from outside the hull;
// - planes: 4 floats a face, (a, b, c, d) with (a, b, c) = (P1 - P0) x (P2 - P0) (not normalised) and
//   d = -(a, b, c) . P0, so that a x + b y + c z + d is positive strictly inside the hull, 0 on the
//   face's plane and negative outside; plane k belongs to triangle k.
// Pure functions of their arguments (the two-stage hull also writes a line to standard output); any
// thread.

// The hull of `points`, every point snapped first to the grid of 1/1024 (each coordinate times 1024
// truncated toward zero, in 64-bit integers) and kept once per grid point (the first of equal ones).
// Points with a coordinate that is not finite or whose magnitude reaches 2^53 (beyond the grid's
// integers) are left out. Both outputs are cleared first and stay empty when no hull results: fewer than
// three points, or every kept point on one line.
void UTL_create_ch_brute_force(const std::vector<float>& points, std::vector<float>& planes,
                               std::vector<float>& triangles);

// The same hull in two stages: when the least and greatest points along x, y and z are distinct points
// (ties keep the first), the hull of those six extremes drops every point strictly inside it, the line
// "Would have done N, really doing M.\n" (float counts before and after, the six extremes counted again)
// goes to standard output, and the hull of the remaining points is built; otherwise the brute force runs
// on all points, as it does when the extremes enclose nothing (they all lie on one line).
void UTL_create_ch_two_stage(const std::vector<float>& points, std::vector<float>& planes,
                             std::vector<float>& triangles);

// Filters `points` in place (the remaining ones keep their order). With keep_inside, a point goes when
// some plane is negative at it (it stays inside or on every plane; with no planes all stay); otherwise a
// point goes when every plane is positive at it (it stays on or outside; with no planes all go). A NaN
// value never removes a point with keep_inside and always keeps it without.
void UTL_trim_to_inside_hull(const std::vector<float>& planes, std::vector<float>& points, bool keep_inside);
