// labels: unit
// The run-length vector against a plain vector and against an independent model of its run layout.
#include "core/algo/UTL_sparse_vector.h"

#include "tests/algo/algo_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using svec = sparse_vector<unsigned long, int>;
using entry = std::pair<unsigned long, unsigned long>;

// Exposes the private fields so tests can read the layout and corrupt it: data_ holds the stored
// values, index_ the run heads as (first element, first stored value) pairs, and count_ the number
// of elements.
template <> struct sparse_vector_test_access<unsigned long, int>
{
    static std::vector<int>& data(svec& v) { return v.data_; }
    static std::vector<entry>& index(svec& v) { return v.index_; }
    // Returned by reference, so a test can set a count that disagrees with the runs.
    static unsigned long& count(svec& v) { return v.count_; }
};
using raw = sparse_vector_test_access<unsigned long, int>;

// Built only by push_back, so the layout checked is the one that appending produces.
static svec make(const std::vector<int>& values)
{
    svec v;
    for (int value : values)
        v.push_back(value);
    return v;
}

// The layout that appending `values` one by one must give: every maximal stretch of two or more equal
// values is one constant run; the single values between them are grouped into literal runs.
struct layout
{
    // One entry per run: the index of its first element and the index in data_ of its first stored
    // value.
    std::vector<entry> runs;
    // Values kept in data_: one per constant run, one per element of a literal run.
    unsigned long stored = 0;
};

// Each stretch stores one value; a new run starts at a constant stretch, or at a single that does
// not follow another single. For {1, 2, 3, 3, 3, 4} the runs are (0, 0), (2, 2) and (5, 3), with
// four stored values and the 2 joining the literal run of 1.
static layout expected_layout(const std::vector<int>& values)
{
    layout out;
    bool in_literal = false;
    for (size_t i = 0; i < values.size();)
    {
        size_t end = i + 1;
        while (end < values.size() && values[end] == values[i])
            ++end;
        // Constant when the stretch holds two or more equal values.
        const bool constant = end - i >= 2;
        if (constant || !in_literal)
            out.runs.push_back(entry(i, out.stored));
        ++out.stored;
        // Only a single leaves a literal run open for the next single to join.
        in_literal = !constant;
        i = end;
    }
    return out;
}

// Reads the layout through the public accessors, for comparison with the model.
static std::vector<entry> runs_of(const svec& v)
{
    std::vector<entry> runs;
    for (size_t k = 0; k < v.run_count(); ++k)
        runs.push_back(v.run(k));
    return runs;
}

struct layout_case
{
    const char* name;
    std::vector<int> values;
};

class SparseLayout : public testing::TestWithParam<layout_case>
{
};

TEST_P(SparseLayout, RunsFollowTheStretchesOfEqualValues)
{
    const std::vector<int>& values = GetParam().values;
    const svec v = make(values);
    const layout want = expected_layout(values);
    EXPECT_EQ(runs_of(v), want.runs);
    EXPECT_EQ(v.stored_count(), want.stored);
    ASSERT_EQ(v.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(v[i], values[i]) << "at " << i;
    // false: these values need not be in order.
    v.validate(false);
}

INSTANTIATE_TEST_SUITE_P(
    Pushes, SparseLayout,
    testing::Values(layout_case{"one_constant_run", {5, 5, 5}},
                    layout_case{"literal_constant_single", {1, 2, 3, 3, 3, 4}},
                    layout_case{"literal_end_turns_constant", {1, 2, 2}}, layout_case{"single", {9}},
                    layout_case{"all_different", {4, 7, 1, 8, 2}},
                    layout_case{"constant_then_literal", {5, 5, 6, 7, 7, 7, 8, 9, 1}},
                    layout_case{"alternating_stretches", {0, 0, 1, 0, 0, 1, 1, 2, 3, 3}}),
    [](const testing::TestParamInfo<layout_case>& param_info) { return std::string(param_info.param.name); });

TEST(SparseVector, PoppingPartOfAConstantRunKeepsOneStoredValue)
{
    svec v = make({7, 7, 7, 7});
    // Popping two of four sevens keeps one run, starting again at element 0 with its single stored
    // value.
    v.pop_front_n(2);
    EXPECT_EQ(runs_of(v), std::vector<entry>{entry(0, 0)});
    EXPECT_EQ(v.stored_count(), 1u);
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], 7);
    v.validate(false);
}

