// labels: unit
// Radix pass, painting and erosion on small rasters drawn in the test; the runway bit layout.
#include "core/algo/UTL_raster.h"

#include "tests/algo/algo_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <vector>

// Flat indices of every nonzero cell, so shapes before and after erosion compare as sets whatever
// order the cells are listed in.
static std::set<int> set_cells(const drawn& r)
{
    std::set<int> cells;
    for (int i = 0; i < static_cast<int>(r.cells.size()); ++i)
        if (r.cells[i] != 0)
            cells.insert(i);
    return cells;
}

// Erodes r in place and returns the cells UTL_erode_buffer reports as kept, starting from an empty
// list.
static std::vector<int> erode(drawn& r)
{
    std::vector<int> kept;
    UTL_erode_buffer(r.width, r.height, r.cells.data(), kept);
    return kept;
}

// ---- radix pass

static unsigned key_of(unsigned value, int shift)
{
    // Reference key for one pass: the byte at the shift, with the shift taken modulo 32, so 0x0201
    // at shift 8 gives 2, and shift 40 gives the same key as shift 8.
    return (value >> (shift % 32)) % 256;
}

// Reference result of one pass: std::stable_sort keeps values with equal keys in their input
// order, which the radix pass must reproduce exactly.
static std::vector<unsigned> stable_by_key(std::vector<unsigned> values, int shift)
{
    std::stable_sort(values.begin(), values.end(),
                     [shift](unsigned a, unsigned b) { return key_of(a, shift) < key_of(b, shift); });
    return values;
}

TEST(RadixSort, OnePassOrdersByTheChosenByteAndKeepsTies)
{
    std::mt19937 gen(5);
    // Keys at shift 8 are 2, 1 and 1, so a pass there must move 0x0201 after the other two while
    // keeping 0x0102 before 0x0103.
    std::vector<unsigned> values{0x0201, 0x0102, 0x0103};
    // One value in four is a full random word; the rest stay below 0x30000, so their keys at shift
    // 16 are only 0 to 2 and at shift 24 only 0.
    for (int n = 0; n < 500; ++n)
        values.push_back(gen() % 4 == 0 ? gen() : gen() % 0x30000); // many equal keys
    // Shift 40 checks that the pass agrees with the modulo-32 reference, behaving as shift 8.
    for (int shift : {0, 8, 16, 24, 40})
    {
        // Every output slot starts as 0xdeadbeef, so a slot the pass fails to write shows up as a
        // mismatch.
        std::vector<unsigned> out(values.size(), 0xdeadbeef);
        UTL_radix_sort(values.data(), out.data(), static_cast<int>(values.size()), shift);
        EXPECT_EQ(out, stable_by_key(values, shift)) << "shift " << shift;
    }
    // Only the first three values are passed, so the pass must read and write exactly count
    // elements.
    std::vector<unsigned> three(3);
    UTL_radix_sort(values.data(), three.data(), 3, 8);
    EXPECT_EQ(three, (std::vector<unsigned>{0x0102, 0x0103, 0x0201}));
}

TEST(RadixSort, FourPassesSortWholeWordsAndAnEmptyCountWritesNothing)
{
    std::mt19937 gen(11);
    std::vector<unsigned> a(1000), b(1000);
    for (unsigned& x : a)
        x = gen();
    std::vector<unsigned> want = a;
    std::sort(want.begin(), want.end());
    // Least significant byte first, alternating buffers; because each pass is stable, ties on a
    // higher byte keep the order the lower bytes set, and after the fourth pass the words sit
    // fully sorted back in a.
    UTL_radix_sort(a.data(), b.data(), 1000, 0);
    UTL_radix_sort(b.data(), a.data(), 1000, 8);
    UTL_radix_sort(a.data(), b.data(), 1000, 16);
    UTL_radix_sort(b.data(), a.data(), 1000, 24);
    EXPECT_EQ(a, want);

    std::vector<unsigned> untouched(4, 7u);
    // A count of zero, and a negative count, must leave the destination's four sevens untouched.
    UTL_radix_sort(want.data(), untouched.data(), 0, 0);
    UTL_radix_sort(want.data(), untouched.data(), -5, 0);
    EXPECT_EQ(untouched, std::vector<unsigned>(4, 7u));
}

// ---- painting

