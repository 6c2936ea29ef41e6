// labels: unit
// The disclosure against a header and a triangle picture of chosen sizes: its measures open and closed,
// the children stacked from the bottom while open and flattened under the header while closed, the open
// state kept in the provider and flipped by a click strictly inside the triangle, the triangle's row for
// each state, and what it draws.
#include "core/GUI/GUI_disclosure.h"

#include "core/OGL/OGL_font_table.h"
#include "tests/gui/content_widgets_fixture.h"
#include "tests/gui/layout_support.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// The triangle is 12 wide and four rows of 10; the header band 17 tall.
const gui_theme k_theme = {"a.png", "a.png", "a.png",   "a.png",  "a.png",
                           "a.png", "a.png", "tri.png", "sv.png", "sh.png"};
constexpr int k_icon_w = 12;
constexpr int k_header_h = 17;
constexpr int k_id = 55;

// Fixture that builds a disclosure section over two fixed-size leaves and records what it draws,
// with its open state kept in `m_controls` under `k_id`.
class disclosure : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        // The triangle sheet is 12 by 40, so the section sees four rows of 10; the header
        // picture's height of 17 becomes the header band's height.
        sheet("tri.png", k_icon_w, 40);
        sheet("hd.png", 40, k_header_h);
    }
    void TearDown() override
    {
        // The section goes first, so it is destroyed while the base fixture's state and
        // `m_controls` are still alive.
        m_section.reset();
        widget_images::TearDown();
    }
    // A section over leaves of minimum sizes 50 x 20 and 70 x 30, open when `value` is not 0.
    gui_disclosure* make(float value, const std::string& title = "Details")
    {
        // The value is stored before the section is built, so the section starts open or closed
        // from it, as `is_open()` in the later tests shows.
        m_controls.values[k_id] = value;
        m_section.reset();
        m_section = std::make_unique<gui_disclosure>(title, "hd.png", bkgnd_stretch_h, k_id, nullptr,
                                                     &k_theme, font_from_enum(gui_font_type(0)), &m_controls);
        // The leaves are made with the section as their parent; the raw pointers are kept only to
        // look up their boxes after layout.
        m_first = new sized_leaf(m_section.get(), 50, 20);
        m_second = new sized_leaf(m_section.get(), 70, 30);
        return m_section.get();
    }
    box_t minimum()
    {
        int w = 0, h = 0;
        m_section->get_minimum_width(w);
        // Height is asked at a width of 200; the area leaf in the open test shows that the height
        // can depend on width.
        m_section->get_minimum_height(200, h);
        return {0, 0, w, h};
    }

    recording_controls m_controls;
    std::unique_ptr<gui_disclosure> m_section;
    sized_leaf* m_first = nullptr;
    sized_leaf* m_second = nullptr;
};

TEST_F(disclosure, ClosedMeasuresItsHeaderAndFlattensItsChildrenUnderIt)
{
    make(0);
    EXPECT_EQ(minimum(), (box_t{0, 0, 0, k_header_h}));
    lay_out(m_section.get(), {10, 0, 210, 80});
    // Closed, both children get zero height, at the header's bottom edge: 80 - 17 = 63.
    EXPECT_EQ(box_of(m_first), (box_t{10, 80 - 17, 210, 80 - 17}));
    EXPECT_EQ(box_of(m_second), (box_t{10, 80 - 17, 210, 80 - 17}));
}

TEST_F(disclosure, OpenStacksChildrenFromTheBottomUp)
{
    make(1);
    // Open, the width is the widest leaf (70) and the height is the header plus both leaves: 17 +
    // 20 + 30 = 67.
    EXPECT_EQ(minimum(), (box_t{0, 0, 70, k_header_h + 20 + 30}));
    // A top of 67 fits exactly and 120 leaves 53 spare; the children keep the same boxes either
    // way, so any spare height goes above them.
    for (int top : {67, 120})
    {
        lay_out(m_section.get(), {10, 0, 210, top});
        EXPECT_EQ(box_of(m_first), (box_t{10, 0, 210, 20})) << top;
        EXPECT_EQ(box_of(m_second), (box_t{10, 20, 210, 50})) << top;
    }
    // Heights follow the width the section is laid out at.
    make(1);
    auto* area = new sized_leaf(m_section.get(), 10, 0, 1000);
    lay_out(m_section.get(), {0, 0, 100, 200});
    // The third leaf sits on the first two (0..20 and 20..50); at a width of 100 its height is
    // 1000 / 100 = 10, so it spans 50..60.
    EXPECT_EQ(box_of(area), (box_t{0, 50, 100, 50 + 1000 / 100}));
}

