/*
 * Holds one copy of the draw hooks, replaced whole by each install.
 */
#include "core/OGL/OGL_draw_hooks.h"

// Starts with every entry null, so hooks are skipped until installed.
static OGL_draw_hooks s_hooks = {};

void OGL_set_draw_hooks(const OGL_draw_hooks* hooks)
{
    s_hooks = hooks != nullptr ? *hooks : OGL_draw_hooks{};
}

const OGL_draw_hooks& OGL_get_draw_hooks()
{
    return s_hooks;
}
