// labels: unit
// The texture-atlas planner: shelves and gutters on the examples that pin them down, any mix of slots
// packed without overlap inside power-of-two textures, aliases one level deep, unknown slots, texture
// coordinates and efficiencies, and a second calculation standing on its own.
#include "core/OGL/OGL_atlas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A slot as the atlas reports it. For an id the atlas does not know, every field except id reads
// -1.
struct placed
{
    int id, left, bottom, width, height, texture;
};

placed where(const OGL_texture_atlas& atlas, int id)
{
    return {id,
            atlas.get_nth_slot_x_offset(id),
            atlas.get_nth_slot_y_offset(id),
            atlas.get_nth_slot_width(id),
            atlas.get_nth_slot_height(id),
            atlas.get_nth_slot_texture(id)};
}

// v & (v - 1) clears the lowest set bit, leaving 0 only when exactly one bit was set: 64 & 63 is
// 0, 96 & 95 is 64. The v > 0 test rejects 0 and INT_MIN.
bool is_pow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

TEST(TextureAtlas, TwoSlotsShareAShelfWithAGutterAndGive256By64)
{
    OGL_texture_atlas atlas;
    // The shorter slot is reserved first, yet slot 1 (height 50) lands at x 0, so placement does
    // not follow reservation order. Slot 2 starts at 100 + 1 for the gutter, and the 201 x 50 area
    // in use rounds up to 256 x 64.
    atlas.reserve_slot(100, 40, 2, 0);
    atlas.reserve_slot(100, 50, 1, 0);
    atlas.calculate_locations();
    ASSERT_EQ(atlas.get_texture_count(), 1);
    EXPECT_EQ(atlas.get_nth_texture_width(0), 256);
    EXPECT_EQ(atlas.get_nth_texture_height(0), 64);
    const placed a = where(atlas, 1), b = where(atlas, 2);
    EXPECT_EQ((std::vector<int>{a.left, a.bottom, a.width, a.height, a.texture}),
              (std::vector<int>{0, 0, 100, 50, 0}));
    EXPECT_EQ((std::vector<int>{b.left, b.bottom, b.width, b.height, b.texture}),
              (std::vector<int>{101, 0, 100, 40, 0}));
    // Areas computed here: the slots over the texture, and over their sides rounded up to powers of two.
    const float slots = 100 * 50 + 100 * 40;
    // Both ratios are 9000 / 16384, about 0.549, because on their own 100 x 50 and 100 x 40 each
    // round to 128 x 64.
    EXPECT_FLOAT_EQ(atlas.get_packing_efficiency(), slots / (256 * 64));
    EXPECT_FLOAT_EQ(atlas.get_trivial_efficiency(), slots / (128 * 64 + 128 * 64));
}

// textures is the expected texture count, and first_width and first_height are the sides of
// texture 0.
struct limit_case
{
    const char* label;
    std::vector<std::vector<int>> slots; // width, height
    int textures;
    int first_width, first_height;
};

class TextureAtlasLimits : public testing::TestWithParam<limit_case>
{
};

TEST_P(TextureAtlasLimits, TexturesOpenWhenNeitherSideHasRoom)
{
    const limit_case& c = GetParam();
    OGL_texture_atlas atlas;
    // Slot ids are the case's indices, all with key 0.
    for (size_t i = 0; i < c.slots.size(); ++i)
        atlas.reserve_slot(c.slots[i][0], c.slots[i][1], int(i), 0);
    atlas.calculate_locations();
    EXPECT_EQ(atlas.get_texture_count(), c.textures);
    EXPECT_EQ(atlas.get_nth_texture_width(0), c.first_width);
    EXPECT_EQ(atlas.get_nth_texture_height(0), c.first_height);
}

