// labels: unit
#include "core/algo/UTL_tile_spelling.h"

#include "core/types/hl_globals.h"
#include "core/ui/hl_startup.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// The start-up table, filled as the shell fills it.
class TileSpelling : public testing::Test
{
protected:
    static void SetUpTestSuite() { MACIBM_fill_lookup_tables(); }
};

// The draw of a seed and the middle-half position it picks in a list of n.
double draw(int seed)
{
    return randrat[std::llabs(static_cast<long long>(seed)) % 100000];
}

size_t middle_position(size_t n, int seed)
{
    const size_t low = std::min(n / 4, n - 1), high = std::min(3 * n / 4, n - 1);
    return low + static_cast<size_t>(std::floor(static_cast<double>(high - low + 1) * draw(seed)));
}

// Choice i spells tiles 10 i and 10 i + 1, so a spelling shows which choices it was made of.
UTL_spelling_t fixed_choice(int i, float first, float second)
{
    UTL_spelling_t choice;
    choice.tiles = {static_cast<unsigned char>(10 * i), static_cast<unsigned char>(10 * i + 1)};
    choice.widths = {first, second};
    choice.total = first + second;
    return choice;
}

UTL_spelling_slop_t slop_choice(int i, float min_total, float max_total)
{
    UTL_spelling_slop_t choice;
    choice.tiles = {static_cast<unsigned char>(10 * i)};
    choice.slop = {max_total - min_total};
    choice.tile_values = {static_cast<float>(100 + i)};
    choice.min_total = min_total;
    choice.max_total = max_total;
    return choice;
}

template <typename Spelling>
std::vector<unsigned char> tiles_of(const std::vector<Spelling>& choices, const std::vector<size_t>& picks)
{
    std::vector<unsigned char> tiles;
    for (const size_t i : picks)
        tiles.insert(tiles.end(), choices[i].tiles.begin(), choices[i].tiles.end());
    return tiles;
}

} // namespace

// ---- Tile subsets ----

struct pick_case
{
    std::vector<float> sizes;
    float target;
    int required;
    int mask;
    float remainder;
};

class PickTiles : public testing::TestWithParam<pick_case>
{
};

TEST_P(PickTiles, ChoosesTheLongestFittingSubset)
{
    const pick_case& c = GetParam();
    float remainder = -1;
    EXPECT_EQ(UTL_pick_tiles(c.target, c.required, c.sizes, &remainder), c.mask);
    EXPECT_EQ(remainder, c.remainder);
    EXPECT_EQ(UTL_pick_tiles(c.target, c.required, c.sizes, nullptr), c.mask);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PickTiles,
    testing::Values(pick_case{{3, 5, 7}, 10, 0, 0b101, 0}, pick_case{{3, 5, 7}, 9, 0, 0b011, 1},
                    pick_case{{3, 5, 7}, 6, 0b100, 0, 6}, pick_case{{3, 5, 7}, 2, 0, 0, 2},
                    pick_case{{3, 5, 7}, 7, 0b001, 0b001, 4}, pick_case{{}, 4, 0, 0, 4},
                    // A required bit beyond the list, and a negative one, fit nowhere.
                    pick_case{{3, 5, 7}, 20, 0b1000, 0, 20}, pick_case{{3, 5, 7}, 20, -1, 0, 20},
                    pick_case{std::vector<float>(31, 1.0f), 5, 0, 0, 5}));

