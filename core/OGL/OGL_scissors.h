#pragma once

// Small pieces of GL state that all drawing code shares: the scissor rectangle (in window pixels, in
// legacy-window units or in modelview coordinates, and nested through a scope object), the blend-function
// mode with its save stack, the reset to the standard render state, the hand-over of the GL state to code
// that expects fixed-function GL and back, and two process-wide matrices kept for other code.
//
// The scissor and hand-over functions work on the calling thread's GL state record, which must exist; GL
// is called only when the cached state changes. The blend mode, its stack and the matrices are
// process-wide and main-thread only.

// Window pixels: the rectangle floor(x), floor(y) to ceil(x + w), ceil(y + h); a negative extent gives a
// zero-size scissor. Turns scissoring on.
void OGL_scissors_pix(float x, float y, float w, float h);
// UI units relative to the current legacy window (`wins` offset and UI scale).
void OGL_scissors_win(float x, float y, float w, float h);
// Modelview coordinates: the two corners are mapped through the record's matrices and viewport.
void OGL_scissors_mv(float x, float y, float w, float h);
// Turns scissoring off.
void OGL_scissors_end();

// Maps the modelview point (x, y) to window pixels, clamped to the viewport.
void OGL_mv_to_pixels(float x, float y, float* px, float* py);

// A scissor scope: saves the record's scissor rectangle and on-state when made and puts them back when
// it ends. The forms with a rectangle also scissor to it, intersected with the enclosing scissor when one
// is on, so drawing inside never reaches beyond the outer rectangle.
class OGL_nest_scissors
{
public:
    struct use_rect_tag
    {
    };

    OGL_nest_scissors();
    OGL_nest_scissors(float x, float y, float w, float h);
    OGL_nest_scissors(float x1, float y1, float x2, float y2, use_rect_tag);
    ~OGL_nest_scissors();
    OGL_nest_scissors(const OGL_nest_scissors&) = delete;
    OGL_nest_scissors& operator=(const OGL_nest_scissors&) = delete;

private:
    void clip_to(float x1, float y1, float x2, float y2);

    int m_x1, m_y1, m_x2, m_y2;
    bool m_on;
};

enum ogl_blend_func
{
    ogl_blend_normal = 0,
    ogl_blend_alpha = 1,  // separate alpha
    ogl_blend_gbuffer = 2 // G-buffer
};

// The normal and the additive ("glow") blend set-ups of the current mode; callers blend through these.
extern void (*OGL_glow_colors)();
extern void (*OGL_nrml_colors)();

void OGL_nrml_colors_normal();
void OGL_glow_colors_normal();
void OGL_nrml_colors_alpha();
void OGL_glow_colors_alpha();
void OGL_nrml_colors_gbuffer();
void OGL_glow_colors_gbuffer();

// Makes `mode` current and applies again the kind of blending (normal or additive) applied last, with
// the new mode's set-up. Nothing when it is current already; a value outside the modes keeps the set-ups.
void OGL_set_blend_func(ogl_blend_func mode);
// Saves the current mode; OGL_pop_blend_func makes the last saved one current again (an empty stack is a
// programming error and changes nothing).
void OGL_push_blend_func();
void OGL_pop_blend_func();
ogl_blend_func OGL_get_blend_func();

// Brings GL to the standard render state: no fog, no texture, unlit, opaque, no depth test or writes; no
// array or element buffer; no attribute arrays; no program; no polygon offset; face culling on; the
// texture-binding cache forgotten.
void standard_ogl_state();

// Hands the GL state to code that expects fixed-function GL: returns 0 when it is handed over already,
// else unbinds the program and buffers, leaves only attribute 0 enabled (as three floats from null),
// loads GL's own projection and modelview with the record's and returns 1. With `out`, the record's
// modelview and projection (32 floats) are copied there first.
int OGL_state_to_plugins(float* out);
// Takes the state back: returns 0 when it is not handed over, else restores the attribute set-up, turns
// the alpha test off and takes the matrices from `in` (modelview then projection) or, without it, from
// GL; marks the matrices changed and returns 1.
int OGL_state_from_plugins(const float* in);

float* OGL_get_local_transform();
float* OGL_get_eye_to_wrl();
void OGL_set_local_transform(float* m);
void OGL_set_eye_to_wrl(const float* m);
void OGL_reset_local_transform();