TEST(SetPaintTo, OnlySetCellsTakeTheValue)
{
    // Five cells are nonzero in this drawing: both the '#' and the digit cells are set, '.' cells
    // are clear.
    drawn r = draw({"#.3.", "..9#", "7..."});
    const drawn before = r;
    UTL_set_paint_to(r.width, r.height, r.cells.data(), 200);
    for (size_t i = 0; i < r.cells.size(); ++i)
        EXPECT_EQ(r.cells[i], before.cells[i] == 0 ? 0 : 200) << "cell " << i;
    UTL_set_paint_to(0, r.height, r.cells.data(), 5);
    UTL_set_paint_to(r.width, 0, r.cells.data(), 5);
    UTL_set_paint_to(-2, -2, r.cells.data(), 5); // sides whose product is positive
    // The five set cells still hold 200, so none of the calls with an empty or negative side wrote
    // anything.
    EXPECT_EQ(std::count(r.cells.begin(), r.cells.end(), 200), 5);
}

// ---- erosion

// Sizes whose cells outnumber an int: refused before a cell is read, so a tiny buffer stands in for them.
TEST(ErodeBuffer, ARasterWhoseCellsOutnumberAnIntIsRefused)
{
    // Each product passes INT_MAX (2147483647): 65536 x 32768 is 2^31, and 46341 squared is
    // 2147488281 while 46340 squared still fits.
    const std::pair<int, int> sizes[] = {{65536, 32768}, {46341, 46341}, {INT_MAX, 2}, {2, INT_MAX}};
    for (const auto& size : sizes)
    {
        drawn r = draw({"##", "##"});
        // A sentinel in kept shows that the refused call neither cleared the list nor appended to
        // it.
        std::vector<int> kept = {-1};
        testing::internal::CaptureStdout();
        UTL_erode_buffer(size.first, size.second, r.cells.data(), kept);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(kept, std::vector<int>{-1}) << size.first << " x " << size.second;
        // The four-cell buffer is compared with a fresh drawing to show no cell was written.
        EXPECT_EQ(r.cells, draw({"##", "##"}).cells);
        EXPECT_NE(said.find("UTL_erode_buffer: refused"), std::string::npos) << said;
    }
}

TEST(ErodeBuffer, AClosedOutlineIsKeptWhole)
{
    drawn r = draw({".......", //
                    ".#####.", //
                    ".#...#.", //
                    ".#...#.", //
                    ".#####.", //
                    "......."});
    const drawn before = r;
    // A one-cell-wide outline round a hole loses nothing: values stay as drawn and every set cell
    // is reported kept, each once, since the size check rules out duplicates.
    const std::vector<int> kept = erode(r);
    EXPECT_EQ(r.cells, before.cells);
    EXPECT_EQ(std::set<int>(kept.begin(), kept.end()), set_cells(before));
    EXPECT_EQ(kept.size(), set_cells(before).size());
}

struct vanishing_case
{
    const char* name;
    std::vector<std::string> rows;
};

class ErodeVanishes : public testing::TestWithParam<vanishing_case>
{
};