TEST(SparseVector, PoppingEverythingReleasesMemoryAndStartsAfresh)
{
    svec v = make({1, 2, 2, 3, 4, 4, 4});
    // Popping every element must release both run and stored-value capacity, and the emptied
    // vector must still pass validation with order asked.
    v.pop_front_n(v.size());
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.run_capacity(), 0u);
    EXPECT_EQ(v.stored_capacity(), 0u);
    v.validate(true);
    // After emptying, the next append opens a fresh run at (0, 0).
    v.push_back(6);
    EXPECT_EQ(runs_of(v), std::vector<entry>{entry(0, 0)});
    EXPECT_EQ(v[0], 6);
}

// Random appends and front removals, checked element by element against a plain vector after every
// step; the value range decides whether constant or literal runs dominate.
class SparseRandom : public testing::TestWithParam<int>
{
};

TEST_P(SparseRandom, MatchesAPlainVector)
{
    // Each value range gets its own seed; range 1 gives long stretches and so constant runs, range
    // 1000 mostly singles and so literal runs.
    std::mt19937 gen(1234 + GetParam());
    std::uniform_int_distribution<int> value(0, GetParam());
    std::vector<int> dumb;
    svec smart;
    for (int step = 0; step < 3000; ++step)
    {
        // One step in four removes from the front; the others append.
        if (gen() % 4 == 0)
        {
            // Anything from none up to every element; an empty vector removes nothing.
            const size_t n = dumb.empty() ? 0 : gen() % (dumb.size() + 1);
            dumb.erase(dumb.begin(), dumb.begin() + n);
            smart.pop_front_n(n);
        }
        else
        {
            const int x = value(gen);
            dumb.push_back(x);
            smart.push_back(x);
        }
        // Validated after every step without order, as the values are random.
        smart.validate(false);
        ASSERT_EQ(smart.size(), dumb.size());
        for (size_t i = 0; i < dumb.size(); ++i)
            ASSERT_EQ(smart.at(i), dumb[i]) << "step " << step << " at " << i;
        // Run-length storage never needs more values than elements.
        ASSERT_LE(smart.stored_count(), dumb.size());
    }
}

INSTANTIATE_TEST_SUITE_P(ValueRanges, SparseRandom, testing::Values(1, 3, 10, 1000));

TEST(SparseVector, LowerBoundMatchesTheStandardOneOnSortedContents)
{
    // Key 3 gives 2, key 4 gives 5 and key 9 gives 6, the size; keys from -1 to 10 also reach
    // below the first value and above the last.
    const std::vector<int> values{1, 1, 3, 3, 3, 8};
    const svec v = make(values);
    v.validate(true);
    for (int key = -1; key <= 10; ++key)
        EXPECT_EQ(
            v.lower_bound(key),
            static_cast<unsigned long>(std::lower_bound(values.begin(), values.end(), key) - values.begin()))
            << "key " << key;
}

TEST(SparseVector, LowerBoundOnRandomSortedContents)
{
    std::mt19937 gen(77);
    for (int pass = 0; pass < 50; ++pass)
    {
        std::vector<int> values(1 + gen() % 300);
        const int range = 1 + static_cast<int>(gen() % 500);
        for (int& x : values)
            x = static_cast<int>(gen() % range);
        std::sort(values.begin(), values.end());
        svec v = make(values);
        // Removing from the front keeps the contents sorted and moves the run heads.
        const size_t n = gen() % values.size();
        v.pop_front_n(n);
        values.erase(values.begin(), values.begin() + n);
        v.validate(true);
        // Keys run from two below the smallest possible value to two above the largest.
        for (int key = -2; key <= range + 2; ++key)
            ASSERT_EQ(v.lower_bound(key),
                      static_cast<unsigned long>(std::lower_bound(values.begin(), values.end(), key) -
                                                 values.begin()))
                << "pass " << pass << " key " << key;
    }
}

