// Records a 1,000,000-vertex draw list and finalises it into a GL buffer, printing the peak heap above the
// recorded data during finalisation (the buffer's own storage is one copy; the chunks are freed as they are
// uploaded), then the state calls that a draw and a redraw of it make. Then streams 100,000 instance records
// a frame for 300 frames through a vertex stream drawn as instances of a small indexed mesh, and prints the
// time a frame (filling, drawing and recycling) and the stream's allocations after the first frame; once with
// plain mapping and once with glMapBufferRange ("vbo_stream/use_mbr" 1). Needs an X server (DISPLAY), as the
// window tests do. --small: 30,000 vertices, 1,000 instances, 10 frames.
//
//   build/bin/geom_gl_bench [--small]
#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_vertex_stream.h"
#include "core/OGL/OGL_xdl.h"
#include "core/OGL/OGL_xdl_draw.h"
#include "core/ui/hl_window.h"

#include <GL/glext.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// 1,000,000 vertices, 100,000 instances and 300 frames; with --small 30,000, 1,000 and 10 (a quick check
// that it runs).
int g_list_vertices = 1000000;
int g_instances = 100000;
int g_frames = 300;

// Adds the bytes in ordinary malloc blocks to those in mmap-served blocks, so large allocations
// count too.
size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The peak heap seen at any upload during finalisation.
size_t g_peak = 0;
// Holds the real glBufferSubData while sampling_sub_data is installed in its place.
PFNGLBUFFERSUBDATAPROC g_real_sub_data = nullptr;

// Sampling on both sides of each upload catches the heap while the chunk is still held and again
// after the driver has taken its copy.
void GLAPIENTRY sampling_sub_data(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    g_peak = std::max(g_peak, heap_in_use());
    g_real_sub_data(target, offset, size, data);
    g_peak = std::max(g_peak, heap_in_use());
}

// State calls (everything but draws and buffer uploads) while counting is on.
long g_state_calls = 0;
// The real entry points the counters forward to, saved by install_state_counters.
PFNGLBINDBUFFERPROC g_bind = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC g_pointer = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC g_enable_array = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYPROC g_disable_array = nullptr;
decltype(&::glEnable) g_enable = nullptr;
decltype(&::glDisable) g_disable = nullptr;

void GLAPIENTRY count_bind(GLenum target, GLuint name)
{
    ++g_state_calls;
    g_bind(target, name);
}
void GLAPIENTRY count_pointer(GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                              const void* pointer)
{
    ++g_state_calls;
    g_pointer(index, size, type, normalised, stride, pointer);
}
void GLAPIENTRY count_enable_array(GLuint index)
{
    ++g_state_calls;
    g_enable_array(index);
}
void GLAPIENTRY count_disable_array(GLuint index)
{
    ++g_state_calls;
    g_disable_array(index);
}
void GLAPIENTRY count_enable(GLenum cap)
{
    ++g_state_calls;
    g_enable(cap);
}
void GLAPIENTRY count_disable(GLenum cap)
{
    ++g_state_calls;
    g_disable(cap);
}

