// Draws the installer's heaviest frame shape (the background, two panels, 40 text-sized quads and 200
// rectangles) for 1,000 frames (--small: 20) on the first window and prints the GL calls a frame, the state
// calls that repeat a value already set, and the CPU time a frame of our recording and submission. Every GL
// entry point is wrapped with a counter; the same frames are drawn once with the calls reaching the driver
// and once with them stopping at the counter (a null GL), so the driver's and the software rasterizer's own
// time is the difference. Needs an X server (DISPLAY), as the window tests do.
//
//   build/bin/draw_bench [--small]
#include "bench/bench_window.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_entry_points.h"
#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_gl_calls.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/colr.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <type_traits>

namespace
{
// The frames of each run: 1,000, or 20 with --small (a quick check that it runs).
int g_frames = 1000;

bool g_forward = true;
bool g_count = true;
long g_calls = 0;
long g_redundant = 0;
GLuint g_program = 0;
// The last value each piece of GL state was given, by state key.
std::map<std::string, std::string> g_state;
// The repeating calls by function.
std::map<std::string, long> g_redundant_by_name;

template <typename T> void append_bytes(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The state a call sets, as a key, or empty for calls that set no state (draws, buffer uploads, queries).
// Keyed calls (a capability, an attribute index, a buffer target, a uniform location of the current
// program) set one piece of state per key.
std::string state_key(const std::string& name, const std::string& first_arg)
{
    static const char* const keyed[] = {"glEnable",
                                        "glDisable",
                                        "glEnableVertexAttribArray",
                                        "glDisableVertexAttribArray",
                                        "glEnableClientState",
                                        "glDisableClientState",
                                        "glBindBuffer",
                                        "glVertexAttrib4f",
                                        "glVertexAttrib3f",
                                        "glVertexAttrib2f",
                                        "glVertexAttribPointer",
                                        "glBindTexture"};
    static const char* const whole[] = {"glBlendFunc",  "glBlendFuncSeparate", "glUseProgram",
                                        "glScissor",    "glViewport",          "glDepthMask",
                                        "glMatrixMode", "glPointSize",         "glActiveTexture"};
    for (const char* k : keyed)
        if (name == k)
        {
            // Enable and disable of one capability (or array) are one piece of state.
            std::string group = name;
            if (group.rfind("glDisable", 0) == 0)
                group = "glEnable" + group.substr(9);
            return group + ":" + first_arg;
        }
    for (const char* k : whole)
        if (name == k)
            return name.rfind("glBlendFunc", 0) == 0 ? "blend" : name;
    if (name.rfind("glUniform", 0) == 0)
    {
        std::string key = "uniform:";
        append_bytes(key, g_program);
        return key + first_arg;
    }
    return {};
}

void count_call(const char* name, const std::string& first_arg, const std::string& all_args)
{
    ++g_calls;
    const std::string key = state_key(name, first_arg);
    if (key.empty())
        return;
    const std::string value = std::string(name) + all_args;
    auto found = g_state.find(key);
    if (found != g_state.end() && found->second == value)
    {
        ++g_redundant;
        ++g_redundant_by_name[name];
    }
    g_state[key] = value;
}

template <typename... A> void note(const char* name, const A&... args)
{
    std::string all;
    (append_bytes(all, args), ...);
    std::string first;
    if constexpr (sizeof...(A) > 0)
        first = all.substr(0, sizeof(std::tuple_element_t<0, std::tuple<A...>>));
    count_call(name, first, all);
}

// One wrapper per slot: counts, then calls the driver unless the GL is null. Calls that answer something
// always reach the driver.
template <typename Slot, typename F> struct counter;
template <typename Slot, typename R, typename... A> struct counter<Slot, R(GLAPIENTRY*)(A...)>
{
    static inline R(GLAPIENTRY* real)(A...) = nullptr;
    static R GLAPIENTRY call(A... args)
    {
        if (g_count)
            note(Slot::text(), args...);
        if constexpr (std::is_void_v<R>)
        {
            if (g_forward)
                real(args...);
        }
        else
            return real(args...);
    }
};

#define WRAP_EXT(type, name)                                                                                 \
    struct slot_##name                                                                                       \
    {                                                                                                        \
        static const char* text() { return #name; }                                                          \
    };
OGL_ENTRY_POINTS(WRAP_EXT)
#undef WRAP_EXT
#define WRAP_GL11(name, params, args)                                                                        \
    struct slot11_##name                                                                                     \
    {                                                                                                        \
        static const char* text() { return #name; }                                                          \
    };
OGL_GL11_CALLS(WRAP_GL11)
#undef WRAP_GL11

// glUseProgram also tells the uniform keys which program they belong to.
void GLAPIENTRY use_program(GLuint program)
{
    g_program = program;
    counter<slot_glUseProgram, decltype(OGL_extensions::glUseProgram)>::call(program);
}

void install_counters()
{
#define INSTALL_EXT(type, name)                                                                              \
    if (glExt.name != nullptr)                                                                               \
    {                                                                                                        \
        using wrap = counter<slot_##name, decltype(OGL_extensions::name)>;                                   \
        wrap::real = glExt.name;                                                                             \
        glExt.name = wrap::call;                                                                             \
    }
    OGL_ENTRY_POINTS(INSTALL_EXT)
#undef INSTALL_EXT
    glExt.glUseProgram = use_program;
#define INSTALL_GL11(name, params, args)                                                                     \
    {                                                                                                        \
        using wrap = counter<slot11_##name, decltype(OGL_gl11_calls::name)>;                                 \
        wrap::real = g_gl11.name;                                                                            \
        g_gl11.name = wrap::call;                                                                            \
    }
    OGL_GL11_CALLS(INSTALL_GL11)
#undef INSTALL_GL11
}

struct run_figures
{
    double cpu_ms = 0, wall_ms = 0, swap_ms = 0;
    long calls = 0, redundant = 0;
};

// Draws the frames; the swap ends each frame but is timed apart.
run_figures run(bool forward, bool count)
{
    g_forward = forward;
    g_count = count;
    run_figures figures;
    const long calls_before = g_calls, redundant_before = g_redundant;
    for (int frame = 0; frame < g_frames; ++frame)
    {
        const double cpu = bench_thread_cpu_ms(), wall = bench_wall_ms();
        bench_draw_legacy_frame();
        figures.cpu_ms += bench_thread_cpu_ms() - cpu;
        figures.wall_ms += bench_wall_ms() - wall;
        const double swap = bench_wall_ms();
        if (forward)
            OGL_sbuff();
        figures.swap_ms += bench_wall_ms() - swap;
    }
    figures.calls = g_calls - calls_before;
    figures.redundant = g_redundant - redundant_before;
    return figures;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--small") == 0)
        g_frames = 20;
    if (!bench_open_first_window("draw_bench"))
        return 1;
    for (int i = 44; i < 50; ++i)
        colr.col_assign(i, 0.1f * float(i - 40), 0.5f, 0.3f);

    install_counters();
    // One frame builds the shader variants and fills the caches; it is not counted.
    bench_draw_legacy_frame();
    OGL_sbuff();
    // Counted frames for the call figures; then the timed frames without counting, into Mesa and into a
    // null GL.
    const run_figures counted = run(true, true);
    const run_figures real = run(true, false);
    const run_figures null_gl = run(false, false);
    g_forward = true;

    std::printf("draw_bench: %d frames of 1 background, 2 panels, 40 text quads, 200 rectangles\n", g_frames);
    std::printf("GL calls per frame:                    %.1f\n", double(counted.calls) / g_frames);
    std::printf("state calls repeating their value:     %ld in %d frames\n", counted.redundant, g_frames);
    for (const auto& [name, count] : g_redundant_by_name)
        std::printf("    %-34s %ld\n", name.c_str(), count);
    std::printf("recording + submission, null GL:       %.3f ms CPU a frame (%.3f ms wall)\n",
                null_gl.cpu_ms / g_frames, null_gl.wall_ms / g_frames);
    std::printf("the same frames into Mesa:             %.3f ms CPU a frame on this thread (%.3f ms wall)\n",
                real.cpu_ms / g_frames, real.wall_ms / g_frames);
    std::printf("driver's share on this thread:         %.3f ms CPU a frame\n",
                (real.cpu_ms - null_gl.cpu_ms) / g_frames);
    std::printf("swap (software rasterizer finishing):  %.3f ms wall a frame\n", real.swap_ms / g_frames);

    g_draw_context.kill();
    g_vbo.kill();
    MACIBM_close_windows();
    return 0;
}
