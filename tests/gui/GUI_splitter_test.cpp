// labels: unit
// The splitter against bar pictures of chosen sizes: the bar position kept within both panes' limits, the
// panes' boxes for every combination of shown panes, the 3-pixel grab zone around the bar with its pointer
// shapes, dragging, the double-click swap, the minimum sizes, and the bar as drawn.
#include "core/GUI/GUI_splitter.h"

#include "tests/gui/content_widgets_fixture.h"
#include "tests/gui/layout_support.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// Side by side the bar is as thick as "sv.png" is wide (6); stacked, as "sh.png" is tall (4).
const gui_theme k_theme = {"a.png", "a.png", "a.png", "a.png",  "a.png",
                           "a.png", "a.png", "d.png", "sv.png", "sh.png"};
// These must match the picture sizes given to sheet() in SetUp; every expected box below is worked
// out from them.
constexpr int k_side_bar = 6;
constexpr int k_stacked_bar = 4;
// Control ids: the split position and the two show flags are read from m_controls.values at these
// indices.
constexpr int k_split = 40;
constexpr int k_show1 = 41;
constexpr int k_show2 = 42;

class splitter : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        // Only one side of each picture matters: the width of "sv.png" and the height of "sh.png";
        // the 20 on the other side is not used for the bar.
        sheet("sv.png", k_side_bar, 20);
        sheet("sh.png", 20, k_stacked_bar);
    }
    void TearDown() override
    {
        m_splitter.reset();
        widget_images::TearDown();
    }
    // A splitter over `panes` leaves of minimum sizes (30 + 10k) x (20 + 5k), laid out in `box`.
    gui_splitter_widget* make(int vertical, int panes, float split, const box_t& box, int show1 = 0,
                              int show2 = 0)
    {
        // The split is written before the splitter is built so that its first layout already reads
        // it.
        m_controls.values[k_split] = split;
        // m_leaves holds plain pointers and is never used to delete anything; it is cleared first
        // so it never refers to leaves of the splitter being replaced.
        m_leaves.clear();
        m_splitter.reset();
        m_splitter = std::make_unique<gui_splitter_widget>(vertical, show1, show2, k_split, nullptr, &k_theme,
                                                           &m_controls);
        // Leaf k asks for at least (30 + 10k) x (20 + 5k): 30 x 20, 40 x 25, then 50 x 30.
        for (int k = 0; k < panes; ++k)
            m_leaves.push_back(new sized_leaf(m_splitter.get(), 30 + 10 * k, 20 + 5 * k));
        m_box = box;
        lay_out(m_splitter.get(), box);
        return m_splitter.get();
    }
    void relayout() { lay_out(m_splitter.get(), m_box); }

    recording_controls m_controls;
    std::unique_ptr<gui_splitter_widget> m_splitter;
    std::vector<sized_leaf*> m_leaves;
    box_t m_box{};
};

TEST_F(splitter, BarThicknessComesFromTheThemePictureOfItsAxis)
{
    EXPECT_EQ(make(0, 2, 0, {0, 0, 100, 100})->bar, k_side_bar);
    EXPECT_EQ(make(1, 2, 0, {0, 0, 100, 100})->bar, k_stacked_bar);
    // Both bar pictures are missing, one as an empty name and one as nullptr, and the bar
    // thickness must come out as 0.
    const gui_theme bare = {"a.png", "a.png", "a.png", "a.png", "a.png",
                            "a.png", "a.png", "d.png", "",      nullptr};
    gui_splitter_widget without(0, 0, 0, k_split, nullptr, &bare, &m_controls);
    EXPECT_EQ(without.bar, 0) << "a theme without the picture is never looked up";
}

