// labels: unit
// The slider against pictures of chosen sizes: its minimum sizes, where the track and the thumb lie for a
// value, the value a drag of the held thumb gives, which presses it takes, swipes across its axis handed
// up, what it draws, and the detents of the wrapper with steps of 1 and below 1 and negative values.
#include "core/GUI/GUI_slider.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{

// One value per id with limits, counting the edits and remembering every write.
class counting_controls : public gui_controls_provider
{
public:
    explicit counting_controls(bool* gone = nullptr) : m_gone(gone) {}
    ~counting_controls() override
    {
        if (m_gone)
            *m_gone = true;
    }
    void get_control_limits(int, float& min, float& max) override
    {
        min = low;
        max = high;
    }
    float get_control_value(int id) override { return values[id]; }
    void set_control_value(int id, float v) override
    {
        values[id] = v;
        writes.push_back(v);
    }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override { ++begins; }
    void end_control_edit(int) override { ++ends; }
    void control_subscribe(int, UTL_listener*, long, long) override {}

    float low = 0, high = 10;
    std::map<int, float> values;
    std::vector<float> writes;
    int begins = 0, ends = 0;

private:
    bool* m_gone;
};

std::vector<int> box_of(const int* b)
{
    return {b[0], b[1], b[2], b[3]};
}

// Thumb sheet 20 x 24 (two rows of 12), track and fill 40 x 6.
class sliders : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        sheet("thumb.png", 20, 24);
        sheet("track.png", 40, 6);
        sheet("fill.png", 40, 6);
    }
    // A horizontal slider over (0, 0, 200, 30) with inset 0.4: the track runs from 8 to 192 and from 12 to
    // 18; the thumb's left edge travels from 0 to 180.
    gui_slider* horizontal(bool swipes = false)
    {
        auto* s = new gui_slider(5, &m_values, "thumb.png", "track.png", "fill.png", false, 100, 0.4f, swipes,
                                 nullptr, false);
        s->set_bounds(0, 0, 200, 30);
        m_owned.emplace_back(s);
        return s;
    }
    // A vertical one over (0, 0, 40, 200): rows of 12 along y, the track from 4 (4.8 truncated) to 195 and,
    // its picture 40 wide, 0 to 40 across; the thumb's bottom travels from -0.8 to 187.8.
    gui_slider* vertical(bool swipes = false)
    {
        auto* s = new gui_slider(6, &m_values, "thumb.png", "track.png", "", true, 100, 0.4f, swipes, nullptr,
                                 false);
        s->set_bounds(0, 0, 40, 200);
        m_owned.emplace_back(s);
        return s;
    }
    counting_controls m_values;
    std::vector<std::unique_ptr<gui_slider>> m_owned;
};

TEST_F(sliders, MinimumSizesFollowTheThumbTheTrackAndTheShortestTravel)
{
    const struct
    {
        bool vertical;
        float min_length, inset;
        const char* track;
        int width, height;
    } cases[] = {
        {false, 100, 0.4f, "track.png", 116, 12}, // 100 + 2 * 0.4 * 20; the thumb row's 12 over the track's 6
        {false, 5, 0.4f, "track.png", 36, 12},    // the thumb's own 20 beats 5
        {false, 100, 0, "", 100, 12},
        {true, 100, 0.4f, "track.png", 40, 109}, // the track's 40 across; 100 + 2 * 0.4 * 12 = 109.6
        {true, 3, 0.5f, "", 20, 24},             // the thumb's 20 across; 12 + 12 along
    };
    for (const auto& c : cases)
    {
        gui_slider s(1, &m_values, "thumb.png", c.track, "", c.vertical, c.min_length, c.inset, false,
                     nullptr, false);
        int w = 0, h = 0;
        s.minimum_width(w);
        s.minimum_height(w, h);
        EXPECT_EQ(w, c.width) << c.vertical << " " << c.min_length;
        EXPECT_EQ(h, c.height) << c.vertical << " " << c.min_length;
    }
    gui_slider bare(1, &m_values, "", "", "", false, 50, 0.4f, false, nullptr, false);
    int w = 0, h = 0;
    bare.minimum_width(w);
    bare.minimum_height(w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 0);
}