TEST_F(TileSpelling, PickTilesMatchesEverySubsetTried)
{
    srand(17);
    for (int trial = 0; trial < 200; ++trial)
    {
        std::vector<float> sizes;
        const int n = 1 + rand() % 10;
        for (int i = 0; i < n; ++i)
            sizes.push_back(static_cast<float>(1 + rand() % 40) / 4);
        const float target = static_cast<float>(rand() % 200) / 4;
        const int required = rand() % 4 == 0 ? rand() % (1 << n) : 0;
        int best = 0;
        float best_left = target;
        for (int m = 0; m < (1 << n); ++m)
        {
            float sum = 0;
            for (int j = 0; j < n; ++j)
                if (m >> j & 1)
                    sum += sizes[j];
            if ((m & required) == required && sum <= target && target - sum < best_left)
            {
                best = m;
                best_left = target - sum;
            }
        }
        float left = -1;
        EXPECT_EQ(UTL_pick_tiles(target, required, sizes, &left), best) << "trial " << trial;
        EXPECT_EQ(left, best_left) << "trial " << trial;
    }
}

// ---- Slop, cuts and runs ----

TEST(TileSlop, StretchesTowardsTheTargetWithinTheSlop)
{
    const struct
    {
        float target;
        float factor;
    } cases[] = {{3, 0}, {10, 0}, {12, 0.25f}, {14, 0.5f}, {18, 1}, {40, 1}};
    for (const auto& c : cases)
    {
        UTL_spelling_slop_t spelling;
        spelling.min_total = 10;
        spelling.max_total = 18;
        spelling.slop = {1, 3, 4};
        UTL_distribute_slop(spelling, c.target, "unused");
        EXPECT_EQ(spelling.slop, (std::vector<float>{1 * c.factor, 3 * c.factor, 4 * c.factor})) << c.target;
    }
    UTL_spelling_slop_t rigid;
    rigid.min_total = 5;
    rigid.slop = {0, 0};
    UTL_distribute_slop(rigid, 9, nullptr);
    EXPECT_EQ(rigid.slop, (std::vector<float>{0, 0}));
    UTL_spelling_slop_t empty;
    UTL_distribute_slop(empty, 9, nullptr);
    EXPECT_TRUE(empty.slop.empty());
}

TEST(TileCuts, AppendTheRelativeStartOfEveryTileAndOne)
{
    UTL_spelling_t spelling = fixed_choice(0, 1, 1);
    spelling.tiles.push_back(2);
    spelling.widths.push_back(2);
    spelling.total = 4;
    std::vector<float> cuts = {7};
    UTL_cuts_for_spelling(spelling, cuts);
    EXPECT_EQ(cuts, (std::vector<float>{7, 0, 0.25f, 0.5f, 1}));

    UTL_spelling_t flat = fixed_choice(0, 0, 0);
    cuts.clear();
    UTL_cuts_for_spelling(flat, cuts);
    EXPECT_EQ(cuts, (std::vector<float>{0.5f, 0.5f, 1}));
    cuts.clear();
    UTL_cuts_for_spelling(UTL_spelling_t(), cuts);
    EXPECT_EQ(cuts, std::vector<float>{1});
}

TEST(TileRuns, MaskRunsAreStartAndEndBits)
{
    const struct
    {
        int mask;
        std::vector<int> runs;
    } cases[] = {{0b0110110, {1, 3, 4, 6}},
                 {0, {}},
                 {1, {0, 1}},
                 {0b1000, {3, 4}},
                 {0x7fffffff, {0, 31}},
                 {0x50000001, {0, 1, 28, 29, 30, 31}},
                 {-4, {}}};
    for (const auto& c : cases)
    {
        std::vector<int> runs = {-9};
        UTL_pick_to_runs(c.mask, runs);
        std::vector<int> expected = {-9};
        expected.insert(expected.end(), c.runs.begin(), c.runs.end());
        EXPECT_EQ(runs, expected) << c.mask;
    }
}

