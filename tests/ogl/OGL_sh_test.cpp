// labels: unit
// Spherical harmonics: the basis against the closed forms, the spiral directions, projections of known
// functions, the printed error and spread, the horizon rule, redistribution between sample sets and the
// cached set that SH_make_basis keeps.
#include "core/OGL/OGL_sh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Pi in double, used for the normalisation constants and the 4 pi sphere measure.
const double pi = 3.14159265358979323846;

// The real orthonormal harmonics of bands 0 to 3 written from their definitions, in the library's order.
std::vector<double> closed_forms(double x, double y, double z)
{
    // Normalisation constants of the real harmonics. The a-names follow band and order: a20 is
    // band 2 order 0, while a2 serves orders ±1 and ±2 of band 2.
    const double a0 = 0.5 * std::sqrt(1 / pi), a1 = std::sqrt(3 / (4 * pi));
    const double a20 = 0.25 * std::sqrt(5 / pi), a2 = 0.5 * std::sqrt(15 / pi);
    const double a30 = 0.25 * std::sqrt(7 / pi), a33 = 0.25 * std::sqrt(35 / (2 * pi));
    const double a32 = 0.25 * std::sqrt(105 / pi), a31 = 0.25 * std::sqrt(21 / (2 * pi));
    return {a0,
            a1 * x,
            a1 * y,
            a1 * z,
            a20 * (3 * z * z - 1),
            a2 * y * z,
            a2 * x * z,
            a2 * x * y,
            0.5 * a2 * (x * x - y * y),
            a30 * z * (5 * z * z - 3),
            a33 * y * (3 * x * x - y * y),
            a33 * x * (x * x - 3 * y * y),
            a32 * z * (x * x - y * y),
            2 * a32 * x * y * z,
            a31 * y * (5 * z * z - 1),
            a31 * x * (5 * z * z - 1)};
}

TEST(SphericalHarmonics, TheBasisMatchesTheClosedFormsWithin3e6)
{
    // The last three directions are only roughly unit length, so the loop below normalises them
    // before comparing.
    const double dirs[][3] = {{1, 0, 0},     {0, 1, 0},          {0, 0, 1},
                              {0.6, 0.8, 0}, {-0.48, 0.6, 0.64}, {0.2, -0.4, -0.8944272}};
    for (const auto& d : dirs)
    {
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double x = d[0] / len, y = d[1] / len, z = d[2] / len;
        float got[16];
        // The basis is evaluated in float and checked against the double closed forms, hence the
        // 3e-6 tolerance.
        SH_basis(float(x), float(y), float(z), got);
        const std::vector<double> want = closed_forms(x, y, z);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], want[i], 3e-6) << "index " << i << " at " << x << " " << y << " " << z;
    }
}

// With n samples the spiral puts sample k at height y = -1 + (2k + 1)/n, radius sqrt(1 - y²) and
// angle 2.3999634·k radians. For n = 1 this gives y = 0, radius 1 and angle 0, which is the
// direction (1, 0, 0). For n = 4 the heights are -0.75, -0.25, 0.25 and 0.75.
TEST(SphericalHarmonics, SpiralDirectionsFollowTheGoldenAngle)
{
    std::vector<SH_sample> one(1);
    SH_generate_random(one);
    EXPECT_FLOAT_EQ(one[0].dir[0], 1.0f);
    EXPECT_FLOAT_EQ(one[0].dir[1], 0.0f);
    EXPECT_FLOAT_EQ(one[0].dir[2], 0.0f);

    std::vector<SH_sample> four(4);
    SH_generate_random(four);
    const double ys[4] = {-0.75, -0.25, 0.25, 0.75};
    for (int k = 0; k < 4; ++k)
    {
        const double r = std::sqrt(1 - ys[k] * ys[k]), angle = 2.3999634 * k;
        EXPECT_NEAR(four[k].dir[0], std::cos(angle) * r, 1e-6);
        EXPECT_NEAR(four[k].dir[1], ys[k], 1e-7);
        EXPECT_NEAR(four[k].dir[2], std::sin(angle) * r, 1e-6);
    }
    std::vector<SH_sample> none;
    SH_generate_random(none);
    EXPECT_TRUE(none.empty());
}

float constant_one(const float*, void*)
{
    return 1.0f;
}

