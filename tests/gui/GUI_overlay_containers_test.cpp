// labels: unit
// The small pass-through containers: the squisher driven by its control value, the placeholder hiding its
// content from id searches, the layering widget, and the window overlay's clamped, centred content.
#include "core/GUI/GUI_overlay_containers.h"
#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_squisher.h"

#include "tests/gui/layout_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Control values by id, each with its own broadcaster.
class value_table : public gui_controls_provider
{
public:
    // Every control shares the fixed range 0 to 1.
    void get_control_limits(int, float& min, float& max) override { min = 0, max = 1; }
    // An id never set reads as 0, since the map's operator[] inserts a zero value.
    float get_control_value(int id) override { return m_values[id]; }
    void set_control_value(int id, float value) override
    {
        m_values[id] = value;
        // Every set broadcasts to that id's listeners, even when the value does not change.
        m_broadcasters[id].BroadcastMessage(0, 0);
    }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    void control_subscribe(int id, UTL_listener* listener, long, long) override
    {
        m_broadcasters[id].AddListener(listener);
    }

private:
    std::map<int, float> m_values;
    std::map<int, UTL_broadcaster> m_broadcasters;
};

// Each case takes percent of total and clamps it between min and max: 200 at 50% is 100, cut to
// 80; 200 at 2.5% is 5, raised to 10; 3 at 50% is 1.5, rounded to 2; with max 5 below min 8 the
// min wins; -1.5 rounds to -2 and 100.5 to 101.
TEST(WindowOverlay, CalculateSize)
{
    struct
    {
        int total;
        float percent;
        int max, min, want;
    } cases[] = {
        {200, 50, 80, 10, 80}, {200, 2.5f, 80, 10, 10}, {3, 50, 100, 0, 2},
        {200, 50, 5, 8, 8},    {-3, 50, 100, -100, -2}, {201, 50, 1000, 0, 101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui_window_overlay::calculate_size(c.total, c.percent, c.max, c.min), c.want)
            << c.total << " " << c.percent << " " << c.max << " " << c.min;
}

// The content is centred in the overlay's own box: a window-sized overlay at the origin and one placed
// elsewhere put it at the same place relative to themselves.
TEST(WindowOverlay, CentresItsClampedContentInItsOwnBox)
{
    for (const box_t& box : {box_t{0, 0, 800, 600}, box_t{100, 50, 900, 650}})
    {
        gui_window_overlay overlay(nullptr, 50, 50, 100, 100, 1000, 1000, "o");
        auto* content = new sized_leaf(&overlay, 10, 10);
        auto* second = new sized_leaf(&overlay, 10, 10);
        lay_out(&overlay, box);
        // Half of 800 x 600 is 400 x 300, centred at offsets 200 and 150 from the box's corner.
        EXPECT_EQ(box_of(content), (box_t{box[0] + 200, box[1] + 150, box[0] + 600, box[1] + 450}));
        // A child after the first keeps an all-zero box.
        EXPECT_EQ(box_of(second), (box_t{0, 0, 0, 0})) << "only the first child is placed";
    }
    // On 301 x 400, 10% gives about 30 and 40, raised to 100 and 120; centring then gives (301 -
    // 100) / 2 = 100.5 and (400 - 120) / 2 = 140.
    gui_window_overlay small(nullptr, 10, 10, 100, 120, 1000, 1000, "o");
    auto* content = new sized_leaf(&small, 33, 44);
    lay_out(&small, {0, 0, 301, 400});
    EXPECT_EQ(box_of(content), (box_t{101, 140, 201, 260})) << "100.5 rounds away from zero";
    int w = 0, h = 0;
    small.get_minimum_width(w);
    small.get_minimum_height(w, h);
    // The overlay's minimum is the content's own 33 x 44, not derived from the percentages.
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 44);
}

// A value strictly between 0 and 1 shows the content both when measuring and when placing.
TEST(Squisher, ShowsItsContentWhileTheValueIsNotZero)
{
    value_table values;
    for (float value : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(value);
        values.set_control_value(42, value);
        gui_squisher squisher(42, nullptr, &values);
        auto* content = new sized_leaf(&squisher, 30, 20);
        int w = -1, h = -1;
        squisher.get_minimum_width(w);
        squisher.get_minimum_height(w, h);
        lay_out(&squisher, {10, 20, 110, 220});
        // At 0 the minimum is 0 x 0 and the content collapses to the box's first corner.
        if (value == 0.0f)
        {
            EXPECT_EQ(w, 0);
            EXPECT_EQ(h, 0);
            EXPECT_EQ(box_of(content), (box_t{10, 20, 10, 20}));
        }
        else
        {
            EXPECT_EQ(w, 30);
            EXPECT_EQ(h, 20);
            EXPECT_EQ(box_of(content), (box_t{10, 20, 110, 220}));
        }
    }
}

