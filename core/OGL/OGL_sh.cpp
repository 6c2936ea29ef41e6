/*
 * Builds spherical-harmonic projections of functions over the sphere of directions. A golden-angle
 * spiral gives evenly spread directions, SH_basis turns each into 16 basis values, and
 * SH_sample_function projects a caller's function as a scaled sum over those samples.
 * SH_make_basis keeps one process-wide sample set and rebuilds it from the sample-count and
 * horizon settings only when either has changed. SH_make_basis_rgb runs it per colour channel,
 * then may draw a picture comparing each function with its projection. The error, variance and
 * redistribution helpers work on whatever set they are given.
 */
#include "core/OGL/OGL_sh.h"

#include "core/TEX/tman.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Read as a float and truncated to int in SH_make_basis, so 100.9 builds 100 samples.
UTL_stat g_sh_sample_count("sh/sample_count", STAT_SETTING, 100.0f);
UTL_stat g_debug("sh/debug", STAT_SETTING, 0.0f);
// Compared exactly with the value the cache was built for, so any change at all forces a rebuild.
UTL_stat g_kill_below("sh/kill_below_horizon", STAT_SETTING, 0.0f);

namespace
{
// 4 pi is the unit sphere's area: each of N evenly spread samples stands for 4 pi / N of it.
constexpr float k_four_pi = 12.566371f;
// The golden angle in radians, about 137.5 degrees.
constexpr float k_golden_angle = 2.3999634f;
// The debug picture's size in pixels and its texture reference; scratch_array must hold 1024 * 256
// * 3 bytes.
constexpr int k_picture_w = 1024, k_picture_h = 256, k_debug_ref = 4;

// The set SH_make_basis projects over; empty until its first build.
std::vector<SH_sample> samples;
// What the cache was built for; -1 before the first build.
int s_cache_count = -1;
float s_cache_kill = 0.0f;

void spiral(std::vector<SH_sample>& set)
{
    const int n = static_cast<int>(set.size());
    for (int k = 0; k < n; ++k)
    {
        // Heights step evenly by 2/n with half a step left at each pole: n = 4 gives y = -0.75,
        // -0.25, 0.25, 0.75. r is the ring radius that keeps the direction unit length, and each
        // step turns by the golden angle so neighbouring points do not line up.
        const float y = (2.0f / n) * k - 1.0f + 1.0f / n;
        const float r = std::sqrt(1.0f - y * y);
        const float angle = k_golden_angle * k;
        set[k].dir[0] = std::cos(angle) * r;
        set[k].dir[1] = y;
        set[k].dir[2] = std::sin(angle) * r;
    }
}

// `count` spiral directions, only those with z >= 0 when the horizon rule is on, with their basis values.
std::vector<SH_sample> generated_set(int count)
{
    // A negative count gives an empty set.
    std::vector<SH_sample> all(static_cast<size_t>(std::max(count, 0)));
    spiral(all);
    if (g_kill_below.value == 0.0f)
    {
        SH_set_weights(all);
        return all;
    }
    std::vector<SH_sample> kept;
    for (const SH_sample& s : all)
        if (s.dir[2] >= 0.0f)
            kept.push_back(s);
    SH_set_weights(kept);
    return kept;
}

// The projection's value at one direction: the 16 coefficients dotted with the basis values there.
float rebuilt(const float* coefficients, const float* basis)
{
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i)
        sum += coefficients[i] * basis[i];
    return sum;
}

// Not-a-number (an empty projection) shows as black rather than reaching an undefined conversion.
unsigned char to_byte(float v)
{
    // Negative values and not-a-number both fail this test and give 0. Values above 1 saturate at
    // 255, and 0.5 gives 127.5, truncated to 127.
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<unsigned char>(std::min(scaled, 255.0f));
}

void draw_debug_picture(const SH_function f[3], void* const ref[3], const float* const coefficients[3])
{
    const float degrees = 3.14159265358979f / 180.0f;
    for (int row = 0; row < k_picture_h; ++row)
    {
        // 0.703125 degrees is 180/256 per row and 360/512 per column. Rows therefore start at
        // latitude -90, and each half's 512 columns run from longitude -180 to just under 180.
        const float lat = (0.703125f * row - 90.0f) * degrees;
        unsigned char* line = scratch_array + size_t(row) * k_picture_w * 3;
        for (int c = 0; c < k_picture_w / 2; ++c)
        {
            const float lon = (0.703125f * c - 180.0f) * degrees;
            // Latitude is measured from the xy plane, so z is up in the picture.
            const float dir[3] = {std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat),
                                  std::sin(lat)};
            float basis[16];
            // Evaluated once per pixel and shared by all three channels.
            SH_basis(dir[0], dir[1], dir[2], basis);
            for (int ch = 0; ch < 3; ++ch)
            {
                line[c * 3 + ch] = to_byte(f[ch](dir, ref[ch]));
                // Column c of the left half holds the function's value, and the same column 512
                // further right holds its projection.
                line[(k_picture_w / 2 + c) * 3 + ch] = to_byte(rebuilt(coefficients[ch], basis));
            }
        }
    }
    const int flags = 1 | (1 << 10) | (1 << 11) | (1 << 21) | (1 << 22);
    tman.load_texture_mem_idx(k_debug_ref, flags, scratch_array, k_picture_w, k_picture_h, 1,
                              "debug_spectrum");
}
} // namespace

