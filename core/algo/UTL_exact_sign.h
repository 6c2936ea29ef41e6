#pragma once

// Signs of the small determinants that geometric predicates reduce to, over float coordinates, without
// rounding errors: each is first evaluated in double precision with a bound on its rounding error, and
// only when the result lies within that bound is it evaluated again exactly (as a sum of doubles that do
// not overlap). Pure functions; any thread. Coordinates must be finite; a NaN in the double evaluation
// gives 0.

// The sign (1, 0 or -1) of det[a - d; b - d; c - d], the rows being 3-vectors: positive when d lies on
// the side of the plane through a, b, c into which (c - a) x (b - a) points, that is, when a, b, c run
// clockwise seen from d.
int UTL_orient3d_sign(const float a[3], const float b[3], const float c[3], const float d[3]);

// Whether a, b and c lie on one line: every component of (b - a) x (c - a) is exactly 0 (three equal
// points, or two, count as collinear).
bool UTL_are_collinear_exact(const float a[3], const float b[3], const float c[3]);
