// labels: unit
// Scroll bars against pictures of chosen sizes: the split points and the quantised thumb, which part a
// press hits and how it steps or pages the value, dragging the thumb across its free travel, a range of 0,
// and the minimum sizes of the full and the simple bar.
#include "core/GUI/GUI_scrollbar.h"
#include "core/types/hl_globals.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

class fake_axis : public gui_scrollbar_provider
{
public:
    float get_page(int axis) override { return axis == 1 ? page : -1; }
    float get_value(int axis) override { return axis == 1 ? value : -1; }
    void set_value(int axis, float v) override
    {
        if (axis == 1)
            value = v;
    }
    float get_range(int axis) override { return axis == 1 ? range : -1; }
    float page = 0, value = 0, range = 0;
};

// Buttons 2 x 2 cells of 8 x 16 (each end button 16 long), track 16 thick and 48 long (thumb steps of 16),
// thumb 12 wide.
const gui_theme k_test_theme = {"bv.png", "bh.png", "tv.png", "th.png", "mv.png",
                                "mh.png", "c.png",  "d.png",  "s.png",  "s.png"};
const gui_theme k_trackless_theme = {"bv.png", "bh.png", nullptr, nullptr, "mv.png",
                                     "mh.png", "c.png",  "d.png", "s.png", "s.png"};

class scroll_bars : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        sheet("bv.png", 16, 32);
        sheet("bh.png", 32, 16);
        sheet("tv.png", 16, 48);
        sheet("th.png", 48, 16);
        sheet("mv.png", 12, 36);
        sheet("mh.png", 36, 12);
    }
    fake_axis m_axis;
};

TEST_F(scroll_bars, PicturesGiveThicknessButtonsAndThumbSteps)
{
    gui_scrollbar v(1, &m_axis, 1, nullptr, &k_test_theme);
    EXPECT_EQ(v.thickness, 16);
    EXPECT_EQ(v.button_length, 16);
    EXPECT_EQ(v.min_thumb, 48);
    EXPECT_EQ(v.thumb_step, 16);
    int w = 0, h = 0;
    v.minimum_width(w);
    v.minimum_height(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 40);
    gui_scrollbar hbar(0, &m_axis, 1, nullptr, &k_test_theme);
    hbar.minimum_width(w);
    hbar.minimum_height(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 16);

    gui_simple_scrollbar simple(true, &m_axis, 1, nullptr, &k_test_theme);
    simple.minimum_width(w);
    EXPECT_EQ(w, 16); // the track's width
    gui_simple_scrollbar trackless(true, &m_axis, 1, nullptr, &k_trackless_theme);
    trackless.minimum_width(w);
    trackless.minimum_height(w, h);
    EXPECT_EQ(w, 12); // the thumb's width
    EXPECT_EQ(h, 40);
    gui_simple_scrollbar flat(false, &m_axis, 1, nullptr, &k_trackless_theme);
    flat.minimum_height(40, h);
    EXPECT_EQ(h, 12);
}

TEST_F(scroll_bars, SplitPointsPlaceAQuantisedThumbByValue)
{
    // A vertical bar from 0 to 200: the track runs from 16 to 184 (168 pixels).
    const struct
    {
        float page, value, range;
        int s1, s2;
    } cases[] = {
        {50, 0, 150, 16, 64},     // 42 proportional pixels: the shortest thumb, touching the low button
        {50, 150, 150, 136, 184}, // at the range it touches the high button
        {50, 75, 150, 76, 124},   // halfway: half of the free 120 pixels
        {100, 0, 100, 16, 96},    // 84 pixels: 48 and two whole steps of 16
        {100, 50, 100, 60, 140},  // (168 - 80) / 2 above the track's start
        {63, 0, 105, 16, 64},     // 63 is just below 48 + 16
        {64, 0, 104, 16, 80},     // 64 is one whole step
        {1, 0, 1000, 16, 64},     // a tiny page still gets the shortest thumb
    };
    gui_scrollbar bar(1, &m_axis, 1, nullptr, &k_test_theme);
    bar.set_bounds(0, 0, 16, 200);
    for (const auto& c : cases)
    {
        m_axis.page = c.page, m_axis.value = c.value, m_axis.range = c.range;
        int s[4], thumb[4];
        ASSERT_TRUE(bar.get_thumb_bounds_and_splits(thumb, s)) << c.page << "/" << c.value;
        EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{16, c.s1, c.s2, 184}))
            << "page " << c.page << " value " << c.value << " range " << c.range;
        EXPECT_EQ(std::vector<int>(thumb, thumb + 4), (std::vector<int>{0, c.s1, 16, c.s2}));
    }

    m_axis.range = 0;
    int s[4];
    EXPECT_FALSE(bar.get_splits(s));
    EXPECT_EQ(s[0], 16);
    EXPECT_EQ(s[3], 184);
}

