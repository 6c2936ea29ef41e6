// labels: unit
// The switch against a thumb picture of a chosen size: its size and thumb travel, where a drag leaves the
// thumb and which value the release writes, taps, cancels, presses off the thumb and the edit bracket.
#include "core/GUI/GUI_switch.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

class value_store : public gui_controls_provider
{
public:
    void get_control_limits(int, float& min, float& max) override
    {
        min = 0;
        max = 1;
    }
    float get_control_value(int id) override { return values[id]; }
    void set_control_value(int id, float value) override
    {
        values[id] = value;
        writes.push_back(id);
    }
    bool is_control_enabled(int id) override { return id != 99; }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    void control_subscribe(int, UTL_listener*, long, long) override {}
    std::map<int, float> values;
    std::vector<int> writes;
};

// A concrete switch records its edit bracket.
class recording_switch : public gui_switch
{
public:
    explicit recording_switch(gui_controls_provider* store)
        : gui_switch("thumb.png", store, 60, nullptr, nullptr)
    {
    }
    void begin_control_edit(int value_id) override { bracket += "b" + std::to_string(value_id); }
    void end_control_edit(int value_id) override { bracket += "e" + std::to_string(value_id); }
    void control_subscribe(int, UTL_listener*, long, long) override {}
    std::string bracket;
};

// The thumb is 20 x 16 (a sheet of two rows); the switch runs from 100 to 160, so the thumb's left edge
// travels from 100 (off) to 140 (on).
class switches : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        sheet("thumb.png", 20, 32);
        m_switch.setID(5);
        m_switch.set_bounds(100, 0, 160, 16);
    }
    int thumb_left()
    {
        int box[4];
        m_switch.get_thumb_bounds(box);
        return box[0];
    }
    value_store m_store;
    recording_switch m_switch{&m_store};
};

TEST_F(switches, MeasuresOneThumbRowAndTravelsTheWholeWidth)
{
    int w = 0, h = 0;
    m_switch.minimum_width(w);
    m_switch.minimum_height(w, h);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 16);
    recording_switch narrow(&m_store);
    narrow.min_length = 10;
    narrow.minimum_width(w);
    EXPECT_EQ(w, 20) << "never narrower than the thumb";

    for (float value : {0.0f, 1.0f, 0.3f, -2.0f})
    {
        m_store.values[5] = value;
        const int expected = value == 0 ? 100 : value == 1 ? 140 : value < 0 ? 100 : 100 + int(40 * value);
        EXPECT_EQ(thumb_left(), expected) << "target value " << value;
    }
}

TEST_F(switches, ReleaseSettlesOnZeroOrOne)
{
    // Press on the thumb 10 pixels in from its left edge, drag by `move`, release.
    const struct
    {
        float start, move;
        float written;
    } cases[] = {
        {0, 20, 1},     // dragged to exactly one half: on
        {0, 19.6f, 0},  // just under one half: off
        {0, 40, 1},     // all the way
        {0, 400, 1},    // past the end: the thumb stops at 1
        {1, -20, 1},    // back to one half from on: still on
        {1, -21, 0},    // just past it: off
        {1, -400, 0},   //
        {0, 0, 0},      // a tap on the thumb writes back what it showed
        {1, 0, 1},      //
        {0.3f, 0, 1},   // any non-zero value shows on and is written back as 1
        {-0.5f, 0, 1},  //
        {0.3f, -30, 0}, //
    };
    for (const auto& c : cases)
    {
        m_store.values[5] = c.start;
        m_store.writes.clear();
        const float press_x = float(thumb_left() == 100 && c.start == 0 ? 110 : 150);
        ASSERT_EQ(m_switch.click_down(press_x, 8, 0, 1), gui_ate_it) << c.start;
        EXPECT_EQ(m_switch.get_control_value(5), c.start == 0 ? 0.0f : 1.0f) << "shown while pressed";
        if (c.move != 0)
            m_switch.click_drag(press_x + c.move, 8, 0);
        EXPECT_EQ(m_store.writes.size(), 0u) << "only the release writes the target";
        m_switch.click_up(press_x + c.move, 8, 0);
        EXPECT_EQ(m_store.values[5], c.written) << "from " << c.start << " moved " << c.move;
        EXPECT_EQ(m_store.writes, std::vector<int>{5});
        EXPECT_EQ(m_switch.handling, 0);
        EXPECT_FALSE(m_switch.thumb_pressed);
        EXPECT_EQ(m_switch.grab_offset, 0);
        EXPECT_EQ(thumb_left(), c.written == 0 ? 100 : 140);
    }
}