// A shape that encloses no clear cell erodes away entirely: nothing is kept and every cell ends
// clear.
TEST_P(ErodeVanishes, NothingIsKept)
{
    drawn r = draw(GetParam().rows);
    const std::vector<int> kept = erode(r);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(set_cells(r).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ErodeVanishes,
    testing::Values(vanishing_case{"straight_line", {"........", "..####..", "........"}},
                    vanishing_case{"single_cell", {"...", ".#.", "..."}},
                    vanishing_case{"diagonal", {"......", ".#....", "..#...", "...#..", "......"}},
                    // The raster's edges count as clear around these cells.
                    vanishing_case{"line_on_the_edge", {"####", "....", "...."}},
                    vanishing_case{"filling_the_raster", {"##", "##"}}),
    [](const testing::TestParamInfo<vanishing_case>& param_info)
    { return std::string(param_info.param.name); });

// Cells reached from outside through clear four-neighbours (the edges being outside).
static std::set<int> outside_reach(const drawn& r)
{
    // Breadth-first flood fill seeded from every border cell; set cells block it, so a clear cell
    // missing from the result is enclosed by set cells.
    std::set<int> seen;
    std::queue<std::pair<int, int>> todo;
    auto visit = [&](int x, int y)
    {
        // Bounds are tested before r.at is read, and seen keeps a cell from being queued twice, as
        // happens to corners that both seeding loops visit.
        if (x < 0 || y < 0 || x >= r.width || y >= r.height || r.at(x, y) != 0 || seen.count(y * r.width + x))
            return;
        seen.insert(y * r.width + x);
        todo.push({x, y});
    };
    for (int x = 0; x < r.width; ++x)
        visit(x, 0), visit(x, r.height - 1);
    for (int y = 0; y < r.height; ++y)
        visit(0, y), visit(r.width - 1, y);
    while (!todo.empty())
    {
        const auto [x, y] = todo.front();
        todo.pop();
        visit(x - 1, y), visit(x + 1, y), visit(x, y - 1), visit(x, y + 1);
    }
    return seen;
}

TEST(ErodeBuffer, AThickRingThinsToALoopAroundItsHole)
{
    drawn r = draw({"............", //
                    "..########..", //
                    "..########..", //
                    "..###..###..", //
                    "..###..###..", //
                    "..########..", //
                    "..########..", //
                    "............"});
    const drawn before = r;
    // Index y * width + x of a clear cell in the ring's hole: x = 5, y = 4, width 12, so 53; the
    // assert guards the drawing.
    const int hole = 4 * r.width + 5;
    ASSERT_EQ(r.cells[hole], 0);
    const std::vector<int> kept = erode(r);

    const std::set<int> after = set_cells(r);
    EXPECT_LT(after.size(), set_cells(before).size());
    // The hole must stay unreachable from the border, so thinning never opened the ring.
    EXPECT_EQ(outside_reach(r).count(hole), 0u) << "the loop no longer encloses the hole";
    // Every surviving cell's value ends above its drawn value, since removals raise the cells
    // beside them.
    for (int cell : after)
        EXPECT_GT(r.cells[cell], before.cells[cell]) << "cell " << cell;
    // Every index in kept must still name a set cell after erosion.
    for (int cell : kept)
        EXPECT_NE(r.cells[cell], 0) << "kept cell " << cell << " was removed";
    // Mostly one cell wide: most survivors have exactly two set four-neighbours.
    int two = 0;
    // Counts survivors with exactly two set four-neighbours, the number a cell partway along a
    // one-wide loop has; survivors lie inside the ring's margin, so every r.at read stays in
    // range.
    for (int cell : after)
    {
        const int x = cell % r.width, y = cell / r.width;
        two +=
            (r.at(x - 1, y) != 0) + (r.at(x + 1, y) != 0) + (r.at(x, y - 1) != 0) + (r.at(x, y + 1) != 0) ==
            2;
    }
    // More than half the survivors must have exactly two.
    EXPECT_GT(2 * two, static_cast<int>(after.size()));
}

// A spur cell of value `removed` beside a loop cell of value `neighbour`: the spur goes, the loop cell
// stays with min(255, max(neighbour + 1, removed)).
struct raise_case
{
    // Value given to the loop cell beside the spur.
    int neighbour;
    // Value given to the spur cell, which erosion removes.
    int removed;
    // Value the loop cell must hold afterwards.
    int expected;
};

class ErodeRaises : public testing::TestWithParam<raise_case>
{
};

TEST_P(ErodeRaises, ARemovalRaisesItsNeighbour)
{
    const raise_case& c = GetParam();
    drawn r = draw({".......", //
                    "...#...", //
                    ".#####.", //
                    ".#...#.", //
                    ".#####.", //
                    "......."});
    // Both indices are y * width + x with x = 3: the spur at y = 4 and the loop cell at y = 3.
    const int spur = 4 * r.width + 3, loop_cell = 3 * r.width + 3;
    // Cells are bytes; every case's values fit 0 to 255.
    r.cells[spur] = static_cast<unsigned char>(c.removed);
    r.cells[loop_cell] = static_cast<unsigned char>(c.neighbour);
    const std::vector<int> kept = erode(r);
    EXPECT_EQ(r.cells[spur], 0);
    EXPECT_EQ(r.cells[loop_cell], c.expected);
    // The loop cell appears in kept exactly once and the removed spur not at all.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), loop_cell), 1);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), spur), 0);
}

// Traced through the rule: 250 beside 3 gives max(251, 3) = 251; 255 beside 3 gives 256, capped at
// 255; 4 beside 9 gives max(5, 9) = 9; 1 beside 1 gives 2.
INSTANTIATE_TEST_SUITE_P(Values, ErodeRaises,
                         testing::Values(raise_case{250, 3, 251}, raise_case{255, 3, 255},
                                         raise_case{4, 9, 9}, raise_case{1, 1, 2}));

// Edges count as clear: eroding a raster whose cells touch its edges gives what eroding the same raster
// inside a clear margin of two cells gives, which is read without reaching its edges.
TEST(ErodeBuffer, TheEdgesBehaveLikeAClearMargin)
{
    std::mt19937 gen(3);
    for (int pass = 0; pass < 40; ++pass)
    {
        drawn tight;
        // Sides of 3 to 14 cells; about a third of the cells are clear, the rest take 1 to 250.
        tight.width = 3 + gen() % 12;
        tight.height = 3 + gen() % 12;
        tight.cells.resize(static_cast<size_t>(tight.width) * tight.height);
        for (unsigned char& c : tight.cells)
            c = gen() % 3 == 0 ? 0 : static_cast<unsigned char>(1 + gen() % 250);
        drawn padded;
        // Two clear cells on each side, with the tight raster copied to (x + 2, y + 2).
        padded.width = tight.width + 4;
        padded.height = tight.height + 4;
        padded.cells.assign(static_cast<size_t>(padded.width) * padded.height, 0);
        for (int y = 0; y < tight.height; ++y)
            for (int x = 0; x < tight.width; ++x)
                padded.at(x + 2, y + 2) = tight.at(x, y);

        const std::vector<int> kept_tight = erode(tight);
        const std::vector<int> kept_padded = erode(padded);
        std::vector<int> mapped;
        for (int cell : kept_padded)
            mapped.push_back((cell / padded.width - 2) * tight.width + cell % padded.width - 2);
        EXPECT_EQ(kept_tight, mapped) << "pass " << pass;
        // Only the copied region is compared; the padded raster's margin is not checked.
        for (int y = 0; y < tight.height; ++y)
            for (int x = 0; x < tight.width; ++x)
                ASSERT_EQ(tight.at(x, y), padded.at(x + 2, y + 2)) << "pass " << pass;
    }
}

// ---- runway attributes: each word's fields tile its bits without overlap up to its count.

struct field
{
    // Named in failure messages.
    const char* name;
    // Lowest bit of the field within its word.
    int offset;
    // Field mask before shifting, expected to be a run of low bits.
    int mask;
};

static void expect_tiling(const std::vector<field>& fields, int count)
{
    // Bits claimed so far; each mask is widened to 64 bits before it is shifted.
    unsigned long long used = 0;
    for (const field& f : fields)
    {
        const unsigned long long bits = static_cast<unsigned long long>(f.mask) << f.offset;
        // mask & (mask + 1) is zero only for masks of the form 2^k - 1: 0b0111 & 0b1000 is 0, but
        // 0b0101 & 0b0110 is 0b0100.
        EXPECT_EQ(f.mask & (f.mask + 1), 0) << f.name << " mask is not a run of low bits";
        EXPECT_EQ(used & bits, 0u) << f.name << " overlaps";
        used |= bits;
    }
    // The union must be exactly the low count bits, 0x3ffffff for 26, so there is neither a gap
    // nor a bit past the count.
    EXPECT_EQ(used, (1ull << count) - 1);
}

TEST(RunwayBits, CommonAttributesTileTheirWord)
{
    // Roughness fills the gap up to the edge lights; the single-bit flags have mask 1.
    expect_tiling({{"surface", 0, rwy_surface_mask},
                   {"shoulder", rwy_shoulder_offset, rwy_shoulder_mask},
                   {"roughness", roughness_offset, (1 << (lgt_edge_offset - roughness_offset)) - 1},
                   {"edge lights", lgt_edge_offset, lgt_edge_mask},
                   {"centre lights", rcls_offset, 1},
                   {"distance signs", dis_remaining_offset, 1},
                   {"end signs", end_sign_offset, 1},
                   {"sealane", sealane_offset, 1},
                   {"helipad", helipad_offset, 1}},
                  common_flags_count);
    EXPECT_EQ(common_flags_count, 26);
}

TEST(RunwayBits, PerSideAttributesTileTheirWord)
{
    // The glide slope field has no mask constant; its width is the gap up to the approach lights
    // offset.
    expect_tiling({{"glide slope lights", 0, lgt_gls_mask},
                   {"glide slope", gls_slope_offset, (1 << (lgt_app_offset - gls_slope_offset)) - 1},
                   {"approach lights", lgt_app_offset, lgt_app_mask},
                   {"markings", rwy_markings_offset, rwy_markings_mask},
                   {"touchdown lights", tdzl_offset, 1},
                   {"end identifier lights", reil_offset, reil_mask}},
                  per_side_flags_count);
    EXPECT_EQ(per_side_flags_count, 25);
}
