#pragma once

#include <cstddef>
#include <vector>

// Spelling a length (a strip to be covered with texture tiles, for example) as a sequence of tiles taken
// from prepared spellings: choosing tiles or whole spellings whose lengths add up to a target, spreading
// the slack over stretchable tiles, cutting a spelling into relative positions and grouping tiles into
// runs that draw together. The random choices read the start-up table `randrat` at the seed the caller
// passes (entry |seed| mod 100000), so the same seed always gives the same spelling; `randrat` must have
// been filled (start-up) before a picker runs. Pure functions otherwise; any thread once the table is
// filled.

// A spelling of fixed widths.
struct UTL_spelling_t
{
    std::vector<unsigned char> tiles; // tile numbers in order
    std::vector<float> widths;        // one length per tile
    float total = 0;                  // the sum of the widths
};

// A spelling whose tiles stretch.
struct UTL_spelling_slop_t
{
    std::vector<unsigned char> tiles; // tile numbers in order
    std::vector<float> slop;          // one stretch amount per tile
    std::vector<float> tile_values;   // one further value per tile, carried along with the tiles
    float min_total = 0;              // the length with no stretch
    float max_total = 0;              // the length fully stretched
};

// The subset of `sizes` (bit j of the result selects sizes[j]) whose sum comes closest to `target` without
// exceeding it and that holds every bit of `required`; every subset is visited, in increasing order, ties
// keep the smaller mask, and a subset that fits exactly ends the search. `remainder` (when not null)
// receives `target` minus the chosen sum. When no subset fits, the result is 0 with `target` as the
// remainder; so it is for more than 30 sizes or a negative `required`, which no mask can hold.
int UTL_pick_tiles(float target, int required, const std::vector<float>& sizes, float* remainder);

// Scales every slop amount by (target - min_total) / (sum of the amounts), the factor held to 0..1, so
// that the spelling stretches towards `target`. An empty list or amounts summing to 0 are left alone.
// `label` is not used.
void UTL_distribute_slop(UTL_spelling_slop_t& spelling, float target, const char* label);

// Appends the relative start of every tile (running width over the total, held to 0..1; 0.5 for every
// tile when the total is 0) and then 1. `cuts` is appended to, not cleared.
void UTL_cuts_for_spelling(const UTL_spelling_t& spelling, std::vector<float>& cuts);

// Appends the start and the end (exclusive) bit positions of every run of 1-bits of `mask`, lowest first:
// 0b0110110 gives 1, 3, 4, 6. A negative mask appends nothing.
void UTL_pick_to_runs(int mask, std::vector<int>& runs);

// Appends the first and last (inclusive) tile positions of every run of tiles that join seamlessly: tile i
// continues tile i - 1 when tile_ends[i - 1] equals tile_starts[i] exactly and its number is one more. An
// empty spelling gives 0, -1. A tile without both boundary entries never joins its neighbour.
void UTL_runs_for_spelling(const UTL_spelling_slop_t& spelling, std::vector<int>& runs,
                           const std::vector<float>& tile_starts, const std::vector<float>& tile_ends);

// The most tiles one pick may append (a choice without tiles counts as one): a pick that would append
// more is refused, leaving the spelling unchanged, with a developer message on standard output. It keeps
// a pick's memory and time bounded whatever the target; no strip drawn needs a million tiles.
constexpr size_t UTL_spelling_max_tiles = size_t(1) << 20;

// Appends choices (ordered by ascending total, the last the longest) to `spelling` until its total comes
// close to `target`: random choices from the middle of the list while even the longest would fall short,
// then the choice that brings the total closest. A spelling left without tiles becomes a copy of the first
// choice. Refused, leaving `spelling` unchanged, when `choices` is empty, when a choice's total is 0 or
// less (or NaN), when `target` is not finite, or when it would append more than UTL_spelling_max_tiles
// tiles; the random filling stops when the total no longer grows in float.
void UTL_pick_spelling(const std::vector<UTL_spelling_t>& choices, float target, UTL_spelling_t& spelling,
                       int seed);

// Appends choices (ordered by ascending max_total) to `spelling` until `target` lies between its minimum
// and maximum lengths: random choices from the middle of the list while even the longest would fall
// short, then one choice that fits, a random one among several (the first when the draw falls below
// them), or else the one of greatest minimum that does not overshoot. A spelling left without tiles
// becomes a copy of the first choice. Refused, leaving `spelling` unchanged, when `choices` is empty, when
// a choice's max_total is 0 or less (or NaN), when `target` is not finite, or when it would append more
// than UTL_spelling_max_tiles tiles; the random filling stops when the maximum length no longer grows in
// float.
void UTL_pick_spelling(const std::vector<UTL_spelling_slop_t>& choices, float target,
                       UTL_spelling_slop_t& spelling, int seed);