TEST(TileRuns, SpellingRunsJoinConsecutiveTilesThatMeet)
{
    const struct
    {
        std::vector<unsigned char> tiles;
        std::vector<float> starts, ends;
        std::vector<int> runs;
    } cases[] = {
        {{4, 5, 9}, {0, 1, 2}, {1, 2, 3}, {0, 1, 2, 2}},    {{}, {}, {}, {0, -1}}, {{7}, {0}, {1}, {0, 0}},
        {{4, 5, 6}, {0, 1.5f, 2}, {1, 2, 3}, {0, 0, 1, 2}}, // a gap between the first two
        {{255, 0}, {0, 1}, {1, 2}, {0, 0, 1, 1}},           // numbers do not wrap
        {{1, 2, 3}, {0, 1}, {1, 2}, {0, 1, 2, 2}},          // the last tile has no start
    };
    for (const auto& c : cases)
    {
        UTL_spelling_slop_t spelling;
        spelling.tiles = c.tiles;
        std::vector<int> runs;
        UTL_runs_for_spelling(spelling, runs, c.starts, c.ends);
        EXPECT_EQ(runs, c.runs) << c.tiles.size() << " tiles";
    }
}

// ---- Spellings of fixed widths ----

namespace
{

// The choices a fixed-width spelling is expected to take, worked out from the draws: random middle
// choices while the longest would still leave the spelling short, then the choice that lands closest to
// the target (of two equally close, the longer), if it lands closer than no choice at all.
std::vector<size_t> expected_fixed_picks(const std::vector<UTL_spelling_t>& choices, float target, int seed)
{
    std::vector<size_t> picks;
    float total = 0;
    while (target > choices.back().total + total)
    {
        picks.push_back(middle_position(choices.size(), seed++));
        total += choices[picks.back()].total;
    }
    size_t best = choices.size();
    float best_distance = std::fabs(total - target);
    for (size_t i = 0; i < choices.size(); ++i)
    {
        const float distance = std::fabs(total + choices[i].total - target);
        if (distance < best_distance || (best < choices.size() && distance == best_distance))
        {
            best = i;
            best_distance = distance;
        }
    }
    if (best < choices.size())
        picks.push_back(best);
    if (picks.empty())
        picks.push_back(0);
    return picks;
}

std::vector<UTL_spelling_t> fixed_choices()
{
    return {fixed_choice(1, 0.5f, 0.75f), fixed_choice(2, 1, 1),    fixed_choice(3, 1.5f, 1.25f),
            fixed_choice(4, 2, 2),        fixed_choice(5, 2.5f, 3), fixed_choice(6, 4, 3.5f)};
}

} // namespace

TEST_F(TileSpelling, FixedWidthsFollowTheDrawsOfTheSeed)
{
    const std::vector<UTL_spelling_t> choices = fixed_choices();
    for (const float target : {0.0f, 1.0f, 2.6f, 7.5f, 8.0f, 19.0f, 40.25f, 100.0f})
        for (const int seed : {0, 1, 2, 3, 4, 5, 77, 99999, 100000, 123457, -3, -99998})
        {
            UTL_spelling_t spelling;
            UTL_pick_spelling(choices, target, spelling, seed);
            const std::vector<size_t> picks = expected_fixed_picks(choices, target, seed);
            EXPECT_EQ(spelling.tiles, tiles_of(choices, picks)) << "target " << target << " seed " << seed;
            float total = 0;
            for (const size_t i : picks)
                total += choices[i].total;
            EXPECT_EQ(spelling.total, total);
            EXPECT_EQ(spelling.widths.size(), spelling.tiles.size());

            UTL_spelling_t again;
            UTL_pick_spelling(choices, target, again, seed);
            EXPECT_EQ(again.tiles, spelling.tiles) << "the same seed spells the same";
            EXPECT_EQ(again.widths, spelling.widths);
        }
}

TEST_F(TileSpelling, FixedWidthsAppendToWhatIsThere)
{
    const std::vector<UTL_spelling_t> choices = fixed_choices();
    UTL_spelling_t spelling = fixed_choice(20, 3, 3);
    UTL_pick_spelling(choices, 9.5f, spelling, 4);
    // 6 already spelled: the rest is picked as for the 3.5 still to go.
    const std::vector<size_t> picks = expected_fixed_picks(choices, 9.5f - 6, 4);
    std::vector<unsigned char> expected = {200, 201};
    const std::vector<unsigned char> rest = tiles_of(choices, picks);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(spelling.tiles, expected);
}

