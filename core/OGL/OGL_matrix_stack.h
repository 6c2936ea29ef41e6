#pragma once

#include "core/OGL/OGL_context.h"

// The render layer's own modelview and projection matrices, kept in the calling thread's OGL_context
// instead of GL's fixed-function matrix state, with their stacks, the viewport cache and the standard
// transform synchronisation that hands the matrices to shader programs as uniforms at the next draw.
// Matrices are 16 floats, column-major; a call that multiplies replaces the current matrix C by C x M, so
// M applies to vertices first. Angles are in degrees.
//
// Every call works on the calling thread's current record, which must exist. The matrix calls make no GL
// call; each that changes `mv` or `proj` sets OGL_DIRTY_MATRIX. A push on a full stack or a pop on an
// empty one is a programming error: it leaves the stack alone and raises the fatal assertion alert (mode
// 3), which ends the program.

// GL_MODELVIEW makes `mv` and its stack current, GL_PROJECTION `proj` and its stack; any other mode
// changes nothing.
void OGL_MatrixMode(GLenum mode);

void OGL_LoadIdentity();
void OGL_LoadMatrixf(const float* m);
void OGL_LoadMatrixd(const double* m); // converted to float
void OGL_MultMatrixf(const float* m);
void OGL_MultMatrixd(const double* m); // C x m computed in double, stored as float
void OGL_Translatef(float x, float y, float z);
void OGL_Rotatef(float degrees, float x, float y, float z);
void OGL_Scalef(float x, float y, float z);
// Built in double, converted to float, multiplied on in float.
void OGL_Ortho(double left, double right, double bottom, double top, double near_z, double far_z);
void OGL_Frustum(double left, double right, double bottom, double top, double near_z, double far_z);

// Push copies the current matrix onto the current stack (no dirty bit); pop copies the top back.
void OGL_PushMatrix();
void OGL_PopMatrix();

// The same on the projection whatever the matrix mode.
void glProjPushMatrix();
void glProjPopMatrix();
void glProjLoadMatrixf(const float* m);
// Replace `proj` (no multiplication).
void glProjOrthof(float left, float right, float bottom, float top, float near_z, float far_z);
void glProjFrustumf(float left, float right, float bottom, float top, float near_z, float far_z);

// Calls glViewport only when the rectangle differs from the cached one.
void OGL_Viewport(int x, int y, int width, int height);

// Stores the uniform locations (-1 for none) of the combined model-view-projection, modelview,
// projection and inverse modelview matrices, and installs OGL_sync_std_transform as the shader-sync
// callback with `shader` as argument. The locations are one set for the whole program, not per thread.
void OGL_set_transform_uniforms(void* shader, int mvp, int mv, int proj, int mv_inv);
// Installs the callback with `shader` as argument and keeps the stored locations.
void OGL_set_transform_uniforms(void* shader);

// The standard transform sync: when OGL_DIRTY_SYNC or OGL_DIRTY_MATRIX is set, uploads P x M, M, P and
// M's rigid-body inverse to the stored locations that are not -1, in that order. Ignores its arguments.
void OGL_sync_std_transform(GLenum mode, void* arg);

// Fixed-function fallback: loads the context's modelview into GL's modelview matrix.
void OGL_sync_native_mv();