// Index 0 is the constant band, 1 to 3 linear, 4 to 8 quadratic and 9 to 15 cubic. The constants
// give orthonormal values only for a unit vector.
void SH_basis(float x, float y, float z, float out[16])
{
    const float x2 = x * x, y2 = y * y, z2 = z * z;
    out[0] = 0.282094f;
    out[1] = 0.488602f * x;
    out[2] = 0.488602f * y;
    out[3] = 0.488602f * z;
    out[4] = 0.315391f * (2 * z2 - x2 - y2);
    out[5] = 1.092548f * y * z;
    out[6] = 1.092548f * x * z;
    out[7] = 1.092548f * x * y;
    out[8] = (1.092548f / 2) * (x2 - y2);
    out[9] = 0.373176f * z * (2 * z2 - 3 * x2 - 3 * y2);
    out[10] = 0.590043f * y * (3 * x2 - y2);
    out[11] = 0.590043f * x * (x2 - 3 * y2);
    out[12] = 1.445305f * z * (x2 - y2);
    out[13] = 2.890611f * x * y * z;
    out[14] = 0.457045f * y * (4 * z2 - x2 - y2);
    out[15] = 0.457045f * x * (4 * z2 - x2 - y2);
}

// Only the directions change; SH_set_weights must follow for basis values that match them.
void SH_generate_random(std::vector<SH_sample>& set)
{
    spiral(set);
}

void SH_set_weights(std::vector<SH_sample>& set)
{
    for (SH_sample& s : set)
        SH_basis(s.dir[0], s.dir[1], s.dir[2], s.basis);
}

void SH_make_monte_carlo_samples(std::vector<SH_sample>& set, int count)
{
    set = generated_set(count);
}

bool is_sample_south(const SH_sample& sample)
{
    return sample.dir[2] < 0.0f;
}

void SH_sample_function(const std::vector<SH_sample>& set, float* coefficients, SH_function function,
                        void* ref)
{
    std::fill(coefficients, coefficients + 16, 0.0f);
    for (const SH_sample& s : set)
    {
        const float v = function(s.dir, ref);
        for (int i = 0; i < 16; ++i)
            coefficients[i] += s.basis[i] * v;
    }
    // Example: f = 1 everywhere over N evenly spread samples gives coefficient 0 = 4 pi / N * N *
    // 0.282094, about 3.545, and values near 0 for the others.
    const float scale = k_four_pi / static_cast<float>(set.size());
    for (int i = 0; i < 16; ++i)
        coefficients[i] *= scale;
}

void SH_make_basis(SH_function function, float* coefficients, void* ref)
{
    const int count = static_cast<int>(g_sh_sample_count.value);
    // s_cache_count starts at -1, so the first call builds for any count but -1.
    if (count != s_cache_count || g_kill_below.value != s_cache_kill)
    {
        samples = generated_set(count);
        s_cache_count = count;
        s_cache_kill = g_kill_below.value;
    }
    SH_sample_function(samples, coefficients, function, ref);
}

void SH_make_basis_rgb(SH_function function_r, SH_function function_g, SH_function function_b, void* ref_r,
                       void* ref_g, void* ref_b, float* coefficients_r, float* coefficients_g,
                       float* coefficients_b)
{
    SH_make_basis(function_r, coefficients_r, ref_r);
    SH_make_basis(function_g, coefficients_g, ref_g);
    SH_make_basis(function_b, coefficients_b, ref_b);
    // The coefficients are complete before the picture, which only reads them.
    if (g_debug.value == 0.0f)
        return;
    const SH_function f[3] = {function_r, function_g, function_b};
    void* const refs[3] = {ref_r, ref_g, ref_b};
    const float* const c[3] = {coefficients_r, coefficients_g, coefficients_b};
    draw_debug_picture(f, refs, c);
}

void SH_check_function(const std::vector<SH_sample>& set, float* coefficients, SH_function function,
                       void* ref)
{
    float sum = 0.0f;
    for (const SH_sample& s : set)
    {
        const float e = rebuilt(coefficients, s.basis) - function(s.dir, ref);
        sum += e * e;
    }
    // An empty set divides 0 by 0 and prints not-a-number.
    std::printf("RMS error on func is: %f\n", std::sqrt(sum / static_cast<float>(set.size())));
}

void SH_debug_variance(const std::vector<SH_sample>& set)
{
    float sum = 0.0f;
    for (const SH_sample& s : set)
    {
        float total = 0.0f;
        for (int i = 0; i < 16; ++i)
            total += s.basis[i];
        // The sample's 16 basis values summed, less 1.
        const float d = total - 1.0f;
        sum += d * d;
    }
    std::printf("Variance on samples are: %f\n", std::sqrt(sum / static_cast<float>(set.size())));
}

void SH_samples_from_samples(std::vector<SH_sample>& destination, const std::vector<SH_sample>& source)
{
    const size_t n = destination.size();
    for (SH_sample& d : destination)
        std::fill(d.basis, d.basis + 16, 0.0f);
    std::vector<float> w(n);
    for (const SH_sample& s : source)
    {
        float total = 0.0f;
        for (size_t k = 0; k < n; ++k)
        {
            const float* d = destination[k].dir;
            // Clamped cosine: a destination more than 90 degrees from the source gets no share.
            w[k] = std::max(0.0f, s.dir[0] * d[0] + s.dir[1] * d[1] + s.dir[2] * d[2]);
            total += w[k];
        }
        for (size_t k = 0; k < n; ++k)
        {
            // Each source's shares over all destinations add up to 1/n. With n = 2 and weights 0.6
            // and 0.2, the total 0.8 gives shares of 0.375 and 0.125.
            const float share = w[k] * (1.0f / total) * (1.0f / static_cast<float>(n));
            for (int i = 0; i < 16; ++i)
                destination[k].basis[i] += share * s.basis[i];
        }
    }
}

const std::vector<SH_sample>& SH_cached_samples()
{
    return samples;
}
