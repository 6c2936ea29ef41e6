/*
 * Sets fixed-function light parameters so that GL transforms positions and directions by the
 * program's modelview. Each wrapper first loads the current thread's modelview into GL's matrix,
 * then makes the GL call. calcDivs picks a segment count for a circle.
 */
#include "core/OGL/OGL_lights.h"

#include "core/OGL/OGL_context.h"

#include <cmath>

static void load_program_modelview()
{
    g_gl11.glMatrixMode(GL_MODELVIEW);
    g_gl11.glLoadMatrixf(OGL_current_ctx_for_thread()->mv);
}

void OGL_Lightf(unsigned light, unsigned pname, float param)
{
    load_program_modelview();
    g_gl11.glLightf(light, pname, param);
}

void OGL_Lightfv(unsigned light, unsigned pname, const float* params)
{
    load_program_modelview();
    g_gl11.glLightfv(light, pname, params);
}

void OGL_Lighti(unsigned light, unsigned pname, int param)
{
    load_program_modelview();
    g_gl11.glLighti(light, pname, param);
}

void OGL_Lightiv(unsigned light, unsigned pname, const int* params)
{
    load_program_modelview();
    g_gl11.glLightiv(light, pname, params);
}

int detail::calcDivs(int divs, float radius)
{
    if (divs != 0)
        return divs;
    // acos(d) is the angle each segment spans. For radius 40, d is 0.95, acos is about 0.3176 and
    // 2π/0.3176 rounds to 20.
    float d = 1.0f - 2.0f / radius;
    // Below the floor, or not a number (a NaN radius), takes the floor.
    if (!(d >= 0.5f))
        d = 0.5f;
    // The upper clamp caps the count at 444 for very large radii.
    if (d > 0.9999f)
        d = 0.9999f;
    return static_cast<int>(std::lround(2.0f * 3.14159265f / std::acos(d)));
}
