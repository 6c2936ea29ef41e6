/*
 * Defines, for each GL 1.1 call listed in OGL_GL11_CALLS, a first-call function that resolves the
 * real entry point, and fills g_gl11 with those functions as its starting slots.
 */
#include "core/OGL/OGL_gl_calls.h"

#include "core/OGL/OGL_platform.h"

// Each stand-in resolves its function once; a lookup that finds nothing leaves the stand-in in place and
// gives a zero result.
#define OGL_DEFINE_GL11_STANDIN(name, params, args)                                                          \
    static auto GLAPIENTRY first_##name params->decltype(::name args)                                        \
    {                                                                                                        \
        auto real = reinterpret_cast<decltype(&::name)>(glGetProcAddress(#name, false));                     \
        if (real == nullptr)                                                                                 \
            return decltype(::name args)();                                                                  \
        g_gl11.name = real;                                                                                  \
        return real args;                                                                                    \
    }
// A failed lookup leaves the slot unchanged, so every later call tries the lookup again; a void
// call then returns nothing, any other returns its value-initialised result, such as 0 from
// glGetError.
OGL_GL11_CALLS(OGL_DEFINE_GL11_STANDIN)
#undef OGL_DEFINE_GL11_STANDIN

#define OGL_GL11_STANDIN(name, params, args) first_##name,
OGL_gl11_calls g_gl11 = {OGL_GL11_CALLS(OGL_GL11_STANDIN)};
#undef OGL_GL11_STANDIN
