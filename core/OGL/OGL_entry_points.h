#pragma once

// The GL entry points newer than GL 1.1 that the program calls, each as X(pointer type, name), in the
// groups in which detection loads them. The capability record `glExt` holds one slot per entry, named
// after the function; detection (OGL_extensions.h) fills them.

#include <GL/gl.h>
#include <GL/glext.h>

// Vertex-array objects; loaded from GL 3.0, and a missing one fails the core check.
#define OGL_GROUP_VERTEX_ARRAYS(X)                                                                           \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                           \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                           \
    X(PFNGLISVERTEXARRAYPROC, glIsVertexArray)

// Geometry shaders.
#define OGL_GROUP_GEOMETRY_SHADER(X) X(PFNGLPROGRAMPARAMETERIEXTPROC, glProgramParameteriEXT)

// Uniform blocks.
#define OGL_GROUP_UNIFORM_BLOCKS(X)                                                                          \
    X(PFNGLGETUNIFORMINDICESPROC, glGetUniformIndices)                                                       \
    X(PFNGLGETACTIVEUNIFORMSIVPROC, glGetActiveUniformsiv)                                                   \
    X(PFNGLGETACTIVEUNIFORMNAMEPROC, glGetActiveUniformName)                                                 \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, glGetUniformBlockIndex)                                                 \
    X(PFNGLGETACTIVEUNIFORMBLOCKIVPROC, glGetActiveUniformBlockiv)                                           \
    X(PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC, glGetActiveUniformBlockName)                                       \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, glUniformBlockBinding)                                                   \
    X(PFNGLBINDBUFFERRANGEPROC, glBindBufferRange)                                                           \
    X(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)

// Framebuffer objects, always by their suffixed names.
#define OGL_GROUP_FRAMEBUFFERS(X)                                                                            \
    X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT)                                                       \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT)                                                   \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT)                                             \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT)                                                   \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT)                                             \
    X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT)                               \
    X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT)                                                         \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT)                                                     \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT)                                               \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT)                                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT)                                       \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT)                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT)                                           \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT)                                           \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT)                                     \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT)             \
    X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT)

// Framebuffer blits.
#define OGL_GROUP_BLIT(X) X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT)

// Per-buffer colour masks and enables, named by their core names; before GL 3.0 they are looked up under
// their extension names (OGL_DRAW_BUFFERS2_EXTENSION_NAMES).
#define OGL_GROUP_DRAW_BUFFERS2(X)                                                                           \
    X(PFNGLCOLORMASKIPROC, glColorMaski)                                                                     \
    X(PFNGLGETBOOLEANI_VPROC, glGetBooleani_v)                                                               \
    X(PFNGLGETINTEGERI_VPROC, glGetIntegeri_v)                                                               \
    X(PFNGLENABLEIPROC, glEnablei)                                                                           \
    X(PFNGLDISABLEIPROC, glDisablei)                                                                         \
    X(PFNGLISENABLEDIPROC, glIsEnabledi)

// Integer shader operations.
#define OGL_GROUP_INTEGER_SHADERS(X)                                                                         \
    X(PFNGLGETUNIFORMUIVEXTPROC, glGetUniformuivEXT)                                                         \
    X(PFNGLBINDFRAGDATALOCATIONEXTPROC, glBindFragDataLocationEXT)                                           \
    X(PFNGLGETFRAGDATALOCATIONEXTPROC, glGetFragDataLocationEXT)                                             \
    X(PFNGLUNIFORM1UIEXTPROC, glUniform1uiEXT)                                                               \
    X(PFNGLUNIFORM2UIEXTPROC, glUniform2uiEXT)                                                               \
    X(PFNGLUNIFORM3UIEXTPROC, glUniform3uiEXT)                                                               \
    X(PFNGLUNIFORM4UIEXTPROC, glUniform4uiEXT)                                                               \
    X(PFNGLUNIFORM1UIVEXTPROC, glUniform1uivEXT)                                                             \
    X(PFNGLUNIFORM2UIVEXTPROC, glUniform2uivEXT)                                                             \
    X(PFNGLUNIFORM3UIVEXTPROC, glUniform3uivEXT)                                                             \
    X(PFNGLUNIFORM4UIVEXTPROC, glUniform4uivEXT)

