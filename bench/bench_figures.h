#pragma once

// The figures the command-line benchmarks print: the median time of a piece of work and the growth
// exponent fitted to a series of sizes. Header only, for any benchmark program.

#include "core/types/UTL_clock.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// The median of `runs` timings of `work`, in seconds of the monotonic clock. `runs` is at least 1.
inline double median_seconds(int runs, const std::function<void()>& work)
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

// The least-squares slope of log(seconds) over log(size); 0 when the sizes do not vary.
inline double fitted_exponent(const std::vector<double>& sizes, const std::vector<double>& seconds)
{
    double mx = 0, my = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        mx += std::log(sizes[i]);
        my += std::log(seconds[i]);
    }
    mx /= static_cast<double>(sizes.size());
    my /= static_cast<double>(sizes.size());
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        sxy += (std::log(sizes[i]) - mx) * (std::log(seconds[i]) - my);
        sxx += (std::log(sizes[i]) - mx) * (std::log(sizes[i]) - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}
