#include "core/OGL/OGL_legacy_shader.h"

#include "core/OGL/OGL_context.h"

// Until the legacy program family is built, the state call switches only the cached enables.
void OGL_set_legacy_shader(ogl_fog_mode, int, ogl_lit_mode, ogl_al_mode alpha, ogl_deR_mode depth_read,
                           ogl_deW_mode depth_write)
{
    OGL_set_blending(alpha == ogl_al_blend || alpha == ogl_al_blend_test);
    OGL_set_depth_read(depth_read == ogl_deR_on);
    OGL_set_depth_write(depth_write == ogl_deW_on);
}