// In two_fit_across the two 511-wide slots need 511 + 1 + 511 = 1023 across, so they share a 1024
// x 512 texture. In oversized_slot a 2000 x 30 slot gets 2048 x 32, each side rounded up to a
// power of two. The final lambda turns each label into the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, TextureAtlasLimits,
                         testing::Values(
                             // A full texture takes no gutter; the next slot starts a texture of its own.
                             limit_case{"full_then_one", {{1024, 1024}, {1, 1}}, 2, 1024, 1024},
                             // 512 + 1 + 512 exceeds 1024 both across and up: one slot a texture.
                             limit_case{"ten_halves", std::vector<std::vector<int>>(10, {512, 512}), 10, 1024,
                                        1024},
                             limit_case{"two_fit_across", {{511, 511}, {511, 511}}, 1, 1024, 512},
                             limit_case{"oversized_slot", {{2000, 30}}, 1, 2048, 32}),
                         [](const testing::TestParamInfo<limit_case>& p)
                         { return std::string(p.param.label); });

TEST(TextureAtlas, EqualHeightsGoWidestFirstThenByGreaterKey)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(10, 10, 1, 1);
    atlas.reserve_slot(10, 10, 2, 5);
    atlas.reserve_slot(20, 10, 3, 0);
    atlas.calculate_locations();
    // All heights are 10. The 20-wide slot 3 goes first at 0, then 20 + 1 gives 21 for slot 2 (key
    // 5), and 21 + 10 + 1 gives 32 for slot 1 (key 1).
    EXPECT_EQ(atlas.get_nth_slot_x_offset(3), 0);
    EXPECT_EQ(atlas.get_nth_slot_x_offset(2), 21);
    EXPECT_EQ(atlas.get_nth_slot_x_offset(1), 32);
}

TEST(TextureAtlas, ManySlotsNeverOverlapStayInsideAndKeepTheirGutters)
{
    // The fixed seed makes the 400 sides, each from 1 to 300, the same on every run. Keys cycle 0,
    // 1, 2. More than one texture must come out, so the spill into a new texture is covered too.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(1, 300);
    OGL_texture_atlas atlas;
    const int count = 400;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i)
    {
        sizes.push_back({side(random), side(random)});
        atlas.reserve_slot(sizes.back().first, sizes.back().second, i, i % 3);
    }
    atlas.calculate_locations();
    ASSERT_GT(atlas.get_texture_count(), 1);
    for (int t = 0; t < atlas.get_texture_count(); ++t)
    {
        EXPECT_TRUE(is_pow2(atlas.get_nth_texture_width(t)));
        EXPECT_TRUE(is_pow2(atlas.get_nth_texture_height(t)));
        EXPECT_LE(atlas.get_nth_texture_width(t), 1024);
        EXPECT_LE(atlas.get_nth_texture_height(t), 1024);
    }
    std::vector<placed> all;
    for (int i = 0; i < count; ++i)
    {
        const placed p = where(atlas, i);
        ASSERT_GE(p.texture, 0);
        EXPECT_EQ(p.width, sizes[i].first);
        EXPECT_EQ(p.height, sizes[i].second);
        EXPECT_GE(p.left, 0);
        EXPECT_GE(p.bottom, 0);
        EXPECT_LE(p.left + p.width, atlas.get_nth_texture_width(p.texture));
        EXPECT_LE(p.bottom + p.height, atlas.get_nth_texture_height(p.texture));
        all.push_back(p);
    }
    // With each slot grown by its one-pixel gutter to the right and above, no two slots meet.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
        {
            const placed &a = all[i], &b = all[j];
            if (a.texture != b.texture)
                continue;
            // Each slot's right and top edges are widened by one pixel for the gutter before the
            // interval test. With a at left 0 and width 100, b must start at 101 or more to count
            // as apart on x.
            const bool apart = a.left + a.width + 1 <= b.left || b.left + b.width + 1 <= a.left ||
                               a.bottom + a.height + 1 <= b.bottom || b.bottom + b.height + 1 <= a.bottom;
            EXPECT_TRUE(apart) << "slots " << a.id << " and " << b.id;
        }
}

TEST(TextureAtlas, AliasesResolveOneLevelOnly)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(8, 8, 1, 0);
    atlas.reserve_slot(16, 16, 2, 0);
    atlas.make_alias(10, 1);
    atlas.make_alias(10, 2); // replaces
    atlas.make_alias(20, 10);
    atlas.calculate_locations();
    // make_alias(10, 2) replaced 10 -> 1. real_ref returns an id that is no alias unchanged, as
    // with 5. Slot getters follow 10 to slot 2, but 20 resolves only to 10, which has no slot of
    // its own.
    EXPECT_EQ(atlas.real_ref(10), 2);
    EXPECT_EQ(atlas.real_ref(5), 5);
    EXPECT_EQ(atlas.get_nth_slot_width(10), 16);
    EXPECT_FALSE(atlas.get_nth_slot_exists(20)) << "an alias of an alias names no slot";
}

