#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// What the picture and texture code needs of GL: the entry points it calls and the capability values it
// reads, as one table. This library lies below the render layer and links no GL library; the render layer
// fills `g_tex_gl` when its capability record is built (OGL_extensions::init_extensions). Until then every
// entry point is a stand-in that does nothing, the texture size limit is 4096 and every capability is off but
// sub-image updates.
//
// Tests replace the table with counting stubs and capability values of their own, and put the saved table
// back afterwards.
//
// Threads: written on the main thread before any texture exists; read by texture loads.

#define TEX_GL_CALLS(X)                                                                                      \
    X(decltype(&::glGenTextures), glGenTextures)                                                             \
    X(decltype(&::glDeleteTextures), glDeleteTextures)                                                       \
    X(decltype(&::glBindTexture), glBindTexture)                                                             \
    X(decltype(&::glTexImage2D), glTexImage2D)                                                               \
    X(decltype(&::glTexSubImage2D), glTexSubImage2D)                                                         \
    X(decltype(&::glTexParameteri), glTexParameteri)                                                         \
    X(decltype(&::glTexParameterf), glTexParameterf)                                                         \
    X(decltype(&::glPixelStorei), glPixelStorei)                                                             \
    X(decltype(&::glGetTexLevelParameteriv), glGetTexLevelParameteriv)                                       \
    X(decltype(&::glGetTexImage), glGetTexImage)                                                             \
    X(decltype(&::glFlush), glFlush)                                                                         \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                                                                     \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)

struct TEX_gl_table
{
    TEX_gl_table();

#define TEX_DECLARE_GL_SLOT(type, name) type name;
    TEX_GL_CALLS(TEX_DECLARE_GL_SLOT)
#undef TEX_DECLARE_GL_SLOT

    // Makes a worker's upload complete for the other contexts (OGL_extensions::finish_loading_objects).
    void (*finish_loading_objects)();
    // Sets the render state for textured legacy drawing (fog off, one texture unit, unlit, blended, no
    // depth test, no depth writes).
    void (*set_textured_state)();

    int max_texture_size = 4096; // GL_MAX_TEXTURE_SIZE
    int srgb_avail = 0;          // sRGB internal formats may be asked for
    int aniso_avail = 0;         // anisotropic filtering is offered
    int texture_rg = 0;          // one- and two-channel (GL_RED, GL_RG) textures are offered
    int s3tc_avail = 0;          // S3TC compressed formats are offered
    int subtex_avail = 1;        // same-size reloads may update the storage in place
};

extern TEX_gl_table g_tex_gl;
