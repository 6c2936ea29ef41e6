#pragma once

// Normals of vertex arrays for lit drawing, written in place. Positions are three floats x, y, z and
// normals three floats; consecutive vertices lie `stride` floats apart, and positions and normals have
// their own base pointers that advance together (one interleaved array serves with normals = positions +
// the normal's offset). Counts are vertices. +y is up: a face whose normal has no length gets (0, 1, 0).
// A face's normal is (C - A) x (B - A) for its first three corners A, B, C in array order.
//
// Only whole faces are read and written: a count that is not a multiple of the face size leaves the
// vertices after the last whole face untouched, and a quad strip needs two pairs. No state; any thread.

// One flat normal per triangle, written to its three vertices.
void OGL_calc_tri_normals(const float* positions, float* normals, int count, int stride);

// One flat normal per quad, from its first three corners, written to its four vertices.
void OGL_calc_quad_normals(const float* positions, float* normals, int count, int stride);

// A quad strip's vertex pairs (2k, 2k + 1), face k lying between pair k and pair k + 1: the first pair
// takes the first face's normal, the last pair the last face's, and each pair between the normalised sum of
// its two faces' normals, or the earlier face's normal where the strip folds back (their dot product is
// negative). Fewer than two pairs write nothing; an odd last vertex is left alone.
void OGL_calc_quad_strip_normals(const float* positions, float* normals, int count, int stride);

// Averaged vertex normals of an indexed triangle list: the vertex records are [first, last) (position at
// floats 0 to 2, normal at float `offset`), the indices [index_first, index_last), three a triangle (an
// incomplete last triple is ignored). Every upward-facing triangle (unit normal y > 0) adds its unit normal
// to its three vertices; others add nothing; a vertex left with (0, 0, 0) gets (0, 1, 0), the others are
// normalised. A triangle with an index outside the records is skipped. `extra` is not read.
void OGL_calc_tri_mesh_normals(float** first, float** last, const int* index_first, const int* index_last,
                               int extra, int offset);

// Writes (0, 1, 0) to `count` normals.
void OGL_up_normals(float* normals, int count, int stride);