// Fence sync objects.
#define OGL_GROUP_SYNC(X)                                                                                    \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                                                       \
    X(PFNGLISSYNCPROC, glIsSync)                                                                             \
    X(PFNGLDELETESYNCPROC, glDeleteSync)                                                                     \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                                             \
    X(PFNGLWAITSYNCPROC, glWaitSync)                                                                         \
    X(PFNGLGETINTEGER64VPROC, glGetInteger64v)                                                               \
    X(PFNGLGETSYNCIVPROC, glGetSynciv)

// Buffer-to-buffer copies.
#define OGL_GROUP_COPY_BUFFER(X) X(PFNGLCOPYBUFFERSUBDATAPROC, glCopyBufferSubData)

// Array textures.
#define OGL_GROUP_ARRAY_TEXTURES(X) X(PFNGLFRAMEBUFFERTEXTURELAYEREXTPROC, glFramebufferTextureLayerEXT)

// Instanced drawing.
#define OGL_GROUP_INSTANCING(X)                                                                              \
    X(PFNGLDRAWARRAYSINSTANCEDARBPROC, glDrawArraysInstancedARB)                                             \
    X(PFNGLDRAWELEMENTSINSTANCEDARBPROC, glDrawElementsInstancedARB)                                         \
    X(PFNGLVERTEXATTRIBDIVISORARBPROC, glVertexAttribDivisorARB)

// Debug output.
#define OGL_GROUP_DEBUG_OUTPUT(X)                                                                            \
    X(PFNGLDEBUGMESSAGECONTROLARBPROC, glDebugMessageControlARB)                                             \
    X(PFNGLDEBUGMESSAGEINSERTARBPROC, glDebugMessageInsertARB)                                               \
    X(PFNGLDEBUGMESSAGECALLBACKARBPROC, glDebugMessageCallbackARB)                                           \
    X(PFNGLGETDEBUGMESSAGELOGARBPROC, glGetDebugMessageLogARB)

