// labels: unit
// Floating windows without a window on screen: creating, showing, hiding, ordering and destroying them,
// following the host's size and the screen's, the frame's layout around the content, and the presses that
// move, resize and close a window, driven straight into the frame.
#include "core/GUI/GUI_floating_window.h"

#include "core/GUI/GUI_floating_window_frame.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_font_table.h"
#include "core/types/hl_wins.h"
#include "tests/gui/layout_support.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Shared log that every content_controller appends to: "~name" on destruction, "name
// active/inactive 0|1" on activation notices and "name post" on the post-frame call. SetUp clears
// it, and tests clear it again right before the step whose exact sequence of entries they compare.
static std::vector<std::string> s_log;

// A content controller whose root widget is a leaf of a given box and minimum size.
class content_controller : public gui_widget_controller
{
public:
    // Builds a parentless sized_leaf with the given minimum size, sets its bounds to `box` and
    // makes it the root widget. A window needs that root widget: a controller without one gets no
    // window (see OperationsOnAControllerWithoutAWindowDoNothing).
    content_controller(const std::string& content_name, const box_t& box, int min_w = 10, int min_h = 10)
        : gui_widget_controller(content_name)
    {
        leaf = new sized_leaf(nullptr, min_w, min_h);
        leaf->set_bounds(box.data());
        set_this_as_my_root_widget(leaf);
    }
    // The "~name" entry tells a test whether the manager deleted the content. Only the close box
    // with the deleting flag (0x2) is expected to do so.
    ~content_controller() override { s_log.push_back("~" + get_name()); }
    // Logs the entering flag as "1"/"0". Creating or showing a window while the manager is on the
    // controller stack is expected to produce "A active 1".
    void will_become_active(bool entering) override
    {
        s_log.push_back(get_name() + " active " + (entering ? "1" : "0"));
    }
    // Logs the leaving flag. Hiding or destroying a window is expected to log "inactive 1".
    void did_become_inactive(bool leaving) override
    {
        s_log.push_back(get_name() + " inactive " + (leaving ? "1" : "0"));
    }
    // A post-frame entry shows which contents take part in post_per_frame_recursive. Only shown
    // windows are expected to appear.
    void post_per_frame() override { s_log.push_back(get_name() + " post"); }
    sized_leaf* leaf;
};

// A 200 x 150 content rectangle. Under a style 1 frame, with insets of 15, the frame becomes 85,
// 85, 315, 265. The press and draw tests use those numbers; y grows upward, so 265 is the top
// edge.
static const box_t k_content_box = {100, 100, 300, 250};

// Over the render layer tests' stub GL, with the frame's close box picture (10 x 20, two rows) written to
// the private interface folder.
class FloatingWindows : public widget_images
{
protected:
    // The close box sheet must be written before any frame draws it. The host is laid out once
    // here at 800 x 600 so that this first layout, which only records the host's box, is already
    // done and later host changes move windows by gravity.
    void SetUp() override
    {
        widget_images::SetUp();
        sheet("window_close.png", 10, 20);
        s_log.clear();
        // The global screen size is saved and forced to 800 x 600 because full-screen windows
        // follow wins.scr_w and wins.scr_h. TearDown restores it.
        m_saved_w = wins.scr_w, m_saved_h = wins.scr_h;
        wins.scr_w = 800, wins.scr_h = 600;
        lay_out(mgr.get_host(), {0, 0, 800, 600});
    }
    // Pops every controller a test pushed, including the manager, and runs one per-frame pass.
    // Only then does the base fixture tear down its images and stub GL.
    void TearDown() override
    {
        while (gui_widget_controller::get_top())
            gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
        gui_widget_controller::do_widgets_per_frame();
        wins.scr_w = m_saved_w, wins.scr_h = m_saved_h;
        widget_images::TearDown();
    }
    // Looks up the window info that wraps `content` in the host. Callers only use it for contents
    // that have a window.
    gui_window_info_t* window_of(gui_widget_controller* content) { return mgr.get_host()->get(content); }
    gui_floating_window_frame* frame_of(gui_widget_controller* content)
    {
        return window_of(content)->win_frame;
    }
    // Pre-filled with -7 so a test can tell when get_window_position leaves the output untouched,
    // as it must for a controller without a window.
    box_t position_of(gui_widget_controller* content)
    {
        box_t out = {-7, -7, -7, -7};
        mgr.get_window_position(content, out.data());
        return out;
    }
    // The host's children as the names of their contents, front first.
    std::vector<std::string> order()
    {
        std::vector<std::string> names;
        for (gui_widget* frame : mgr.get_host()->children)
            for (gui_window_info_t* window : mgr.get_host()->get_window_list())
                if (window->win_frame == frame)
                    names.push_back(window->win_content->get_name());
        return names;
    }
    // Lays the host out again at its current box. No gravity move is triggered, but pending frame
    // layouts are carried out.
    void relayout() { lay_out(mgr.get_host(), box_of(mgr.get_host())); }

