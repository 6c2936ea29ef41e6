// Times the geometry library's algorithms and prints each figure with the growth exponent fitted to it
// (the least-squares slope of log time over log size): the convex hull of points uniform in a cube and
// of points on a sphere (every point on the hull), from 1,000 points up to --largest (default 1,000,000;
// an exponent near 1 is n log n), and the tile subset picker over 10 to 20 sizes (every subset visited:
// time doubles with each size). Each figure is the median of `runs` runs (--runs, or the first argument
// alone as before; default 3). Where qconvex (package qhull-bin) is on the PATH, each hull is also
// timed with it on the same points, and the ratio of our processor time to its own "CPU seconds to compute
// hull (after input)" is printed (the time qconvex takes to read its text input left out).
//
//   build/bin/algo_bench [--runs N] [--largest N]
#include "core/algo/UTL_chull3d.h"
#include "core/algo/UTL_tile_spelling.h"
#include "core/types/UTL_clock.h"

#if __has_include("algo_bench_lines.h")
#include "algo_bench_lines.h"
#include "bench/bench_figures.h"
#define ALGO_BENCH_HAS_LINES 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::vector<float> cube_points(int count, std::mt19937& random)
{
    std::uniform_real_distribution<float> coordinate(-1, 1);
    std::vector<float> points(3 * static_cast<size_t>(count));
    for (float& value : points)
        value = coordinate(random);
    return points;
}

std::vector<float> sphere_points(int count, std::mt19937& random)
{
    std::normal_distribution<double> normal;
    std::vector<float> points;
    for (int i = 0; i < count; ++i)
    {
        const double x = normal(random), y = normal(random), z = normal(random);
        const double length = std::sqrt(x * x + y * y + z * z);
        points.insert(points.end(), {float(x / length), float(y / length), float(z / length)});
    }
    return points;
}

double cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

bool have_qconvex()
{
    return std::system("command -v qconvex >/dev/null 2>&1") == 0;
}

// The median over `runs` of qconvex's own time for the hull of `points` (after reading them), in
// seconds; negative when it did not run.
double qconvex_seconds(const std::vector<float>& points, int runs)
{
    char path[] = "/tmp/algo_bench_points_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    close(fd);
    FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return -1;
    std::fprintf(file, "3\n%zu\n", points.size() / 3);
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        std::fprintf(file, "%.9g %.9g %.9g\n", points[i], points[i + 1], points[i + 2]);
    std::fclose(file);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const std::string command = std::string("qconvex TI ") + path + " Ts 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            break;
        char line[512];
        const char* const key = "CPU seconds to compute hull (after input):";
        double seconds = -1;
        while (std::fgets(line, sizeof line, pipe))
            if (const char* at = std::strstr(line, key))
                seconds = std::atof(at + std::strlen(key));
        if (pclose(pipe) != 0 || seconds < 0)
            break;
        times.push_back(seconds);
    }
    std::remove(path);
    if (times.empty())
        return -1;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Builds the hull of every point set, printing time and hull size per set (and qconvex's time where it
// is present), then the fitted exponent.
void bench_hulls(const char* title, const std::vector<int>& counts,
                 std::vector<float> (*make)(int, std::mt19937&), int runs, bool compare)
{
    std::printf("%s\n", title);
    std::vector<double> sizes, seconds;
    for (const int count : counts)
    {
        std::mt19937 random(static_cast<unsigned>(count));
        const std::vector<float> points = make(count, random);
        int vertices = 0, faces = 0;
        std::vector<double> cpu_times;
        const double time = median_seconds(runs,
                                           [&]
                                           {
                                               const double cpu_start = cpu_seconds();
                                               Chull3D hull(points.data(), count);
                                               hull.compute();
                                               vertices = hull.get_n_vertices();
                                               faces = hull.get_n_faces();
                                               cpu_times.push_back(cpu_seconds() - cpu_start);
                                           });
        std::sort(cpu_times.begin(), cpu_times.end());
        const double cpu = cpu_times[cpu_times.size() / 2];
        std::printf("  %8d points: %9.4f s, CPU %9.4f s  (hull: %d vertices, %d faces)", count, time, cpu,
                    vertices, faces);
        if (compare)
        {
            // qconvex reports processor time, so ours is set against it: on a busy machine the wall
            // clock would count the time spent waiting for a processor.
            const double reference = qconvex_seconds(points, runs);
            if (reference > 0)
                std::printf("  qconvex CPU %.4f s, ratio %.2f", reference, cpu / reference);
            else
                std::printf("  qconvex did not answer");
        }
        std::printf("\n");
        std::fflush(stdout);
        sizes.push_back(count);
        seconds.push_back(cpu);
    }
    if (sizes.size() > 1)
        std::printf("  fitted growth exponent of the processor time: %.2f\n",
                    fitted_exponent(sizes, seconds));
}

void bench_pick_tiles(int runs)
{
    std::printf("UTL_pick_tiles, every subset of n sizes (2^n subsets)\n");
    std::vector<double> subsets, seconds;
    for (const int n : {10, 15, 20})
    {
        std::vector<float> sizes;
        for (int i = 0; i < n; ++i)
            sizes.push_back(1.0f + 0.37f * static_cast<float>(i * i % 7) + 0.013f * static_cast<float>(i));
        // Out of reach, so that no subset ends the search early.
        const float target = 1e6f;
        int mask = 0;
        const double time = median_seconds(runs, [&] { mask = UTL_pick_tiles(target, 0, sizes, nullptr); });
        std::printf("  %2d sizes: %8.2f ms  (mask %#x)\n", n, time * 1e3, static_cast<unsigned>(mask));
        subsets.push_back(std::ldexp(1.0, n));
        seconds.push_back(time);
    }
    std::printf("  fitted growth exponent over the subset count: %.2f\n", fitted_exponent(subsets, seconds));
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3, largest = 1000000;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--largest") == 0 && i + 1 < argc)
            largest = std::atoi(argv[++i]);
        else if (i == 1 && argv[i][0] != '-')
            runs = std::atoi(argv[i]);
        else
        {
            std::fprintf(stderr, "usage: algo_bench [--runs N] [--largest N]\n");
            return 2;
        }
    }
    runs = std::max(1, runs);
    std::vector<int> counts;
    for (int count = 1000; count <= std::max(largest, 1000); count *= 10)
        counts.push_back(count);
    const bool compare = have_qconvex();
    std::printf("Medians of %d runs%s\n", runs, compare ? ", against qconvex" : " (no qconvex on the PATH)");
    bench_hulls("Convex hull, points uniform in a cube", counts, cube_points, runs, compare);
    bench_hulls("Convex hull, points on a sphere", counts, sphere_points, runs, compare);
    bench_pick_tiles(runs);
#ifdef ALGO_BENCH_HAS_LINES
    algo_bench_lines();
#endif
    return 0;
}
