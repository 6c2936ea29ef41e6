/*
 * Times two core algorithms on generated data and prints each timing with a growth exponent fitted
 * across sizes. bench_reads builds run-length vectors of 1,000, 10,000 and 100,000 runs with
 * make_runs and times a million random indexed reads on each. bench_simplification builds random
 * walks of 100,000 to 1,000,000 points and times douglas_peuker on each. Both take the median of
 * five timings from median_seconds and pass the sizes and times to fitted_exponent. The generators
 * are seeded from the size, so a given size gives the same data every time.
 */
#include "bench/algo_bench_lines.h"

#include "bench/bench_figures.h"
#include "core/algo/UTL_douglas_peuker.h"
#include "core/algo/UTL_network.h"
#include "core/algo/UTL_sparse_vector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

// A vector of `runs` runs: constant stretches of 2 to 12 equal values and literal stretches of 1 to 4
// different ones, alternating.
static sparse_vector<unsigned long, int> make_runs(int runs, std::mt19937& gen)
{
    sparse_vector<unsigned long, int> v;
    int value = 0;
    // Checked only between passes, so the final run count can pass `runs` by whatever one pass
    // adds.
    while (static_cast<int>(v.run_count()) < runs)
    {
        // gen() % 11 is 0 to 10, so a constant stretch holds 2 to 12 values.
        const int equal = 2 + static_cast<int>(gen() % 11);
        // Incrementing first makes the stretch differ from the last literal, so it cannot merge
        // with it.
        ++value;
        for (int n = 0; n < equal; ++n)
            v.push_back(value);
        const int different = 1 + static_cast<int>(gen() % 4);
        // Each literal is one above the previous value, so no two neighbours are equal.
        for (int n = 0; n < different; ++n)
            v.push_back(++value);
    }
    return v;
}

static double time_reads(int runs, int reads, long long& checksum)
{
    // Seeding with the run count makes each size build the same vector and read positions every
    // time.
    std::mt19937 gen(runs);
    const sparse_vector<unsigned long, int> v = make_runs(runs, gen);
    std::vector<unsigned long> where(reads);
    for (unsigned long& w : where)
        w = gen() % v.size();
    return median_seconds(5,
                          [&]
                          {
                              for (unsigned long w : where)
                                  checksum += v[w];
                          });
}

static void bench_reads()
{
    const int reads = 1000000;
    long long checksum = 0;
    std::vector<double> sizes, times;
    for (int runs : {1000, 10000, 100000})
    {
        sizes.push_back(runs);
        times.push_back(time_reads(runs, reads, checksum));
        printf("sparse_vector: %d random reads over %d runs: %.1f ms\n", reads, runs, times.back() * 1e3);
    }
    // The read count is fixed, so equal times at all three sizes give a slope of 0.
    printf("sparse_vector: growth exponent over runs %.2f (logarithmic reads: near 0) [checksum %lld]\n",
           fitted_exponent(sizes, times), checksum);
}

static std::vector<Point2> random_line(int count)
{
    std::mt19937 gen(count);
    std::normal_distribution<double> step(0.0, 1.0);
    // Each step adds 1 + N(0,1) to x and 2·N(0,1) to y, so x mostly increases while y wanders.
    std::vector<Point2> line{{0, 0}};
    for (int n = 1; n < count; ++n)
        line.push_back({line.back().x + 1.0 + step(gen), line.back().y + 2.0 * step(gen)});
    return line;
}

static void bench_simplification()
{
    const double tolerance = 3.0;
    std::vector<double> sizes, times;
    size_t kept_count = 0;
    // The sizes span a factor of ten, so linear time gives an exponent near 1.
    for (int count : {100000, 300000, 1000000})
    {
        const std::vector<Point2> line = random_line(count);
        const double t =
            median_seconds(5,
                           [&]
                           {
                               std::vector<Point2> kept;
                               // The range is given by its last point, end() - 1, rather than one
                               // past it.
                               douglas_peuker(line.begin(), line.end() - 1, std::back_inserter(kept),
                                              tolerance, UTL_nothing_locked(), UTL_line_distance());
                               kept_count = kept.size() + 1;
                           });
        sizes.push_back(count);
        times.push_back(t);
        printf("douglas_peuker: %d points, tolerance %.1f: %zu kept, %.1f ms\n", count, tolerance, kept_count,
               t * 1e3);
    }
    printf("douglas_peuker: growth exponent %.2f\n", fitted_exponent(sizes, times));
}

void algo_bench_lines()
{
    bench_reads();
    bench_simplification();
}
