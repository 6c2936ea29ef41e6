#pragma once

#include <GL/gl.h>

#include <cstdint>

// The one render-state call of everything that draws but text: fog, texture units, lighting, alpha
// handling, depth test and depth writes, emulated by the family of programs built from the built-in
// "legacy.glsl" (OGL_shader_conditional.h, flags FOG 2, NUM_TU 3, GAMMA 2, LIT 2, TONE_MAPPING 2,
// ALPHA_TEST 3). Main thread, with the GL context current; a variant is compiled at its first use.

enum ogl_fog_mode
{
    ogl_fog_on = 0,
    ogl_fog_off = 1
};

enum ogl_lit_mode
{
    ogl_lit_on = 0,
    ogl_lit_off = 1
};

enum ogl_al_mode
{
    ogl_al_opaque = 0,
    ogl_al_blend = 1,
    ogl_al_test = 2,
    ogl_al_blend_test = 3,
    ogl_al_solid = 4 // fragments with alpha below 1 are discarded
};

enum ogl_deR_mode
{
    ogl_deR_on = 0,
    ogl_deR_off = 1
};

enum ogl_deW_mode
{
    ogl_deW_on = 0,
    ogl_deW_off = 1
};

// Sets blending, depth test and depth writes through the calling thread's caches, binds the variant of
// the legacy program that matches, sets its samplers and gamma and installs the legacy sync, which
// uploads the matrices at the next draw.
void OGL_set_legacy_shader(ogl_fog_mode fog, int tex_units, ogl_lit_mode lit, ogl_al_mode alpha,
                           ogl_deR_mode depth_read, ogl_deW_mode depth_write);

// The switches of tone mapping and of gamma-correct (sRGB) output; they take effect at the next state
// call. Both start off.
void OGL_set_tone_mapping_on_legacy_shader(int on);
void OGL_set_srgb_on_legacy_shader(int on);

// Whether the render target now drawn to holds float colour, which needs the gamma variant as well. The
// framebuffers (OGL_framebuffer.h), which lie above, install the query at program load; without it the
// target is taken for the window. Main thread.
void OGL_set_legacy_shader_float_target_query(bool (*query)());

// The legacy shader sync, installed with a null argument by every state call: when the sync, program or
// matrix dirty bit is set, uploads P x M and M to the bound variant's "u_mvp_matrix" and
// "u_modelview_matrix" (those it has).
void legacy_sync(GLenum mode, void* arg);

// The key of the variant that the state call binds: FOG + 2 NUM_TU + 6 GAMMA + 12 LIT + 24 TONE_MAPPING
// + 48 ALPHA_TEST, with the current tone-mapping and sRGB switches; 0 to 143.
uint64_t OGL_legacy_shader_key(ogl_fog_mode fog, int tex_units, ogl_lit_mode lit, ogl_al_mode alpha);

// The program family, made at the first state call (or here) and kept until process exit.
class OGL_shader_conditional;
OGL_shader_conditional& OGL_legacy_shader_family();

// Destroys the program family and its variants (their GL objects); the next state call makes it anew.
// For tests that change the GL beneath, with the GL that built the variants still in place.
void OGL_destroy_legacy_shader();

// The name the whole program uses; the same as OGL_set_legacy_shader.
inline void OGL_setstate_NIMBRELBAD(ogl_fog_mode fog, int tex_units, ogl_lit_mode lit, ogl_al_mode alpha,
                                    ogl_deR_mode depth_read, ogl_deW_mode depth_write)
{
    OGL_set_legacy_shader(fog, tex_units, lit, alpha, depth_read, depth_write);
}