// The core group, loaded on every driver; a missing one fails the core check.
#define OGL_GROUP_CORE(X)                                                                                    \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                   \
    X(PFNGLVERTEXATTRIB1DPROC, glVertexAttrib1d)                                                             \
    X(PFNGLVERTEXATTRIB1DVPROC, glVertexAttrib1dv)                                                           \
    X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f)                                                             \
    X(PFNGLVERTEXATTRIB1FVPROC, glVertexAttrib1fv)                                                           \
    X(PFNGLVERTEXATTRIB1SPROC, glVertexAttrib1s)                                                             \
    X(PFNGLVERTEXATTRIB1SVPROC, glVertexAttrib1sv)                                                           \
    X(PFNGLVERTEXATTRIB2DPROC, glVertexAttrib2d)                                                             \
    X(PFNGLVERTEXATTRIB2DVPROC, glVertexAttrib2dv)                                                           \
    X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f)                                                             \
    X(PFNGLVERTEXATTRIB2FVPROC, glVertexAttrib2fv)                                                           \
    X(PFNGLVERTEXATTRIB2SPROC, glVertexAttrib2s)                                                             \
    X(PFNGLVERTEXATTRIB2SVPROC, glVertexAttrib2sv)                                                           \
    X(PFNGLVERTEXATTRIB3DPROC, glVertexAttrib3d)                                                             \
    X(PFNGLVERTEXATTRIB3DVPROC, glVertexAttrib3dv)                                                           \
    X(PFNGLVERTEXATTRIB3FPROC, glVertexAttrib3f)                                                             \
    X(PFNGLVERTEXATTRIB3FVPROC, glVertexAttrib3fv)                                                           \
    X(PFNGLVERTEXATTRIB3SPROC, glVertexAttrib3s)                                                             \
    X(PFNGLVERTEXATTRIB3SVPROC, glVertexAttrib3sv)                                                           \
    X(PFNGLVERTEXATTRIB4NBVPROC, glVertexAttrib4Nbv)                                                         \
    X(PFNGLVERTEXATTRIB4NIVPROC, glVertexAttrib4Niv)                                                         \
    X(PFNGLVERTEXATTRIB4NSVPROC, glVertexAttrib4Nsv)                                                         \
    X(PFNGLVERTEXATTRIB4NUBPROC, glVertexAttrib4Nub)                                                         \
    X(PFNGLVERTEXATTRIB4NUBVPROC, glVertexAttrib4Nubv)                                                       \
    X(PFNGLVERTEXATTRIB4NUIVPROC, glVertexAttrib4Nuiv)                                                       \
    X(PFNGLVERTEXATTRIB4NUSVPROC, glVertexAttrib4Nusv)                                                       \
    X(PFNGLVERTEXATTRIB4BVPROC, glVertexAttrib4bv)                                                           \
    X(PFNGLVERTEXATTRIB4DPROC, glVertexAttrib4d)                                                             \
    X(PFNGLVERTEXATTRIB4DVPROC, glVertexAttrib4dv)                                                           \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                                             \
    X(PFNGLVERTEXATTRIB4FVPROC, glVertexAttrib4fv)                                                           \
    X(PFNGLVERTEXATTRIB4IVPROC, glVertexAttrib4iv)                                                           \
    X(PFNGLVERTEXATTRIB4SPROC, glVertexAttrib4s)                                                             \
    X(PFNGLVERTEXATTRIB4SVPROC, glVertexAttrib4sv)                                                           \
    X(PFNGLVERTEXATTRIB4UBVPROC, glVertexAttrib4ubv)                                                         \
    X(PFNGLVERTEXATTRIB4UIVPROC, glVertexAttrib4uiv)                                                         \
    X(PFNGLVERTEXATTRIB4USVPROC, glVertexAttrib4usv)                                                         \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                           \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                         \
    X(PFNGLGETVERTEXATTRIBDVPROC, glGetVertexAttribdv)                                                       \
    X(PFNGLGETVERTEXATTRIBFVPROC, glGetVertexAttribfv)                                                       \
    X(PFNGLGETVERTEXATTRIBIVPROC, glGetVertexAttribiv)                                                       \
    X(PFNGLGETVERTEXATTRIBPOINTERVPROC, glGetVertexAttribPointerv)                                           \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                 \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                                                                 \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                 \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                 \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                 \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                   \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                               \
    X(PFNGLVALIDATEPROGRAMPROC, glValidateProgram)                                                           \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                       \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                       \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                       \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                       \
    X(PFNGLUNIFORM2IPROC, glUniform2i)                                                                       \
    X(PFNGLUNIFORM3IPROC, glUniform3i)                                                                       \
    X(PFNGLUNIFORM4IPROC, glUniform4i)                                                                       \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                                                     \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv)                                                                     \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                                     \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                     \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)                                                                     \
    X(PFNGLUNIFORM2IVPROC, glUniform2iv)                                                                     \
    X(PFNGLUNIFORM3IVPROC, glUniform3iv)                                                                     \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv)                                                                     \
    X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv)                                                         \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                         \
    X(PFNGLISSHADERPROC, glIsShader)                                                                         \
    X(PFNGLISPROGRAMPROC, glIsProgram)                                                                       \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                   \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                 \
    X(PFNGLGETATTACHEDSHADERSPROC, glGetAttachedShaders)                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                     \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                                                         \
    X(PFNGLGETUNIFORMFVPROC, glGetUniformfv)                                                                 \
    X(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                                                                 \
    X(PFNGLGETSHADERSOURCEPROC, glGetShaderSource)                                                           \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                     \
    X(PFNGLGETACTIVEATTRIBPROC, glGetActiveAttrib)                                                           \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                                       \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                                                   \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                                                       \
    X(PFNGLSTENCILMASKSEPARATEPROC, glStencilMaskSeparate)                                                   \
    X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, glCompressedTexImage3D)                                                 \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                                 \
    X(PFNGLCOMPRESSEDTEXIMAGE1DPROC, glCompressedTexImage1D)                                                 \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, glCompressedTexSubImage3D)                                           \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D)                                           \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC, glCompressedTexSubImage1D)                                           \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, glGetCompressedTexImage)                                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                       \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                               \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLISBUFFERPROC, glIsBuffer)                                                                         \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLGETBUFFERSUBDATAPROC, glGetBufferSubData)                                                         \
    X(PFNGLMAPBUFFERPROC, glMapBuffer)                                                                       \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                                   \
    X(PFNGLGETBUFFERPARAMETERIVPROC, glGetBufferParameteriv)                                                 \
    X(PFNGLGETBUFFERPOINTERVPROC, glGetBufferPointerv)                                                       \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                                                     \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                                                               \
    X(PFNGLISQUERYPROC, glIsQuery)                                                                           \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                                                                     \
    X(PFNGLENDQUERYPROC, glEndQuery)                                                                         \
    X(PFNGLGETQUERYIVPROC, glGetQueryiv)                                                                     \
    X(PFNGLGETQUERYOBJECTIVPROC, glGetQueryObjectiv)                                                         \
    X(PFNGLGETQUERYOBJECTUIVPROC, glGetQueryObjectuiv)                                                       \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                               \
    X(PFNGLUNIFORMMATRIX2X3FVPROC, glUniformMatrix2x3fv)                                                     \
    X(PFNGLUNIFORMMATRIX3X2FVPROC, glUniformMatrix3x2fv)                                                     \
    X(PFNGLUNIFORMMATRIX2X4FVPROC, glUniformMatrix2x4fv)                                                     \
    X(PFNGLUNIFORMMATRIX4X2FVPROC, glUniformMatrix4x2fv)                                                     \
    X(PFNGLUNIFORMMATRIX3X4FVPROC, glUniformMatrix3x4fv)                                                     \
    X(PFNGLUNIFORMMATRIX4X3FVPROC, glUniformMatrix4x3fv)