TEST_F(sliders, TheThumbSitsWhereTheValueLiesBetweenTheLimits)
{
    gui_slider* h = horizontal();
    int track[4];
    h->get_track_bounds(track);
    EXPECT_EQ(box_of(track), (std::vector<int>{8, 12, 192, 18}));
    const struct
    {
        float low, high, value;
        int left;
    } cases[] = {
        {0, 10, 0, 0},
        {0, 10, 5, 90},
        {0, 10, 10, 180},
        {0, 10, -3, 0},
        {0, 10, 15, 180},
        {4, 4, 4, 90},
        {10, 0, 2.5f, 135}, // limits in reverse order: 180 * (2.5 - 10)
                            // / (0 - 10)
        {10, 0, -5, 180},
        {-1, 1, 0.5f, 135},
    };
    for (const auto& c : cases)
    {
        m_values.low = c.low, m_values.high = c.high, m_values.values[5] = c.value;
        int thumb[4];
        h->get_thumb_bounds(thumb);
        // The row of 12 centred on the track's middle (15): 9 to 21.
        EXPECT_EQ(box_of(thumb), (std::vector<int>{c.left, 9, c.left + 20, 21}))
            << c.low << ".." << c.high << " at " << c.value;
    }

    gui_slider* v = vertical();
    v->get_track_bounds(track);
    EXPECT_EQ(box_of(track), (std::vector<int>{0, 4, 40, 195}));
    m_values.low = 0, m_values.high = 10;
    for (const auto& c : {std::pair<float, int>{0, 0}, {10, 187}, {5, 93}})
    {
        // lo = 4 - 4.8, hi = 195 - 7.2: the bottom edge truncated towards zero.
        m_values.values[6] = c.first;
        int thumb[4];
        v->get_thumb_bounds(thumb);
        EXPECT_EQ(box_of(thumb), (std::vector<int>{10, c.second, 30, c.second + 12})) << c.first;
    }
}

TEST_F(sliders, OnlyAPressOnTheThumbGrabsItAndTheDragFollowsThePointerWithinTheLimits)
{
    gui_slider* h = horizontal();
    m_values.values[5] = 5; // thumb 90..110
    EXPECT_EQ(h->click_down(40, 15, 0, 1), gui_pass_it_up) << "the track is not the thumb";
    EXPECT_EQ(h->click_down(95, 22, 0, 1), gui_pass_it_up) << "above the thumb";
    EXPECT_EQ(m_values.begins, 0);
    EXPECT_FLOAT_EQ(m_values.values[5], 5) << "no jump to the press";

    ASSERT_EQ(h->click_down(95, 15, 0, 1), gui_ate_it);
    EXPECT_TRUE(h->thumb_pressed);
    EXPECT_FLOAT_EQ(h->grab_offset, 5);
    EXPECT_EQ(m_values.begins, 1);
    const struct
    {
        float x, value;
    } drags[] = {{140, 7.5f}, {400, 10}, {-100, 0}, {50, 2.5f}, {95, 5}};
    for (const auto& d : drags)
    {
        EXPECT_EQ(h->click_drag(d.x, 15, 0), gui_ate_it);
        EXPECT_FLOAT_EQ(m_values.values[5], d.value) << d.x;
    }
    h->click_up(95, 15, 0);
    EXPECT_EQ(m_values.ends, 1);
    EXPECT_FALSE(h->thumb_pressed);
    EXPECT_FLOAT_EQ(h->grab_offset, 0);
    h->click_cancel(0);
    EXPECT_EQ(m_values.ends, 1) << "an edit ends once";

    // Equal limits: no thumb to hold.
    m_values.low = m_values.high = 3;
    EXPECT_EQ(h->click_down(100, 15, 0, 1), gui_pass_it_up);
    EXPECT_EQ(m_values.begins, 1);

    // Vertically the pointer's y counts, from the thumb's bottom.
    m_values.low = 0, m_values.high = 10, m_values.values[6] = 0; // thumb 0..12 up, 10..30 across
    gui_slider* v = vertical();
    ASSERT_EQ(v->click_down(20, 6, 0, 1), gui_ate_it);
    // The travel runs from -0.8 to 187.8: a tenth of it above its start is the value 1.
    v->click_drag(20, 6 - 0.8f + 18.86f, 0);
    EXPECT_NEAR(m_values.values[6], 1.0f, 1e-4f);
    v->click_cancel(0);
    EXPECT_EQ(m_values.ends, 2);
}

