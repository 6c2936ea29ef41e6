#pragma once

// The one render-state call of everything that draws but text: fog, texture units, lighting, alpha
// handling, depth test and depth writes, emulated by the family of programs built from "legacy.glsl".
// Main thread.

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

// The name the whole program uses; the same as OGL_set_legacy_shader.
inline void OGL_setstate_NIMBRELBAD(ogl_fog_mode fog, int tex_units, ogl_lit_mode lit, ogl_al_mode alpha,
                                    ogl_deR_mode depth_read, ogl_deW_mode depth_write)
{
    OGL_set_legacy_shader(fog, tex_units, lit, alpha, depth_read, depth_write);
}
