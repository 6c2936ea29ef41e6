// labels: unit
// The packed record vector against a plain vector of the same records.
#include "core/algo/UTL_packed_pod_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

using packed = packed_pod_vector<test_struct>;

// Builds a record field by field. letters takes exactly four bytes, so a four-character literal
// leaves no terminator in the record.
static test_struct record(float key, int a, const char* letters, int b)
{
    test_struct t;
    t.key = key;
    t.a = a;
    std::memcpy(t.letters, letters, 4);
    t.b = b;
    return t;
}

// Compares raw bytes, so a negative zero coming back as positive zero, or any changed bit in
// letters, fails where float equality would not.
static void expect_same(const std::vector<test_struct>& dumb, const packed& smart)
{
    ASSERT_EQ(smart.size(), dumb.size());
    for (size_t i = 0; i < dumb.size(); ++i)
    {
        const test_struct got = smart[i];
        ASSERT_EQ(std::memcmp(&got, &dumb[i], sizeof got), 0) << "record " << i;
    }
}

TEST(PackedPodVector, RecordsComeBackByteForByteThroughAppendsAndRemovals)
{
    std::mt19937 gen(9);
    std::vector<test_struct> dumb;
    packed smart;
    for (int step = 0; step < 400; ++step)
    {
        // About one step in three drops between none and all of the records from the front; the
        // other steps append one.
        if (gen() % 3 == 0)
        {
            const size_t n = gen() % (dumb.size() + 1);
            dumb.erase(dumb.begin(), dumb.begin() + n);
            smart.pop_front_n(n);
        }
        else
        {
            // Negative keys, a negative zero and letters with the top bit set all survive.
            const float key = step % 50 == 7 ? -0.0f : std::uniform_real_distribution<float>(-5, 5)(gen);
            const char letters[4] = {static_cast<char>(gen()), 'B', static_cast<char>(0xE9), 0};
            const test_struct t = record(key, static_cast<int>(gen() % 3), letters, static_cast<int>(gen()));
            dumb.push_back(t);
            smart.push_back(t);
        }
        // The internal consistency check runs after every step, before the contents are compared.
        smart.validate();
        expect_same(dumb, smart);
    }
}

// Field a changes every 250 records, giving four runs in 1000. letters never change. b is random,
// so nearly every value is stored.
TEST(PackedPodVector, RepeatingFieldsCostAlmostNothing)
{
    std::mt19937 gen(4);
    packed smart;
    for (int n = 0; n < 1000; ++n)
        smart.push_back(
            record(static_cast<float>(gen() % 100000) / 10.0f, n / 250, "ABCD", static_cast<int>(gen())));
    EXPECT_EQ(smart.keys().size(), 1000u);
    EXPECT_EQ(smart.words(0).stored_count(), 4u); // field a: four stretches
    EXPECT_EQ(smart.words(1).stored_count(), 1u); // letters: one stretch
    EXPECT_GT(smart.words(2).stored_count(), 990u);
}

// Keys are multiples of 0.25 from 0 to 9.75, with repeats, sorted before appending. The probes are
// exact multiples of 0.25 too, so each lands exactly on, between or beyond the stored keys.
TEST(PackedPodVector, LowerBoundOverKeysAppendedInOrder)
{
    std::vector<test_struct> dumb;
    std::mt19937 gen(12);
    for (int n = 0; n < 60; ++n)
        dumb.push_back(record(static_cast<float>(gen() % 40) / 4.0f, n, "WXYZ", -n));
    std::sort(dumb.begin(), dumb.end());
    packed smart;
    for (const test_struct& t : dumb)
        smart.push_back(t);
    EXPECT_EQ(smart.lower_bound(-1.0f), 0u);
    EXPECT_EQ(smart.lower_bound(100.0f), smart.size());
    for (float key = -0.5f; key < 11.0f; key += 0.25f)
    {
        test_struct probe{};
        probe.key = key;
        EXPECT_EQ(smart.lower_bound(key),
                  static_cast<size_t>(std::lower_bound(dumb.begin(), dumb.end(), probe) - dumb.begin()))
            << "key " << key;
    }
}

// After every record is popped, each field column must hold no runs at all, and the next record
// must start a first run of its own.
TEST(PackedPodVector, EmptiedFromTheFrontItStartsNewRuns)
{
    packed smart;
    for (int n = 0; n < 30; ++n)
        smart.push_back(record(1.0f * n, 5, "QQQQ", 6));
    smart.pop_front_n(smart.size());
    EXPECT_EQ(smart.size(), 0u);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(smart.words(k).size(), 0u);
        EXPECT_EQ(smart.words(k).run_capacity(), 0u);
    }
    const test_struct t = record(2.5f, 8, "RSTU", 9);
    smart.push_back(t);
    smart.validate();
    expect_same({t}, smart);
    EXPECT_EQ(smart.words(0).run(0), (std::pair<unsigned long, unsigned long>(0, 0)));
}

// at checks the index against the size, both with one record and after clear.
TEST(PackedPodVector, ReadingBeyondTheEndThrowsOutOfRange)
{
    packed smart;
    smart.push_back(record(1.0f, 1, "ABCD", 1));
    EXPECT_THROW(smart.at(1), std::out_of_range);
    smart.clear();
    EXPECT_THROW(smart.at(0), std::out_of_range);
}
