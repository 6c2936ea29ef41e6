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
    X(glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                          \
    X(glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))                \
    X(glLighti, (GLenum light, GLenum pname, GLint param), (light, pname, param))                            \
    X(glLightiv, (GLenum light, GLenum pname, const GLint* params), (light, pname, params))                  \
    X(glPointSize, (GLfloat size), (size))                                                                   \
    X(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                   \
    X(glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                     \
    X(glGetFloatv, (GLenum pname, GLfloat * data), (pname, data))                                            \
    X(glEnableClientState, (GLenum array), (array))                                                          \
    X(glDisableClientState, (GLenum array), (array))                                                         \
    X(glPixelStorei, (GLenum name, GLint param), (name, param))                                              \
    X(glLightModelfv, (GLenum name, const GLfloat* params), (name, params))                                  \
    X(glLightModeli, (GLenum name, GLint param), (name, param))                                              \
    X(glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                                 \
    X(glShadeModel, (GLenum mode), (mode))                                                                   \
    X(glColorMaterial, (GLenum face, GLenum mode), (face, mode))                                             \
    X(glFogi, (GLenum name, GLint param), (name, param))                                                     \
    X(glHint, (GLenum target, GLenum mode), (target, mode))                                                  \
    X(glDepthFunc, (GLenum func), (func))                                                                    \
    X(glFrontFace, (GLenum mode), (mode))                                                                    \
    X(glCullFace, (GLenum mode), (mode))                                                                     \
    X(glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                               \
    X(glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))                          \
    X(glClear, (GLbitfield mask), (mask))                                                                    \
    X(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                       \
    X(glFlush, (), ())                                                                                       \
    X(glGetError, (), ())                                                                                    \
    X(glDrawBuffer, (GLenum buf), (buf))                                                                     \
    X(glReadBuffer, (GLenum src), (src))                                                                     \
    X(glGetIntegerv, (GLenum pname, GLint * data), (pname, data))                                            \
    X(glIsTexture, (GLuint texture), (texture))                                                              \
    X(glReadPixels,                                                                                          \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* data),             \
      (x, y, width, height, format, type, data))                                                             \
    X(glCopyTexSubImage2D,                                                                                   \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,            \
       GLsizei height),                                                                                      \
      (target, level, xoffset, yoffset, x, y, width, height))

struct OGL_gl11_calls
{
#define OGL_DECLARE_GL11_SLOT(name, params, args) decltype(&::name) name;
    OGL_GL11_CALLS(OGL_DECLARE_GL11_SLOT)
#undef OGL_DECLARE_GL11_SLOT
};

extern OGL_gl11_calls g_gl11;
