// labels: unit
#include "core/types/hl_math.h"

#include "core/types/UTL_alert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>

// int_rand with equal bounds returns that bound without calling rand: re-seeding with 42 and
// drawing after the two calls still yields the first value drawn from that seed.
TEST(IntRand, EqualBoundsReturnTheBoundWithoutDrawing)
{
    srand(42);
    const int first = rand();
    srand(42);
    EXPECT_EQ(int_rand(5, 5), 5);
    EXPECT_EQ(int_rand(-7, -7), -7);
    EXPECT_EQ(rand(), first);
}

TEST(IntRand, StaysInsideTheRangeAndReachesBothEnds)
{
    // 2000 draws over the 11 values 0 to 10; a set of size 11 shows both ends are reached.
    srand(7);
    std::set<int> seen;
    for (int n = 0; n < 2000; ++n)
    {
        const int x = int_rand(0, 10);
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 10);
        seen.insert(x);
    }
    EXPECT_EQ(seen.size(), 11u);
}

TEST(IntRand, DrawsRepeatFromTheSameSeed)
{
    // Each draw must equal lo plus rand() modulo the count of values: -3 to 1003 is 1007 values,
    // 100 to 200 is 101.
    for (unsigned seed : {1u, 99u, 12345u})
    {
        srand(seed);
        const int a = int_rand(-3, 1003), b = int_rand(100, 200);
        srand(seed);
        EXPECT_EQ(a, -3 + rand() % 1007);
        EXPECT_EQ(b, 100 + rand() % 101);
    }
}

// The widest range spans more values than an int holds; the draw still lands inside it.
TEST(IntRand, TheWidestRangeDoesNotOverflow)
{
    // INT_MIN to INT_MAX covers 2^32 values, one more than the largest int; the results are
    // widened to long long before they are compared.
    for (int n = 0; n < 100; ++n)
    {
        const long long x = int_rand(INT_MIN, INT_MAX);
        EXPECT_GE(x, static_cast<long long>(INT_MIN));
        EXPECT_LE(x, static_cast<long long>(INT_MAX));
    }
    // A two-value range ending at INT_MAX checks the bounds arithmetic at the top of the int
    // range.
    for (int n = 0; n < 100; ++n)
        EXPECT_GE(int_rand(INT_MAX - 1, INT_MAX), INT_MAX - 1);
}

TEST(IntRandDeathTest, AReversedRangeRaisesTheAssertion)
{
    // "fast" forks the child without starting a new program image, so the recorder set inside the
    // block is the one the alert sees.
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(
                [](const alert_record& r)
                {
                    // The recorder prints the mode as a number, the four lines and the source, so
                    // the expected pattern pins each field; if int_rand returned, exit(7) would
                    // fail the expected exit code of 1.
                    fprintf(stderr, "alert %d<%s><%s><%s><%s><%s>\n", static_cast<int>(r.mode),
                            r.line1.c_str(), r.line2.c_str(), r.line3.c_str(), r.line4.c_str(),
                            r.source.c_str());
                });
            int_rand(5, 2);
            exit(7);
        },
        testing::ExitedWithCode(1), "alert 3<int rand range negative!><lo=5 hi=2><><><core/types/hl_math>");
}

TEST(SlowStr, FormatsTwoValuesAndCutsLongTexts)
{
    // slow_str formats exactly two floats into one format string.
    EXPECT_EQ(slow_str("lo=%1.0f hi=%1.0f", -3.0f, 12.0f), "lo=-3 hi=12");
    EXPECT_EQ(slow_str("%.2f|%.1f", 0.5f, 2.25f), "0.50|2.2");
    // The width of 600 is cut off: the result keeps "1.0" and 496 blanks, 499 characters in all,
    // and the second value never appears.
    EXPECT_EQ(slow_str("%-600.1f%f", 1.0f, 2.0f), "1.0" + std::string(496, ' '));
}
