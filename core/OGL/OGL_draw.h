#pragma once

#include "core/OGL/OGL_legacy_shader.h"

// Flat 2-D drawing: filled and outlined rectangles, lines, triangles, textured quads, circles, arcs, the
// window background and rounded rectangles. Colours are indices into the colour table `colr` (0 to
// COLR_COUNT - 1), resolved by OGL_index_rgb, with an alpha; an alpha above 0.99 draws as 1.0.
// Coordinates are UI units of the current modelview, relative to the current legacy window (`wins`
// win_x, win_y), except for OGL_line3 and the rounded rectangles. Each call sets its own render state
// through OGL_setstate_NIMBRELBAD, sets the current colour and draws one primitive at once through
// immediate mode (OGL_immediate.h) or, for the rounded shapes, straight on `g_vbo`; the state, colour and
// texture it set stay set.
//
// Main thread. Without a GL state record on the calling thread (no window yet) nothing is drawn; the
// background fill, the filled and outlined rectangles and the lines still reach the draw recorder
// (OGL_record.h) either way, with the window-relative coordinates they were given.

// The drawing colour of entry `colour`: entries up to 42 are scaled by the table's light multipliers; then
// the red tint (when its amount is above 0) or else the green monochrome (when on) applies. An index
// outside the table gives black.
void OGL_index_rgb(int colour, float rgb[3]);

// The alpha a drawing function draws with: 1.0 for an alpha above 0.99 (compared in double precision),
// else the alpha itself.
float OGL_draw_alpha(float alpha);

void OGL_fillrect(int colour, float alpha, float x, float y, float width, float height);
// Outlines on pixel centres: 0.5 is added to every coordinate.
void OGL_framerect(int colour, float alpha, float x, float y, float width, float height);
// The corners (x1, y1) and (x2, y2) in colour 12.
void OGL_grayrect(float x1, float y1, float x2, float y2, float alpha);
void OGL_line(int colour, float alpha, float x1, float y1, float x2, float y2);
void OGL_filltri(int colour, float alpha, float x1, float y1, float x2, float y2, float x3, float y3);
// A 3-D line; no window offset.
void OGL_line3(int colour, float alpha, float x1, float y1, float z1, float x2, float y2, float z2);

// Fills the whole drawable area (`wins` scr_w by scr_h) with colour 43 at alpha 1, and hands a
// DRAW_BACK_FILL record to the draw recorder.
void OGL_plot_back_col();

// A textured quad: corner i at (xi, yi) with texture coordinate (si, ti). A texture reference above 0 is
// bound on unit 0 first (through the installed texture hook); 0 or below keeps the bound texture. The call
// reaches the draw recorder (a DRAW_QUAD record) whether or not a GL state record exists.
void OGL_2dquad(int tex_ref, int colour, float alpha, float x1, float y1, float s1, float t1, float x2,
                float y2, float s2, float t2, float x3, float y3, float s3, float t3, float x4, float y4,
                float s4, float t4, int tex_units, ogl_al_mode alpha_mode);
// A textured rectangle from (x, y), width by height, with texture coordinates from (s, t) spanning
// tex_width by tex_height.
void OGL_2dquad_d(int tex_ref, int colour, float alpha, float x, float y, float s, float t, float width,
                  float height, float tex_width, float tex_height, ogl_al_mode alpha_mode);

// Circles: angle 0 is straight up and angles grow clockwise. The frame is a line strip of 73 vertices on
// pixel centres; the fill is one OGL_line per scan line (nothing for a negative radius).
void OGL_framecircle(int colour, float alpha, float cx, float cy, float radius);
void OGL_fillcircle(int colour, float alpha, float cx, float cy, float radius);
// A ring sector between two radii from `start` to `end` degrees, one-degree steps, at alpha 1.
void OGL_arc(int colour, float cx, float cy, float inner, float outer, float start, float end);

// The 44 corner points (x, y) of a rounded rectangle: `bounds` are left, bottom, right, top (y up), no
// window offset; four corner arcs of 11 points at 9-degree steps. With `clamp` every point is kept inside
// the bounds shrunk by 0.5 (the border's pixel centres).
constexpr int OGL_ROUNDED_POINTS = 44;
void OGL_rounded_outline(const int bounds[4], int radius, bool clamp, float out[2 * OGL_ROUNDED_POINTS]);

// A filled rounded rectangle (triangle fan) and its outline (line loop), drawn at once on `g_vbo`.
void OGL_draw_rounded_box(const int bounds[4], int radius, int colour, float alpha);
void OGL_draw_rounded_border(const int bounds[4], int radius, int colour, float alpha);
