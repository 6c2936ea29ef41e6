// labels: unit
// The switcher on a stepped frame clock: the shown child from the control value, children side by side at
// whole pixels, drags within a fifth of a page past either end, the choice on release by distance or fling,
// the glide to the chosen child frame by frame (never past it on a long frame), and presses it leaves to its
// parent.
#include "core/GUI/GUI_switcher.h"

#include "core/GUI/GUI_small_widgets.h"
#include "core/thread/qtim.h"
#include "tests/gui/content_widgets_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using box_t = std::array<int, 4>;
// The control id whose value names the shown page's id; a release that turns the page writes the
// chosen page's id here.
constexpr int k_id = 77;

// A switcher 300 wide over `pages` spacers with ids 10, 20, 30, ..., showing the page of id `shown`.
class switcher_page : public testing::Test
{
protected:
    // Builds a fresh switcher showing the page whose id equals `shown`. The spacers are 40, 50, 60
    // ... wide and 90, 80, 70 ... tall, so with three pages the widest is 60 and the tallest 90.
    // Layout repeats until no repack is pending, capped at 2000 passes.
    void make(int pages, int shown, bool swipable)
    {
        m_controls.values[k_id] = float(shown);
        m_switcher = std::make_unique<gui_switcher>(k_id, &m_controls, nullptr, swipable);
        for (int k = 0; k < pages; ++k)
        {
            auto* page = new gui_spacer(40 + 10 * k, 90 - 10 * k, m_switcher.get());
            page->setID(10 * (k + 1));
        }
        layout();
        // Settle before the test moves anything.
        for (int i = 0; i < 2000 && m_switcher->repack_bits != 0; ++i)
            layout();
    }
    void layout()
    {
        // One page is 300 pixels wide, from x 100 to 400. A switcher position of p pages therefore
        // shifts each child by 300 pixels per page.
        const int box[4] = {100, 0, 400, 50};
        gui_repack_recursive(m_switcher.get(), box, nullptr);
    }
    // Presses at x = 250 and drags by `steps`, one event each.
    void drag(const std::vector<float>& steps)
    {
        // The press lands in the middle of the box, and each step is one separate drag event.
        float x = 250;
        ASSERT_EQ(m_switcher->click_down(x, 20, 0, 1), gui_ate_it);
        for (float s : steps)
        {
            x += s;
            EXPECT_EQ(m_switcher->click_drag(x, 20, 0), gui_ate_it);
        }
        // The release comes at the last dragged x, and its result is not checked.
        m_switcher->click_up(x, 20, 0);
    }
    void TearDown() override
    {
        m_switcher.reset();
        // Glide tests change the shared frame clock `xtim`, so it is put back to 0.02 after each
        // test. The switcher is destroyed first.
        xtim.frame_time = 0.02f;
    }

    recording_controls m_controls;
    std::unique_ptr<gui_switcher> m_switcher;
};

// Gives `count` equal steps and then a final step. For example, repeated(50, -3, -1) adds up to
// -151 px, just past half a page.
std::vector<float> repeated(int count, float step, float last)
{
    std::vector<float> steps(size_t(count), step);
    steps.push_back(last);
    return steps;
}

TEST_F(switcher_page, ChildrenLieSideBySideWithTheShownOneInPlace)
{
    make(3, 20, false);
    EXPECT_EQ(m_switcher->get_current_child(), 1);
    EXPECT_EQ(m_switcher->flags, 0);
    for (int k = 0; k < 3; ++k)
    {
        const gui_widget* page = m_switcher->get_nth_child(k);
        // The shown child 1 sits in place at offset 0. Child 0 sits one page to the left (x -200
        // to 100), and child 2 one page to the right (x 400 to 700).
        const int o = (k - 1) * 300;
        EXPECT_EQ((box_t{page->bounds[0], page->bounds[1], page->bounds[2], page->bounds[3]}),
                  (box_t{100 + o, 0, 400 + o, 50}))
            << k;
    }
    int w = 0, h = 0;
    m_switcher->minimum_width(w);
    m_switcher->minimum_height(300, h);
    EXPECT_EQ(w, 60) << "the widest page";
    EXPECT_EQ(h, 90) << "the tallest page";

    // A value no page carries puts the shown page past the last: none is in place.
    m_controls.set_control_value(k_id, 99);
    // No page carries 99, so the current child is 3, the page count. Each child k then lies (k -
    // 3) pages to the left; child 2 starts at x -200.
    EXPECT_EQ(m_switcher->get_current_child(), 3);
    layout();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m_switcher->get_nth_child(k)->bounds[0], 100 + (k - 3) * 300) << k;
}