    gui_floating_window_mgr mgr;
    int m_saved_w = 0, m_saved_h = 0;
};

// Style 1 frames have insets of 15 and a close box placed 10..20 right of the frame's left edge
// and 12..2 below its top edge. Styles 0 and 2 have no insets and an empty close box.
TEST_F(FloatingWindows, ANewWindowWrapsTheContentInAFrameOfItsStyle)
{
    struct
    {
        gui_window_style style;
        int inset;
        box_t close_box;
    } const cases[] = {{1, 15, {10, -12, 20, -2}}, {0, 0, {0, 0, 0, 0}}, {2, 0, {0, 0, 0, 0}}};
    for (const auto& c : cases)
    {
        content_controller content("C", k_content_box);
        mgr.create_window(&content, c.style);
        ASSERT_TRUE(mgr.has_window(&content)) << c.style;
        gui_window_info_t* window = window_of(&content);
        gui_floating_window_frame* frame = window->win_frame;
        EXPECT_EQ(position_of(&content), k_content_box);
        EXPECT_TRUE(mgr.get_window_visible(&content));
        EXPECT_EQ(window->get_name(), "frame");
        EXPECT_EQ(window->get_root_widget(), frame);
        EXPECT_EQ(frame->parent, mgr.get_host());
        EXPECT_EQ(content.leaf->parent, frame);
        EXPECT_EQ(content.get_parent_controller(), window);
        EXPECT_EQ(window->get_parent_controller(), &mgr);
        EXPECT_EQ((std::vector<int>(frame->get_insets(), frame->get_insets() + 4)),
                  (std::vector<int>(4, c.inset)));
        EXPECT_EQ((box_t{frame->get_close_box_rect()[0], frame->get_close_box_rect()[1],
                         frame->get_close_box_rect()[2], frame->get_close_box_rect()[3]}),
                  c.close_box);
        // A new frame has a 1 x 1 placeholder box until the host is laid out. Only after relayout
        // does it wrap the content.
        EXPECT_EQ(box_of(frame), (box_t{0, 0, 1, 1})) << "until its first layout";

        relayout();
        // The frame grows past the content by the inset on each side. For style 1 that gives 85,
        // 85, 315, 265; for styles 0 and 2 it matches the content box.
        const box_t grown = {100 - c.inset, 100 - c.inset, 300 + c.inset, 250 + c.inset};
        EXPECT_EQ(box_of(frame), grown);
        EXPECT_EQ(box_of(content.leaf), k_content_box);
        EXPECT_EQ(window->win_title, "");
        EXPECT_EQ(window->win_flags, 0);
        // Default gravity is 0, 1. The window keeps its distance from the host's left and top
        // edges, because y grows upward.
        EXPECT_EQ(window->gravity_x, 0.0f);
        EXPECT_EQ(window->gravity_y, 1.0f);
        mgr.destroy_window(&content);
    }
}