TEST_F(sliders, ASwipeAcrossTheAxisIsHandedUpAndEndsTheEdit)
{
    const struct
    {
        bool vertical;
        float degrees_off_axis;
        bool follows;
    } cases[] = {{false, 10, true}, {false, 30, false}, {true, 10, true}, {true, 30, false}};
    for (const auto& c : cases)
    {
        m_values.values.clear();
        m_values.writes.clear();
        m_values.begins = m_values.ends = 0;
        gui_slider* s = c.vertical ? vertical(true) : horizontal(true);
        int thumb[4];
        s->get_thumb_bounds(thumb);
        const float x0 = float(thumb[0] + thumb[2]) / 2, y0 = float(thumb[1] + thumb[3]) / 2;
        xtim.sim_elapsed = 10;
        ASSERT_EQ(s->click_down(x0, y0, 0, 1), gui_ate_it);
        xtim.sim_elapsed = 10.5f;
        EXPECT_EQ(s->click_drag(x0 + 2, y0 + 2, 0), gui_ate_it) << "not a swipe yet";
        EXPECT_TRUE(m_values.writes.empty());
        const float off = c.degrees_off_axis * 3.14159265f / 180;
        const float along = 40 * std::cos(off), across = 40 * std::sin(off);
        const float x = x0 + (c.vertical ? across : along), y = y0 + (c.vertical ? along : across);
        const gui_event_result r = s->click_drag(x, y, 0);
        if (c.follows)
        {
            EXPECT_EQ(r, gui_ate_it);
            ASSERT_EQ(m_values.writes.size(), 1u);
            EXPECT_GT(m_values.writes[0], 0);
            EXPECT_TRUE(s->thumb_pressed);
            EXPECT_EQ(m_values.ends, 0);
            s->click_up(x, y, 0);
        }
        else
        {
            EXPECT_EQ(r, gui_pass_it_up) << c.vertical << " " << c.degrees_off_axis;
            EXPECT_TRUE(m_values.writes.empty());
            EXPECT_FALSE(s->thumb_pressed);
            EXPECT_FALSE(s->swipe_detector.swipe);
            EXPECT_EQ(m_values.ends, 1) << "given up: the edit ends with it";
            s->click_up(x, y, 0);
        }
        EXPECT_EQ(m_values.begins, 1);
        EXPECT_EQ(m_values.ends, 1) << "exactly once";
    }
}

TEST_F(sliders, DrawsTheTrackTheFillUpToTheThumbsCentreAndTheThumbsRow)
{
    gui_slider* h = horizontal();
    m_values.values[5] = 5; // thumb 90..110, centre 100
    const int box[4] = {0, 0, 200, 30};
    for (bool held : {false, true})
    {
        restart_recording();
        h->thumb_pressed = held;
        h->draw(&m_dc, box, box);
        const auto draws = recorded_draws();
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(draws[0].points(),
                  layout_points("track.png", 8, 12, 192, 18, 0, 0, 1, 1, pos_stretch, pos_center));
        EXPECT_EQ(draws[1].points(),
                  layout_points("fill.png", 8, 12, 100, 18, 0, 0, 1, 1, pos_stretch, pos_center));
        EXPECT_EQ(draws[2].points(),
                  layout_points("thumb.png", 90, 9, 110, 21, 0, held ? 1 : 0, 1, 2, pos_center, pos_center));
    }
    // Equal limits: the track and the fill, no thumb.
    m_values.low = m_values.high = 1;
    restart_recording();
    h->draw(&m_dc, box, box);
    EXPECT_EQ(recorded_draws().size(), 2u);
}