// The extension names of the draw-buffers group, in the order of OGL_GROUP_DRAW_BUFFERS2.
#define OGL_DRAW_BUFFERS2_EXTENSION_NAMES                                                                    \
    {                                                                                                        \
        "glColorMaskIndexedEXT", "glGetBooleanIndexedvEXT", "glGetIntegerIndexedvEXT", "glEnableIndexedEXT", \
            "glDisableIndexedEXT", "glIsEnabledIndexedEXT"                                                   \
    }

// Every slot, in the record's order.
#define OGL_ENTRY_POINTS(X)                                                                                  \
    OGL_GROUP_CORE(X)                                                                                        \
    OGL_GROUP_VERTEX_ARRAYS(X)                                                                               \
    OGL_GROUP_GEOMETRY_SHADER(X)                                                                             \
    OGL_GROUP_UNIFORM_BLOCKS(X)                                                                              \
    OGL_GROUP_FRAMEBUFFERS(X)                                                                                \
    OGL_GROUP_BLIT(X)                                                                                        \
    OGL_GROUP_DRAW_BUFFERS2(X)                                                                               \
    OGL_GROUP_INSTANCING(X)                                                                                  \
    OGL_GROUP_INTEGER_SHADERS(X)                                                                             \
    OGL_GROUP_SYNC(X)                                                                                        \
    OGL_GROUP_COPY_BUFFER(X)                                                                                 \
    OGL_GROUP_DEBUG_OUTPUT(X)                                                                                \
    OGL_GROUP_ARRAY_TEXTURES(X)
