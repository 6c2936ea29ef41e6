// labels: unit
// The small widgets: the spacer's fixed minimum size, the mouse catcher handing every pointer event to its
// provider (or passing it up without one) and its box to its first child only, and the growl message that
// places itself and its content by the screen, keeping its top on screen when the usual line is too high.
#include "core/GUI/GUI_small_widgets.h"

#include "core/OGL/OGL_draw.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "tests/gui/content_widgets_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using box_t = std::array<int, 4>;

// Copies the four bounds into an array so EXPECT_EQ can compare whole boxes and print them on
// failure; as expected_growl builds them, the order is left, bottom, right, top.
box_t bounds_of(const gui_widget& w)
{
    return {w.bounds[0], w.bounds[1], w.bounds[2], w.bounds[3]};
}

TEST(SmallWidgets, SpacerReportsItsSizeWhateverWidthItIsOffered)
{
    const int sizes[][2] = {{12, 0}, {0, 7}, {30, 45}};
    for (const auto& s : sizes)
    {
        gui_spacer spacer(s[0], s[1], nullptr);
        // Both outputs start at -1 so a call that leaves them untouched fails, rather than
        // matching a zero size such as the {12, 0} or {0, 7} cases.
        int w = -1;
        spacer.minimum_width(w);
        EXPECT_EQ(w, s[0]);
        // The offered width ranges from 0 to 1000, yet the height must stay the spacer's own.
        for (int offered : {0, 5, 1000})
        {
            int h = -1;
            spacer.minimum_height(offered, h);
            EXPECT_EQ(h, s[1]) << offered;
        }
    }
}

// Logs each call as one string, with the coordinates truncated to int, and returns `answer` from
// the two calls that return a result, so a test can check the arguments, the order and the
// passed-through result together.
class recording_catcher : public gui_mouse_catcher_provider
{
public:
    gui_event_result mouse_click_down(float x, float y, int button, int clicks) override
    {
        log.push_back("down " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                      std::to_string(button) + " " + std::to_string(clicks));
        return answer;
    }
    gui_event_result mouse_click_drag(float x, float y, int button) override
    {
        log.push_back("drag " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                      std::to_string(button));
        return answer;
    }
    void mouse_click_up(float x, float y, int button) override
    {
        log.push_back("up " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                      std::to_string(button));
    }
    void mouse_click_cancel(int button) override { log.push_back("cancel " + std::to_string(button)); }

    gui_event_result answer = gui_ate_it;
    std::vector<std::string> log;
};

TEST(SmallWidgets, MouseCatcherHandsEveryEventToItsProviderUnchanged)
{
    // Both answers are tried so that a catcher returning a fixed result, instead of the
    // provider's, fails one of the two rounds.
    for (const gui_event_result answer : {gui_ate_it, gui_pass_it_up})
    {
        recording_catcher provider;
        provider.answer = answer;
        gui_mouse_catcher catcher(&provider, nullptr);
        EXPECT_EQ(catcher.click_down(11, 22, 1, 2), answer);
        EXPECT_EQ(catcher.click_drag(13, 24, 1), answer);
        catcher.click_up(15, 26, 1);
        catcher.click_cancel(2);
        // Each event must arrive once, in call order, with its arguments as given: click_down(11,
        // 22, 1, 2) becomes "down 11 22 1 2".
        EXPECT_EQ(provider.log,
                  (std::vector<std::string>{"down 11 22 1 2", "drag 13 24 1", "up 15 26 1", "cancel 2"}));
    }
    // Without a provider the two calls that return a result pass the event up, and the two that
    // return nothing have no one to tell.
    gui_mouse_catcher bare(nullptr, nullptr);
    EXPECT_EQ(bare.click_down(1, 1, 0, 1), gui_pass_it_up);
    EXPECT_EQ(bare.click_drag(2, 2, 0), gui_pass_it_up);
    bare.click_up(2, 2, 0); // nothing to tell: must simply not fail
    bare.click_cancel(0);
}