// Copies the current pointers before replacing them, so each counter forwards to what the entry
// held before.
void install_state_counters()
{
    g_bind = glExt.glBindBuffer;
    g_pointer = glExt.glVertexAttribPointer;
    g_enable_array = glExt.glEnableVertexAttribArray;
    g_disable_array = glExt.glDisableVertexAttribArray;
    g_enable = g_gl11.glEnable;
    g_disable = g_gl11.glDisable;
    glExt.glBindBuffer = count_bind;
    glExt.glVertexAttribPointer = count_pointer;
    glExt.glEnableVertexAttribArray = count_enable_array;
    glExt.glDisableVertexAttribArray = count_disable_array;
    g_gl11.glEnable = count_enable;
    g_gl11.glDisable = count_disable;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// glFinish waits for the GL to complete, so the timings that follow include the driver's work.
void finish_gl()
{
    using finish_fn = void(GLAPIENTRY*)();
    reinterpret_cast<finish_fn>(glGetProcAddress("glFinish", false))();
}

void bench_draw_list()
{
    // The baseline for both the recorded size and the peak.
    const size_t before = heap_in_use();
    xdl_group* group = xdl_allocate_group(xdl_storage_vram);
    xdl* list = xdl_allocate(group, GL_TRIANGLES, 0, 1, 0, 0, 0);
    std::vector<float> positions(3 * 3000), colours(4 * 3000);
    for (int i = 0; i < 3000; ++i)
    {
        // Vertex i sits in grid cell (i % 60, i / 60) at spacing 10, shifted 5 in x when i % 3 is
        // 1 and 5 in y when it is 2; e.g. i = 61 gives (15, 10).
        positions[size_t(3 * i)] = float(i % 60) * 10 + float(i % 3 == 1) * 5;
        positions[size_t(3 * i + 1)] = float(i / 60) * 10 + float(i % 3 == 2) * 5;
        std::fill(colours.begin() + 4 * i, colours.begin() + 4 * i + 4, 0.5f);
    }
    // The last command takes the remainder: 1,000,000 = 333 × 3000 + 1000, so the final command
    // adds 1,000 vertices.
    for (int done = 0; done < g_list_vertices; done += 3000)
        xdl_add_command(list, GL_TRIANGLES, std::min(3000, g_list_vertices - done), positions.data(), nullptr,
                        colours.data(), nullptr, nullptr);
    xdl_finish(list, nullptr);
    // Measured before finalisation, so it covers only the recorded chunks.
    const size_t recorded = heap_in_use() - before;
    // 28 bytes are the three position and four colour floats of a vertex, plus 4 the printed label
    // counts as index; 1,000,000 vertices give 32 MB.
    const double data_bytes = double(g_list_vertices) * (28 + 4);

    g_real_sub_data = glExt.glBufferSubData;
    glExt.glBufferSubData = sampling_sub_data;
    // Starting at the current heap means a finalisation with no uploads reports no overhead.
    g_peak = heap_in_use();
    const auto start = std::chrono::steady_clock::now();
    xdl_finalize_group(group);
    const double finalise_s = seconds_since(start);
    // Restored so later uploads are not sampled.
    glExt.glBufferSubData = g_real_sub_data;
    const size_t after = heap_in_use();

    std::printf("draw list: %d vertices, %.1f MB of vertices and indices (%.1f MB recorded in chunks)\n",
                g_list_vertices, data_bytes / 1e6, double(recorded) / 1e6);
    std::printf("  finalisation into GL buffers:       %.3f s\n", finalise_s);
    // Subtracting the baseline and the recorded chunks leaves the extra heap; dividing by
    // data_bytes expresses it in copies of the data.
    std::printf("  peak heap above the recorded data:   %.1f MB (%.2f copies of the data)\n",
                double(g_peak - before - recorded) / 1e6, double(g_peak - before - recorded) / data_bytes);
    std::printf("  heap after finalisation:             %.1f MB above the start\n",
                double(after - before) / 1e6);

    // Set before the counters go in, so these calls are not counted.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    xdl_texmap(0, 0, 1);
    install_state_counters();
    // Reset so draw_calls covers xdl_draw alone.
    g_state_calls = 0;
    xdl_draw(list, 0);
    const long draw_calls = g_state_calls;
    g_state_calls = 0;
    const auto redraw_start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        xdl_redraw(list, 0);
    // Finishing before the clock is read puts the redraws' GL work into the time.
    finish_gl();
    std::printf("  state calls of a draw:               %ld\n", draw_calls);
    std::printf("  state calls of 10 redraws:           %ld (%.1f ms a redraw into Mesa)\n", g_state_calls,
                seconds_since(redraw_start) * 100);
    xdl_destroy(list);
}

void bench_stream(bool map_range)
{
    // The entry point is fetched only for this run and cleared with g_use_mbr at the end, so the
    // plain-mapping run never uses it.
    if (map_range)
    {
        glExt.glMapBufferRange =
            reinterpret_cast<PFNGLMAPBUFFERRANGEPROC>(glGetProcAddress("glMapBufferRange", true));
        g_use_mbr.value = 1;
    }
    static const float mesh[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const unsigned int mesh_indices[3] = {0, 1, 2};
    OGL_vertex_stream stream(12, 8192, stream_storage_agp);
    int after_first = 0;
    double total = 0, fill_total = 0;
    for (int frame = 0; frame < g_frames; ++frame)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < g_instances; ++i)
        {
            float* rows = stream.fill();
            // x is (i % 400) × 2 and y is ((i / 400) % 300) × 2; e.g. i = 401 gives (2, 2).
            const float x = float(i % 400) * 2, y = float(i / 400 % 300) * 2;
            // Three rows of four: identity rows with x and y in the fourth column.
            const float record[12] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0};
            std::copy(record, record + 12, rows);
        }
        // Filling is timed apart, before the binds and the draw.
        fill_total += seconds_since(start);
        // With no buffer bound, the mesh pointer and indices below are read from client memory
        // rather than as buffer offsets.
        OGL_bind_vbo(0);
        OGL_bind_vbo_ind(0);
        OGL_setclientstate_BAD(ogl_nrm_off, ogl_col_off, 0);
        glExt.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, mesh);
        stream.plot_instances(GL_TRIANGLES, 3, GL_UNSIGNED_INT, mesh_indices);
        // Recycles the stream's storage, so frames after the first should need no new allocations.
        stream.reset();
        finish_gl();
        total += seconds_since(start);
        // The first frame's allocations are the baseline for the printed count.
        if (frame == 0)
            after_first = stream.allocations();
    }
    std::printf("vertex stream, %s: %d instance records a frame, %d frames\n",
                map_range ? "glMapBufferRange" : "glBufferData + glMapBuffer", g_instances, g_frames);
    std::printf("  time a frame (fill, draw, recycle):  %.2f ms (filling alone %.2f ms)\n",
                total * 1000 / g_frames, fill_total * 1000 / g_frames);
    std::printf("  allocations after the first frame:   %d\n", stream.allocations() - after_first);
    glExt.glMapBufferRange = nullptr;
    g_use_mbr.value = 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--small") == 0)
    {
        g_list_vertices = 30000;
        g_instances = 1000;
        g_frames = 10;
    }
    // Checked before MACIBM_open_display, so a missing X server ends with a message.
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::fprintf(stderr, "geom_gl_bench: no DISPLAY\n");
        return 1;
    }
    MACIBM_open_display();
    if (!MACIBM_make_first_window())
        return 1;
    // Sets up this thread's GL context, which every GL call below needs.
    OGL_setup_ctx_for_thread(&__g_gl);
    // With culling off, triangles of either winding are drawn.
    g_gl11.glDisable(GL_CULL_FACE);
    bench_draw_list();
    // Resets the state that bench_draw_list left before the stream runs.
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    // Plain mapping runs first; bench_stream(true) turns glMapBufferRange on and then back off.
    bench_stream(false);
    bench_stream(true);
    MACIBM_close_windows();
    return 0;
}
