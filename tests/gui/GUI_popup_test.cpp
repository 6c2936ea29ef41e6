// labels: unit
// The popup focus and the popup host: focus hand-over, a press's life inside and outside the popup, the
// cursor, placement on the screen, and destroyed widgets leaving the focus and the host's press state.
#include "core/GUI/GUI_popup.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/types/hl_wins.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{

using lines = std::vector<std::string>;

// A widget that logs the calls it gets; it eats presses and cursor requests when told to, and has a
// minimum size.
class probe : public gui_widget
{
public:
    probe(gui_widget* owner, lines* log, const std::string& name, bool eats = false)
        : gui_widget(owner, gui_flag_none), m_log(log), m_name(name), m_eats(eats)
    {
    }
    gui_event_result click_down(float, float, int, int) override
    {
        m_log->push_back(m_name + " down");
        return m_eats ? gui_ate_it : gui_pass_it_up;
    }
    gui_event_result click_drag(float, float, int) override
    {
        m_log->push_back(m_name + " drag");
        return gui_ate_it;
    }
    void click_up(float, float, int) override { m_log->push_back(m_name + " up"); }
    void lose_popup_focus() override { m_log->push_back(m_name + " lost focus"); }
    gui_event_result cursor_adjust(float, float, int* cursor) override
    {
        if (!m_eats)
            return gui_pass_it_up;
        *cursor = 5;
        return gui_ate_it;
    }
    void minimum_width(int& out) override { out = min_w; }
    void minimum_height(int, int& out) override { out = min_h; }

    int min_w = 0, min_h = 0;

private:
    lines* m_log;
    std::string m_name;
    bool m_eats;
};

class test_host : public gui_popup_host
{
public:
    test_host(lines* log, const std::string& name)
        : gui_popup_host(-1, nullptr, gui_flag_none), m_log(log), m_name(name)
    {
    }
    void popup_was_cancelled() override { m_log->push_back(m_name + " cancelled"); }
    void get_preferred_popup_coords(int& x, int& y, int& least) override
    {
        x = corner_x, y = corner_y, least = least_width;
    }
    void lose_popup_focus() override { m_log->push_back(m_name + " lost focus"); }

    int corner_x = 0, corner_y = 0, least_width = 0;

private:
    lines* m_log;
    std::string m_name;
};

class popup : public testing::Test
{
protected:
    // Clearing the global popup focus after each test keeps a holder from one test out of the
    // next; the first test shows the holder hears the loss whoever asks, so passing nullptr still
    // ends it.
    void TearDown() override { gui_lose_popup_focus(nullptr); }
    // Swapping the log out returns everything logged so far and empties it, so each expectation
    // sees only the calls made since the previous take.
    lines take()
    {
        lines out;
        out.swap(m_log);
        return out;
    }

    // A host whose popup is a root (0..100 square) with an eating child A (10..40) and a passing child B
    // (50..90).
    std::unique_ptr<test_host> make_host()
    {
        // The host and every probe write to the same log, so the expected lines also check the
        // order in which the host and the widgets hear of events.
        auto host = std::make_unique<test_host>(&m_log, "host");
        auto* root = new probe(nullptr, &m_log, "root");
        root->set_bounds(0, 0, 100, 100);
        // A eats presses and cursor requests while B passes them up; a press at 20,20 lands on A
        // and one at 60,60 lands on B.
        m_a = new probe(root, &m_log, "A", true);
        m_a->set_bounds(10, 10, 40, 40);
        m_b = new probe(root, &m_log, "B");
        m_b->set_bounds(50, 50, 90, 90);
        // m_a and m_b stay as raw pointers so tests can compare them with pressed_widget and
        // delete them while the popup holds them.
        host->set_popup_widget(root);
        return host;
    }

    lines m_log;
    probe* m_a = nullptr;
    probe* m_b = nullptr;
};

TEST_F(popup, FocusPassesWithNoticeToTheFormerHolder)
{
    lines log;
    probe first(nullptr, &m_log, "first"), second(nullptr, &m_log, "second");
    // Nobody holds the focus yet, so this is a no-op and logs nothing.
    gui_lose_popup_focus(&first);
    EXPECT_EQ(take(), lines{}) << "no holder, nothing happens";
    gui_take_popup_focus(&first);
    EXPECT_EQ(gui_get_popup_focus(), &first);
    gui_take_popup_focus(&first);
    EXPECT_EQ(take(), lines{}) << "taking it again tells nobody";
    gui_take_popup_focus(&second);
    EXPECT_EQ(take(), lines{"first lost focus"});
    gui_lose_popup_focus(&first);
    EXPECT_EQ(take(), lines{"second lost focus"}) << "the holder hears it, whoever asks";
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
}