// At or below its minimum the slider has nothing to fill: the fill's capped picture must not show as a stub
// around the thumb's centre, and the thumb still sits at the track's start.
TEST_F(sliders, AValueAtOrBelowTheMinimumDrawsNoFill)
{
    gui_slider* h = horizontal();
    const int box[4] = {0, 0, 200, 30};
    for (float value : {0.0f, -3.0f})
    {
        m_values.values[5] = value;
        restart_recording();
        h->draw(&m_dc, box, box);
        const auto draws = recorded_draws();
        ASSERT_EQ(draws.size(), 2u) << value;
        EXPECT_EQ(draws[0].points(),
                  layout_points("track.png", 8, 12, 192, 18, 0, 0, 1, 1, pos_stretch, pos_center));
        EXPECT_EQ(draws[1].points(),
                  layout_points("thumb.png", 0, 9, 20, 21, 0, 0, 1, 2, pos_center, pos_center));
    }
    // Just above the minimum the fill is back.
    m_values.values[5] = 0.5f;
    restart_recording();
    h->draw(&m_dc, box, box);
    EXPECT_EQ(recorded_draws().size(), 3u);
}

TEST_F(sliders, TheDragCursorShowsOverTheThumbOnlyWhileThePointerIsThere)
{
    gui_slider* h = horizontal();
    m_values.values[5] = 5; // thumb 90..110, 9..21
    const struct
    {
        float x, y;    // the point asked about
        float mouse_x; // where the shell's pointer is
        bool eaten;
    } cases[] = {{100, 15, 100, true},  {90, 9, 90, true},   {110, 21, 110, true},
                 {111, 15, 111, false}, {40, 15, 40, false}, {100, 15, 250, false}};
    for (const auto& c : cases)
    {
        mnw.mouse_x = c.mouse_x, mnw.mouse_y = c.y;
        int cursor = 7;
        EXPECT_EQ(h->cursor_adjust(c.x, c.y, &cursor) == gui_ate_it, c.eaten)
            << c.x << " pointer " << c.mouse_x;
        EXPECT_EQ(cursor, c.eaten ? 19 : 7) << c.x;
    }
}

TEST_F(sliders, DeletesItsProviderOnlyWhenItOwnsIt)
{
    for (bool owns : {false, true})
    {
        bool gone = false;
        auto* provider = new counting_controls(&gone);
        delete new gui_slider(1, provider, "thumb.png", "", "", false, 10, 0, false, nullptr, owns);
        EXPECT_EQ(gone, owns);
        if (!owns)
            delete provider;
    }
}

// The detents, fed as a slider feeds them: an edit of pointer values, then its end.
struct detent_case
{
    const char* name;
    float step;
    float start;
    std::vector<std::pair<float, float>> drags; // pointer value, value shown
    std::vector<float> inner_after;             // the inner value after each drag
    float released_at_inner;
    size_t inner_writes; // by the whole edit, its end included
};

class detents : public ::testing::TestWithParam<detent_case>
{
};