TEST(SparseVector, LowerBoundOnABrokenIndexThrowsOutOfRange)
{
    svec v = make({1, 2, 3});
    // Adds a run at element 3 whose stored index 9 lies past the three stored values, plus a count
    // that includes it; lower_bound must throw std::out_of_range.
    raw::index(v).push_back(entry(3, 9));
    raw::count(v) = 4;
    EXPECT_THROW(v.lower_bound(5), std::out_of_range);
}

// A broken container, described by its raw fields, and the condition that validation reports first.
struct broken_case
{
    const char* name;
    std::vector<int> data;
    std::vector<entry> index;
    // Raw element count given to count_.
    unsigned long count;
    // Passed to validate: whether the values must be in order.
    bool sorted;
    // Condition text the assertion message must carry.
    const char* condition;
};

class SparseValidate : public AlgoDeathTest, public testing::WithParamInterface<broken_case>
{
};

TEST_P(SparseValidate, RaisesTheAssertionNamingTheBrokenInvariant)
{
    const broken_case& c = GetParam();
    svec v;
    raw::data(v) = c.data;
    raw::index(v) = c.index;
    raw::count(v) = c.count;
    // Runs in a child process: if validate returns, the child prints and exits with 7, so the case
    // passes only on the assertion's exit with code 1 and a message naming the condition, function
    // and file.
    EXPECT_EXIT(
        {
            algo_print_alerts();
            v.validate(c.sorted);
            fprintf(stderr, "validate returned\n");
            exit(7);
        },
        testing::ExitedWithCode(1),
        algo_rel_assert_line(c.condition, "validate", "core/algo/UTL_sparse_vector"));
}

// Each case breaks one invariant: a run at element 1 with stored index 2 has more stored values
// than elements before it; runs must rise in both fields; a zero count must have no runs and a
// nonzero count at least one; the first run starts at element 0; the last run starts below count;
// with order asked, the literal run {3, 1} fails.
INSTANTIATE_TEST_SUITE_P(
    Invariants, SparseValidate,
    testing::Values(
        broken_case{"stores_more_than_its_length",
                    {1, 2, 3},
                    {{0, 0}, {1, 2}},
                    3,
                    false,
                    "index_[n].first >= index_[n].second"},
        broken_case{"firsts_not_increasing",
                    {1, 2},
                    {{0, 0}, {0, 0}},
                    2,
                    false,
                    "index_[n-1].first < index_[n].first"},
        broken_case{"seconds_not_increasing",
                    {1},
                    {{0, 0}, {2, 0}},
                    3,
                    false,
                    "index_[n-1].second < index_[n].second"},
        broken_case{"empty_with_runs", {1}, {{0, 0}}, 0, false, "index_.empty()"},
        broken_case{"elements_without_runs", {1}, {}, 3, false, "!index_.empty()"},
        broken_case{"front_not_at_zero", {1}, {{1, 0}}, 3, false, "index_.front().first==0"},
        broken_case{
            "last_run_beyond_count", {1, 2}, {{0, 0}, {3, 1}}, 3, false, "count_ > index_.back().first"},
        broken_case{"unsorted", {3, 1}, {{0, 0}}, 2, true, "data_[n-1] <= data_[n]"}),
    [](const testing::TestParamInfo<broken_case>& param_info) { return std::string(param_info.param.name); });

TEST(SparseVector, UnsortedContentsPassWhenOrderIsNotAsked)
{
    const svec v = make({3, 1, 2});
    // The same out-of-order values pass when order is not asked.
    v.validate(false);
    EXPECT_EQ(v[0], 3);
}