TEST_F(popup, PressesInsideAndOutsideAnOpenPopup)
{
    auto host = make_host();
    // With no popup open the host returns false for every press event and no widget is offered the
    // press.
    EXPECT_FALSE(host->handle_click_down(20, 20, 0, 1)) << "closed";
    EXPECT_FALSE(host->handle_click_drag(20, 20, 0));
    EXPECT_FALSE(host->handle_click_up(20, 20, 0));
    EXPECT_EQ(take(), lines{});

    host->begin_popup();
    EXPECT_EQ(gui_get_popup_focus(), host.get());
    EXPECT_TRUE(host->handle_click_down(20, 20, 0, 1));
    // The press is offered to A first, and because A eats it A becomes the pressed widget.
    EXPECT_EQ(host->pressed_widget, m_a);
    // Drag and release at 200,200 lie outside the popup, yet they still go to A, the widget that
    // ate the press.
    EXPECT_TRUE(host->handle_click_drag(200, 200, 0));
    EXPECT_TRUE(host->handle_click_up(200, 200, 0));
    EXPECT_EQ(take(), (lines{"A down", "A drag", "A up"})) << "the press stays with A wherever it goes";
    // The release empties the hit list, and a press eaten inside the popup leaves it open.
    EXPECT_TRUE(host->hit_list.empty());
    EXPECT_TRUE(host->popup_open);

    // Each row gives the widgets the press is offered to before the popup is dismissed: at 60,60 B
    // passes it up to root, which passes too; at 300,300 nothing is hit.
    const struct
    {
        const char* label;
        float x, y;
        lines offered;
    } dismissals[] = {
        {"on a widget that does not eat it", 60, 60, {"B down", "root down"}},
        {"outside the popup", 300, 300, {}},
    };
    for (const auto& d : dismissals)
    {
        SCOPED_TRACE(d.label);
        // The previous round closed the popup, so it is reopened, and take drops whatever opening
        // it logged.
        host->begin_popup();
        take();
        EXPECT_TRUE(host->handle_click_down(d.x, d.y, 0, 1));
        lines expected = d.offered;
        // The expected order is the focus notice before the cancellation notice.
        expected.push_back("host lost focus"); // the holder hears that its focus ends
        expected.push_back("host cancelled");
        EXPECT_EQ(take(), expected);
        EXPECT_FALSE(host->popup_open);
        EXPECT_EQ(gui_get_popup_focus(), nullptr);
        // After the dismissal the host still returns true for the drag and the release of the same
        // press, but only until the release; the next pair returns false.
        EXPECT_TRUE(host->handle_click_drag(20, 20, 0)) << "the rest of the press is swallowed";
        EXPECT_TRUE(host->handle_click_up(20, 20, 0));
        EXPECT_EQ(take(), lines{}) << "and reaches no widget";
        EXPECT_FALSE(host->handle_click_drag(20, 20, 0)) << "the press is over";
        EXPECT_FALSE(host->handle_click_up(20, 20, 0));
    }
}

