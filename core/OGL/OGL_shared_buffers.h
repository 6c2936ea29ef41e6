#pragma once

// The two shared GL buffers start-up makes once its first window exists: the streaming buffer `g_vbo`
// (core/OGL/OGL_sub_vbo.h) and the toolkit's draw context `g_draw_context` (core/OGL/OGL_draw_context.h).
// Main thread only, with the GL state record the buffers are to use current on it.

// Sizes `g_vbo` with OGL_VBO_VERTEX_BYTES and OGL_VBO_INDEX_BYTES, then `g_draw_context` with
// OGL_DRAW_CONTEXT_VERTEX_BYTES and OGL_DRAW_CONTEXT_INDEX_BYTES.
void OGL_init_shared_buffers();

// Kills the draw context, then the streaming buffer; both can be made again with OGL_init_shared_buffers.
void OGL_kill_shared_buffers();
