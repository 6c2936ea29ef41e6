/*
 * Gives the window benchmarks their clocks, a median and a fixed legacy frame, and opens the
 * shell's first window for 2-D drawing.
 */
#include "bench/bench_window.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

double bench_wall_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Converts seconds and nanoseconds to milliseconds, e.g. 2 s and 500,000 ns give 2000.5 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double bench_thread_cpu_ms()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double bench_median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // An even count gives the upper middle: {1, 2, 3, 4} yields index 2, the value 3.
    return values[values.size() / 2];
}

void bench_draw_legacy_frame()
{
    OGL_plot_back_col();
    const int left_panel[4] = {20, 60, 390, 560}, right_panel[4] = {410, 60, 780, 560};
    for (const int* panel : {left_panel, right_panel})
    {
        OGL_draw_rounded_box(panel, 8, 44, 0.9f);
        OGL_draw_rounded_border(panel, 8, 45, 1);
    }
    for (int i = 0; i < 40; ++i)
        OGL_2dquad_d(0, 0, 1, 30.0f + 9 * i, 520, 0, 0, 8, 12, 0.05f, 0.05f, ogl_al_blend);
    for (int i = 0; i < 200; ++i)
        OGL_fillrect(46 + i % 4, 1, 30.0f + 35 * (i % 20), 80.0f + 40 * (i / 20), 30, 30);
}

bool bench_open_first_window(const char* program, int width, int height)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::fprintf(stderr, "%s: no DISPLAY\n", program);
        return false;
    }
    hl_startup_desc desc;
    desc.program = false;
    desc.textures = false;
    // The asked size is used only when both sides are positive; otherwise the shell's window
    // resolution is used.
    desc.width = width > 0 && height > 0 ? width : wins.x_res_wind;
    desc.height = width > 0 && height > 0 ? height : wins.y_res_wind;
    if (!MACIBM_start(desc))
        return false;
    // Selects window 0 before OGL_pix_specs(0) sets it up for 2-D drawing.
    wins.open_win = 0;
    OGL_pix_specs(0);
    return true;
}
