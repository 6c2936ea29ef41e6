#include "core/TEX/TEX_gl.h"

namespace
{
// A stand-in for any entry point: takes the arguments and does nothing.
template <typename Function> struct no_gl;
template <typename... Args> struct no_gl<void (*)(Args...)>
{
    static void call(Args...) {}
};

void nothing() {}
} // namespace

TEX_gl_table::TEX_gl_table()
{
#define TEX_SET_STANDIN(type, name) name = &no_gl<type>::call;
    TEX_GL_CALLS(TEX_SET_STANDIN)
#undef TEX_SET_STANDIN
    finish_loading_objects = nothing;
    set_textured_state = nothing;
}

TEX_gl_table g_tex_gl;