TEST_F(disclosure, ProviderChangesOpenAndCloseTheSection)
{
    make(0);
    lay_out(m_section.get(), {0, 0, 200, 100});
    // The bits are cleared so that only what the provider's write sets is checked.
    m_section->repack_bits = 0;
    m_controls.set_control_value(k_id, 1);
    EXPECT_EQ(m_section->repack_bits & (gui_repack_me | gui_repack_min_w | gui_repack_min_h),
              gui_repack_me | gui_repack_min_w | gui_repack_min_h);
    // Opening through the provider alone gives the open measure of 17 + 20 + 30 = 67.
    EXPECT_EQ(minimum(), (box_t{0, 0, 70, 67}));
    lay_out(m_section.get(), {0, 0, 200, 100});
    EXPECT_EQ(box_of(m_second), (box_t{0, 20, 200, 50}));
}

TEST_F(disclosure, OnlyAClickStrictlyInsideTheTriangleToggles)
{
    // Box left 10, top 80: the triangle spans x 15 .. 27 and y 63 .. 80, edges excluded.
    struct
    {
        float x, y;
        bool toggles;
    } cases[] = {
        {15, 70, false},   {15.5f, 70, true}, {26.9f, 70, true}, {27, 70, false},  {20, 80, false},
        {20, 79.5f, true}, {20, 63, false},   {20, 63.5f, true}, {100, 70, false}, {20, 30, false},
    };
    for (const auto& c : cases)
    {
        make(1);
        lay_out(m_section.get(), {10, 0, 210, 80});
        m_controls.writes.clear();
        // `pressed` is set to 1 beforehand, so a miss must clear it while a hit leaves it at 1.
        m_section->pressed = 1;
        const gui_event_result r = m_section->click_down(c.x, c.y, 0, 1);
        EXPECT_EQ(r == gui_ate_it, c.toggles) << c.x << ", " << c.y;
        EXPECT_EQ(m_section->pressed, c.toggles ? 1 : 0) << c.x << ", " << c.y;
        EXPECT_EQ(m_controls.writes.size(), c.toggles ? 1u : 0u) << c.x << ", " << c.y;
        // Each case starts open, so a toggle leaves the section closed.
        EXPECT_EQ(m_section->is_open(), !c.toggles);
    }
}

TEST_F(disclosure, AnyNonZeroValueIsOpenAndAClickFlipsIt)
{
    struct
    {
        float value;
        bool open;
        float written;
    } cases[] = {{0, false, 1}, {1, true, 0}, {0.5f, true, 0}, {2, true, 0}, {-1, true, 0}};
    for (const auto& c : cases)
    {
        make(c.value);
        lay_out(m_section.get(), {0, 0, 200, 100});
        EXPECT_EQ(m_section->is_open(), c.open) << c.value;
        // With a box of 0..200 by 0..100, the triangle spans x 5..17 and y 83..100, so (10, 90) is
        // inside it.
        ASSERT_EQ(m_section->click_down(10, 90, 0, 1), gui_ate_it);
        EXPECT_FLOAT_EQ(m_controls.values[k_id], c.written) << c.value;
        EXPECT_NE(m_section->is_open(), c.open) << "one click always changes what is shown";
    }
}

