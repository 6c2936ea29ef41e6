// Lays out 10,000 lines of mixed Latin, Cyrillic and CJK text in the standard font (with its fallback
// face) and prints lines per second for measuring and for line breaking at a wrap width, the glyph-cache
// hit rate and the atlas uploads. With an X server (DISPLAY) it then draws the lines on the first window,
// 50 a frame, and prints lines per second for drawing (until the driver has finished), the atlas uploads
// and the texture binds and draw calls that reach GL per string.
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/tman.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using clear_fn = void(GLAPIENTRY*)(GLbitfield);
using finish_fn = void(GLAPIENTRY*)();

// Holds the texture table's own bind function so that counting_bind can forward to it and
// draw_lines can put it back afterwards.
decltype(g_tex_gl.glBindTexture) g_real_bind = nullptr;
decltype(g_gl11.glDrawElements) g_real_draw_elements = nullptr;
// Only the counting functions raise these counts, and they are installed only inside draw_lines,
// so the per-string figures count the drawing loop alone.
long g_binds = 0, g_draws = 0;

// Sits in the texture table's glBindTexture slot, so it counts only the binds that go through that
// table on their way to GL.
void GLAPIENTRY counting_bind(GLenum target, GLuint name)
{
    ++g_binds;
    g_real_bind(target, name);
}

void GLAPIENTRY counting_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++g_draws;
    g_real_draw_elements(mode, count, type, indices);
}

// Swaps counters into the two GL tables, draws every line in groups of 50 between clears, waits
// for the driver, then restores the tables and prints rates per string.
void draw_lines(OGL_font* font, const std::vector<std::string>& lines)
{
    // With the viewport and the orthographic projection both W by H, one unit is one pixel.
    const int W = 800, H = 600;
    OGL_Viewport(0, 0, W, H);
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadIdentity();
    OGL_Ortho(0, W, 0, H, -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
    wins.win_x = wins.win_y = 0;
    // glClear and glFinish are fetched from the driver directly, so they bypass the tables and are
    // never counted.
    const auto clear = reinterpret_cast<clear_fn>(WIN_gl_get_proc("glClear"));
    const auto finish = reinterpret_cast<finish_fn>(WIN_gl_get_proc("glFinish"));
    // The real function is saved before the counter replaces it; in the other order counting_bind
    // would call itself.
    g_real_bind = g_tex_gl.glBindTexture;
    g_tex_gl.glBindTexture = counting_bind;
    // The table's slot may still be the resolver that replaces itself on the first call.
    g_real_draw_elements =
        reinterpret_cast<decltype(g_real_draw_elements)>(WIN_gl_get_proc("glDrawElements"));
    g_gl11.glDrawElements = counting_draw_elements;
    // The measuring in main has already uploaded glyphs, so only the difference from this snapshot
    // belongs to drawing.
    const uint64_t uploads0 = font->uploads;
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Each group of 50 lines is one frame, started by a clear.
        if (i % 50 == 0)
            clear(GL_COLOR_BUFFER_BIT);
        const auto* b = reinterpret_cast<const unsigned char*>(lines[i].data());
        font->draw_range(62, 10, float(H - 12 - 11 * int(i % 50)), b, b + lines[i].size(), 0, 9999, JUST_LEFT,
                         1);
    }
    // Waiting for the driver here puts its work into draw_s, as the printed rate says.
    finish();
    const double draw_s = std::chrono::duration<double>(clock::now() - t0).count();
    g_tex_gl.glBindTexture = g_real_bind;
    g_gl11.glDrawElements = g_real_draw_elements;
    const double n = double(lines.size());
    std::printf("drawing: %.0f lines/s, 50 lines a frame (driver work included)\n", n / draw_s);
    std::printf(
        "drawing: atlas uploads %llu, texture binds reaching GL %.4f a string, draw calls %.2f a string\n",
        static_cast<unsigned long long>(font->uploads - uploads0), double(g_binds) / n, double(g_draws) / n);
}
} // namespace

int main()
{
    const char* const words[] = {"flight",
                                 "simulator",
                                 "install",
                                 "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0",
                                 "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb",
                                 "\xe6\xb0\xb4",
                                 "\xe9\xa3\x9b\xe8\xa1\x8c",
                                 "\xe5\xae\x89\xe8\xa3\x85",
                                 "scenery",
                                 "\xd0\xb4\xd0\xb8\xd1\x81\xd0\xba"};
    std::vector<std::string> lines;
    // Because 7i mod 10 repeats every ten values of i, only ten distinct lines exist, which keeps
    // most glyph look-ups cache hits.
    for (int i = 0; i < 10000; ++i)
    {
        std::string line;
        for (int w = 0; w < 8; ++w)
            line += std::string(words[(i * 7 + w * 3) % 10]) + (w < 7 ? " " : "");
        lines.push_back(line);
    }
    OGL_font* font = font_from_enum(0);
    // Snapshots the counters so the hit rate covers only measuring and line breaking.
    const uint64_t hits0 = font->cache_hits, misses0 = font->cache_misses;
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    float total = 0;
    for (const std::string& line : lines)
        total += font->measure_string(line);
    const auto t1 = clock::now();
    int broken = 0;
    for (const std::string& line : lines)
    {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(line.data());
        // Sums the wrapped line count of each line at a width of 120 units.
        broken += font->get_line_count(b, b + line.size(), 120);
    }
    const auto t2 = clock::now();
    const double measure_s = std::chrono::duration<double>(t1 - t0).count();
    const double wrap_s = std::chrono::duration<double>(t2 - t1).count();
    const double hits = double(font->cache_hits - hits0), misses = double(font->cache_misses - misses0);
    std::printf("measuring: %.0f lines/s (total width %.0f)\n", 10000 / measure_s, double(total));
    std::printf("line breaking at 120 units: %.0f lines/s (%d wrapped lines)\n", 10000 / wrap_s, broken);
    std::printf("glyph cache: %.4f%% hits (%.0f look-ups, %.0f rasterised)\n", 100 * hits / (hits + misses),
                hits + misses, misses);
    std::printf("atlas: %d x %d, uploads %llu\n", font->tex_width, font->tex_height,
                static_cast<unsigned long long>(font->uploads));
    // Without an X server the program stops after the layout figures.
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::printf("drawing: not measured (no DISPLAY)\n");
        return 0;
    }
    // Opens the display, the main window and this thread's GL context and initialises the texture
    // manager before draw_lines makes any GL call.
    MACIBM_open_display();
    MACIBM_open_main_window();
    OGL_setup_ctx_for_thread(&__g_gl);
    tman.TEX_init();
    draw_lines(font, lines);
    return 0;
}