TEST_F(scroll_bars, PressesStepPageOrHoldTheThumb)
{
    // Splits 16, 76, 124, 184 (page 50, value 75, range 150), along x for a horizontal bar.
    const struct
    {
        float at;
        int part;
        float value;
    } cases[] = {{5, 0, 70},    {16, 0, 70},   {16.5f, 1, 25}, {76, 1, 25},    {100, 2, 75},
                 {150, 3, 125}, {184, 3, 125}, {190, 4, 80},   {184.5f, 4, 80}};
    gui_scrollbar bar(0, &m_axis, 1, nullptr, &k_test_theme);
    bar.set_bounds(0, 0, 200, 16);
    for (const auto& c : cases)
    {
        m_axis.page = 50, m_axis.value = 75, m_axis.range = 150;
        EXPECT_EQ(bar.click_down(c.at, 8, 0, 1), gui_ate_it);
        EXPECT_EQ(bar.pressed_part, c.part) << c.at;
        EXPECT_FLOAT_EQ(m_axis.value, c.value) << c.at;
        bar.click_up(c.at, 8, 0);
        EXPECT_EQ(bar.pressed_part, -1);
    }

    // Steps and pages stop at both ends.
    const struct
    {
        float page, value, range, at, value_after;
    } clamps[] = {
        {1, 0.05f, 10, 5, 0}, {50, 148, 150, 190, 150}, {50, 120, 150, 180, 150}, {50, 30, 150, 17, 0}};
    for (const auto& c : clamps)
    {
        m_axis.page = c.page, m_axis.value = c.value, m_axis.range = c.range;
        bar.click_down(c.at, 8, 0, 1);
        EXPECT_FLOAT_EQ(m_axis.value, c.value_after) << c.value << " pressed at " << c.at;
        bar.click_cancel(0);
    }
}

TEST_F(scroll_bars, DraggingTheThumbAcrossItsFreeTravelCoversTheRange)
{
    gui_scrollbar bar(1, &m_axis, 1, nullptr, &k_test_theme);
    bar.set_bounds(0, 0, 16, 200);
    m_axis.page = 50, m_axis.value = 0, m_axis.range = 150;
    bar.click_down(8, 40, 0, 1); // on the thumb (16..64)
    ASSERT_EQ(bar.pressed_part, 2);
    // Free travel F = 168 - 48 = 120: 60 pixels are half the range.
    EXPECT_EQ(bar.click_drag(8, 100, 0), gui_ate_it);
    EXPECT_FLOAT_EQ(m_axis.value, 75);
    bar.click_drag(8, 160, 0);
    EXPECT_FLOAT_EQ(m_axis.value, 150);
    bar.click_drag(8, 400, 0);
    EXPECT_FLOAT_EQ(m_axis.value, 150);
    bar.click_drag(8, 40, 0);
    EXPECT_FLOAT_EQ(m_axis.value, 0);
    bar.click_up(8, 40, 0);
    bar.click_drag(8, 100, 0);
    EXPECT_FLOAT_EQ(m_axis.value, 0);

    // A track press never drags.
    bar.click_down(8, 150, 0, 1);
    const float paged = m_axis.value;
    bar.click_drag(8, 10, 0);
    EXPECT_FLOAT_EQ(m_axis.value, paged);
    // With nothing to scroll any more, a held thumb stays put.
    m_axis.value = 0;
    bar.click_down(8, 40, 0, 1);
    m_axis.range = 0;
    bar.click_drag(8, 100, 0);
    EXPECT_FLOAT_EQ(m_axis.value, 0);
}