TEST(TextureAtlas, UnknownSlotsAndTexturesAnswerAsDocumented)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(8, 8, 1, 0);
    atlas.calculate_locations();
    // An unknown slot id answers -1, or -1.0 from the rescales. With one texture, indices 1 and -1
    // are both out of range and throw std::out_of_range instead.
    EXPECT_FALSE(atlas.get_nth_slot_exists(9));
    for (int value :
         {atlas.get_nth_slot_texture(9), atlas.get_nth_slot_x_offset(9), atlas.get_nth_slot_y_offset(9),
          atlas.get_nth_slot_width(9), atlas.get_nth_slot_height(9)})
        EXPECT_EQ(value, -1);
    EXPECT_EQ(atlas.rescale_s(9, 0.5f), -1.0f);
    EXPECT_EQ(atlas.rescale_t(9, 0.5f), -1.0f);
    EXPECT_THROW(atlas.get_nth_texture_width(1), std::out_of_range);
    EXPECT_THROW(atlas.get_nth_texture_height(-1), std::out_of_range);
    // Refused before any drawing starts, so no GL is needed here.
    EXPECT_THROW(atlas.debug_draw_tex(1), std::out_of_range);
}

TEST(TextureAtlas, RescaledCoordinatesStayInsideTheSlot)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(100, 50, 1, 0);
    atlas.reserve_slot(100, 40, 2, 0);
    atlas.calculate_locations();
    // Slot 2 lies at (101, 0)-(201, 40) of a 256 x 64 texture.
    EXPECT_FLOAT_EQ(atlas.rescale_s(2, 0.0f), 101.0f / 256);
    // Input is clamped to 0..1 before scaling. s = 0.5 gives 101 + 0.5 * 100 = 151 texels, 1.5
    // acts as 1 (201) and -1 as 0 (101). t = 0.25 gives 0.25 * 40 = 10 of 64.
    EXPECT_FLOAT_EQ(atlas.rescale_s(2, 0.5f), 151.0f / 256);
    EXPECT_FLOAT_EQ(atlas.rescale_s(2, 1.5f), 201.0f / 256);
    EXPECT_FLOAT_EQ(atlas.rescale_s(2, -1.0f), 101.0f / 256);
    EXPECT_FLOAT_EQ(atlas.rescale_t(2, 0.25f), 10.0f / 64);
    EXPECT_FLOAT_EQ(atlas.rescale_t(2, 2.0f), 40.0f / 64);
}

TEST(TextureAtlas, NothingReservedMakesNoTextureAndNoNumber)
{
    OGL_texture_atlas atlas;
    atlas.calculate_locations();
    // With no slots both efficiencies divide zero by zero, so they come back NaN.
    EXPECT_EQ(atlas.get_texture_count(), 0);
    EXPECT_TRUE(std::isnan(atlas.get_packing_efficiency()));
    EXPECT_TRUE(std::isnan(atlas.get_trivial_efficiency()));
}

TEST(TextureAtlas, ASecondCalculationNamesItsOwnTextures)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(1024, 1024, 1, 0);
    atlas.calculate_locations();
    // The first calculation's reservation is not carried over. Only slot 2 is planned the second
    // time, alone in a 16-wide texture, which gives 10 / 16 and 100 / 256.
    atlas.reserve_slot(10, 10, 2, 0);
    atlas.calculate_locations();
    ASSERT_EQ(atlas.get_texture_count(), 1);
    EXPECT_EQ(atlas.get_nth_slot_texture(2), 0);
    EXPECT_EQ(atlas.get_nth_texture_width(0), 16);
    EXPECT_FLOAT_EQ(atlas.rescale_s(2, 1.0f), 10.0f / 16);
    EXPECT_FALSE(atlas.get_nth_slot_exists(1)) << "the earlier plan is replaced";
    EXPECT_FLOAT_EQ(atlas.get_packing_efficiency(), 100.0f / 256);
}