TEST_P(detents, SnapNearADetentTrailWithinAStepAndStoreTheNearestAtTheEnd)
{
    const detent_case& c = GetParam();
    counting_controls inner;
    inner.values[1] = c.start;
    gui_detent_slider_provider_wrapper wrapper(&inner, c.step, c.step / 10);
    EXPECT_FLOAT_EQ(wrapper.get_control_value(1), c.start);
    wrapper.begin_control_edit(1);
    EXPECT_EQ(inner.begins, 1);
    for (size_t i = 0; i < c.drags.size(); ++i)
    {
        wrapper.set_control_value(1, c.drags[i].first);
        EXPECT_NEAR(wrapper.get_control_value(1), c.drags[i].second, 1e-5f) << c.name << " drag " << i;
        EXPECT_NEAR(inner.values[1], c.inner_after[i], 1e-5f) << c.name << " drag " << i;
    }
    wrapper.end_control_edit(1);
    EXPECT_EQ(inner.ends, 1);
    EXPECT_FALSE(wrapper.editing);
    EXPECT_NEAR(inner.values[1], c.released_at_inner, 1e-5f) << c.name;
    EXPECT_NEAR(wrapper.get_control_value(1), c.released_at_inner, 1e-5f) << c.name;
    EXPECT_EQ(inner.writes.size(), c.inner_writes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    steps, detents,
    ::testing::Values(
        // 2.05 snaps to 2; 2.5 shows itself while the inner 2 is within a step of it; the release stores 3.
        detent_case{"whole", 1, 0, {{2.05f, 2}, {2.5f, 2.5f}}, {2, 2}, 3, 2},
        // A quarter step: 0.51 and 0.49 both snap to 0.5 with one write; 0.62 trails; 0.8 is more than a
        // step from 0.5, so the inner value catches up to 0.75; the release keeps 0.75.
        detent_case{"quarter",
                    0.25f,
                    0,
                    {{0.51f, 0.5f}, {0.49f, 0.5f}, {0.62f, 0.62f}, {0.8f, 0.8f}},
                    {0.5f, 0.5f, 0.5f, 0.75f},
                    0.75f,
                    2},
        // Negative values: -2.04 is the detent -2 already held (no write); -2.5 rounds away from zero.
        detent_case{"negative", 1, -2, {{-2.04f, -2}, {-2.5f, -2.5f}}, {-2, -2}, -3, 1},
        // Tenths below zero: -0.305 lies within a hundredth of -0.3 and snaps; -0.37 trails; -0.72 is more
        // than a step away, so the inner value catches up to -0.7, which the release keeps.
        detent_case{"tenths",
                    0.1f,
                    0,
                    {{-0.305f, -0.3f}, {-0.37f, -0.37f}, {-0.72f, -0.72f}},
                    {-0.3f, -0.3f, -0.7f},
                    -0.7f,
                    2}),
    [](const ::testing::TestParamInfo<detent_case>& param) { return std::string(param.param.name); });

TEST(detent_wrapper, OutsideAnEditValuesLandOnDetentsAndAStepOfZeroPassesThemThrough)
{
    const struct
    {
        float step, value, stored;
    } cases[] = {{1, 2.4f, 2},        {1, -1.5f, -2},  {0.25f, 0.3f, 0.25f}, {0.25f, -0.13f, -0.25f},
                 {0, 1.234f, 1.234f}, {-1, 0.7f, 0.7f}};
    for (const auto& c : cases)
    {
        counting_controls inner;
        inner.values[1] = 100;
        gui_detent_slider_provider_wrapper wrapper(&inner, c.step, c.step / 10);
        wrapper.set_control_value(1, c.value);
        EXPECT_FLOAT_EQ(inner.values[1], c.stored) << c.step << " " << c.value;
        EXPECT_FLOAT_EQ(wrapper.edit_value, c.stored);
        wrapper.set_control_value(1, c.value);
        EXPECT_EQ(inner.writes.size(), 1u) << "the detent already held is not written again";
    }
    // Limits, enabling and subscriptions are the inner provider's.
    counting_controls inner;
    inner.low = -4, inner.high = 9;
    gui_detent_slider_provider_wrapper wrapper(&inner, 1, 0.1f);
    float lo = 0, hi = 0;
    wrapper.get_control_limits(1, lo, hi);
    EXPECT_EQ(lo, -4);
    EXPECT_EQ(hi, 9);
}

TEST_F(sliders, ADetentSliderDraggedThroughTwoPointOhFiveShowsTwoAndReleasedAtTwoAndAHalfStoresThree)
{
    counting_controls inner;
    inner.values[7] = 0;
    gui_slider s(7, new gui_detent_slider_provider_wrapper(&inner, 1, 0.1f), "thumb.png", "track.png", "",
                 false, 100, 0.4f, false, nullptr, true);
    s.set_bounds(0, 0, 200, 30); // limits 0..10: a value is 18 pixels of the thumb's left edge
    ASSERT_EQ(s.click_down(5, 15, 0, 1), gui_ate_it);
    s.click_drag(5 + 2.05f * 18, 15, 0);
    int thumb[4];
    s.get_thumb_bounds(thumb);
    EXPECT_EQ(thumb[0], 36) << "shown at 2";
    EXPECT_FLOAT_EQ(inner.values[7], 2);
    s.click_drag(5 + 2.5f * 18, 15, 0);
    s.get_thumb_bounds(thumb);
    EXPECT_EQ(thumb[0], 45) << "shown at 2.5";
    EXPECT_FLOAT_EQ(inner.values[7], 2);
    s.click_up(5 + 2.5f * 18, 15, 0);
    EXPECT_FLOAT_EQ(inner.values[7], 3);
    EXPECT_EQ(inner.begins, 1);
    EXPECT_EQ(inner.ends, 1);
}

} // namespace
