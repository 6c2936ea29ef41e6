/*
 * Creates the streaming buffer before the draw context and tears them down in reverse order, draw
 * context first.
 */
#include "core/OGL/OGL_shared_buffers.h"

#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"

void OGL_init_shared_buffers()
{
    g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
    g_draw_context.init(OGL_DRAW_CONTEXT_VERTEX_BYTES, OGL_DRAW_CONTEXT_INDEX_BYTES);
}

void OGL_kill_shared_buffers()
{
    g_draw_context.kill();
    g_vbo.kill();
}