TEST_F(splitter, SplitIsClampedIntoBothPanesLimits)
{
    // Bounds 300 long with a 6-pixel bar leave 294 to share.
    struct
    {
        int min1, max1, min2, max2;
        float split;
        float expected;
        bool written;
    } cases[] = {
        {50, 999999, 100, 999999, 250, 194, true}, // pane 2 keeps its 100
        {50, 999999, 100, 999999, 10, 50, true},   // pane 1 keeps its 50
        {50, 999999, 100, 999999, 120.5f, 120.5f, false},
        {200, 999999, 200, 999999, 250, 200, true}, // both cannot be met: pane 1 wins
        {200, 999999, 200, 999999, 10, 200, true},
        {0, 80, 0, 999999, 150, 80, true},  // pane 1's own maximum
        {0, 999999, 0, 150, 10, 144, true}, // pane 2's maximum pushes the bar right
    };
    for (const auto& c : cases)
    {
        for (int vertical : {0, 1})
        {
            // The stacked box is 50 x 298, so that after the 4-pixel stacked bar the length to
            // share is again 294 and the same expected splits hold on both axes.
            const box_t box =
                vertical ? box_t{0, 0, 50, 300 - k_side_bar + k_stacked_bar} : box_t{0, 0, 300, 50};
            m_splitter.reset();
            m_controls.values[k_split] = c.split;
            m_splitter = std::make_unique<gui_splitter_widget>(vertical, 0, 0, k_split, nullptr, &k_theme,
                                                               &m_controls);
            new sized_leaf(m_splitter.get(), 10, 10);
            new sized_leaf(m_splitter.get(), 10, 10);
            // The limits are set by hand, so the 10 x 10 leaves play no part in the clamp.
            m_splitter->set_limits(c.min1, c.max1, c.min2, c.max2);
            m_splitter->set_bounds(box.data());
            // Cleared so only sanitize's own writes are counted; the in-limits case 120.5 must
            // keep its fraction and write nothing.
            m_controls.writes.clear();
            EXPECT_EQ(m_splitter->sanitize(true), c.written) << c.split << " vertical " << vertical;
            EXPECT_FLOAT_EQ(m_controls.values[k_split], c.expected) << c.split << " vertical " << vertical;
            EXPECT_EQ(m_controls.writes.size(), c.written ? 1u : 0u)
                << "a split within limits is not written";
        }
    }
}

TEST_F(splitter, LayoutClampsThenPlacesPanesAroundTheBar)
{
    make(0, 2, 250, {10, 20, 310, 120});
    m_splitter->set_limits(50, 999999, 100, 999999);
    m_splitter->inval_repack(gui_repack_me);
    relayout();
    // 300 wide less the 6-pixel bar leaves 294; pane 2's minimum of 100 caps the split at 294 -
    // 100 = 194, so pane 2 runs from 10 + 194 + 6 = 210 to 310.
    EXPECT_FLOAT_EQ(m_controls.values[k_split], 194.0f);
    EXPECT_EQ(box_of(m_leaves[0]), (box_t{10, 20, 10 + 194, 120}));
    EXPECT_EQ(box_of(m_leaves[1]), (box_t{10 + 194 + k_side_bar, 20, 310, 120}));
    EXPECT_EQ(box_of(m_leaves[1])[2] - box_of(m_leaves[1])[0], 100);

    make(1, 2, 60.7f, {10, 20, 110, 320});
    // Only the pane boxes drop the fraction: 60.7 places the bar at 20 + 60 = 80, from 80 to 84,
    // and pane 2 starts at 84.
    EXPECT_EQ(box_of(m_leaves[0]), (box_t{10, 20, 110, 20 + 60})) << "the split is truncated";
    EXPECT_EQ(box_of(m_leaves[1]), (box_t{10, 20 + 60 + k_stacked_bar, 110, 320}));
}

TEST_F(splitter, HiddenPanesGiveTheOtherTheWholeBoxAndExtraChildrenStayPut)
{
    // A hidden pane keeps a zero-length box at the edge away from the other pane, such as {200, 0,
    // 200, 100}; a show value of 0.5 counts as shown, as in the last case.
    struct
    {
        int vertical;
        float show1, show2;
        box_t pane1, pane2;
    } cases[] = {
        {0, 1, 0, {0, 0, 200, 100}, {200, 0, 200, 100}},
        {1, 1, 0, {0, 0, 200, 100}, {0, 100, 200, 100}},
        {0, 0, 1, {0, 0, 0, 100}, {0, 0, 200, 100}},
        {1, 0, 0.5f, {0, 0, 200, 0}, {0, 0, 200, 100}},
    };
    for (const auto& c : cases)
    {
        m_controls.values[k_show1] = c.show1;
        m_controls.values[k_show2] = c.show2;
        // Three leaves are made so the third, 50 x 30, shows that extra children are never given a
        // box.
        make(c.vertical, 3, 70, {0, 0, 200, 100}, k_show1, k_show2);
        EXPECT_EQ(box_of(m_leaves[0]), c.pane1) << c.vertical << c.show1 << c.show2;
        EXPECT_EQ(box_of(m_leaves[1]), c.pane2) << c.vertical << c.show1 << c.show2;
        EXPECT_EQ(box_of(m_leaves[2]), (box_t{0, 0, 0, 0})) << "a third child is never placed";
    }

    // Neither pane shown: nothing is placed.
    m_controls.values[k_show1] = 0;
    m_controls.values[k_show2] = 0;
    // With both hidden, neither pane gets even a zero-length box; both keep their unplaced zeros.
    make(0, 2, 70, {0, 0, 200, 100}, k_show1, k_show2);
    EXPECT_EQ(box_of(m_leaves[0]), (box_t{0, 0, 0, 0}));
    EXPECT_EQ(box_of(m_leaves[1]), (box_t{0, 0, 0, 0}));
}

