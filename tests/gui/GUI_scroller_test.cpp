// labels: unit
// The scroller and the scroll controller: content placement against the offsets, ranges, pages and values
// per axis, the wheel scrolling and zooming about the pointer, clamping of offsets out of range, a
// scroller without content, and the controller's bar areas, minimum sizes and id.
#include "core/GUI/GUI_scroller.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Content of a fixed minimum size.
class block : public gui_widget
{
public:
    // The owner goes to the base widget; the tests never delete a block, leaving that to the
    // scroller or controller it is added to.
    block(gui_widget* owner, int w, int h) : gui_widget(owner, gui_flag_none), m_w(w), m_h(h) {}
    void minimum_width(int& out) override { out = m_w; }
    // The offered width is ignored, so the height asked for never changes with the width the
    // layout gives.
    void minimum_height(int, int& out) override { out = m_h; }

private:
    int m_w, m_h;
};

// Copies the four bounds into a vector so one EXPECT_EQ can compare and print a whole box.
std::vector<int> box_of(const gui_widget* w)
{
    int b[4];
    w->get_bounds(b);
    return std::vector<int>(b, b + 4);
}

// The box is left, bottom, right, top with y growing upwards, and serves both as the bounds and as
// the visible area for the recursive repack.
void lay_out(gui_widget* root, int l, int b, int r, int t)
{
    const int box[4] = {l, b, r, t};
    gui_repack_recursive(root, box, box);
}

TEST(scroller, ZoomTableStepsAboutThePointer)
{
    // Index 4 is the unzoomed level, and the eleven entries rise strictly, so index 10 is the
    // largest factor.
    EXPECT_EQ(k_zoom[4], 1.0f);
    for (int i = 1; i < 11; ++i)
        EXPECT_GT(k_zoom[i], k_zoom[i - 1]);

    // The fifth argument turns the wheel into zooming; the flat scroller below passes 0 and
    // zoom_by leaves it alone.
    gui_scroller s("", bkgnd_stretch_both, 1, 1, 1, nullptr);
    new block(&s, 1000, 1000);
    lay_out(&s, 0, 0, 200, 100);
    EXPECT_EQ(s.get_zoom(), 1.0f);
    // The content point under the pointer, in unzoomed content units, stays where it was.
    const float px = 50, py = 70;
    const float before_x = (s.scroll_x + px - 0) / s.get_zoom();
    // scroll_y counts down from the view's top, so the pointer's distance below the 100-pixel top
    // is 100 - py.
    const float before_y = (s.scroll_y + 100 - py) / s.get_zoom();
    EXPECT_EQ(s.scroll_wheel(px, py, 1), gui_ate_it);
    EXPECT_EQ(s.zoom, 5);
    EXPECT_FLOAT_EQ((s.scroll_x + px) / s.get_zoom(), before_x);
    EXPECT_FLOAT_EQ((s.scroll_y + 100 - py) / s.get_zoom(), before_y);

    // From index 4, six clicks would reach 10; the test checks that the index stops at the table's
    // last entry.
    s.zoom = 4;
    for (int click = 0; click < 6; ++click)
        s.zoom_by(px, py, 1);
    EXPECT_EQ(s.zoom, 10);
    EXPECT_EQ(s.get_zoom(), 8.0f);

    // At index 0 a click outwards changes neither the index nor the offsets.
    s.zoom = 0;
    s.scroll_x = 30, s.scroll_y = 40;
    s.scroll_wheel(px, py, -1);
    EXPECT_EQ(s.zoom, 0);
    EXPECT_FLOAT_EQ(s.scroll_x, 30);
    EXPECT_FLOAT_EQ(s.scroll_y, 40);

    gui_scroller flat("", bkgnd_stretch_both, 1, 1, 0, nullptr);
    flat.zoom_by(px, py, 3);
    EXPECT_EQ(flat.zoom, 4);
}

