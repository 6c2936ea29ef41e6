#pragma once

#include "core/memory/UTL_stat.h"

#include <vector>

// Spherical harmonics of bands 0 to 3 (16 real, orthonormal basis functions) for functions over the sphere
// of directions, such as the sky's brightness: evenly spread sample directions (a golden-angle spiral),
// the basis at each sample, Monte Carlo projection of a caller's function, its error, the redistribution
// of one sample set's basis values onto another, and a debug picture comparing an RGB function with its
// projection.
//
// Threads: the cached sample set and the settings are process-wide and unsynchronised; with "sh/debug" on,
// SH_make_basis_rgb writes the shared image buffer and the texture manager, so it belongs on the GL thread.

// A direction (unit vector) and the 16 basis values there, in the order of SH_basis.
struct SH_sample
{
    float dir[3];
    float basis[16];
};

// A function over the sphere: the direction as three floats (x, y, z) and the caller's reference.
using SH_function = float (*)(const float* direction, void* ref);

// Settings, kind 5: the count SH_make_basis generates ("sh/sample_count", 100), the debug picture of
// SH_make_basis_rgb when non-zero ("sh/debug", 0), and generated sets keeping only directions with
// z >= 0 when non-zero ("sh/kill_below_horizon", 0).
extern UTL_stat g_sh_sample_count;
extern UTL_stat g_debug;
extern UTL_stat g_kill_below;

// The 16 basis values of direction (x, y, z).
void SH_basis(float x, float y, float z, float out[16]);

// Overwrites the directions of every sample with the spiral set of the set's size (basis values untouched).
void SH_generate_random(std::vector<SH_sample>& samples);

// Computes every sample's basis values from its direction.
void SH_set_weights(std::vector<SH_sample>& samples);

// Replaces the set with `count` spiral directions (those with z >= 0 only, when "sh/kill_below_horizon" is
// on) and their basis values.
void SH_make_monte_carlo_samples(std::vector<SH_sample>& samples, int count);

// z < 0.
bool is_sample_south(const SH_sample& sample);

// Projects the function onto the basis over the samples: 16 coefficients, each the sum of basis value times
// function value scaled by 4 pi / N. An empty set gives not-a-number coefficients.
void SH_sample_function(const std::vector<SH_sample>& samples, float* coefficients, SH_function function,
                        void* ref);

// SH_sample_function over the cached set, which is rebuilt only when "sh/sample_count" or
// "sh/kill_below_horizon" changed since it was built.
void SH_make_basis(SH_function function, float* coefficients, void* ref);

// SH_make_basis for red, green and blue, then the debug picture when "sh/debug" is on: 1024 x 256 RGB in
// `scratch_array`, the functions on the left half and their projections on the right, loaded into the
// texture manager at reference 4 as "debug_spectrum".
void SH_make_basis_rgb(SH_function function_r, SH_function function_g, SH_function function_b, void* ref_r,
                       void* ref_g, void* ref_b, float* coefficients_r, float* coefficients_g,
                       float* coefficients_b);

// Prints "RMS error on func is: %f\n" on standard output: the root mean square over the samples of the
// projection's value less the function's.
void SH_check_function(const std::vector<SH_sample>& samples, float* coefficients, SH_function function,
                       void* ref);

// Prints "Variance on samples are: %f\n": the root mean square over the samples of (sum of basis values - 1).
void SH_debug_variance(const std::vector<SH_sample>& samples);

// Spreads each source sample's basis values over the destination directions of its hemisphere, weighted by
// the clamped cosine and divided by the weights' sum and the destination count. The destination's basis
// values are cleared first, so the two sets must differ.
void SH_samples_from_samples(std::vector<SH_sample>& destination, const std::vector<SH_sample>& source);

// The sample set SH_make_basis holds now (for inspection).
const std::vector<SH_sample>& SH_cached_samples();