// Each new frame is added behind the earlier ones, so the first-created window is the front one
// until another is brought forward.
TEST_F(FloatingWindows, NewWindowsGoBehindUntilBroughtToTheFront)
{
    content_controller a("A", k_content_box), b("B", k_content_box), c("C", k_content_box);
    for (content_controller* content : {&a, &b, &c})
        mgr.create_window(content, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(mgr.is_window_in_front(&a));
    EXPECT_FALSE(mgr.is_window_in_front(&c));

    // Bringing C forward moves it to the head of the host's children. The rest keep their relative
    // order.
    mgr.bring_window_to_front(&c);
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_TRUE(mgr.is_window_in_front(&c));
    EXPECT_FALSE(mgr.is_window_in_front(&a));
    mgr.bring_window_to_front(&b);
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "C", "A"}));

    // A hidden frame keeps its place but does not count as the front.
    mgr.set_window_visible(&b, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_TRUE(mgr.is_window_in_front(&c));
    EXPECT_FALSE(mgr.is_window_in_front(&b));
    for (content_controller* content : {&a, &c})
        mgr.set_window_visible(content, 0);
    for (content_controller* content : {&a, &b, &c})
        EXPECT_FALSE(mgr.is_window_in_front(content)) << "no frame is shown";

    // The window list keeps the creation order whatever the drawing order.
    std::vector<std::string> listed;
    for (gui_window_info_t* window : mgr.get_host()->get_window_list())
        listed.push_back(window->win_content->get_name());
    EXPECT_EQ(listed, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(FloatingWindows, ShowingAndHidingJoinAndLeaveTheControllerCalls)
{
    content_controller a("A", k_content_box);
    // With the manager pushed on the controller stack, contents receive activation notices when
    // their windows are created, shown or hidden.
    gui_widget_controller::push_widget_controller(&mgr, nullptr, nullptr);
    s_log.clear();
    mgr.create_window(&a, 1);
    EXPECT_EQ(s_log, std::vector<std::string>{"A active 1"});

    struct
    {
        int visible;
        std::vector<std::string> notices;
        bool shown;
    } const steps[] = {{0, {"A inactive 1"}, false},
                       {0, {}, false},
                       {1, {"A active 1"}, true},
                       {5, {}, true},
                       {0, {"A inactive 1"}, false}};
    for (const auto& step : steps)
    {
        s_log.clear();
        mgr.set_window_visible(&a, step.visible);
        EXPECT_EQ(s_log, step.notices) << step.visible;
        EXPECT_EQ(mgr.get_window_visible(&a), step.shown);
        EXPECT_EQ(frame_of(&a)->opacity, step.shown ? 1.0f : 0.0f);
        // A shown window is the manager's one child controller. A hidden one leaves that list
        // while its frame stays among the host's children, with opacity 0.
        const auto& calls = mgr.get_children();
        EXPECT_EQ(calls.size(), step.shown ? 1u : 0u);
        EXPECT_EQ(frame_of(&a)->parent, mgr.get_host()) << "a hidden frame stays among the host's children";
    }
    s_log.clear();
    mgr.toggle_window_visible(&a);
    EXPECT_TRUE(mgr.get_window_visible(&a));
    mgr.toggle_window_visible(&a);
    EXPECT_FALSE(mgr.get_window_visible(&a));
    EXPECT_EQ(s_log, (std::vector<std::string>{"A active 1", "A inactive 1"}));

    // Only a shown window's content takes part in the frame's controller calls.
    s_log.clear();
    // The window is hidden here after the toggles, so its content gets no post-frame call.
    gui_widget_controller::post_per_frame_recursive(&mgr);
    EXPECT_TRUE(s_log.empty());
    mgr.set_window_visible(&a, 1);
    s_log.clear();
    gui_widget_controller::post_per_frame_recursive(&mgr);
    EXPECT_EQ(s_log, std::vector<std::string>{"A post"});
}

TEST_F(FloatingWindows, WindowsFollowTheHostByTheirGravity)
{
    struct
    {
        float gx, gy;
        box_t host;
        int dx, dy;
    } const cases[] = {
        {0.0f, 1.0f, {0, 0, 1000, 700}, 0, 100},  {1.0f, 0.0f, {0, 0, 1000, 700}, 200, 0},
        {0.5f, 0.5f, {0, 0, 1000, 700}, 100, 50}, {0.5f, 0.5f, {0, 0, 803, 597}, 2, -2}, // halves away from 0
        {0.5f, 0.5f, {0, 0, 797, 603}, -2, 2},    {0.0f, 0.0f, {20, 30, 830, 640}, 20, 30},
        {1.0f, 1.0f, {20, 30, 830, 620}, 30, 20},
    };
    // Each case restores an 800 x 600 host, makes a window, records it with relayout and then
    // changes the host. The shift is the host's left/bottom offset plus gravity times the change
    // in width/height, with halves rounded away from zero. Example: host 20, 30, 830, 620 with
    // gravity 1, 1 gives dx = 20 + 1 × 10 = 30 and dy = 30 + 1 × (−10) = 20.
    for (const auto& c : cases)
    {
        lay_out(mgr.get_host(), {0, 0, 800, 600});
        content_controller content("C", k_content_box);
        mgr.create_window(&content, 1);
        mgr.set_window_gravity(&content, c.gx, c.gy);
        relayout();
        lay_out(mgr.get_host(), c.host);
        const box_t moved = {100 + c.dx, 100 + c.dy, 300 + c.dx, 250 + c.dy};
        EXPECT_EQ(position_of(&content), moved)
            << c.gx << "," << c.gy << " " << c.host[2] << "x" << c.host[3];
        EXPECT_EQ(box_of(content.leaf), moved) << "the frame is laid out again at once";
        EXPECT_EQ(box_of(frame_of(&content)),
                  (box_t{moved[0] - 15, moved[1] - 15, moved[2] + 15, moved[3] + 15}));
        mgr.destroy_window(&content);
    }
}

// A manager whose host was never laid out takes the first layout (1000 x 700) only as a record, so
// the window stays put. The second layout adds 100 to the height, and with gravity y 1 the window
// moves up by 100, to 100, 200, 300, 350.
TEST_F(FloatingWindows, TheFirstLayoutOnlyRecordsTheHostsBox)
{
    gui_floating_window_mgr fresh;
    content_controller content("C", k_content_box);
    fresh.create_window(&content, 1);
    lay_out(fresh.get_host(), {0, 0, 1000, 700});
    box_t got;
    fresh.get_window_position(&content, got.data());
    EXPECT_EQ(got, k_content_box);
    lay_out(fresh.get_host(), {0, 0, 1000, 800});
    fresh.get_window_position(&content, got.data());
    EXPECT_EQ(got, (box_t{100, 200, 300, 350}));
}

// A full-screen window picks up the screen size during the per-frame pass, and the relayout then
// places content and frame there. The 15 pixel border ends up outside the screen.
TEST_F(FloatingWindows, FullScreenFollowsTheScreenSizeThereAndBack)
{
    content_controller content("C", k_content_box);
    mgr.create_window(&content, 1);
    mgr.set_window_full_screen(&content);
    struct
    {
        int w, h;
    } const screens[] = {{800, 600}, {1024, 768}, {800, 600}};
    for (const auto& screen : screens)
    {
        wins.scr_w = screen.w, wins.scr_h = screen.h;
        gui_widget_controller::post_per_frame_recursive(&mgr);
        relayout();
        EXPECT_EQ(position_of(&content), (box_t{0, 0, screen.w, screen.h}));
        EXPECT_EQ(box_of(content.leaf), (box_t{0, 0, screen.w, screen.h}));
        EXPECT_EQ(box_of(frame_of(&content)), (box_t{-15, -15, screen.w + 15, screen.h + 15}))
            << "the border lies outside the screen";
    }
    // A rectangle set while the screen keeps its size stays until the size changes.
    const box_t small = {10, 10, 50, 50};
    // An explicit position overrides full screen only until the screen size changes. Setting the
    // width to 640 makes the next per-frame pass snap the window back to 0, 0, 640, 600.
    mgr.set_window_position(&content, small.data());
    gui_widget_controller::post_per_frame_recursive(&mgr);
    EXPECT_EQ(position_of(&content), small);
    wins.scr_w = 640;
    gui_widget_controller::post_per_frame_recursive(&mgr);
    EXPECT_EQ(position_of(&content), (box_t{0, 0, 640, 600}));
}

// With GUI_WINDOW_FIT_CONTENT the content rectangle takes the leaf's minimum size while its left
// and top edges stay fixed. A 120 x 80 minimum with left 100 and top 250 gives 100, 170, 220, 250.
// Resizing the leaf to 60 x 30 gives 100, 220, 160, 250.
TEST_F(FloatingWindows, ContentFitsItsMinimumSizeWithItsTopLeftCornerKept)
{
    content_controller content("C", k_content_box, 120, 80);
    mgr.create_window(&content, 1);
    mgr.set_window_flags(&content, GUI_WINDOW_FIT_CONTENT);
    relayout();
    EXPECT_EQ(position_of(&content), (box_t{100, 170, 220, 250}));
    EXPECT_EQ(box_of(frame_of(&content)), (box_t{85, 155, 235, 265}));
    content.leaf->resize(60, 30);
    relayout();
    EXPECT_EQ(position_of(&content), (box_t{100, 220, 160, 250}));
}

// One press on the frame of a framed window around 100, 100, 300, 250 (frame 85, 85, 315, 265): where it
// lands, where it is dragged, and what the content rectangle is after the release there.
struct press_case
{
    // Used only to label failures.
    const char* what;
    // The flags used: 0x1 close box, 0x2 delete on close, 0x4 move, 0x8 resize, as the cases below
    // exercise them.
    gui_window_flags flags;
    // Press point, then release point. The drag goes through their midpoint.
    float x, y, to_x, to_y;
    // The content rectangle expected after the release.
    box_t rect;
};

TEST_F(FloatingWindows, PressesOnTheFrameMoveOrResizeTheWindow)
{
    // Moves shift all four edges by the drag: 200, 258 to 250, 238 is +50, −20, giving 150, 80,
    // 350, 230. Moves are clamped against the 800 x 600 host, so the left edge stays within
    // −90..690 and the top within 2..564. Resizes shift only the pressed edge or edges. Example:
    // the left border at 90 dragged to 60 moves the left edge from 100 to 70. Dragging past the
    // opposite edge leaves left greater than right (410 > 300), and nothing reorders it.
    const press_case cases[] = {
        {"move", 0x4, 200, 258, 250, 238, {150, 80, 350, 230}},
        {"move from the border", 0x4 | 0x1, 88, 200, 98, 190, {110, 90, 310, 240}},
        {"move clamped at the top", 0x4, 200, 258, 200, 900, {100, 414, 300, 564}},
        {"move clamped at the left and bottom", 0x4, 200, 258, -40, -40, {-90, -148, 110, 2}},
        {"move clamped at the right", 0x4, 200, 258, 2000, 258, {690, 100, 890, 250}},
        {"left edge", 0x8, 90, 150, 60, 170, {70, 100, 300, 250}},
        {"left and bottom edges", 0x8, 90, 95, 70, 75, {80, 80, 300, 250}},
        {"right edge", 0x8 | 0x4, 310, 150, 330, 150, {100, 100, 320, 250}},
        {"top edge, never a move", 0x8 | 0x4, 200, 260, 250, 280, {100, 100, 300, 270}},
        {"inside with resizing only", 0x8, 200, 200, 250, 250, {100, 100, 300, 250}},
        {"past the opposite edge", 0x8, 90, 150, 400, 150, {410, 100, 300, 250}},
        {"no flags", 0, 200, 258, 250, 238, {100, 100, 300, 250}},
    };
    for (const press_case& c : cases)
    {
        content_controller content("C", k_content_box);
        mgr.create_window(&content, 1);
        mgr.set_window_flags(&content, c.flags);
        relayout();
        gui_floating_window_frame* frame = frame_of(&content);
        // The frame eats every press on it, even with no flags, when nothing moves.
        EXPECT_EQ(frame->click_down(c.x, c.y, 0, 1), gui_ate_it) << c.what;
        EXPECT_EQ(frame->click_drag((c.x + c.to_x) / 2, (c.y + c.to_y) / 2, 0), gui_ate_it);
        frame->click_up(c.to_x, c.to_y, 0);
        EXPECT_EQ(position_of(&content), c.rect) << c.what;
        // A second layout checks that the leaf itself follows the new rectangle, not just the
        // stored position.
        relayout();
        EXPECT_EQ(box_of(content.leaf), c.rect) << c.what;
        EXPECT_TRUE(mgr.get_window_visible(&content)) << c.what;
        mgr.destroy_window(&content);
    }
}

// The close box of this frame spans 95..105 by 253..263. A press at 100, 260 lands inside it, and
// x = 94 is just outside. The window is hidden only when both press and release are inside and the
// press was not cancelled. With flag 0x2 the content is deleted instead.
TEST_F(FloatingWindows, TheCloseBoxHidesOrDeletesOnlyWhenPressAndReleaseAreInside)
{
    struct
    {
        const char* what;
        gui_window_flags flags;
        float x, y, to_x, to_y;
        bool cancel;
        bool shown, deleted;
    } const cases[] = {
        {"release inside", 0x1 | 0x4, 100, 260, 104, 256, false, false, false},
        {"corner of the box", 0x1, 95, 263, 105, 253, false, false, false},
        {"released outside", 0x1 | 0x4, 100, 260, 150, 200, false, true, false},
        {"cancelled", 0x1, 100, 260, 100, 260, true, true, false},
        {"no close box", 0x4, 100, 260, 100, 260, false, true, false},
        {"just outside", 0x1, 94, 260, 94, 260, false, true, false},
        {"deleting", 0x1 | 0x2, 100, 260, 100, 260, false, false, true},
    };
    for (const auto& c : cases)
    {
        s_log.clear();
        // Heap-allocated because, in the deleting case, the manager deletes the content itself.
        // The other cases destroy the window and delete it here.
        auto* content = new content_controller("C", k_content_box);
        mgr.create_window(content, 1);
        mgr.set_window_flags(content, c.flags);
        relayout();
        gui_floating_window_frame* frame = frame_of(content);
        frame->click_down(c.x, c.y, 0, 1);
        frame->click_drag(c.to_x, c.to_y, 0);
        // Captured only for the failure message below.
        const int inside_at_release = frame->get_close_state();
        if (c.cancel)
            frame->click_cancel(0);
        frame->click_up(c.to_x, c.to_y, 0);
        EXPECT_EQ(frame->get_close_state(), 0) << c.what;
        EXPECT_EQ(position_of(content), k_content_box) << c.what << ": the close box moves nothing";
        // The deletion happens during the per-frame pass, not at the release, so "~C" is checked
        // only after it.
        gui_widget_controller::do_widgets_per_frame();
        EXPECT_EQ(s_log, c.deleted ? std::vector<std::string>{"~C"} : std::vector<std::string>{}) << c.what;
        if (c.deleted)
        {
            EXPECT_FALSE(mgr.has_window(content));
            EXPECT_TRUE(mgr.get_host()->children.empty());
            continue;
        }
        EXPECT_EQ(mgr.get_window_visible(content), c.shown) << c.what << " " << inside_at_release;
        mgr.destroy_window(content);
        delete content;
    }
}

// While the press is held, the close state is 2 when the pointer is over the box and 1 when it is
// off it. After release it returns to 0.
TEST_F(FloatingWindows, ACloseBoxPressShowsWhetherThePointerIsInsideTheBox)
{
    content_controller content("C", k_content_box);
    mgr.create_window(&content, 1);
    mgr.set_window_flags(&content, 0x1);
    relayout();
    gui_floating_window_frame* frame = frame_of(&content);
    frame->click_down(100, 260, 0, 1);
    EXPECT_EQ(frame->get_close_state(), 2);
    frame->click_drag(120, 260, 0);
    EXPECT_EQ(frame->get_close_state(), 1);
    frame->click_drag(105, 253, 0);
    EXPECT_EQ(frame->get_close_state(), 2);

    int cursor = 7;
    std::string tip = "old";
    frame->help_tip = "frame tip";
    // Over the frame, the cursor query is eaten and resets the cursor to 0.
    EXPECT_EQ(frame->cursor_adjust(200, 200, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, 0);
    // The help tip comes back empty even though help_tip is set.
    EXPECT_EQ(frame->get_help_tip(200, 200, &tip), gui_ate_it);
    EXPECT_EQ(tip, "");
}

// Destroying a window sends the content one "inactive 1" notice, detaches its leaf and controller
// parent, and leaves it alive: no "~kept" entry is logged.
TEST_F(FloatingWindows, DestroyingAWindowHandsTheContentBackAlive)
{
    content_controller kept("kept", k_content_box);
    gui_widget_controller::push_widget_controller(&mgr, nullptr, nullptr);
    mgr.create_window(&kept, 1);
    s_log.clear();
    mgr.destroy_window(&kept);
    EXPECT_EQ(s_log, std::vector<std::string>{"kept inactive 1"});
    EXPECT_FALSE(mgr.has_window(&kept));
    EXPECT_EQ(kept.leaf->parent, nullptr);
    EXPECT_EQ(kept.get_parent_controller(), nullptr);
    EXPECT_TRUE(mgr.get_host()->children.empty());
    EXPECT_TRUE(mgr.get_children().empty());

    // Deleting a content controller takes its window with it, shown or hidden.
    for (int visible : {1, 0})
    {
        // Deleting the content must remove its window, frame and child entry, whether the window
        // was shown or hidden.
        auto* doomed = new content_controller("doomed", k_content_box);
        mgr.create_window(doomed, 1);
        mgr.set_window_visible(doomed, visible);
        delete doomed;
        EXPECT_TRUE(mgr.get_host()->get_window_list().empty()) << visible;
        EXPECT_TRUE(mgr.get_host()->children.empty()) << visible;
        EXPECT_TRUE(mgr.get_children().empty()) << visible;
    }
}

// The manager's destructor detaches both contents, the hidden one included, without deleting
// either. The pause set entry dies with the manager.
TEST_F(FloatingWindows, DestroyingTheManagerLeavesEveryContentAliveAndDetached)
{
    content_controller shown("shown", k_content_box), hidden("hidden", k_content_box);
    {
        gui_floating_window_mgr doomed;
        doomed.create_window(&shown, 1);
        doomed.create_window(&hidden, 0);
        doomed.set_window_visible(&hidden, 0);
        doomed.pause_when_window_is_visible(&shown);
        EXPECT_EQ(doomed.get_pause_set().count(&shown), 1u);
    }
    for (content_controller* content : {&shown, &hidden})
    {
        EXPECT_EQ(content->leaf->parent, nullptr) << content->get_name();
        EXPECT_EQ(content->get_parent_controller(), nullptr) << content->get_name();
    }
    EXPECT_TRUE(s_log.empty()) << "no content was deleted";
}

TEST_F(FloatingWindows, OperationsOnAControllerWithoutAWindowDoNothing)
{
    content_controller with("with", k_content_box), without("without", k_content_box);
    mgr.create_window(&with, 1);
    relayout();
    const box_t with_box = position_of(&with);
    const std::vector<std::string> front = order();

    // Both a controller that has no window and nullptr must pass through every setter without
    // effect or crash.
    gui_widget_controller* nobody[] = {&without, nullptr};
    for (gui_widget_controller* stranger : nobody)
    {
        const int rect[4] = {1, 2, 3, 4};
        mgr.set_window_visible(stranger, 0);
        mgr.set_window_visible(stranger, 1);
        mgr.toggle_window_visible(stranger);
        mgr.bring_window_to_front(stranger);
        mgr.set_window_title(stranger, "t");
        mgr.set_window_flags(stranger, 0x1f);
        mgr.set_window_gravity(stranger, 1, 1);
        mgr.set_window_position(stranger, rect);
        mgr.set_window_full_screen(stranger);
        mgr.pause_when_window_is_visible(stranger);
        mgr.destroy_window(stranger);
        EXPECT_FALSE(mgr.has_window(stranger));
        EXPECT_FALSE(mgr.get_window_visible(stranger));
        EXPECT_FALSE(mgr.is_window_in_front(stranger));
        EXPECT_EQ(position_of(stranger), (box_t{-7, -7, -7, -7})) << "the output is left alone";
    }
    EXPECT_TRUE(mgr.get_pause_set().empty());
    EXPECT_EQ(position_of(&with), with_box);
    EXPECT_EQ(order(), front);
    EXPECT_EQ(mgr.get_host()->get_window_list().size(), 1u);

    // A second window for the same content, or one for a content without a root widget, is not made.
    mgr.create_window(&with, 0);
    EXPECT_EQ(mgr.get_host()->get_window_list().size(), 1u);
    EXPECT_EQ(with.get_parent_controller(), window_of(&with));
    gui_widget_controller rootless("rootless");
    mgr.create_window(&rootless, 1);
    mgr.create_window(nullptr, 1);
    EXPECT_FALSE(mgr.has_window(&rootless));
    EXPECT_EQ(mgr.get_host()->get_window_list().size(), 1u);
}

// The settings go only to the named window. A nullptr title is stored as "". Flags 0x1 | 0x8 read
// back as 0x9.
TEST_F(FloatingWindows, TheManagerSettingsAreStoredPerWindow)
{
    content_controller a("A", k_content_box), b("B", k_content_box);
    mgr.create_window(&a, 1);
    mgr.create_window(&b, 1);
    mgr.set_window_title(&a, "Alpha");
    mgr.set_window_title(&b, nullptr);
    mgr.set_window_flags(&a, 0x1 | 0x8);
    mgr.set_window_gravity(&b, 0.25f, 0.75f);
    const box_t rect = {10, 20, 30, 40};
    mgr.set_window_position(&b, rect.data());
    mgr.pause_when_window_is_visible(&a);
    EXPECT_EQ(window_of(&a)->win_title, "Alpha");
    EXPECT_EQ(window_of(&b)->win_title, "");
    EXPECT_EQ(window_of(&a)->win_flags, 0x9);
    EXPECT_EQ(window_of(&b)->win_flags, 0);
    EXPECT_EQ(window_of(&b)->gravity_x, 0.25f);
    EXPECT_EQ(window_of(&b)->gravity_y, 0.75f);
    EXPECT_EQ(position_of(&b), rect);
    EXPECT_EQ(position_of(&a), k_content_box);
    // set_window_position only marks the frame for repacking. The move is applied at the next
    // layout pass.
    EXPECT_TRUE(frame_of(&b)->repack_bits & gui_repack_me) << "a new position is laid out at the next pass";
    EXPECT_EQ(mgr.get_pause_set(), (std::map<gui_widget_controller*, bool>{{&a, true}}));
}

// What a frame queues on the draw context: the close box's picture filling the box, in its pressed row while
// pressed, and the title centred in the top border band, each only when the window has one; a plain frame
// draws nothing. Texts are read from the context's queue, pictures from the draws it recorded.
TEST_F(FloatingWindows, TheFrameDrawsItsCloseBoxAndTitleOnlyWhenItHasThem)
{
    // The title is drawn with font 0, which must be loaded.
    OGL_font* font = font_from_enum(0);
    ASSERT_NE(font, nullptr);
    // The offset that places a line's vertical centre, rather than its baseline, on the target y.
    const float centring =
        (font->get_line_ascent() + font->get_line_descent()) / 2 - font->get_line_descent();
    struct
    {
        gui_window_style style;
        gui_window_flags flags;
        const char* title;
        bool pressed;
    } const cases[] = {{1, 0, "", false},        {1, 0x1, "", false},     {1, 0x1, "", true},
                       {1, 0x4, "Tools", false}, {1, 0x5, "Tools", true}, {0, 0x5, "Tools", false}};
    for (const auto& c : cases)
    {
        content_controller content("C", k_content_box);
        mgr.create_window(&content, c.style);
        mgr.set_window_flags(&content, c.flags);
        mgr.set_window_title(&content, c.title);
        relayout();
        gui_floating_window_frame* frame = frame_of(&content);
        if (c.pressed)
            frame->click_down(100, 260, 0, 1);
        const box_t box = box_of(frame);

        struct expected_text
        {
            std::string text;
            int colour;
            float x, y;
        };
        std::vector<expected_text> expected;
        // Only a style 1 frame with a non-empty title queues text. The expected position is the
        // frame's horizontal middle and the middle of its top 15 pixel band, both with integer
        // division. For the 85..315 by 85..265 frame that is x = 200 and y = 515 / 2 = 257, minus
        // the centring offset.
        if (c.style == 1 && c.title[0])
            expected.push_back(
                {c.title, 65, float((box[0] + box[2]) / 2), float((box[3] + box[3] - 15) / 2) - centring});

        // The texts, queued on a context without streams.
        OGL_draw_context dc;
        frame->draw(&dc, box.data(), box.data());
        std::vector<expected_text> queued;
        // Every queued title must sit on layer 0, be centred, use alpha 1 and wrap at the frame's
        // width (230 for the usual frame).
        for (size_t layer = 0; layer < dc.layers().size(); ++layer)
            for (const auto& choice : dc.layers()[layer])
                for (const OGL_draw_context::font_call_t& call : choice.second)
                {
                    EXPECT_EQ(layer, 0u) << call.text;
                    EXPECT_EQ(choice.first.font, font);
                    EXPECT_EQ(choice.first.alpha, 1.0f);
                    EXPECT_EQ(call.just, JUST_CENTRE);
                    EXPECT_EQ(call.wrap_width, float(box[2] - box[0]));
                    queued.push_back({call.text, choice.first.colour, call.x, call.y});
                }
        // The count must match exactly, so frames without a title, or with style 0, queue no text
        // at all.
        ASSERT_EQ(queued.size(), expected.size()) << c.style << " " << c.flags << " " << c.title;
        for (const expected_text& want : expected)
        {
            bool found = false;
            for (const expected_text& got : queued)
                found |=
                    got.text == want.text && got.colour == want.colour && got.x == want.x && got.y == want.y;
            EXPECT_TRUE(found) << want.text << " at " << want.x << "," << want.y << " colour " << want.colour;
        }

        // The pictures, recorded without the title (whose glyphs this stub GL cannot draw). The panel and its
        // border are plain fills; the close box is the one draw of its picture.
        mgr.set_window_title(&content, "");
        restart_recording();
        frame->draw(&m_dc, box.data(), box.data());
        res_info_t* close_box = fetch_resource("window_close.png", true);
        ASSERT_NE(close_box, nullptr);
        std::vector<std::set<std::array<float, 4>>> pictures;
        for (const recorded_draw& draw : recorded_draws())
            if (draw.texture == close_box->res_tex)
                pictures.push_back(draw.points());
        // Only a style 1 frame with flag 0x1 draws the close picture. It is drawn once, filling
        // 10..20 right of the frame's left edge and 12..2 below its top. It uses row 1 of the two
        // rows while pressed and row 0 otherwise.
        if (c.style == 1 && (c.flags & 0x1))
        {
            ASSERT_EQ(pictures.size(), 1u) << c.flags << " " << c.title;
            EXPECT_EQ(pictures[0],
                      layout_points("window_close.png", box[0] + 10, box[3] - 12, box[0] + 20, box[3] - 2, 0,
                                    c.pressed ? 1 : 0, 1, 2, pos_center, pos_center))
                << "pressed " << c.pressed;
        }
        else
            EXPECT_TRUE(pictures.empty()) << c.style << " " << c.flags;
        mgr.destroy_window(&content);
    }
}