struct refused_case
{
    const char* label;
    float bad_total; // given to the third choice
    float target;
};

class FixedSpellingRefused : public TileSpelling, public testing::WithParamInterface<refused_case>
{
};

TEST_P(FixedSpellingRefused, LeavesTheSpellingAlone)
{
    std::vector<UTL_spelling_t> choices = fixed_choices();
    choices[2].total = GetParam().bad_total;
    UTL_spelling_t spelling = fixed_choice(9, 1, 2);
    const UTL_spelling_t before = spelling;
    UTL_pick_spelling(choices, GetParam().target, spelling, 3);
    EXPECT_EQ(spelling.tiles, before.tiles);
    EXPECT_EQ(spelling.widths, before.widths);
    EXPECT_EQ(spelling.total, before.total);
    UTL_pick_spelling(std::vector<UTL_spelling_t>(), 5, spelling, 3);
    EXPECT_EQ(spelling.tiles, before.tiles) << "no choices";
}

INSTANTIATE_TEST_SUITE_P(Choices, FixedSpellingRefused,
                         testing::Values(refused_case{"zero total", 0, 50},
                                         refused_case{"negative total", -2, 50},
                                         refused_case{"no number", NAN, 50},
                                         refused_case{"endless target", 2.75f, INFINITY},
                                         refused_case{"no number target", 2.75f, NAN}),
                         [](const testing::TestParamInfo<refused_case>& param_info)
                         { return test_param_name(param_info.param.label); });

// ---- Spellings that stretch ----

namespace
{

// Random middle choices while the longest would leave the spelling short, then the fitting choice the
// draw at the seed reached picks (the first when the draw falls beyond them), or the longest that does
// not overshoot; a spelling left empty takes the first choice.
std::vector<size_t> expected_slop_picks(const std::vector<UTL_spelling_slop_t>& choices, float target,
                                        int seed)
{
    std::vector<size_t> picks;
    float lo = 0, hi = 0;
    while (target > choices.back().max_total + hi)
    {
        picks.push_back(middle_position(choices.size(), seed++));
        lo += choices[picks.back()].min_total;
        hi += choices[picks.back()].max_total;
    }
    std::vector<size_t> fitting;
    for (size_t i = 0; i < choices.size(); ++i)
        if (lo + choices[i].min_total <= target && target <= hi + choices[i].max_total)
            fitting.push_back(i);
    const size_t n = fitting.size();
    if (n > 0)
    {
        const size_t from_top = static_cast<size_t>(std::floor(static_cast<double>(n + 1) * draw(seed)));
        picks.push_back(from_top == n ? fitting.front() : fitting[n - from_top - 1]);
    }
    else
    {
        size_t best = choices.size();
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].min_total + lo <= target &&
                (best == choices.size() || choices[i].min_total > choices[best].min_total))
                best = i;
        if (best < choices.size())
            picks.push_back(best);
    }
    if (picks.empty())
        picks.push_back(0);
    return picks;
}

std::vector<UTL_spelling_slop_t> slop_choices()
{
    return {slop_choice(1, 1, 2), slop_choice(2, 2, 4), slop_choice(3, 3, 5), slop_choice(4, 2.5f, 6),
            slop_choice(5, 4, 8)};
}

} // namespace

TEST_F(TileSpelling, StretchingSpellingsFollowTheDrawsOfTheSeed)
{
    const std::vector<UTL_spelling_slop_t> choices = slop_choices();
    for (float target = 0.5f; target < 40; target += 0.75f)
        for (int seed = 0; seed < 60; ++seed)
        {
            UTL_spelling_slop_t spelling;
            UTL_pick_spelling(choices, target, spelling, seed * 7919);
            const std::vector<size_t> picks = expected_slop_picks(choices, target, seed * 7919);
            ASSERT_EQ(spelling.tiles, tiles_of(choices, picks))
                << "target " << target << " seed " << seed * 7919;
            float lo = 0, hi = 0;
            std::vector<float> values;
            for (const size_t i : picks)
            {
                lo += choices[i].min_total;
                hi += choices[i].max_total;
                values.push_back(choices[i].tile_values[0]);
            }
            EXPECT_EQ(spelling.min_total, lo);
            EXPECT_EQ(spelling.max_total, hi);
            EXPECT_EQ(spelling.tile_values, values);
            EXPECT_EQ(spelling.slop.size(), spelling.tiles.size());
        }
}