TEST_F(switcher_page, WithoutChildrenItMeasuresNothingAndIgnoresReleases)
{
    make(0, 10, true);
    EXPECT_EQ(m_switcher->get_current_child(), 0);
    int w = -1, h = -1;
    m_switcher->minimum_width(w);
    m_switcher->minimum_height(100, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    drag(repeated(10, -20, -20));
    EXPECT_TRUE(m_controls.writes.empty());
    EXPECT_EQ(m_switcher->tracking, 0);
}

struct release_case
{
    const char* what;
    int shown;
    std::vector<float> steps;
    int chosen; // the id written, 0 for none
};

TEST_F(switcher_page, ReleasePicksANeighbourByDistanceOrFling)
{
    // Totals: 30 × -3 = -90 springs back. -151 passes half of 300, while -149 does not. The flicks
    // end on a larger step: 17 × -3 - 10 = -61 is past a fifth of a page (60), but -59 is not.
    const release_case cases[] = {
        {"slow 90 px left springs back", 20, repeated(29, -3, -3), 0},
        {"slow 151 px left passes half a page", 20, repeated(50, -3, -1), 30},
        {"slow 151 px right passes half a page", 20, repeated(50, 3, 1), 10},
        {"slow 149 px left stays", 20, repeated(49, -3, -2), 0},
        {"flick of 61 px takes a fifth of a page", 20, repeated(17, -3, -10), 30},
        {"flick of 59 px falls short", 20, repeated(16, -3, -11), 0},
        {"flick right from the first page has no neighbour", 10, repeated(5, 3, 12), 0},
        {"slow left from the last page has no neighbour", 30, repeated(60, -3, -1), 0},
        {"a press without a drag changes nothing", 20, {}, 0},
    };
    for (const release_case& c : cases)
    {
        // Clears writes left over from the previous case before a new switcher is built.
        m_controls = recording_controls();
        make(3, c.shown, true);
        const float start = m_switcher->position;
        float moved = 0;
        for (float s : c.steps)
            moved += s;
        drag(c.steps);
        if (c.chosen == 0)
        {
            EXPECT_TRUE(m_controls.writes.empty()) << c.what;
        }
        else
        {
            ASSERT_EQ(m_controls.writes.size(), 1u) << c.what;
            EXPECT_EQ(m_controls.writes[0], (std::pair<int, float>{k_id, float(c.chosen)})) << c.what;
        }
        // Within the ends' slack the position follows the pointer exactly.
        const float followed = start - moved / 300.0f;
        // Moving 300 px left advances the position by one page. From page 1, -151 px gives 1.503.
        // Outside the ends' slack the position stops at the clamp, so only positions within it are
        // compared.
        if (followed >= -0.2f && followed <= 2.2f)
        {
            EXPECT_NEAR(m_switcher->position, followed, 1e-4) << c.what;
        }
        EXPECT_EQ(m_switcher->tracking, 0);
    }
}

TEST_F(switcher_page, DragsStopAFifthOfAPagePastEitherEnd)
{
    make(3, 10, true);
    // 41 steps of 3 px add up to 123 px, which would reach -0.41. The drag stops at -0.2, which is
    // 60 px past the first page.
    drag(repeated(40, 3, 3)); // 123 px to the right of the first page
    EXPECT_GE(m_switcher->position, -0.2f);
    EXPECT_LT(m_switcher->position, -0.19f);

    m_controls = recording_controls();
    make(3, 30, true);
    drag(repeated(40, -3, -3));
    EXPECT_LE(m_switcher->position, 2.2f);
    EXPECT_GT(m_switcher->position, 2.19f);
}

TEST_F(switcher_page, OnlyASwipableSwitcherTakesPressesOfTheFirstButton)
{
    make(2, 10, true);
    // A non-swipable switcher has flags 0 (see the first test).
    EXPECT_EQ(m_switcher->flags, gui_flag_clip_children | gui_flag_accept_handoff);
    // Even a swipable switcher passes up presses of button 1.
    EXPECT_EQ(m_switcher->click_down(200, 10, 1, 1), gui_pass_it_up);
    EXPECT_EQ(m_switcher->tracking, 0);
    make(2, 10, false);
    EXPECT_EQ(m_switcher->click_down(200, 10, 0, 1), gui_pass_it_up);
    EXPECT_EQ(m_switcher->tracking, 0);
}

TEST_F(switcher_page, GlidesToTheNewChildAFractionOfTheGapEachFrame)
{
    make(3, 10, true);
    // At 1/30 s per frame, keep = 1 - 7 × dt ≈ 0.767. From 0 the position goes 0.233, 0.412, ...
    // and snaps to 1 once it is within 0.001, which takes roughly 26 frames.
    xtim.frame_time = 1.0f / 30.0f;
    // Cleared so that the next check sees only the repack raised by the value change.
    m_switcher->repack_bits = 0;
    m_controls.set_control_value(k_id, 20);
    EXPECT_NE(m_switcher->repack_bits & gui_repack_me, 0) << "a changed value lays the switcher out again";
    float expected = 0.0f;
    const float keep = 1.0f - 7.0f / 30.0f; // about 77 % of the gap stays after each frame
    int frames = 0;
    while (m_switcher->repack_bits != 0 && frames < 200)
    {
        layout();
        ++frames;
        expected = std::fabs(expected - 1.0f) >= 0.001f ? keep * expected + (1 - keep) * 1.0f : 1.0f;
        ASSERT_NEAR(m_switcher->position, expected, 1e-5) << "frame " << frames;
        // Children are placed at whole pixels: x = 100 + round((1 - position) × 300).
        EXPECT_EQ(m_switcher->get_nth_child(1)->bounds[0],
                  100 + int(std::roundf((1.0f - m_switcher->position) * 300.0f)));
    }
    EXPECT_EQ(m_switcher->position, 1.0f) << "it ends exactly on the page";
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 200);
    layout();
    EXPECT_EQ(m_switcher->repack_bits, 0) << "once there, nothing is laid out again";
}

TEST_F(switcher_page, ALongFrameEndsTheGlideWithoutOvershooting)
{
    for (float dt : {0.2f, 0.3f, 1.0f})
    {
        m_controls = recording_controls();
        make(3, 10, true);
        // At dt 0.2, 7 × dt = 1.4, so a plain fractional step would carry the position past page
        // 2. The checks require it to stay within 0..2 on every frame and to end exactly on 2.
        xtim.frame_time = dt;
        m_controls.set_control_value(k_id, 30);
        for (int frame = 0; frame < 20; ++frame)
        {
            layout();
            EXPECT_GE(m_switcher->position, 0.0f) << dt;
            EXPECT_LE(m_switcher->position, 2.0f) << dt;
        }
        EXPECT_EQ(m_switcher->position, 2.0f) << dt;
    }
}

TEST_F(switcher_page, ANonSwipableSwitcherJumpsAtOnce)
{
    // Without swiping, a single layout moves the position straight to 2 and puts child 2 at x 100.
    make(3, 10, false);
    m_controls.set_control_value(k_id, 30);
    layout();
    EXPECT_EQ(m_switcher->position, 2.0f);
    EXPECT_EQ(m_switcher->get_nth_child(2)->bounds[0], 100);
}

} // namespace
