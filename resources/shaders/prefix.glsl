// The common prelude of every built-in shader: it maps the texture fetches the shaders use onto what
// the compiler offers and gives a one-argument mat3 that works on every GLSL version.
#ifndef HAS_CORE
#define HAS_CORE 0
#endif

#if HAS_CORE
#define texture2D texture
#define texture2DGradARB(a,b,c,d) textureGrad(a,b,c,d)
#define shadow2DGradARB(a,b,c,d) shadowGrad(a,b,c,d)
#elif __VERSION__ >= 130
#define texture2DGradARB textureGrad
#define shadow2DGradARB(a,b,c,d) vec4(textureGrad(a,b,c,d))
#define shadow2DArrayGradARB(a,b,c,d) vec4(textureGrad(a,b,c,d))
#define shadow2DArrayARB(a,b) vec4(texture(a,b))
#elif defined(GL_EXT_gpu_shader4)
#extension GL_EXT_gpu_shader4 : enable
#define texture2DGradARB texture2DGrad
#define shadow2DGradARB shadow2DGrad
#define shadow2DArrayGradARB shadow2DArrayGrad
#define shadow2DArrayARB shadow2DArray
#elif HAS_SHADER_LOD
// Keyed on our own macro, taken from the extension string: a driver may define the extension's macro
// without offering the extension.
#extension GL_ARB_shader_texture_lod : enable
#else
// No gradient fetches: plain fetches stand in.
#define texture2DGradARB(a,b,c,d) texture2D(a,b)
#define shadow2DArrayGradARB(a,b,c,d) shadow2DArray(a,b)
#define shadow2DArrayARB(a,b) shadow2DArray(a,b)
#endif

#ifdef GL_ARB_gpu_shader5
#extension GL_ARB_gpu_shader5 : enable
#endif

#if HAS_UBO
#extension GL_ARB_uniform_buffer_object : enable
#endif

// The upper-left 3 x 3 of a 4 x 4 matrix: its first three columns, xyz.
mat3 mat3_cast(mat4 m)
{
    return mat3(m[0].xyz, m[1].xyz, m[2].xyz);
}

// GLSL 1.10 has no mat3(mat4) constructor; every one-argument mat3 goes through mat3_cast.
#define mat3(X) mat3_cast(X)