TEST_F(popup, CursorComesFromTheWidgetsUnderThePressOrIsTheDefault)
{
    auto host = make_host();
    // Presetting 9 shows that the host wrote a value rather than leaving the variable alone.
    int cursor = 9;
    // With no press under way the host eats the request and reports cursor 0.
    EXPECT_EQ(host->cursor_adjust(20, 20, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, 0);
    host->begin_popup();
    // After the press, A is in the hit list, and A eats the cursor request and sets 5, which the
    // host hands back.
    host->handle_click_down(20, 20, 0, 1);
    cursor = 9;
    EXPECT_EQ(host->cursor_adjust(20, 20, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, 5);
}

TEST_F(popup, SecondHostTakesTheFocusAndTheFirstStaysOpen)
{
    auto first = make_host();
    test_host second(&m_log, "second");
    first->begin_popup();
    // Opening a second popup moves the focus; the first host gets only the lost-focus notice.
    second.begin_popup();
    EXPECT_EQ(take(), lines{"host lost focus"});
    EXPECT_EQ(gui_get_popup_focus(), &second);
    EXPECT_TRUE(first->popup_open) << "until its subclass closes it";
    // end_popup on the first host ends the focus even though the second host holds it.
    first->end_popup();
    EXPECT_EQ(take(), lines{"second lost focus"}) << "ending a popup ends the focus, whoever holds it";
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
}

TEST_F(popup, DestroyedWidgetsLeaveTheFocusAndThePress)
{
    {
        test_host doomed(&m_log, "doomed");
        // The host goes out of scope while it holds the focus, and its destruction clears the
        // focus.
        doomed.begin_popup();
    }
    EXPECT_EQ(gui_get_popup_focus(), nullptr) << "a destroyed holder gives up the focus";
    {
        probe plain(nullptr, &m_log, "plain");
        // The probe is destroyed while it holds the focus; the focus becomes null and no
        // lost-focus line is logged for it.
        gui_take_popup_focus(&plain);
    }
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    EXPECT_EQ(take(), lines{}) << "without a notice to the dying widget";

    auto host = make_host();
    host->begin_popup();
    ASSERT_TRUE(host->handle_click_down(20, 20, 0, 1));
    // The press at 20,20 lists A and root, because B's box does not contain the point.
    ASSERT_EQ(host->hit_list.size(), 2u);
    // Deleting the pressed widget clears pressed_widget and drops A from the hit list, leaving
    // root.
    delete m_a;
    EXPECT_EQ(host->pressed_widget, nullptr);
    EXPECT_EQ(host->hit_list.size(), 1u) << "the root is still listed";
    take();
    // The popup is still open, so the host reports the rest of the press as handled, but no widget
    // logs anything.
    EXPECT_TRUE(host->handle_click_drag(20, 20, 0)) << "the popup is open";
    EXPECT_TRUE(host->handle_click_up(20, 20, 0));
    EXPECT_EQ(take(), lines{});
    // Deleting the popup's root through the host's pointer resets that pointer to null.
    delete host->popup_root;
    EXPECT_EQ(host->popup_root, nullptr);
}

// Placement: the draw pass needs a GL state record; the render layer tests' stub GL stands in.
class popup_placement : public popup
{
protected:
    void SetUp() override
    {
        // The test's GL context is swapped in for this thread and the previous one is kept so
        // TearDown can restore it; the buffers and the draw context are then set up on it.
        m_previous = OGL_swap_ctx_for_thread(&m_gl);
        g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
        m_dc.init(4096, 1024);
        m_scr_w = wins.scr_w, m_scr_h = wins.scr_h;
        // The screen size is saved and forced to 800 by 600, which the placement cases' edges
        // assume.
        wins.scr_w = 800, wins.scr_h = 600;
    }
    // Teardown runs in the reverse order of SetUp and ends with the base teardown, which clears
    // the popup focus.
    void TearDown() override
    {
        wins.scr_w = m_scr_w, wins.scr_h = m_scr_h;
        m_dc.kill();
        OGL_destroy_legacy_shader();
        g_vbo.kill();
        g_vbo.set_format(0, 0, 0, 0, 0);
        OGL_swap_ctx_for_thread(m_previous);
        popup::TearDown();
    }

    OGL_context m_gl;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
    OGL_draw_context m_dc;
    int m_scr_w = 0, m_scr_h = 0;
};

// The preferred corner x,y is the box's top-left, so the box is {x, y - min_h, x + width, y},
// where width is the larger of min_w and the least width: for example, 780 + 50 = 830 overshoots
// 800 by 30, so the box moves to 750..800; a box 1000 wide at -10 is moved to 0 and left to
// overhang on the right.
TEST_F(popup_placement, PopupBoxIsMovedOntoTheScreenOncePerAxis)
{
    const struct
    {
        const char* label;
        int x, y, least_width, min_w, min_h;
        std::array<int, 4> box;
    } cases[] = {
        {"fits", 100, 300, 0, 50, 40, {100, 260, 150, 300}},
        {"30 px beyond the right edge", 780, 300, 0, 50, 40, {750, 260, 800, 300}},
        {"left of the screen", -10, 300, 0, 50, 40, {0, 260, 50, 300}},
        {"bottom below the screen", 100, 20, 0, 50, 40, {100, 0, 150, 40}},
        {"top above the screen", 100, 650, 0, 50, 40, {100, 560, 150, 600}},
        {"the least width widens it", 100, 300, 120, 50, 40, {100, 260, 220, 300}},
        {"wider than the screen keeps its left edge", -10, 300, 0, 1000, 40, {0, 260, 1000, 300}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        test_host host(&m_log, "host");
        auto* root = new probe(nullptr, &m_log, "root");
        root->min_w = c.min_w, root->min_h = c.min_h;
        host.set_popup_widget(root);
        host.corner_x = c.x, host.corner_y = c.y, host.least_width = c.least_width;
        m_dc.start_using_ctx();
        // draw_popup is called between start and stop of the draw context, and placing the root's
        // bounds is a side effect of drawing.
        host.draw_popup(&m_dc);
        m_dc.stop_using_ctx();
        std::array<int, 4> box;
        root->get_bounds(box.data());
        EXPECT_EQ(box, c.box);
    }
}

} // namespace
