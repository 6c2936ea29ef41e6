#pragma once

#include <GL/gl.h>

// 3-D drawing on immediate mode (OGL_immediate.h): lines and quads in space with a face normal and texture
// coordinates, a textured box, a wheel-shaped disc, a one-call draw of an interleaved client-side array of
// positions and texture coordinates, and a debug overlay that collects forces, triangles,
// centre-of-gravity points and probe points during a frame and draws them together. Points are three
// floats (x, y, z); colours here are RGBA floats.
//
// Only OGL_draw_and_purge_physics sets render state; for the others the caller has set it. Main thread,
// with a GL state record current and `g_vbo` sized.

// Two vertices, inside a lines primitive that the caller opened with OGL_glBegin and closes.
void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2);
// The face normal (p3 - p2) x (p2 - p1), normalised ((0, 1, 0) when it has no length), then the four
// corners with texture coordinates (1, 1), (1, 0), (0, 0), (0, 1); inside a quads primitive of the caller.
void OGL_3dquad(const float p1[3], const float p2[3], const float p3[3], const float p4[3]);
// The same with texture coordinates p1 (s1, t1), p2 (s1, t2), p3 (s2, t2), p4 (s2, t1).
void OGL_3dquad_st(const float p1[3], const float p2[3], const float p3[3], const float p4[3], float s1,
                   float t1, float s2, float t2);
// A box standing on (x, y, z): x and z centred, y from 0 to height; the sides as one quad strip with s1 and
// s2 alternating around it, top and bottom as quads. Draws its own primitives; the matrix is put back.
void OGL_cube(float x, float y, float z, float width, float height, float depth, float s1, float s2,
              float t_bottom, float t_top);
// A closed wheel centred on (x, y, z) along the x axis: a rim of radius `size` between x = -0.38 size and
// 0.38 size, bevelled to hubs of radius 0.38 size at x = -size and size, 12 segments around. Uses the
// sine and cosine tables `lookup_sin` and `lookup_cos`.
void OGL_disc(float x, float y, float z, float size);
// Draws `vertex_count` vertices of `mode` from a client-side array of `position_count` position floats
// followed by two texture-coordinate floats per vertex. Leaves no array or element buffer bound and the
// attribute pointers without an owner.
void OGL_DrawArraysVT(const float* vertices, int position_count, int vertex_count, GLenum mode);

// The debug overlay: each call appends to its list, kept until a purge.
void OGL_show_force(const float origin[3], const float force[3]);
void OGL_show_tri(const float p1[3], const float p2[3], const float p3[3]);
void OGL_show_cg(const float point[3]);
void OGL_show_probe(const float point[3]);
// Draws the four lists blended, without depth test or writes: forces as lines from green at the origin to
// red at the tip, triangle edges in light blue, the triangles in faint grey, centre-of-gravity points in
// yellow at point size 4 and probe points in white at point size 1 (the size it leaves). With `purge` the
// lists are emptied afterwards (their storage kept).
void OGL_draw_and_purge_physics(bool purge);
