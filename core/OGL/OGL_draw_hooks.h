#pragma once

#include "core/OGL/OGL_text.h"

#include <GL/gl.h>

class TEX_obj;
class OGL_font;

// What the drawing functions, the draw context and the standard-state reset need of the texture manager
// and the fonts, which are built beside or above the render layer: the code that owns each installs its entry
// here (at start-up, on the main thread). An entry left null is skipped: no texture is bound, no text drawn.
struct OGL_draw_hooks
{
    // Binds the texture at manager reference `ref` (> 0) on texture unit `unit`.
    void (*bind_ref)(int ref, int unit);
    // Binds a texture object on texture unit `unit`.
    void (*bind_tex)(TEX_obj* tex, int unit);
    // The manager's white texture object.
    TEX_obj* (*white_tex)();
    // Forgets the texture-binding cache, so that the next bind of any texture reaches GL.
    void (*reset_bind)();
    // A nest of text draws on one font: open, draw one UTF-8 range, close.
    void (*begin_multi_draw_range)(OGL_font* font, int colour, int colour2, float alpha);
    void (*draw_range)(OGL_font* font, int colour, int colour2, float x, float y, const unsigned char* begin,
                       const unsigned char* end, float advance, float wrap_width, just_t just, float alpha);
    void (*end_multi_draw_range)(OGL_font* font);
};

// Installs `hooks` (copied); null removes them all. Main thread.
void OGL_set_draw_hooks(const OGL_draw_hooks* hooks);

// The installed hooks; every entry null when none are installed.
const OGL_draw_hooks& OGL_get_draw_hooks();