TEST_F(scroll_bars, DrawsButtonsAndTrackAndAThumbOnlyWithSomethingToScroll)
{
    gui_scrollbar bar(1, &m_axis, 1, nullptr, &k_test_theme);
    bar.set_bounds(0, 0, 16, 200);
    const int box[4] = {0, 0, 16, 200};
    m_axis.range = 0;
    bar.draw(&m_dc, box, box);
    auto draws = recorded_draws();
    ASSERT_EQ(draws.size(), 3u);
    // The low button (row 0) below 16, the track nine-sliced along the bar between the buttons, the high
    // button (row 1) above 184; normal cells in column 0.
    EXPECT_EQ(draws[0].texture, gui_get_resource_tex_obj("bv.png"));
    EXPECT_EQ(draws[0].points(), layout_points("bv.png", 0, 0, 16, 16, 0, 0, 2, 2, pos_center, pos_center));
    EXPECT_EQ(draws[1].texture, gui_get_resource_tex_obj("tv.png"));
    EXPECT_EQ(draws[1].points(),
              layout_points("tv.png", 0, 16, 16, 184, 0, 0, 1, 1, pos_center, pos_stretch));
    EXPECT_EQ(draws[2].points(),
              layout_points("bv.png", 0, 184, 16, 200, 0, 1, 2, 2, pos_center, pos_center));

    // Held, the low button shows its pressed cell; the thumb is drawn in its own picture between s1 and s2.
    restart_recording();
    m_axis.page = 50, m_axis.value = 75, m_axis.range = 150;
    bar.click_down(8, 5, 0, 1);
    m_axis.value = 75;
    bar.draw(&m_dc, box, box);
    draws = recorded_draws();
    ASSERT_GE(draws.size(), 4u);
    EXPECT_EQ(draws[0].points(), layout_points("bv.png", 0, 0, 16, 16, 1, 0, 2, 2, pos_center, pos_center));
    float low = 1e9f, high = -1e9f;
    for (size_t i = 3; i < draws.size(); ++i)
    {
        EXPECT_EQ(draws[i].texture, gui_get_resource_tex_obj("mv.png"));
        for (const auto& v : draws[i].vertices)
            low = std::min(low, v[1]), high = std::max(high, v[1]);
    }
    EXPECT_EQ(low, 76);
    EXPECT_EQ(high, 124);
}

TEST_F(scroll_bars, SimpleBarDrawsTrackAndUnquantisedThumbOrNothing)
{
    gui_simple_scrollbar bar(true, &m_axis, 1, nullptr, &k_test_theme);
    bar.set_bounds(0, 0, 16, 200);
    const int box[4] = {0, 0, 16, 200};
    m_axis.range = 0;
    bar.draw(&m_dc, box, box);
    EXPECT_TRUE(recorded_draws().empty());
    // Page 50 of 200 at value 75: from 75 to 125 of the whole 200 pixels, not lengthened to 48 steps.
    m_axis.page = 50, m_axis.value = 75, m_axis.range = 150;
    bar.draw(&m_dc, box, box);
    const auto draws = recorded_draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].points(), layout_points("tv.png", 0, 0, 16, 200, 0, 0, 1, 1, pos_center, pos_stretch));
    EXPECT_EQ(draws[1].points(), layout_points("mv.png", 0, 75, 16, 125, 0, 0, 1, 1, pos_scale, pos_stretch));
}

TEST_F(scroll_bars, CursorOverTheThumbShowsItCanBeDragged)
{
    gui_scrollbar bar(1, &m_axis, 1, nullptr, &k_test_theme);
    bar.set_bounds(0, 0, 16, 200);
    m_axis.page = 50, m_axis.value = 75, m_axis.range = 150; // thumb from 76 to 124
    const struct
    {
        float range, y;
        bool eaten;
        int cursor;
    } cases[] = {{150, 100, true, 19},
                 {150, 124, true, 19},
                 {150, 150, true, 7},
                 {150, 201, false, 7},
                 {0, 100, true, 0}};
    for (const auto& c : cases)
    {
        m_axis.range = c.range;
        mnw.mouse_x = 8, mnw.mouse_y = c.y;
        int cursor = 7;
        EXPECT_EQ(bar.cursor_adjust(8, c.y, &cursor) == gui_ate_it, c.eaten) << c.y;
        EXPECT_EQ(cursor, c.cursor) << "range " << c.range << " at " << c.y;
    }
}

TEST(scroll_thumb, ProportionalEndsClampIntoTheTrack)
{
    int a = 0, b = 0;
    gui_scrollbar_proportional_thumb(10, 110, 0, 0, 0, &a, &b);
    EXPECT_EQ(a, 60);
    EXPECT_EQ(b, 60);
    gui_scrollbar_proportional_thumb(10, 110, 50, 60, 50, &a, &b); // value beyond the range
    EXPECT_EQ(a, 70);
    EXPECT_EQ(b, 110);
    gui_scrollbar_proportional_thumb(10, 110, 25, -50, 75, &a, &b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 10);
}

} // namespace