// A draw above n / (n + 1) among n fitting choices used to append nothing; the first fitting choice is
// taken then, and the target lies within the spelling.
TEST_F(TileSpelling, ADrawBeyondTheFittingChoicesTakesTheFirst)
{
    const std::vector<UTL_spelling_slop_t> choices = slop_choices();
    const float target = 3.5f; // fits choices 2, 3 and 4: n = 3
    int high_seed = -1, low_seed = -1;
    for (int seed = 0; seed < 100000 && (high_seed < 0 || low_seed < 0); ++seed)
    {
        if (high_seed < 0 && draw(seed) >= 3.0 / 4)
            high_seed = seed;
        if (low_seed < 0 && draw(seed) < 1.0 / 4)
            low_seed = seed;
    }
    ASSERT_GE(high_seed, 0);
    ASSERT_GE(low_seed, 0);

    UTL_spelling_slop_t spelling = slop_choice(9, 0, 0);
    UTL_pick_spelling(choices, target, spelling, high_seed);
    EXPECT_EQ(spelling.tiles, (std::vector<unsigned char>{90, 20}));
    EXPECT_LE(spelling.min_total, target);
    EXPECT_GE(spelling.max_total, target);

    // A low draw keeps picking from the top: the last fitting choice.
    spelling = slop_choice(9, 0, 0);
    UTL_pick_spelling(choices, target, spelling, low_seed);
    EXPECT_EQ(spelling.tiles, (std::vector<unsigned char>{90, 40}));
}

TEST_F(TileSpelling, StretchingSpellingsWithoutAFitTakeTheLongestThatDoesNotOvershoot)
{
    std::vector<UTL_spelling_slop_t> choices = {slop_choice(1, 1, 1.5f), slop_choice(2, 3, 3.5f),
                                                slop_choice(3, 3, 3.75f), slop_choice(4, 6, 7)};
    UTL_spelling_slop_t spelling;
    UTL_pick_spelling(choices, 5, spelling, 0); // between 3.75 and 6: nothing fits
    EXPECT_EQ(spelling.tiles, std::vector<unsigned char>{20}) << "the first of the two of minimum 3";
    spelling = UTL_spelling_slop_t();
    UTL_pick_spelling(choices, 0.5f, spelling, 0); // below every minimum: the first choice's copy
    EXPECT_EQ(spelling.tiles, std::vector<unsigned char>{10});
    EXPECT_EQ(spelling.tile_values, std::vector<float>{101});

    choices[1].max_total = 0;
    spelling = slop_choice(9, 1, 1);
    UTL_pick_spelling(choices, 50, spelling, 0);
    EXPECT_EQ(spelling.tiles, std::vector<unsigned char>{90}) << "a choice of no length is refused";
}

// ---- Bounds ----

