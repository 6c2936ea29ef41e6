#include "core/algo/UTL_tile_spelling.h"

#include "core/types/hl_globals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr int k_random_count = 100000;
// 2^31 masks would overflow the int mask.
constexpr size_t k_max_sizes = 30;

float random_at(int seed)
{
    const int64_t magnitude = std::llabs(static_cast<int64_t>(seed));
    return randrat[magnitude % k_random_count];
}

// A position from the middle half of a list of n choices, drawn at `seed`.
size_t middle_choice(size_t n, int seed)
{
    const size_t last = n - 1;
    const size_t p = std::min(n / 4, last);
    const size_t q = std::min(3 * n / 4, last);
    return p + static_cast<size_t>(static_cast<double>(q - p + 1) * random_at(seed));
}

void append(UTL_spelling_t& spelling, const UTL_spelling_t& choice)
{
    spelling.tiles.insert(spelling.tiles.end(), choice.tiles.begin(), choice.tiles.end());
    spelling.widths.insert(spelling.widths.end(), choice.widths.begin(), choice.widths.end());
    spelling.total += choice.total;
}

void append(UTL_spelling_slop_t& spelling, const UTL_spelling_slop_t& choice)
{
    spelling.tiles.insert(spelling.tiles.end(), choice.tiles.begin(), choice.tiles.end());
    spelling.tile_values.insert(spelling.tile_values.end(), choice.tile_values.begin(),
                                choice.tile_values.end());
    spelling.slop.insert(spelling.slop.end(), choice.slop.begin(), choice.slop.end());
    spelling.min_total += choice.min_total;
    spelling.max_total += choice.max_total;
}

float length_of(const UTL_spelling_t& spelling)
{
    return spelling.total;
}

float length_of(const UTL_spelling_slop_t& spelling)
{
    return spelling.max_total;
}

// A list whose lengths are all positive: a choice of no length would let the filling loop run forever.
template <typename Spelling> bool usable(const std::vector<Spelling>& choices, float target)
{
    if (choices.empty() || !std::isfinite(target))
        return false;
    return std::all_of(choices.begin(), choices.end(),
                       [](const Spelling& choice) { return length_of(choice) > 0; });
}

// What a pick may change in a spelling, to put back when the pick is refused.
struct spelling_state
{
    size_t sizes[3];
    float lengths[2];
};

spelling_state state_of(const UTL_spelling_t& spelling)
{
    return {{spelling.tiles.size(), spelling.widths.size(), 0}, {spelling.total, 0}};
}

spelling_state state_of(const UTL_spelling_slop_t& spelling)
{
    return {{spelling.tiles.size(), spelling.slop.size(), spelling.tile_values.size()},
            {spelling.min_total, spelling.max_total}};
}

void put_back(UTL_spelling_t& spelling, const spelling_state& state)
{
    spelling.tiles.resize(state.sizes[0]);
    spelling.widths.resize(state.sizes[1]);
    spelling.total = state.lengths[0];
}

void put_back(UTL_spelling_slop_t& spelling, const spelling_state& state)
{
    spelling.tiles.resize(state.sizes[0]);
    spelling.slop.resize(state.sizes[1]);
    spelling.tile_values.resize(state.sizes[2]);
    spelling.min_total = state.lengths[0];
    spelling.max_total = state.lengths[1];
}

// Takes a choice's tiles from what one pick may add (a choice without tiles counts as one, so that the
// number of appends is bounded too); false, taking nothing, when they exceed it.
template <typename Spelling> bool take_room(const Spelling& choice, size_t& room)
{
    const size_t need = std::max<size_t>(choice.tiles.size(), 1);
    if (need > room)
        return false;
    room -= need;
    return true;
}

void report_refusal(float target)
{
    printf("UTL_pick_spelling: refused target %g: the spelling would grow by more than %zu tiles\n",
           static_cast<double>(target), UTL_spelling_max_tiles);
}

// Appends random middle choices while even the longest choice would leave the spelling short of
// `target`; returns the seed reached. Stops when an append no longer lengthens the spelling (the float
// total has outgrown the choices). When the appends would use more than `room`, puts the spelling back as it
// was before the pick, reports the refusal and answers false.
template <typename Spelling>
bool fill_towards(const std::vector<Spelling>& choices, float target, Spelling& spelling, int& seed,
                  size_t& room, const spelling_state& before)
{
    while (target > length_of(choices.back()) + length_of(spelling))
    {
        const float length = length_of(spelling);
        const Spelling& choice = choices[middle_choice(choices.size(), seed)];
        if (!take_room(choice, room))
        {
            put_back(spelling, before);
            report_refusal(target);
            return false;
        }
        append(spelling, choice);
        ++seed;
        if (!(length_of(spelling) > length))
            break;
    }
    return true;
}

// Appends `choice` when the room allows; otherwise puts the spelling back as it was before the pick,
// reports the refusal and answers false.
template <typename Spelling>
bool append_within(Spelling& spelling, const Spelling& choice, size_t& room, const spelling_state& before,
                   float target)
{
    if (take_room(choice, room))
    {
        append(spelling, choice);
        return true;
    }
    put_back(spelling, before);
    report_refusal(target);
    return false;
}

// The choice that brings the total `c` closest to `target`, scanning from the longest; the first closer
// choice that stays below the target ends the scan. Null when none brings it closer.
const UTL_spelling_t* closest_choice(const std::vector<UTL_spelling_t>& choices, float target, float c)
{
    const UTL_spelling_t* best = nullptr;
    for (size_t i = choices.size(); i-- > 0;)
    {
        const float m = c + choices[i].total;
        const float distance = std::fabs(m - target);
        if (!(distance < std::fabs(c - target)))
            continue;
        if (best && !(distance < std::fabs(c + best->total - target)))
            continue;
        best = &choices[i];
        if (m < target)
            return best;
    }
    return best;
}

