/*
 * Keeps the installed window hooks, platform hooks and loader maker in file statics. The setters
 * overwrite them, and the getters and wrappers read them, giving null or 0 while nothing is
 * installed.
 */
#include "core/OGL/OGL_platform.h"

#include <cstring>
#include <string>

static const OGL_window_hooks* s_window_hooks = nullptr;
static const OGL_platform_hooks* s_platform_hooks = nullptr;
static OGL_loader_maker s_loader_maker = nullptr;

void OGL_set_window_hooks(const OGL_window_hooks* hooks)
{
    s_window_hooks = hooks;
}

const OGL_window_hooks* OGL_get_window_hooks()
{
    return s_window_hooks;
}

void OGL_set_platform_hooks(const OGL_platform_hooks* hooks)
{
    s_platform_hooks = hooks;
}

const OGL_platform_hooks* OGL_get_platform_hooks()
{
    return s_platform_hooks;
}

void* OGL_find_entry_point(const OGL_proc_lookup& lookup, const char* name, bool core)
{
    // `name` must be a non-null, NUL-terminated string.
    size_t length = std::strlen(name);
    // For example, "glGenBuffersARB" with core set tries "glGenBuffers" first. The length test
    // keeps a bare "EXT" from being stripped to an empty name.
    if (core && length > 3 &&
        (std::strcmp(name + length - 3, "EXT") == 0 || std::strcmp(name + length - 3, "ARB") == 0))
    {
        std::string base(name, length - 3);
        if (void* found = lookup(base.c_str()))
            return found;
    }
    return lookup(name);
}

void* glGetProcAddress(const char* name, bool core)
{
    // The hooks pointer is read once, so the null test and the call use the same table.
    const OGL_platform_hooks* hooks = s_platform_hooks;
    if (hooks == nullptr)
        return nullptr;
    return OGL_find_entry_point(hooks->get_proc, name, core);
}

int OGL_actual_fsaa()
{
    const OGL_platform_hooks* hooks = s_platform_hooks;
    return hooks == nullptr ? 0 : hooks->get_actual_fsaa();
}

void OGL_set_loader_maker(OGL_loader_maker maker)
{
    s_loader_maker = maker;
}

WIN_ogl_context* OGL_make_loader()
{
    return s_loader_maker != nullptr ? s_loader_maker() : nullptr;
}