namespace
{

// A choice of `count` tiles of `width` each, as either kind of spelling (the stretching one by as much
// again).
template <typename Spelling> Spelling uniform_choice(size_t count, float width);

template <> UTL_spelling_t uniform_choice<UTL_spelling_t>(size_t count, float width)
{
    UTL_spelling_t choice;
    choice.tiles.assign(count, 7);
    choice.widths.assign(count, width);
    choice.total = width * static_cast<float>(count);
    if (count == 0)
        choice.total = width;
    return choice;
}

template <> UTL_spelling_slop_t uniform_choice<UTL_spelling_slop_t>(size_t count, float width)
{
    UTL_spelling_slop_t choice;
    choice.tiles.assign(count, 7);
    choice.slop.assign(count, width);
    choice.tile_values.assign(count, 1);
    choice.min_total = width * static_cast<float>(count);
    choice.max_total = 2 * choice.min_total;
    if (count == 0)
        choice.min_total = choice.max_total = width;
    return choice;
}

struct huge_case
{
    const char* label;
    size_t tiles; // in the one choice
    float width;  // of each tile
    float target;
};

// The lengths and list sizes beside the tiles.
std::vector<float> state_lengths(const UTL_spelling_t& s)
{
    return {s.total, static_cast<float>(s.widths.size())};
}

std::vector<float> state_lengths(const UTL_spelling_slop_t& s)
{
    return {s.min_total, s.max_total, static_cast<float>(s.slop.size()),
            static_cast<float>(s.tile_values.size())};
}

// Spells `target` with the case's single choice after a spelling of one tile: the pick must be refused,
// leaving that spelling as it was, and say so on standard output.
template <typename Spelling> void expect_refused(const huge_case& c)
{
    Spelling spelling = uniform_choice<Spelling>(1, 2);
    const Spelling before = spelling;
    testing::internal::CaptureStdout();
    UTL_pick_spelling(std::vector<Spelling>{uniform_choice<Spelling>(c.tiles, c.width)}, c.target, spelling,
                      1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(spelling.tiles, before.tiles) << c.label;
    EXPECT_EQ(state_lengths(spelling), state_lengths(before)) << c.label;
    EXPECT_NE(said.find("UTL_pick_spelling: refused"), std::string::npos) << c.label;
}

} // namespace

// Targets that would take more than the bound's tiles (the stretching kind reaches twice as far with the
// same tiles): tiny tiles against a huge target, plain tiles past the bound, and choices without tiles,
// whose appends the bound counts as well. Each pick is refused at once instead of spelling hundreds of
// millions of tiles.
TEST_F(TileSpelling, PicksPastTheTileBoundAreRefused)
{
    const float bound = static_cast<float>(UTL_spelling_max_tiles);
    const huge_case cases[] = {
        {"sixteen tiny tiles, target 1e9", 16, 0.001f, 1e9f},
        {"sixteen tiny tiles, largest float", 16, 0.001f, 3.4e38f},
        {"one tile per choice, past the bound", 1, 1, bound * 3},
        {"no tiles in the choice", 0, 1, bound * 3},
    };
    for (const huge_case& c : cases)
    {
        expect_refused<UTL_spelling_t>(c);
        expect_refused<UTL_spelling_slop_t>(c);
    }
}

// The bound holds exactly: sixteen-tile choices fill a spelling up to the bound and no further.
TEST_F(TileSpelling, APickMayAppendUpToTheTileBound)
{
    const float bound = static_cast<float>(UTL_spelling_max_tiles);
    const std::vector<UTL_spelling_t> choices{uniform_choice<UTL_spelling_t>(16, 1)};
    UTL_spelling_t spelling;
    UTL_pick_spelling(choices, bound + 8, spelling, 1);
    EXPECT_EQ(spelling.tiles.size(), UTL_spelling_max_tiles);
    EXPECT_EQ(spelling.total, bound);

    spelling = UTL_spelling_t();
    testing::internal::CaptureStdout();
    UTL_pick_spelling(choices, bound + 24, spelling, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(spelling.tiles.empty()) << "sixteen more would pass the bound";

    const std::vector<UTL_spelling_slop_t> stretching{uniform_choice<UTL_spelling_slop_t>(16, 1)};
    UTL_spelling_slop_t stretched;
    UTL_pick_spelling(stretching, bound * 2, stretched, 1);
    EXPECT_EQ(stretched.tiles.size(), UTL_spelling_max_tiles);
    EXPECT_LE(stretched.min_total, bound * 2);
    EXPECT_GE(stretched.max_total, bound * 2);
}