TEST_F(switches, TheThumbFollowsADragWithoutTouchingTheTarget)
{
    m_store.values[5] = 0;
    m_switch.click_down(110, 8, 0, 1);
    m_switch.click_drag(130, 8, 0);
    EXPECT_FLOAT_EQ(m_switch.local_value, 0.5f);
    EXPECT_EQ(thumb_left(), 120);
    EXPECT_EQ(m_store.values[5], 0);
    EXPECT_TRUE(m_store.writes.empty());
}

TEST_F(switches, ACancelWritesNothingAndShowsTheTargetAgain)
{
    m_store.values[5] = 0;
    m_switch.click_down(110, 8, 0, 1);
    m_switch.click_drag(145, 8, 0);
    EXPECT_EQ(thumb_left(), 135);
    m_switch.click_cancel(0);
    EXPECT_TRUE(m_store.writes.empty());
    EXPECT_EQ(m_store.values[5], 0);
    EXPECT_EQ(m_switch.handling, 0);
    EXPECT_EQ(thumb_left(), 100);
    EXPECT_EQ(m_switch.bracket, "b5e5");
}

TEST_F(switches, APressOffTheThumbIsPassedUpAndLeavesTheTargetShown)
{
    m_store.values[5] = 0;
    EXPECT_EQ(m_switch.click_down(150, 8, 0, 1), gui_pass_it_up); // the thumb covers 100..120
    EXPECT_EQ(m_switch.handling, 0);
    EXPECT_EQ(m_switch.bracket, "");
    // The application turns the value on meanwhile: the switch shows it.
    m_store.values[5] = 1;
    EXPECT_EQ(m_switch.get_control_value(5), 1);
    EXPECT_EQ(thumb_left(), 140);
}

TEST_F(switches, EachHandledPressIsOneEditOfItsOwnAndTheTargetFollowsTheId)
{
    m_store.values[5] = 0;
    m_switch.click_down(110, 8, 0, 1);
    m_switch.click_drag(150, 8, 0);
    m_switch.click_up(150, 8, 0);
    EXPECT_EQ(m_switch.bracket, "b5e5");
    EXPECT_EQ(m_store.values[5], 1);

    m_switch.setID(7);
    m_store.values[7] = 0;
    m_switch.click_down(110, 8, 0, 1);
    m_switch.click_up(110, 8, 0);
    EXPECT_EQ(m_switch.bracket, "b5e5b7e7");
    EXPECT_EQ(m_store.writes, (std::vector<int>{5, 7}));
    EXPECT_EQ(m_store.values[5], 1) << "the old id is left alone";

    // Limits are the switch's own; enabling is the target's.
    float lo = -1, hi = -1;
    m_switch.get_control_limits(7, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    EXPECT_TRUE(m_switch.is_control_enabled(7));
    EXPECT_FALSE(m_switch.is_control_enabled(99));
}

TEST_F(switches, DrawsTheThumbRowOfItsStateWhereTheValuePutsIt)
{
    const int box[4] = {100, 0, 160, 16};
    m_store.values[5] = 1;
    m_switch.draw(&m_dc, box, box);
    auto draws = recorded_draws();
    ASSERT_EQ(draws.size(), 1u) << "no track, no fill: the thumb alone";
    EXPECT_EQ(draws[0].points(),
              layout_points("thumb.png", 140, 0, 160, 16, 0, 0, 1, 2, pos_center, pos_center));

    restart_recording();
    m_store.values[5] = 0;
    m_switch.click_down(110, 8, 0, 1);
    m_switch.draw(&m_dc, box, box);
    draws = recorded_draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].points(),
              layout_points("thumb.png", 100, 0, 120, 16, 0, 1, 1, 2, pos_center, pos_center));
    m_switch.click_cancel(0);
}

} // namespace