// The first basis function is constant, so the average of 1 times it is exact for any count: 4π ×
// 0.282094 ≈ 3.5449. The other coefficients only cancel on a dense set, so they are checked at
// 1000 samples alone.
TEST(SphericalHarmonics, TheConstantOneProjectsOntoTheFirstCoefficientAlone)
{
    for (int n : {1, 7, 100, 1000})
    {
        std::vector<SH_sample> set;
        SH_make_monte_carlo_samples(set, n);
        float c[16];
        SH_sample_function(set, c, constant_one, nullptr);
        EXPECT_NEAR(c[0], 4 * pi * 0.282094, 1e-4) << n;
        EXPECT_NEAR(c[0], 3.5449, 1e-4);
        if (n < 1000)
            continue;
        for (int i = 1; i < 16; ++i)
            EXPECT_NEAR(c[i], 0.0, 0.01) << "index " << i;
    }
}

// A function built from two basis functions: 2 Y(1) + 0.5 Y(13).
float two_harmonics(const float* d, void*)
{
    const std::vector<double> y = closed_forms(d[0], d[1], d[2]);
    return float(2 * y[1] + 0.5 * y[13]);
}

// Projecting onto the basis should return 2 at index 1 and 0.5 at index 13, within 0.01 on 20000
// samples.
TEST(SphericalHarmonics, AProjectionRecoversTheCoefficientsOfAKnownMix)
{
    std::vector<SH_sample> set;
    SH_make_monte_carlo_samples(set, 20000);
    float c[16];
    SH_sample_function(set, c, two_harmonics, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(c[i], i == 1 ? 2.0 : i == 13 ? 0.5 : 0.0, 0.01) << "index " << i;
}

// The sample mean of each product of two basis functions, times 4π, estimates their integral over
// the sphere. It should be 1 on the diagonal and 0 elsewhere.
TEST(SphericalHarmonics, TheBasisIsOrthonormalOverTheSpiral)
{
    std::vector<SH_sample> set;
    SH_make_monte_carlo_samples(set, 20000);
    for (int i = 0; i < 16; ++i)
        for (int j = i; j < 16; ++j)
        {
            double sum = 0;
            for (const SH_sample& s : set)
                sum += double(s.basis[i]) * s.basis[j];
            EXPECT_NEAR(sum * 4 * pi / set.size(), i == j ? 1.0 : 0.0, 0.01) << i << " " << j;
        }
}

// Requires the output to start with the lead text and end in a newline, then parses the number
// that follows the lead.
double printed_value(const std::string& out, const std::string& lead)
{
    EXPECT_EQ(out.rfind(lead, 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    return std::strtod(out.c_str() + lead.size(), nullptr);
}

// The expected figure is computed the same way: rebuild the function from the 16 coefficients at
// each sample, then take the root of the mean squared difference from the step.
TEST(SphericalHarmonics, TheCheckPrintsTheRootMeanSquareErrorOfTheProjection)
{
    std::vector<SH_sample> set;
    SH_make_monte_carlo_samples(set, 300);
    // A step the 16 coefficients cannot follow exactly.
    auto step = [](const float* d, void*) -> float { return d[1] > 0.3f ? 1.0f : 0.0f; };
    float c[16];
    SH_sample_function(set, c, step, nullptr);
    double sum = 0;
    for (const SH_sample& s : set)
    {
        double v = 0;
        for (int i = 0; i < 16; ++i)
            v += double(c[i]) * s.basis[i];
        const double e = v - step(s.dir, nullptr);
        sum += e * e;
    }
    testing::internal::CaptureStdout();
    SH_check_function(set, c, step, nullptr);
    const double shown = printed_value(testing::internal::GetCapturedStdout(), "RMS error on func is: ");
    EXPECT_GT(shown, 0.01);
    EXPECT_NEAR(shown, std::sqrt(sum / set.size()), 2e-6);
}

// The printed figure is the root mean square, over samples, of each sample's 16 basis values
// summed minus one.
TEST(SphericalHarmonics, TheVariancePrintsTheSpreadOfTheBasisSums)
{
    std::vector<SH_sample> set;
    SH_make_monte_carlo_samples(set, 50);
    double sum = 0;
    for (const SH_sample& s : set)
    {
        double total = -1;
        for (int i = 0; i < 16; ++i)
            total += s.basis[i];
        sum += total * total;
    }
    testing::internal::CaptureStdout();
    SH_debug_variance(set);
    const double shown = printed_value(testing::internal::GetCapturedStdout(), "Variance on samples are: ");
    EXPECT_NEAR(shown, std::sqrt(sum / set.size()), 2e-6);
}

TEST(SphericalHarmonics, TheHorizonRuleKeepsTheNorthernSamplesInOrder)
{
    std::vector<SH_sample> all(100);
    SH_generate_random(all);
    // The horizon rule must be on while the set is built and off afterwards, so later sets are not
    // cut.
    g_kill_below.value = 1;
    std::vector<SH_sample> kept;
    SH_make_monte_carlo_samples(kept, 100);
    g_kill_below.value = 0;
    size_t k = 0;
    // Survivors must be exactly the spiral samples with z >= 0, in their original order and with
    // unchanged basis values. Roughly half of the 100 should remain.
    for (const SH_sample& s : all)
        if (s.dir[2] >= 0)
        {
            ASSERT_LT(k, kept.size());
            EXPECT_EQ(kept[k].dir[2], s.dir[2]);
            float basis[16];
            SH_basis(s.dir[0], s.dir[1], s.dir[2], basis);
            EXPECT_EQ(kept[k].basis[9], basis[9]);
            ++k;
        }
    EXPECT_EQ(k, kept.size());
    EXPECT_GT(kept.size(), 40u);
    EXPECT_LT(kept.size(), 60u);
    // A sample lying exactly on the horizon, z = 0, counts as northern; any negative z counts as
    // southern.
    SH_sample flat{{1, 0, 0}, {}};
    EXPECT_FALSE(is_sample_south(flat));
    flat.dir[2] = -1e-6f;
    EXPECT_TRUE(is_sample_south(flat));
}

// With one destination identical to the source, its weight is its cosine with itself over the same
// total, divided by one sample, so 1. Overwriting with 99 first shows the destination's basis is
// replaced rather than added to.
TEST(SphericalHarmonics, RedistributionOntoACopyOfOneSampleReproducesIt)
{
    std::vector<SH_sample> source;
    SH_make_monte_carlo_samples(source, 1);
    std::vector<SH_sample> destination = source;
    for (float& b : destination[0].basis)
        b = 99.0f;
    SH_samples_from_samples(destination, source);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(destination[0].basis[i], source[0].basis[i]);
}

// For each source sample, clamped cosines to every destination direction are normalised by their
// total, so they sum to one. Each is then divided by the destination count and multiplied by the
// source basis value. The contributions are summed over all sources.
TEST(SphericalHarmonics, RedistributionWeighsByTheClampedCosine)
{
    std::vector<SH_sample> source, destination;
    SH_make_monte_carlo_samples(source, 9);
    SH_make_monte_carlo_samples(destination, 5);
    SH_samples_from_samples(destination, source);
    const size_t n = destination.size();
    for (size_t k = 0; k < n; ++k)
        for (int i = 0; i < 16; ++i)
        {
            double want = 0;
            for (const SH_sample& s : source)
            {
                std::vector<double> w(n);
                double total = 0;
                for (size_t m = 0; m < n; ++m)
                {
                    const float* d = destination[m].dir;
                    w[m] = std::max(0.0, double(s.dir[0]) * d[0] + double(s.dir[1]) * d[1] +
                                             double(s.dir[2]) * d[2]);
                    total += w[m];
                }
                want += w[k] / total / n * s.basis[i];
            }
            EXPECT_NEAR(destination[k].basis[i], want, 1e-5) << k << " " << i;
        }
}

// A projection over no samples must leave every coefficient NaN rather than zero.
TEST(SphericalHarmonics, AnEmptySetGivesNoNumbers)
{
    float c[16];
    SH_sample_function({}, c, constant_one, nullptr);
    for (float v : c)
        EXPECT_TRUE(std::isnan(v));
}

// With 64 requested and the horizon rule on, fewer than 64 samples are kept. A repeat call with
// the same count and rule reuses the same buffer, which the unchanged data pointer shows.
TEST(SphericalHarmonics, TheCachedSetIsRebuiltOnlyWhenItsCountOrHorizonRuleChanges)
{
    float c[16];
    g_sh_sample_count.value = 64;
    g_kill_below.value = 1;
    SH_make_basis(constant_one, c, nullptr);
    const SH_sample* built = SH_cached_samples().data();
    const size_t kept = SH_cached_samples().size();
    EXPECT_LT(kept, 64u);
    SH_make_basis(constant_one, c, nullptr);
    EXPECT_EQ(SH_cached_samples().data(), built) << "the smaller set with the horizon rule is kept";
    EXPECT_NEAR(c[0], 4 * pi * 0.282094, 1e-4);

    // Turning the rule off rebuilds all 64 samples. A count of 80.9 yields 80, and an unchanged
    // count keeps the buffer again.
    g_kill_below.value = 0;
    SH_make_basis(constant_one, c, nullptr);
    EXPECT_EQ(SH_cached_samples().size(), 64u);
    g_sh_sample_count.value = 80.9f;
    SH_make_basis(constant_one, c, nullptr);
    EXPECT_EQ(SH_cached_samples().size(), 80u);
    built = SH_cached_samples().data();
    SH_make_basis(constant_one, c, nullptr);
    EXPECT_EQ(SH_cached_samples().data(), built);
    // Leaves the sample count at 100 for the tests that follow.
    g_sh_sample_count.value = 100;
}
} // namespace
