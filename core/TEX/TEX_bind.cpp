/*
 * Keeps, per texture target, the last GL name bound on each of 16 units, so that TEX_bind_ref can
 * skip binds that would change nothing. -1 marks a unit whose binding is unknown, and
 * TEX_reset_bind puts every entry back to it.
 */
#include "core/TEX/TEX_bind.h"

#include "core/TEX/TEX_gl.h"
#include "core/memory/UTL_stat.h"

#include <array>

static constexpr int UNITS = 16;

using unit_cache = std::array<int, UNITS>;

// Constant initialisation, so that nothing is known to be bound before any code runs.
static constexpr unit_cache nothing_bound()
{
    unit_cache cache{};
    for (int& entry : cache)
        entry = -1;
    return cache;
}

static unit_cache o_tex_2d = nothing_bound(), o_tex_3d = nothing_bound(), o_tex_cu = nothing_bound(),
                  o_tex_2a = nothing_bound();

unsigned g_blank_gray = 0;

UTL_stat gKillTex("perf/kill_tex", STAT_SETTING, 0.0f);

static unit_cache& cache_of(unsigned target)
{
    switch (target)
    {
    case GL_TEXTURE_3D:
        return o_tex_3d;
    case GL_TEXTURE_CUBE_MAP:
        return o_tex_cu;
    case GL_TEXTURE_2D_ARRAY:
        return o_tex_2a;
    default:
        // Any other target shares the 2D cache.
        return o_tex_2d;
    }
}

void TEX_bind_ref(int name, int unit, int /*spare*/, unsigned target)
{
    unit_cache& cache = cache_of(target);
    // The substitution happens before the cache check, so the cache records the name that GL
    // actually holds.
    if (gKillTex.value != 0.0f && name != 451)
        name = static_cast<int>(g_blank_gray);
    if (cache[unit] == name)
        return;
    // Unit 0 stays active between calls, so only other units are switched to and then back.
    if (unit > 0)
        g_tex_gl.glActiveTexture(GL_TEXTURE0 + unit);
    g_tex_gl.glBindTexture(target, static_cast<GLuint>(name));
    cache[unit] = name;
    if (unit > 0)
        g_tex_gl.glActiveTexture(GL_TEXTURE0);
}

void TEX_reset_bind()
{
    o_tex_2d = o_tex_3d = o_tex_cu = o_tex_2a = nothing_bound();
}
