#pragma once

#include <GL/gl.h>

// Immediate-mode drawing on the shared streaming buffer `g_vbo` (OGL_sub_vbo.h): begin a primitive, emit
// vertices, end it. Vertices go straight into a reserved chunk of `g_vbo` (12 floats each: position,
// normal, colour, texture coordinate, the last three copied from the calling thread's GL state record when
// the vertex is given); OGL_glEnd writes the indices that turn the mode into lines or triangles (points stay
// points), gives back what the primitive did not fill and flushes `g_vbo`, so the primitive is drawn at
// OGL_glEnd with the render state current then. A primitive longer than one chunk is split into chunks
// that carry the vertices the mode needs for continuity. GL_POLYGON and modes above GL_QUAD_STRIP draw
// nothing.
//
// Vertex calls are valid only between OGL_glBegin and OGL_glEnd, and nothing else may reserve space in
// `g_vbo` in between. Main thread only, with a GL state record current; the module state is shared and
// unlocked. While `g_vbo` has no streams (before start-up sizes it) the vertices are dropped.

void OGL_glBegin(GLenum mode);
void OGL_Vertex2f(float x, float y);
void OGL_Vertex2i(int x, int y);
void OGL_Vertex3f(float x, float y, float z);
void OGL_Vertex2fv(const float* v);
void OGL_Vertex3fv(const float* v);
void OGL_glEnd();

// The primitive that mode `mode` is drawn as: GL_POINTS, GL_LINES or GL_TRIANGLES.
GLenum OGL_immediate_primitive(GLenum mode);

// Writes the indices that draw `n` vertices of `mode` (chunk-relative, each plus `base`) into `out`, which
// has room for 3 × n, and returns how many; 0 when the mode draws nothing for `n` vertices (points, a
// line strip of one vertex, a triangle strip of two, GL_POLYGON, ...).
int OGL_immediate_indices(GLenum mode, int n, unsigned base, unsigned* out);