TEST(scroller, VerticalContentScrollsTenPixelsAWheelClick)
{
    gui_scroller s("", bkgnd_stretch_both, 0, 1, 0, nullptr);
    block* content = new block(&s, 50, 500);
    lay_out(&s, 0, 0, 100, 200);
    // The content's top edge lies on the view's top edge; it is as wide as the view.
    EXPECT_EQ(box_of(content), (std::vector<int>{0, -300, 100, 200}));
    // Range is the content's extent past the page: 500 - 200 on y; on x the content is stretched
    // to the view, leaving 0.
    EXPECT_EQ(s.get_range(1), 300);
    EXPECT_EQ(s.get_range(0), 0);
    EXPECT_EQ(s.get_page(1), 200);
    EXPECT_EQ(s.get_page(0), 100);
    // Values count up from the bottom: with scroll_y at 0 the value is the whole range, 300 - 0.
    EXPECT_EQ(s.get_value(1), 300);

    s.reval_repack(gui_repack_me);
    // A negative wheel delta moves the view down the content, raising scroll_y by 10 per click,
    // and the scroller must mark itself for repacking so the next layout places the content at the
    // new offset.
    EXPECT_EQ(s.scroll_wheel(50, 50, -1), gui_ate_it);
    EXPECT_FLOAT_EQ(s.scroll_y, 10);
    EXPECT_TRUE(s.repack_bits & gui_repack_me);
    lay_out(&s, 0, 0, 100, 200);
    EXPECT_EQ(box_of(content), (std::vector<int>{0, -290, 100, 210}));
    EXPECT_EQ(s.get_value(1), 290);

    // 100 clicks down would give 1000; the offset is clamped to the range, which puts the value at
    // 0.
    s.scroll_wheel(50, 50, -100);
    EXPECT_FLOAT_EQ(s.scroll_y, 300);
    EXPECT_EQ(s.get_value(1), 0);
    s.scroll_wheel(50, 50, 100);
    EXPECT_FLOAT_EQ(s.scroll_y, 0);
}

TEST(scroller, ValuesOffsetsAndClamping)
{
    gui_scroller s("", bkgnd_stretch_both, 1, 1, 0, nullptr);
    block* content = new block(&s, 400, 500);
    lay_out(&s, 10, 20, 110, 220);
    // The view sits at (10, 20); the content's top meets the view's top at 220, so its bottom is
    // 220 - 500 = -280.
    EXPECT_EQ(box_of(content), (std::vector<int>{10, -280, 410, 220}));
    EXPECT_EQ(s.get_range(0), 300);
    EXPECT_EQ(s.get_range(1), 300);

    // The x value maps straight to scroll_x; the y value is turned round, 300 - 100 = 200.
    s.set_value(0, 120);
    s.set_value(1, 100); // 100 up from the bottom: 200 down from the top
    EXPECT_FLOAT_EQ(s.scroll_x, 120);
    EXPECT_FLOAT_EQ(s.scroll_y, 200);
    lay_out(&s, 10, 20, 110, 220);
    // Left moves by -120 to -110; the top rises by the 200 offset to 420, bottom 420 - 500 = -80.
    EXPECT_EQ(box_of(content), (std::vector<int>{-110, -80, 290, 420}));

    const struct
    {
        float x, y, scroll_x, scroll_y;
    } targets[] = {{50, 60, 50, 60}, {-5, 400, 0, 300}, {999, -1, 300, 0}};
    for (const auto& t : targets)
    {
        s.scroll_to(t.x, t.y);
        EXPECT_FLOAT_EQ(s.scroll_x, t.scroll_x) << t.x;
        EXPECT_FLOAT_EQ(s.scroll_y, t.scroll_y) << t.y;
    }
    s.scroll_to(100, 100);
    s.scroll_by(20, 30); // 30 upwards moves the view up: less offset from the top
    EXPECT_FLOAT_EQ(s.scroll_x, 120);
    EXPECT_FLOAT_EQ(s.scroll_y, 70);
    // The y sign is inverted: 70 + 500 = 570 is clamped to 300, while 120 - 500 clamps to 0.
    s.scroll_by(-500, -500);
    EXPECT_FLOAT_EQ(s.scroll_x, 0);
    EXPECT_FLOAT_EQ(s.scroll_y, 300);

    // Offsets set beyond the range are clamped when read and when placed, never drawn out of range.
    s.scroll_x = 1000, s.scroll_y = -50;
    s.reval_repack(gui_repack_me);
    // scroll_y -50 is read as 0, so the y value is 300 - 0.
    EXPECT_EQ(s.get_value(0), 300);
    EXPECT_EQ(s.get_value(1), 300);
    EXPECT_TRUE(s.repack_bits & gui_repack_me);
    // Placing clamps too: x -1 becomes 0, leaving the left at 10, and y 1000 becomes 300, lifting
    // the top to 220 + 300.
    s.scroll_x = -1, s.scroll_y = 1000;
    lay_out(&s, 10, 20, 110, 220);
    EXPECT_EQ(box_of(content), (std::vector<int>{10, 20, 410, 520}));
}