TEST(TextureAtlas, ClearForgetsEverything)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(10, 10, 1, 0);
    atlas.make_alias(3, 1);
    atlas.calculate_locations();
    atlas.reserve_slot(10, 10, 2, 0);
    // clear drops the pending reservation, the alias and the earlier plan alike, so the
    // calculation after it has nothing to place.
    atlas.clear();
    atlas.calculate_locations();
    EXPECT_EQ(atlas.get_texture_count(), 0);
    EXPECT_EQ(atlas.real_ref(3), 3);
    EXPECT_FALSE(atlas.get_nth_slot_exists(2));
}

// Sides outside 0 .. OGL_ATLAS_MAX_SIDE, up to those whose power of two no int holds: each reservation is
// refused at once with a message, and the slot beside it is planned as if it were alone.
TEST(TextureAtlas, SlotsBeyondTheLargestTextureSideAreRefused)
{
    // (1 << 30) + 1 is the smallest side whose power of two, 1 << 31, no int holds. Each case gets
    // a fresh atlas, and stdout is captured around the refused reservation only.
    const std::pair<int, int> sides[] = {{OGL_ATLAS_MAX_SIDE + 1, 10},
                                         {10, OGL_ATLAS_MAX_SIDE + 1},
                                         {(1 << 30) + 1, 1},
                                         {1, INT_MAX},
                                         {INT_MAX, INT_MAX},
                                         {-1, 10},
                                         {10, INT_MIN}};
    for (const auto& side : sides)
    {
        OGL_texture_atlas atlas;
        testing::internal::CaptureStdout();
        atlas.reserve_slot(side.first, side.second, 1, 0);
        const std::string said = testing::internal::GetCapturedStdout();
        atlas.reserve_slot(100, 50, 2, 0);
        atlas.calculate_locations();
        EXPECT_FALSE(atlas.get_nth_slot_exists(1)) << side.first << " x " << side.second;
        EXPECT_NE(said.find("refused slot 1"), std::string::npos) << said;
        ASSERT_EQ(atlas.get_texture_count(), 1);
        // Slot 2 alone, 100 x 50, rounds up to 128 x 64.
        EXPECT_EQ(atlas.get_nth_texture_width(0), 128);
        EXPECT_EQ(atlas.get_nth_texture_height(0), 64);
    }
}

// The largest side is planned, in a texture of its own size; slots of no size take a gutter only.
TEST(TextureAtlas, TheLargestSideAndNoSideArePlanned)
{
    OGL_texture_atlas atlas;
    atlas.reserve_slot(OGL_ATLAS_MAX_SIDE, OGL_ATLAS_MAX_SIDE, 1, 0);
    // The full-size slot leaves no room even for a gutter, so the zero-sized slot opens texture 1,
    // with width 0.
    atlas.reserve_slot(0, 0, 2, 0);
    atlas.calculate_locations();
    ASSERT_EQ(atlas.get_texture_count(), 2);
    EXPECT_EQ(atlas.get_nth_texture_width(0), OGL_ATLAS_MAX_SIDE);
    EXPECT_EQ(atlas.get_nth_texture_height(0), OGL_ATLAS_MAX_SIDE);
    EXPECT_EQ(atlas.get_nth_slot_width(2), 0);
    EXPECT_EQ(atlas.get_nth_slot_texture(2), 1);
}

TEST(TextureAtlas, PowersOfTwoStopWhereAnIntEnds)
{
    // Values up to 0 give 1. Others give the smallest power of two at or above them, so 3 gives 4
    // and 1025 gives 2048. Above 1 << 30 the answer is 0.
    const std::pair<int, int> cases[] = {
        {INT_MIN, 1},       {0, 1},      {1, 1}, {3, 4}, {1024, 1024}, {1025, 2048}, {1 << 30, 1 << 30},
        {(1 << 30) + 1, 0}, {INT_MAX, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OGL_atlas_pow2(c.first), c.second) << c.first;
}
} // namespace
