// Records 10 s (--small: 1 s) of the draw benchmark's frame shape (the background, two panels, 40 text-sized
// quads and 200 rectangles, as bench/draw_bench.cpp draws them) in a 1024 x 768 window with the movie
// capture's default settings (320 pixels wide, 20 frames a second, low quality, four compression tasks) and
// prints the main thread's added time per captured frame (the end of a capturing frame against the end of a
// plain one, which only swaps), the frames dropped because no task was idle, and the time one frame's colour
// conversion and JPEG compression take. Needs an X server (DISPLAY), as the window tests do. The movie goes
// into a temporary folder, removed at the end.
//
//   build/bin/capture_bench [--small]
#include "bench/bench_window.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_thread.h"
#include "core/thread/UTL_threadpool.h"
#include "core/thread/qtim.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_capture.h"
#include "core/ui/hl_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// 10 s, or 1 s with --small (a quick check that it runs).
double g_seconds = 10.0;

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

struct recording_figures
{
    std::vector<double> capturing_ms, plain_ms;
    int frames = 0, offered = 0, dropped = 0;
};

// Frames for g_seconds with the real frame clock; the end of each frame is timed apart.
recording_figures record()
{
    recording_figures figures;
    qtim.try_start_record_movie();
    const double start = bench_wall_ms();
    while (bench_wall_ms() - start < g_seconds * 1000.0)
    {
        bench_draw_legacy_frame();
        xtim.xtim_update();
        const int offered = qtim.frames_offered;
        const double before = bench_wall_ms();
        qtim.mov_per_frame();
        const double spent = bench_wall_ms() - before;
        (qtim.frames_offered != offered ? figures.capturing_ms : figures.plain_ms).push_back(spent);
        ++figures.frames;
    }
    figures.offered = qtim.frames_offered;
    figures.dropped = qtim.frames_dropped;
    qtim.mov_stop_thread();
    return figures;
}

// One movie frame's conversion and compression on this thread, the work of a pool task.
double compression_ms()
{
    const int width = qtim.movie_width, height = qtim.movie_height, runs = 200;
    video_compress_task task(width, height, qtim.jpeg_quality(), 1);
    auto* words = reinterpret_cast<unsigned*>(task.get_input_memory());
    for (int i = 0; i < width * height; ++i)
        words[i] = 0x40608000u + static_cast<unsigned>((i % width) * 0x10101 + (i / width) * 0x100);
    UTL_message_queue<video_compress_task*> done;
    task.post_queue = &done;
    const double start = bench_wall_ms();
    for (int run = 0; run < runs; ++run)
    {
        task.do_it(-1);
        video_compress_task* item = nullptr;
        done.read(item, 0);
    }
    return (bench_wall_ms() - start) / runs;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--small") == 0)
        g_seconds = 1.0;
    if (!bench_open_first_window("capture_bench", 1024, 768))
        return 1;
    char folder_template[] = "/tmp/capture_bench.XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (folder == nullptr || chdir(folder) != 0)
        return 1;
    tman.TEX_init();
    for (int i = 44; i < 50; ++i)
        colr.col_assign(i, 0.1f * float(i - 40), 0.5f, 0.3f);
    g_threadpool = new UTL_threadpool(std::max(2, UTL_count_processors() - 1));

    // The process's first capture opportunity only starts the capture's clock; a short recording takes it.
    qtim.try_start_record_movie();
    for (int i = 0; i < 5; ++i)
    {
        bench_draw_legacy_frame();
        xtim.xtim_update();
        qtim.mov_per_frame();
    }
    qtim.mov_stop_thread();

    const recording_figures figures = record();
    const double compress = compression_ms();
    const double added_median = bench_median(figures.capturing_ms) - bench_median(figures.plain_ms);
    const double added_mean = mean(figures.capturing_ms) - mean(figures.plain_ms);
    std::printf("capture_bench: %.0f s of the draw benchmark's frame in a %d x %d window, movie %d x %d at "
                "%.0f frames a second, JPEG quality %d, %d compression tasks on %d pool workers\n",
                g_seconds, wins.scr_w, wins.scr_h, qtim.movie_width, qtim.movie_height, double(qtim.fps),
                qtim.jpeg_quality(), async_avi_writer::TASK_COUNT, g_threadpool->get_num_threads());
    std::printf("frames drawn:                          %d (%.1f a second)\n", figures.frames,
                figures.frames / g_seconds);
    std::printf("frames due for capture:                %d\n", figures.offered);
    std::printf("frames dropped (no idle task):         %d\n", figures.dropped);
    std::printf("end of a plain frame (swap):           %.3f ms median\n", bench_median(figures.plain_ms));
    std::printf("end of a capturing frame:              %.3f ms median\n",
                bench_median(figures.capturing_ms));
    std::printf("main thread's added time per capture:  %.3f ms median (%.3f ms mean)\n", added_median,
                added_mean);
    std::printf("conversion + compression per frame:    %.3f ms (on one pool worker)\n", compress);

    delete g_threadpool;
    g_threadpool = nullptr;
    g_draw_context.kill();
    g_vbo.kill();
    MACIBM_close_windows();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