TEST(scroller, SmallContentFillsTheViewAndAnEmptyScrollerHasNothingToScroll)
{
    const struct
    {
        int h_scroll, v_scroll, content_w, content_h;
        std::vector<int> area;
    } cases[] = {{1, 1, 30, 40, {0, 0, 100, 200}},
                 {0, 0, 300, 400, {0, 0, 100, 200}},
                 {1, 0, 300, 400, {0, 0, 300, 200}},
                 {0, 1, 300, 400, {0, -200, 100, 200}}};
    for (const auto& c : cases)
    {
        gui_scroller s("", bkgnd_stretch_both, c.h_scroll, c.v_scroll, 0, nullptr);
        block* content = new block(&s, c.content_w, c.content_h);
        lay_out(&s, 0, 0, 100, 200);
        EXPECT_EQ(box_of(content), c.area) << c.h_scroll << c.v_scroll << " " << c.content_w;
        EXPECT_EQ(s.get_range(0), c.area[2] - c.area[0] - 100);
        EXPECT_EQ(s.get_range(1), c.area[3] - c.area[1] - 200);
    }

    // Without content and only set_bounds, the page is the bounds' size and there is nothing to
    // scroll or to ask room for.
    gui_scroller empty("", bkgnd_stretch_both, 1, 1, 0, nullptr);
    empty.set_bounds(0, 0, 80, 60);
    EXPECT_EQ(empty.get_range(0), 0);
    EXPECT_EQ(empty.get_range(1), 0);
    EXPECT_EQ(empty.get_page(0), 80);
    EXPECT_EQ(empty.get_page(1), 60);
    EXPECT_EQ(empty.get_value(1), 0);
    int w = -1, h = -1;
    empty.minimum_width(w);
    empty.minimum_height(0, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

const gui_theme k_bars = {"bv.png", "bh.png", "tv.png", "th.png", "mv.png",
                          "mh.png", "c.png",  "d.png",  "s.png",  "s.png"};

class scroll_controllers : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        // The horizontal bar's pictures are 14 thick and the vertical track and thumb 12 wide,
        // which sets the strips below; the corner is 12 x 14.
        sheet("bv.png", 16, 32);
        sheet("bh.png", 32, 14);
        sheet("tv.png", 12, 48);
        sheet("th.png", 48, 14);
        sheet("mv.png", 12, 36);
        sheet("mh.png", 36, 12);
        sheet("c.png", 12, 14);
    }
};

TEST_F(scroll_controllers, TheCornerIsDrawnOnlyBetweenTwoBars)
{
    const struct
    {
        int horizontal, vertical;
        size_t draws;
    } cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        restart_recording();
        // The corner is drawn only when both bars exist.
        gui_scroll_controller sc(c.horizontal, c.vertical, 0, "", nullptr, &k_bars);
        const int box[4] = {10, 20, 310, 220};
        sc.set_bounds(box);
        sc.draw(&m_dc, box, box);
        const auto draws = recorded_draws();
        ASSERT_EQ(draws.size(), c.draws) << c.horizontal << c.vertical;
        if (c.draws == 1)
        {
            // At its own size in the bottom right corner.
            EXPECT_EQ(draws[0].points(),
                      layout_points("c.png", 10, 20, 310, 220, 0, 0, 1, 1, pos_end, pos_start));
            float min_x = 1e9f, min_y = 1e9f;
            for (const auto& v : draws[0].vertices)
                min_x = std::min(min_x, v[0]), min_y = std::min(min_y, v[1]);
            EXPECT_EQ(min_x, 310 - 12);
            EXPECT_EQ(min_y, 20);
        }
    }
}