TEST(SmallWidgets, MouseCatcherGivesItsBoxToTheFirstChildOnlyAndAsksForNoRoom)
{
    gui_mouse_catcher catcher(nullptr, nullptr);
    gui_spacer first(50, 60, &catcher);
    gui_spacer second(70, 80, &catcher);
    // The first spacer's 50 x 60 minimum does not matter: it takes the whole box as given, {10,
    // 20, 110, 220}.
    const int box[4] = {10, 20, 110, 220};
    gui_repack_recursive(&catcher, box, nullptr);
    EXPECT_EQ(bounds_of(first), (box_t{10, 20, 110, 220}));
    EXPECT_EQ(bounds_of(second), (box_t{0, 0, 0, 0})) << "a second child is never placed";
    // Starting at -1 shows the catcher writes 0 itself, even though its first child asks for 50 x
    // 60.
    int w = -1, h = -1;
    catcher.minimum_width(w);
    catcher.minimum_height(100, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(SmallWidgets, MouseCatcherShowsTheArrowOnlyWhileHovered)
{
    gui_mouse_catcher catcher(nullptr, nullptr);
    catcher.set_bounds(10, 10, 50, 50);
    struct
    {
        float x, y;
        bool inside;
    } cases[] = {{30, 30, true}, {10, 50, true}, {51, 30, false}, {30, 9, false}};
    for (const auto& c : cases)
    {
        // The global pointer position is set to the same point as the arguments, so the result
        // holds whichever of the two the catcher reads.
        mnw.mouse_x = c.x, mnw.mouse_y = c.y;
        // 18 is a value the catcher never sets: it stays when the point is outside, and becomes
        // the arrow, 0, when inside.
        int cursor = 18;
        const gui_event_result r = catcher.cursor_adjust(c.x, c.y, &cursor);
        EXPECT_EQ(r, c.inside ? gui_ate_it : gui_pass_it_up) << c.x << "," << c.y;
        EXPECT_EQ(cursor, c.inside ? 0 : 18) << c.x << "," << c.y;
    }
}

// Screen size, content size, and the box the message is expected to take, in left, bottom, right,
// top order.
struct growl_case
{
    int screen_w, screen_h;
    int content_w, content_h;
    box_t box;
};

// The box the message should take, worked out from its rule: centred, bottom at 500 unless its top would
// leave the screen, never below the window's bottom.
box_t expected_growl(const growl_case& c)
{
    // The 40 is a 20-pixel margin on each side, the same inset the content is checked against
    // below; content of 200 x 60 gives a 240 x 100 box.
    const int w = c.content_w + 40, h = c.content_h + 40;
    // Integer division truncates: on an 801-wide screen with 241-wide content the box is 281 wide,
    // (801 - 281) / 2 = 260, which gives the x0 of 280 in the last case.
    const int x0 = (c.screen_w - w) / 2;
    int bottom = 500;
    // On a 560-high screen, 500 + 100 > 560, so the bottom moves down to 460 and the top sits on
    // the screen's top edge.
    if (bottom + h > c.screen_h)
        bottom = c.screen_h - h;
    // On an 80-high screen the bottom would be 80 - 100 = -20; it is held at 0, so the box {280,
    // 0, 520, 100} runs past the top instead.
    if (bottom < 0)
        bottom = 0;
    return {x0, bottom, x0 + w, bottom + h};
}

TEST(SmallWidgets, GrowlMessageCentresItselfAndKeepsItsTopOnScreen)
{
    const growl_case cases[] = {
        {800, 1000, 200, 60, {280, 500, 520, 600}}, // the usual line
        {800, 600, 200, 60, {280, 500, 520, 600}},  // exactly fits
        {800, 560, 200, 60, {280, 460, 520, 560}},  // moved down to keep its top
        {800, 80, 200, 60, {280, 0, 520, 100}},     // taller than the window: from its bottom
        {801, 1000, 201, 61, {280, 500, 521, 601}},
    };
    for (const growl_case& c : cases)
    {
        // The hand-worked boxes are checked against the rule first, so a wrong table entry is
        // reported as such and not blamed on the widget.
        ASSERT_EQ(expected_growl(c), c.box) << "the worked box and the rule disagree";
        // The message places itself from these screen globals; the 30 x 30 parent box given below
        // plays no part in its box.
        wins.scr_w = c.screen_w;
        wins.scr_h = c.screen_h;
        gui_widget root(nullptr, gui_flag_none);
        gui_growl_message growl(&root);
        gui_spacer content(c.content_w, c.content_h, &growl);
        // This child is 100 wider than the content and has bounds set in advance: its width must
        // decide the message's width, while its bounds must stay {1, 2, 3, 4}.
        gui_spacer ignored(c.content_w + 100, 5, &growl);
        ignored.set_bounds(1, 2, 3, 4);
        const int parent_box[4] = {0, 0, 30, 30};
        gui_repack_recursive(&root, parent_box, nullptr);
        growl.repack();
        // The widest child counts for the size; only the first is placed.
        const box_t own = bounds_of(growl);
        // The height comes out as content_h here, which is larger than the second child's 5.
        EXPECT_EQ(own, expected_growl({c.screen_w, c.screen_h, c.content_w + 100, c.content_h, {}}));
        EXPECT_EQ(bounds_of(content), (box_t{own[0] + 20, own[1] + 20, own[2] - 20, own[3] - 20}));
        EXPECT_EQ(bounds_of(ignored), (box_t{1, 2, 3, 4}));
    }
}

TEST(SmallWidgets, GrowlMessageWorkedExampleWithOneChild)
{
    const growl_case cases[] = {{800, 1000, 200, 60, {280, 500, 520, 600}},
                                {800, 560, 200, 60, {280, 460, 520, 560}}};
    for (const growl_case& c : cases)
    {
        wins.scr_w = c.screen_w;
        wins.scr_h = c.screen_h;
        gui_growl_message growl(nullptr);
        gui_spacer content(c.content_w, c.content_h, &growl);
        // The one-pixel parent box is ignored just as the 30 x 30 one is above: only the screen
        // size places the message.
        const int parent_box[4] = {5, 5, 6, 6};
        gui_repack_recursive(&growl, parent_box, nullptr);
        EXPECT_EQ(bounds_of(growl), c.box);
        EXPECT_EQ(bounds_of(content), (box_t{c.box[0] + 20, c.box[1] + 20, c.box[2] - 20, c.box[3] - 20}));
    }
    // With no child the message still asks for its margins alone, 20 on each side, so 40 x 40.
    gui_growl_message empty(nullptr);
    int w = -1, h = -1;
    empty.minimum_width(w);
    empty.minimum_height(0, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 40);
}

TEST_F(content_widgets, GrowlMessageDrawsBoxThenBorderAtNineTenths)
{
    gui_growl_message growl(nullptr);
    // The opacity of 0.2 does not show in either colour: both are expected at alpha 0.9.
    growl.set_opacity(0.2f);
    const int box[4] = {280, 500, 520, 600};
    growl.draw(&m_dc, box, box);
    // Only colour commands are kept, in drawing order: the first must be the fill and the last the
    // border, so the box is drawn before its outline.
    std::vector<std::array<float, 4>> colours;
    for (const auto& cmd : m_dc.commands())
        if (cmd.kind == OGL_draw_context::CMD_COLOR)
            colours.push_back({cmd.color[0], cmd.color[1], cmd.color[2], cmd.color[3]});
    ASSERT_GE(colours.size(), 2u);
    float fill[3], border[3];
    // The expected RGB values are looked up through the same palette call the widget is expected
    // to use, so the test does not depend on what those entries hold.
    OGL_index_rgb(86, fill);
    OGL_index_rgb(80, border);
    EXPECT_EQ(colours.front(), (std::array<float, 4>{fill[0], fill[1], fill[2], 0.9f}));
    EXPECT_EQ(colours.back(), (std::array<float, 4>{border[0], border[1], border[2], 0.9f}));
    float drawn[4];
    // Only the left and top of the first drawn box are checked against the given box {280, 500,
    // 520, 600}.
    ASSERT_TRUE(drawn_box(0, drawn));
    EXPECT_FLOAT_EQ(drawn[0], 280.0f);
    EXPECT_FLOAT_EQ(drawn[3], 600.0f);
}

} // namespace