TEST(Squisher, TheProvidersBroadcastMarksItAndTheNextPassShowsTheContent)
{
    value_table values;
    // The value is 0 before the squisher exists, so the content starts hidden.
    values.set_control_value(7, 0);
    gui_squisher squisher(7, nullptr, &values);
    auto* content = new sized_leaf(&squisher, 30, 20);
    const box_t box = {0, 0, 100, 100};
    lay_out(&squisher, box);
    int w = -1, h = -1;
    squisher.get_minimum_width(w);
    squisher.get_minimum_height(w, h);
    EXPECT_EQ(w, 0);
    // A layout pass leaves no repack bits set, so any bits seen below come from the broadcast.
    ASSERT_EQ(squisher.repack_bits, 0);
    EXPECT_EQ(box_of(content), (box_t{0, 0, 0, 0}));

    // Setting the value broadcasts to the squisher, which is marked for a repack and both minimum
    // measures.
    values.set_control_value(7, 1);
    EXPECT_EQ(squisher.repack_bits & (gui_repack_me | gui_repack_min_w | gui_repack_min_h),
              gui_repack_me | gui_repack_min_w | gui_repack_min_h);
    lay_out(&squisher, box);
    EXPECT_EQ(box_of(content), box);
    squisher.get_minimum_width(w);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(squisher.debug_name(), "squishing widget");
}

TEST(Squisher, WithoutProviderOrChildrenItStaysEmpty)
{
    // Without a provider the squisher reports no size and collapses its child, whatever the
    // child's size.
    gui_squisher lone(3, nullptr, nullptr);
    auto* content = new sized_leaf(&lone, 30, 20);
    int w = -1;
    lone.get_minimum_width(w);
    EXPECT_EQ(w, 0);
    lay_out(&lone, {5, 6, 50, 60});
    EXPECT_EQ(box_of(content), (box_t{5, 6, 5, 6}));
    value_table values;
    values.set_control_value(4, 1);
    // A value of 1 with no child still measures 0, and laying it out must cope with having nothing
    // to place.
    gui_squisher empty(4, nullptr, &values);
    empty.get_minimum_width(w);
    EXPECT_EQ(w, 0);
    lay_out(&empty, {0, 0, 10, 10});
}

TEST(Placeholder, HidesItsContentFromIdSearches)
{
    gui_widget root(1, nullptr, gui_flag_none);
    auto* placeholder = new gui_wc_placeholder(5, &root);
    auto* inside = new gui_widget(9, placeholder, gui_flag_none);
    EXPECT_EQ(root.findByID(5), placeholder);
    // A search from the root stops at the placeholder, while a search starting inside it still
    // finds the widget itself.
    EXPECT_EQ(root.findByID(9), nullptr);
    EXPECT_EQ(inside->findByID(9), inside);
    EXPECT_EQ(placeholder->debug_name(), "wc placeholder widget");
}

TEST(Placeholder, LendsItsBoxAndMinimumToItsLastChild)
{
    gui_wc_placeholder placeholder(5, nullptr);
    int w = -1;
    placeholder.get_minimum_width(w);
    EXPECT_EQ(w, 0);
    auto* first = new sized_leaf(&placeholder, 80, 80);
    // The third argument makes this leaf's height depend on the offered width: at 60 it is 600 /
    // 60 = 10.
    auto* last = new sized_leaf(&placeholder, 30, 0, 600);
    int h = 0;
    placeholder.get_minimum_width(w);
    // Only the last child counts: the first one's 80 x 80 plays no part in the minimum.
    placeholder.get_minimum_height(60, h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 10);
    lay_out(&placeholder, {1, 2, 3, 4});
    EXPECT_EQ(box_of(last), (box_t{1, 2, 3, 4}));
    // The first child is never placed and keeps an all-zero box.
    EXPECT_EQ(box_of(first), (box_t{0, 0, 0, 0}));
}

TEST(LayeringWidget, StacksEveryChildOverTheWholeBox)
{
    gui_layering_widget layers(nullptr);
    // The constructor sets the flush-layers flag by itself.
    EXPECT_TRUE(layers.flags & gui_flag_flush_layers);
    EXPECT_EQ(layers.debug_name(), "layering widget");
    int w = -1, h = -1;
    layers.get_minimum_width(w);
    EXPECT_EQ(w, 0);
    auto* a = new sized_leaf(&layers, 100, 20);
    auto* b = new sized_leaf(&layers, 50, 80);
    layers.get_minimum_width(w);
    layers.get_minimum_height(w, h);
    // Each axis takes the largest child minimum: widths 100 and 50, heights 20 and 80.
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    lay_out(&layers, {10, 10, 300, 200});
    EXPECT_EQ(box_of(a), (box_t{10, 10, 300, 200}));
    EXPECT_EQ(box_of(b), (box_t{10, 10, 300, 200}));
}
