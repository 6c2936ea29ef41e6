// Times the geometry library's algorithms and prints each figure with the growth exponent fitted to it
// (the least-squares slope of log time over log size): the convex hull of points uniform in a cube (the
// hull scans every face for every point, so time grows as n times the hull's size, which grows slowly
// here: an exponent near 1) and of points on a sphere (every point on the hull: about 2), and the tile
// subset picker over 10 to 20 sizes (every subset visited: time doubles with each size). Each figure is
// the median of `runs` runs (first argument, default 3).
#include "core/algo/UTL_chull3d.h"
#include "core/algo/UTL_tile_spelling.h"
#include "core/types/UTL_clock.h"

#if __has_include("algo_bench_lines.h")
#include "algo_bench_lines.h"
#define ALGO_BENCH_HAS_LINES 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace
{

double median_seconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const double start = UTL_monotonic_seconds();
        work();
        times.push_back(UTL_monotonic_seconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The slope of log(seconds) over log(size).
double fitted_exponent(const std::vector<double>& sizes, const std::vector<double>& seconds)
{
    double mx = 0, my = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        mx += std::log(sizes[i]);
        my += std::log(seconds[i]);
    }
    mx /= sizes.size();
    my /= sizes.size();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        sxy += (std::log(sizes[i]) - mx) * (std::log(seconds[i]) - my);
        sxx += (std::log(sizes[i]) - mx) * (std::log(sizes[i]) - mx);
    }
    return sxy / sxx;
}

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

// Builds the hull of every point set, printing time and hull size per set, then the fitted exponent.
void bench_hulls(const char* title, const std::vector<int>& counts,
                 std::vector<float> (*make)(int, std::mt19937&), int runs)
{
    std::printf("%s\n", title);
    std::vector<double> sizes, seconds;
    for (const int count : counts)
    {
        std::mt19937 random(static_cast<unsigned>(count));
        const std::vector<float> points = make(count, random);
        int vertices = 0, faces = 0;
        const double time = median_seconds(runs,
                                           [&]
                                           {
                                               Chull3D hull(points.data(), count);
                                               hull.compute();
                                               vertices = hull.get_n_vertices();
                                               faces = hull.get_n_faces();
                                           });
        std::printf("  %8d points: %9.4f s  (hull: %d vertices, %d faces)\n", count, time, vertices, faces);
        sizes.push_back(count);
        seconds.push_back(time);
    }
    std::printf("  fitted growth exponent: %.2f\n", fitted_exponent(sizes, seconds));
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
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("Medians of %d runs\n", runs);
    bench_hulls("Convex hull, points uniform in a cube", {10000, 100000, 1000000}, cube_points, runs);
    bench_hulls("Convex hull, points on a sphere", {2000, 5000, 10000, 20000}, sphere_points, runs);
    bench_pick_tiles(runs);
#ifdef ALGO_BENCH_HAS_LINES
    algo_bench_lines();
#endif
    return 0;
}