TEST_F(splitter, ShowingAPaneThroughItsControlLaysOutAgain)
{
    m_controls.values[k_show2] = 1;
    make(0, 2, 70, {0, 0, 200, 100}, 0, k_show2);
    ASSERT_EQ(box_of(m_leaves[0]), (box_t{0, 0, 70, 100}));
    // Cleared so the check below sees only the bits set by the control change.
    m_splitter->repack_bits = 0;
    // Hiding pane 2 through its control must mark the splitter for a new layout and for new
    // minimum sizes, without any direct call on the splitter.
    m_controls.set_control_value(k_show2, 0);
    EXPECT_EQ(m_splitter->repack_bits & (gui_repack_me | gui_repack_min_w | gui_repack_min_h),
              gui_repack_me | gui_repack_min_w | gui_repack_min_h);
    relayout();
    EXPECT_EQ(box_of(m_leaves[0]), (box_t{0, 0, 200, 100}));
    int w = 0;
    m_splitter->get_minimum_width(w);
    EXPECT_EQ(w, 30) << "pane 2 and the bar no longer count";
}

TEST_F(splitter, MinimumSizesAddAlongTheAxisAndTakeTheLargestAcrossIt)
{
    // Leaves: 30 x 20 and 40 x 25; the second measured as an area so its height follows its width.
    make(0, 0, 50, {0, 0, 200, 100});
    new sized_leaf(m_splitter.get(), 30, 20);
    // This leaf is measured by area: its height is 2000 divided by the width it is offered,
    // rounded up.
    auto* area = new sized_leaf(m_splitter.get(), 40, 0, 2000);
    int w = 0, h = 0;
    m_splitter->get_minimum_width(w);
    m_splitter->get_minimum_height(200, h);
    EXPECT_EQ(w, 30 + 40 + k_side_bar);
    // Pane 2 is offered 200 - 50 - 6 = 144 pixels, so it needs 2143 / 144 = 14 rows, and the
    // larger of 20 and 14 wins.
    EXPECT_EQ(h, std::max(20, (2000 + (200 - 50 - k_side_bar) - 1) / (200 - 50 - k_side_bar)));
    // The leaf's cached minimum height is invalidated so the new split leads to a fresh
    // measurement.
    area->inval_repack(gui_repack_min_h);
    m_controls.values[k_split] = 180; // pane 2 left with 14 pixels
    m_splitter->get_minimum_height(200, h);
    // 200 - 180 - 6 leaves pane 2 14 pixels: 2013 / 14 = 143, now far above pane 1's 20.
    EXPECT_EQ(h, (2000 + 13) / 14);

    make(1, 0, 50, {0, 0, 200, 100});
    new sized_leaf(m_splitter.get(), 30, 20);
    new sized_leaf(m_splitter.get(), 40, 25);
    m_splitter->get_minimum_width(w);
    m_splitter->get_minimum_height(200, h);
    EXPECT_EQ(w, 40);
    // Stacked: the widths take the larger of 30 and 40, and the heights add 20 + 25 plus the
    // 4-pixel bar, so 49.
    EXPECT_EQ(h, 20 + 25 + k_stacked_bar);

    // One child: measured and placed alone, no bar.
    make(0, 1, 50, {0, 0, 200, 100});
    m_splitter->get_minimum_width(w);
    m_splitter->get_minimum_height(200, h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(box_of(m_leaves.back()), (box_t{0, 0, 200, 100}));
}

TEST_F(splitter, BarZoneReachesThreePixelsBeyondEachSideOfTheBar)
{
    // Bar from 10 + 100 to 10 + 106: the zone is 107 to 119 inclusive along the axis.
    const int lo = 10 + 100 - 3;
    for (int vertical : {0, 1})
    {
        const int bar = vertical ? k_stacked_bar : k_side_bar;
        // The zone's upper end is inclusive: 119 for the 6-pixel bar, 117 for the 4-pixel one, and
        // half a pixel past it is already outside.
        const int zone_hi = 10 + 100 + bar + 3;
        make(vertical, 2, 100, {10, 10, 400, 400});
        const int expected_cursor = vertical ? 23 : 24;
        struct
        {
            float at;
            bool inside;
        } cases[] = {{float(lo - 1), false},         {float(lo), true},
                     {float(lo) + 0.5f, true},       {float(zone_hi), true},
                     {float(zone_hi) + 0.5f, false}, {float(zone_hi + 1), false}};
        for (const auto& c : cases)
        {
            const float x = vertical ? 200.0f : c.at;
            const float y = vertical ? c.at : 200.0f;
            int cursor = -1;
            // Outside the zone the splitter must not answer and the cursor stays at -1.
            gui_widget* answered = m_splitter->try_cursor_recursive(x, y, &cursor);
            EXPECT_EQ(answered == m_splitter.get(), c.inside) << vertical << " at " << c.at;
            EXPECT_EQ(cursor, c.inside ? expected_cursor : -1) << vertical << " at " << c.at;
            std::vector<gui_widget*> hits;
            // Inside the zone only the splitter is offered, so a click there never reaches a pane;
            // outside, the splitter comes last.
            m_splitter->get_all_click_eligible_widgets_recursive(x, y, 0, 1, hits);
            if (c.inside)
                EXPECT_EQ(hits, std::vector<gui_widget*>{m_splitter.get()}) << "the panes are not offered";
            else
                EXPECT_EQ(hits.back(), m_splitter.get());
            EXPECT_EQ(m_splitter->click_down(x, y, 0, 1) == gui_ate_it, c.inside)
                << vertical << " at " << c.at;
            // A click in the zone starts a drag; click_cancel ends it so each case starts idle.
            EXPECT_EQ(m_splitter->dragging, c.inside ? 1 : 0);
            m_splitter->click_cancel(0);
        }
    }
    // The right and top edges of the box are outside, even while dragging anywhere in it.
    for (int vertical : {0, 1})
    {
        make(vertical, 2, 100, {10, 10, 400, 400});
        // Dragging is forced on so that the check covers the edges even during a drag.
        m_splitter->dragging = 1;
        // The points lie on the top edge, y = 400, and on the right edge, x = 400, of the box {10,
        // 10, 400, 400}.
        for (const auto& edge : {std::array<float, 2>{300, 400}, std::array<float, 2>{400, 300}})
        {
            int cursor = -1;
            EXPECT_EQ(m_splitter->try_cursor_recursive(edge[0], edge[1], &cursor), nullptr) << vertical;
            std::vector<gui_widget*> hits;
            m_splitter->get_all_click_eligible_widgets_recursive(edge[0], edge[1], 0, 1, hits);
            EXPECT_GT(hits.size(), 1u) << "on the edge the pane under it is offered too";
        }
        int cursor = -1;
        // While dragging, a point far from the bar but inside the box still gets the splitter's
        // cursor.
        EXPECT_EQ(m_splitter->try_cursor_recursive(399, 399, &cursor), m_splitter.get());
        EXPECT_EQ(cursor, vertical ? 23 : 24);
    }
}

TEST_F(splitter, DragMovesTheBarByThePointerWithinTheLimits)
{
    make(0, 2, 100, {10, 0, 310, 100});
    m_splitter->set_limits(50, 999999, 100, 999999); // split within 50 .. 194
    // The press is 2 pixels into the bar, and that offset is kept so the bar does not jump under
    // the pointer during the drag.
    ASSERT_EQ(m_splitter->click_down(10 + 100 + 2, 50, 0, 1), gui_ate_it);
    EXPECT_FLOAT_EQ(m_splitter->grab_offset, 2.0f);
    struct
    {
        float x;
        float split;
    } steps[] = {{10 + 130 + 2.5f, 130.5f}, {10 + 400, 194}, {10 + 20, 50}, {10 + 150 + 2, 150}};
    for (const auto& s : steps)
    {
        EXPECT_EQ(m_splitter->click_drag(s.x, 50, 0), gui_ate_it);
        EXPECT_FLOAT_EQ(m_controls.values[k_split], s.split) << s.x;
        relayout();
        EXPECT_EQ(box_of(m_leaves[0])[2], 10 + int(s.split)) << s.x;
        EXPECT_EQ(box_of(m_leaves[1])[0], 10 + int(s.split) + k_side_bar) << s.x;
    }
    // Released at 172, the bar moves once more to 172 - 10 - 2 = 160 and the drag ends.
    m_splitter->click_up(10 + 160 + 2, 50, 0);
    EXPECT_FLOAT_EQ(m_controls.values[k_split], 160.0f) << "the release is the last drag";
    EXPECT_EQ(m_splitter->dragging, 0);
    m_controls.writes.clear();
    // A drag with no press still reports it ate the event but changes nothing.
    EXPECT_EQ(m_splitter->click_drag(10 + 60, 50, 0), gui_ate_it);
    EXPECT_TRUE(m_controls.writes.empty()) << "a drag after the release moves nothing";
}

TEST_F(splitter, DoubleClickSwapsWithTheRememberedPosition)
{
    make(0, 2, 150, {0, 0, 300, 100});
    // A double click on the bar (150 to 156) swaps the split with the remembered one, which starts
    // at 0, and starts no drag.
    EXPECT_EQ(m_splitter->click_down(152, 50, 0, 2), gui_ate_it);
    EXPECT_EQ(m_splitter->dragging, 0);
    EXPECT_FLOAT_EQ(m_controls.values[k_split], 0.0f) << "the first swap brings in 0";
    EXPECT_FLOAT_EQ(m_splitter->remembered_split, 150.0f);
    relayout();
    EXPECT_EQ(box_of(m_leaves[0]), (box_t{0, 0, 0, 100})) << "pane 1 collapses within the default limits";
    // The bar now spans 0 to 6, so x = 2 is on it and swaps 150 back in.
    EXPECT_EQ(m_splitter->click_down(2, 50, 0, 2), gui_ate_it);
    EXPECT_FLOAT_EQ(m_controls.values[k_split], 150.0f);
    EXPECT_FLOAT_EQ(m_splitter->remembered_split, 0.0f);

    // With limits the swapped-in position is clamped at the next layout.
    m_splitter->set_limits(40, 999999, 0, 999999);
    // A triple click swaps as well; the 0 brought in is only raised to pane 1's minimum of 40 by
    // the layout that follows.
    EXPECT_EQ(m_splitter->click_down(152, 50, 0, 3), gui_ate_it);
    relayout();
    EXPECT_FLOAT_EQ(m_controls.values[k_split], 40.0f);
    EXPECT_EQ(box_of(m_leaves[0]), (box_t{0, 0, 40, 100}));
}

TEST_F(splitter, OnlyTwoShownPanesMakeTheBarClickableAndDrawn)
{
    m_controls.values[k_show2] = 1;
    // Pane 1 has no show control, id 0, yet counts as shown: the single bar draw depends on it.
    make(0, 2, 100, {0, 0, 300, 100}, 0, k_show2);
    restart_recording();
    m_splitter->draw(&m_dc, m_box.data(), m_box.data());
    auto draws = recorded_draws();
    ASSERT_EQ(draws.size(), 1u);
    // The side-by-side bar picture starts at the split, 100, and stretches over the full height
    // from 0 to 100.
    EXPECT_EQ(draws[0].points(),
              layout_points("sv.png", 100, 0, 100, 100, 0, 0, 1, 1, pos_start, pos_stretch));
    const std::set<std::array<float, 4>> points = draws[0].points();
    float left = 1e9f, right = -1e9f;
    for (const auto& p : points)
    {
        left = std::min(left, p[0]);
        right = std::max(right, p[0]);
    }
    EXPECT_FLOAT_EQ(left, 100.0f);
    EXPECT_FLOAT_EQ(right, 100.0f + k_side_bar) << "the picture's own width from the bar position";

    // With pane 2 hidden the bar is neither drawn nor clickable, and the cursor is left at -1.
    m_controls.set_control_value(k_show2, 0);
    relayout();
    restart_recording();
    m_splitter->draw(&m_dc, m_box.data(), m_box.data());
    EXPECT_TRUE(recorded_draws().empty());
    EXPECT_EQ(m_splitter->click_down(101, 50, 0, 1), gui_pass_it_up);
    EXPECT_EQ(m_splitter->dragging, 0);
    int cursor = -1;
    m_splitter->try_cursor_recursive(101, 50, &cursor);
    EXPECT_EQ(cursor, -1);

    // Stacked: the "splitter_h" picture across the whole width at the bar's height.
    make(1, 2, 30, {0, 0, 300, 100});
    restart_recording();
    m_splitter->draw(&m_dc, m_box.data(), m_box.data());
    draws = recorded_draws();
    ASSERT_EQ(draws.size(), 1u);
    // Stacked, the picture stretches across the full 300 width and starts at the split height, 30.
    EXPECT_EQ(draws[0].points(), layout_points("sh.png", 0, 30, 300, 30, 0, 0, 1, 1, pos_stretch, pos_start));
}

} // namespace