TEST_F(scroll_controllers, BarsTakeTheirStripsAndTheScrollerTheRest)
{
    const struct
    {
        int horizontal, vertical;
        std::vector<int> scroller, hbar, vbar;
        int min_w, min_h;
    } cases[] = {
        {1, 1, {0, 14, 288, 200}, {0, 0, 288, 14}, {288, 14, 300, 200}, 50 + 12, 60 + 14},
        {0, 1, {0, 0, 288, 200}, {0, 0, 288, 0}, {288, 0, 300, 200}, 50 + 12, 60},
        {1, 0, {0, 14, 300, 200}, {0, 0, 300, 14}, {300, 14, 300, 200}, 50, 60 + 14},
        {0, 0, {0, 0, 300, 200}, {0, 0, 300, 0}, {300, 0, 300, 200}, 50, 60},
    };
    for (const auto& c : cases)
    {
        gui_scroll_controller sc(c.horizontal, c.vertical, 0, "", nullptr, &k_bars);
        // There are always three children, the scroller first, whether or not the bars are wanted.
        ASSERT_EQ(sc.count_children(), 3);
        gui_scroller* s = sc.get_content_area();
        EXPECT_EQ(sc.get_nth_child(0), s);
        new block(s, 50, 60);
        lay_out(&sc, 0, 0, 300, 200);
        EXPECT_EQ(box_of(s), c.scroller) << c.horizontal << c.vertical;
        EXPECT_EQ(box_of(sc.get_nth_child(1)), c.hbar) << c.horizontal << c.vertical;
        EXPECT_EQ(box_of(sc.get_nth_child(2)), c.vbar) << c.horizontal << c.vertical;
        int w = 0, h = 0;
        sc.minimum_width(w);
        sc.minimum_height(w, h);
        EXPECT_EQ(w, c.min_w);
        EXPECT_EQ(h, c.min_h);
        // Without a bar in either direction the scroller still scrolls both ways.
        EXPECT_EQ(s->h_scroll, c.horizontal || !c.vertical);
        EXPECT_EQ(s->v_scroll, c.vertical || !c.horizontal);
        EXPECT_EQ(s->flags, gui_flag_accept_handoff | gui_flag_clip_children);
    }
}

TEST_F(scroll_controllers, TheVerticalBarMovesTheContentAndTheIdGoesToTheController)
{
    gui_scroll_controller sc(0, 1, 0, "", nullptr, &k_bars);
    gui_scroller* s = sc.get_content_area();
    block* content = new block(s, 50, 500);
    lay_out(&sc, 0, 0, 100, 200);
    // The content is as wide as the view less the 12-pixel vertical strip, 100 - 12 = 88.
    EXPECT_EQ(box_of(content), (std::vector<int>{0, -300, 88, 200}));
    // The low button steps the value down by a tenth of the 200-pixel page: the content moves up 20.
    gui_widget* bar = sc.get_nth_child(2);
    // x 94 lies in the vertical strip (88..100) and y 5 in its low button.
    bar->click_down(94, 5, 0, 1);
    bar->click_up(94, 5, 0);
    lay_out(&sc, 0, 0, 100, 200);
    EXPECT_EQ(box_of(content), (std::vector<int>{0, -280, 88, 220}));

    // The id set on the scroller is read from the controller, and a search for it yields the
    // controller, not the scroller inside it.
    s->setID(77);
    EXPECT_EQ(sc.getID(), 77);
    EXPECT_EQ(sc.findByID(77), &sc);
}

} // namespace