bool fits(const UTL_spelling_slop_t& choice, float lo, float hi, float target)
{
    return lo + choice.min_total <= target && target <= hi + choice.max_total;
}

// The choice of greatest minimum length (the first of equal ones) that does not overshoot `target`.
const UTL_spelling_slop_t* longest_short_choice(const std::vector<UTL_spelling_slop_t>& choices, float lo,
                                                float target)
{
    const UTL_spelling_slop_t* best = nullptr;
    for (const UTL_spelling_slop_t& choice : choices)
        if (choice.min_total + lo <= target && (best == nullptr || choice.min_total > best->min_total))
            best = &choice;
    return best;
}

} // namespace

int UTL_pick_tiles(float target, int required, const std::vector<float>& sizes, float* remainder)
{
    int best = 0;
    float best_remainder = target;
    if (sizes.size() <= k_max_sizes && required >= 0)
    {
        const int64_t end = int64_t(1) << sizes.size();
        for (int64_t m = required; m < end; ++m)
        {
            if ((m & required) != required)
                continue;
            float sum = 0;
            for (uint64_t bits = static_cast<uint64_t>(m); bits != 0; bits &= bits - 1)
                sum += sizes[static_cast<size_t>(__builtin_ctzll(bits))];
            if (sum > target)
                continue;
            const float left = target - sum;
            if (left < best_remainder)
            {
                best = static_cast<int>(m);
                best_remainder = left;
                if (left == 0)
                    break;
            }
        }
    }
    if (remainder)
        *remainder = best_remainder;
    return best;
}

void UTL_distribute_slop(UTL_spelling_slop_t& spelling, float target, const char* /*label*/)
{
    float sum = 0;
    for (const float amount : spelling.slop)
        sum += amount;
    if (spelling.slop.empty() || sum == 0)
        return;
    const float factor = std::min(std::max((target - spelling.min_total) / sum, 0.0f), 1.0f);
    for (float& amount : spelling.slop)
        amount *= factor;
}

void UTL_cuts_for_spelling(const UTL_spelling_t& spelling, std::vector<float>& cuts)
{
    float running = 0;
    for (size_t i = 0; i < spelling.tiles.size(); ++i)
    {
        if (spelling.total == 0)
            cuts.push_back(0.5f);
        else
            cuts.push_back(std::min(std::max((1.0f / spelling.total) * running, 0.0f), 1.0f));
        if (i < spelling.widths.size())
            running += spelling.widths[i];
    }
    cuts.push_back(1.0f);
}

void UTL_pick_to_runs(int mask, std::vector<int>& runs)
{
    if (mask < 0)
        return;
    bool open = false;
    int bit = 0;
    for (; (mask >> bit) != 0; ++bit)
    {
        const bool set = (mask >> bit) & 1;
        if (set != open)
        {
            runs.push_back(bit);
            open = set;
        }
    }
    if (open)
        runs.push_back(bit);
}

void UTL_runs_for_spelling(const UTL_spelling_slop_t& spelling, std::vector<int>& runs,
                           const std::vector<float>& tile_starts, const std::vector<float>& tile_ends)
{
    const int n = static_cast<int>(spelling.tiles.size());
    runs.push_back(0);
    for (int i = 1; i < n; ++i)
    {
        const bool bounded = size_t(i) < tile_starts.size() && size_t(i - 1) < tile_ends.size();
        if (bounded && tile_ends[i - 1] == tile_starts[i] && spelling.tiles[i] == spelling.tiles[i - 1] + 1)
            continue;
        runs.push_back(i - 1);
        runs.push_back(i);
    }
    runs.push_back(n - 1);
}

void UTL_pick_spelling(const std::vector<UTL_spelling_t>& choices, float target, UTL_spelling_t& spelling,
                       int seed)
{
    if (!usable(choices, target))
        return;
    const spelling_state before = state_of(spelling);
    size_t room = UTL_spelling_max_tiles;
    if (!fill_towards(choices, target, spelling, seed, room, before))
        return;
    const UTL_spelling_t* best = closest_choice(choices, target, spelling.total);
    if (best && !append_within(spelling, *best, room, before, target))
        return;
    if (spelling.tiles.empty())
        spelling = choices.front();
}

void UTL_pick_spelling(const std::vector<UTL_spelling_slop_t>& choices, float target,
                       UTL_spelling_slop_t& spelling, int seed)
{
    if (!usable(choices, target))
        return;
    const spelling_state before = state_of(spelling);
    size_t room = UTL_spelling_max_tiles;
    if (!fill_towards(choices, target, spelling, seed, room, before))
        return;
    const float lo = spelling.min_total, hi = spelling.max_total;
    std::vector<const UTL_spelling_slop_t*> fitting;
    for (const UTL_spelling_slop_t& choice : choices)
        if (fits(choice, lo, hi, target))
            fitting.push_back(&choice);
    const UTL_spelling_slop_t* chosen = nullptr;
    if (fitting.size() == 1)
        chosen = fitting.front();
    else if (fitting.size() > 1)
    {
        const size_t n = fitting.size();
        const size_t k = n - static_cast<size_t>(static_cast<double>(n + 1) * random_at(seed));
        // A draw beyond the fitting choices would append nothing and leave target outside the spelling.
        chosen = fitting[k == 0 ? 0 : k - 1];
    }
    else
        chosen = longest_short_choice(choices, lo, target);
    if (chosen && !append_within(spelling, *chosen, room, before, target))
        return;
    if (spelling.tiles.empty())
        spelling = choices.front();
}
