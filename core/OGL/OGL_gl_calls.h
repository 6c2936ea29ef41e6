#pragma once

#include <GL/gl.h>

// The GL 1.1 entry points that the state cache calls, as a table of pointers beside the capability record
// `glExt` (which holds the newer ones). The render layer links no GL library: each slot starts as a stand-in
// that, on its first call, looks the real function up through the window layer's entry-point lookup
// (glGetProcAddress, OGL_extensions.h), stores it in the slot and calls it. Without the window layer's hooks
// (no window, no GL context) a stand-in does nothing, as there is no GL to call.
//
// Tests replace the slots with recording stubs and put the saved table back afterwards.
//
// Threads: GL work runs on the main thread only; the table is read and written there.

#define OGL_GL11_CALLS(X)                                                                                    \
    X(glEnable, (GLenum cap), (cap))                                                                         \
    X(glDisable, (GLenum cap), (cap))                                                                        \
    X(glDepthMask, (GLboolean flag), (flag))                                                                 \
    X(glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                  \
    X(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                         \
    X(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                        \
      (mode, count, type, indices))                                                                          \
    X(glMatrixMode, (GLenum mode), (mode))                                                                   \
    X(glLoadMatrixf, (const GLfloat* m), (m))                                                                \
    X(glGetError, (), ())

struct OGL_gl11_calls
{
#define OGL_DECLARE_GL11_SLOT(name, params, args) decltype(&::name) name;
    OGL_GL11_CALLS(OGL_DECLARE_GL11_SLOT)
#undef OGL_DECLARE_GL11_SLOT
};

extern OGL_gl11_calls g_gl11;