TEST_F(disclosure, TriangleRowFollowsOpenStateAndPressUntilRelease)
{
    make(1);
    lay_out(m_section.get(), {0, 0, 200, 100});
    EXPECT_EQ(m_section->icon_row(), 0);
    // The click flips the state at once: the section is now closed and pressed, which is row 3.
    ASSERT_EQ(m_section->click_down(10, 90, 0, 1), gui_ate_it);
    EXPECT_EQ(m_section->icon_row(), 3) << "closed and pressed";
    // A drag far outside is still eaten, and releasing there keeps the closed state, shown as row
    // 2.
    EXPECT_EQ(m_section->click_drag(100, 10, 0), gui_ate_it);
    m_section->click_up(100, 10, 0);
    EXPECT_EQ(m_section->icon_row(), 2);
    // This click opens the section again; cancelling afterwards clears only the press and leaves
    // it open (row 0).
    ASSERT_EQ(m_section->click_down(10, 90, 0, 1), gui_ate_it);
    EXPECT_EQ(m_section->icon_row(), 1) << "open and pressed";
    m_section->click_cancel(0);
    EXPECT_EQ(m_section->icon_row(), 0);
}

TEST_F(disclosure, DrawsHeaderTriangleRowAndTitle)
{
    for (float value : {0.0f, 1.0f})
    {
        // An empty title leaves only two recorded draws: the header stretched over the box's top
        // 17 rows, and one of the four triangle rows.
        make(value, "");
        const box_t box{10, 0, 210, 80};
        lay_out(m_section.get(), box);
        restart_recording();
        m_section->draw(&m_dc, box.data(), box.data());
        const auto draws = recorded_draws();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].points(),
                  layout_points("hd.png", 10, 80 - k_header_h, 210, 80, 0, 0, 1, 1, pos_stretch, pos_center));
        // The row is 0 when open and 2 when closed.
        const int row = value != 0 ? 0 : 2;
        EXPECT_EQ(draws[1].points(), layout_points("tri.png", 15, 80 - k_header_h, 210, 80, 0, row, 1, 4,
                                                   pos_start, pos_center));
    }

    // Never given streams: the title is only queued, since glyphs need a real driver.
    make(1, "Details");
    const box_t box{10, 0, 210, 80};
    // A fresh context has no streams, so the title shows up only as a queued call in its second
    // layer.
    OGL_draw_context dc;
    m_section->draw(&dc, box.data(), box.data());
    ASSERT_GE(dc.layers().size(), 2u);
    ASSERT_EQ(dc.layers()[1].size(), 1u);
    const auto& choice = *dc.layers()[1].begin();
    EXPECT_EQ(choice.first.font, font_from_enum(gui_font_type(0)));
    EXPECT_EQ(choice.first.colour, 113);
    EXPECT_EQ(choice.first.colour2, 113);
    ASSERT_EQ(choice.second.size(), 1u);
    const auto& call = choice.second[0];
    EXPECT_EQ(call.text, "Details");
    // The title starts after the triangle: 10 + 12 + 10 = 32.
    EXPECT_FLOAT_EQ(call.x, float(10 + k_icon_w + 10));
    EXPECT_FLOAT_EQ(call.y, float(80 - 12));
    // The wrap width is the box's width of 200 less 3.
    EXPECT_FLOAT_EQ(call.wrap_width, float(200 - 3));
    EXPECT_EQ(call.just, JUST_LEFT);
}

TEST_F(disclosure, UntitledSectionClipsItsChildrenAndNoHeaderPictureMeasuresNothing)
{
    EXPECT_EQ(make(1, "")->flags & gui_flag_clip_children, gui_flag_clip_children);
    EXPECT_EQ(make(1, "Title")->flags & gui_flag_clip_children, 0);
    // The section is registered exactly once as a listener on its control's notices.
    EXPECT_EQ(m_controls.notices[k_id].listeners().count(m_section.get()), 1u);

    m_controls.values[k_id] = 0;
    // With no header picture, the section measures no height and has nothing to click.
    gui_disclosure bare("", "", bkgnd_stretch_h, k_id, nullptr, &k_theme, font_from_enum(gui_font_type(0)),
                        &m_controls);
    int h = -1;
    bare.get_minimum_height(100, h);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(bare.click_down(20, -5, 0, 1), gui_pass_it_up) << "no header, nothing to click";
}

} // namespace
