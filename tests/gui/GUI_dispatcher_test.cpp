// labels: unit
// The event dispatcher fed synthetic pointer sequences: the legacy UI's presses, presses and double
// clicks, captures, hand-overs, releases and cancels on both slots, hover, the wheel, the cursor and the
// help tip, the popup focus holder and widgets that die while the dispatcher holds them.
#include "dispatcher_support.h"

#include <cmath>

using D = gui_event_dispatcher;

// ---- Without a controller ----

TEST(dispatcher_without_controller, every_entry_point_leaves_the_event_to_the_caller)
{
    // No controller is pushed in this test, so every entry point returns 1 and changes nothing.
    call_log log;
    wins.win_w = wins.win_h = 500;
    wins.scr_h = 500;
    gui_event_dispatcher::set_links(gui_dispatcher_default_links());
    gui_event_dispatcher::reset_state();
    // The widget would claim each kind of event (tip, cursor, wheel); the empty log at the end
    // shows that nothing reached it.
    probe_widget widget(&log, "w", nullptr, 0, 0, 500, 500);
    widget.help_tip = "tip";
    widget.m_cursor = 7;
    widget.m_eats_wheel = true;
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ(1, D::event_mouse_down(pointer(10, 10, slot), 1));
        EXPECT_EQ(1, D::event_mouse_drag(pointer(20, 20, slot)));
        EXPECT_EQ(1, D::event_mouse_up(pointer(20, 20, slot)));
        // Without a controller, not even the pointer position is recorded for the slot.
        EXPECT_EQ(0.0f, D::recent_x[slot]);
        EXPECT_EQ(nullptr, D::mouse_focus[slot]);
        EXPECT_TRUE(D::click_eligible_widgets[slot].empty());
    }
    D::event_mouse_move(10, 10);
    EXPECT_EQ(1, D::event_mouse_wheel(10, 10, 1));
    // Each output starts with a known value, so the check can prove the call left it alone.
    int cursor = 3;
    EXPECT_EQ(1, D::event_cursor_adjust(10, 10, &cursor));
    EXPECT_EQ(3, cursor);
    std::string tip = "mine";
    EXPECT_EQ(1, D::event_help_tip(10, 10, &tip));
    EXPECT_EQ("mine", tip);
    EXPECT_TRUE(log.empty());
}

// ---- Presses the legacy UI keeps ----

struct legacy_press_case
{
    const char* name;
    float y_below_top; // distance of the press from the window's top edge, in pixels
    // Written to wins.open_win; WIN_MAIN is the window whose strip the legacy UI keeps.
    int legacy_window;
    // When true, menu 4 is opened with one item around the press point.
    bool menu_open_here;
    // Return of the press: 1 means the legacy UI keeps it, 0 means the toolkit's button takes it.
    int expected;
};

class legacy_press : public dispatcher_test, public ::testing::WithParamInterface<legacy_press_case>
{
};

TEST_P(legacy_press, the_menu_strip_and_open_menus_stay_with_the_legacy_ui)
{
    const legacy_press_case& c = GetParam();
    probe_widget* button = add("button", root, 100, 0, 300, 600);
    (void)button;
    wins.open_win = c.legacy_window;
    // y runs up from the bottom, so the distance below the top is taken from scr_h. The cases show
    // that presses up to 17 pixels below the top of the main window stay with the legacy UI, while
    // 18 pixels below does not.
    const float y = float(wins.scr_h) - c.y_below_top;
    if (c.menu_open_here)
    {
        mbar.open_menu = 4;
        mbar_class::item_struct item;
        item.text = "Open";
        // The item spans x 150 to 250 and y within 5 of the press, so the press at x 200 falls
        // inside it.
        item.left = 150;
        item.right = 250;
        item.bottom = int16_t(y - 5);
        item.top = int16_t(y + 5);
        mbar.menus[4].items.push_back(item);
    }
    EXPECT_EQ(c.expected, D::event_mouse_down(pointer(200, y), 1));
    // The button captures the press exactly when the toolkit keeps it.
    EXPECT_EQ(c.expected == 0, D::mouse_focus[0] == button);
}

INSTANTIATE_TEST_SUITE_P(cases, legacy_press,
                         ::testing::Values(legacy_press_case{"on_the_strip_edge", 18, WIN_MAIN, false, 0},
                                           legacy_press_case{"one_pixel_into_the_strip", 17, WIN_MAIN, false,
                                                             1},
                                           legacy_press_case{"strip_of_another_window", 17, 998, false, 0},
                                           legacy_press_case{"inside_an_open_menu", 300, WIN_MAIN, true, 1},
                                           legacy_press_case{"below_the_strip", 300, WIN_MAIN, false, 0}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The legacy UI's say comes through the link alone: a stand-in keeps what it claims, and with the slot empty
// even a press in the real menu bar's strip goes to the toolkit.
static bool keeps_the_top_half(float, float y)
{
    // Claims every press at y 300 or above.
    return y >= 300;
}

TEST_F(dispatcher_test, the_legacy_link_alone_decides_which_presses_the_legacy_ui_keeps)
{
    struct link_case
    {
        bool (*link)(float, float);
        float y;
        int expected;
    };
    // 300 is kept and 299 is not, which shows the link's own test alone decides. With no link,
    // even a press one pixel below the top goes to the toolkit.
    const link_case cases[] = {
        {keeps_the_top_half, 300, 1}, {keeps_the_top_half, 299, 0}, {nullptr, float(wins.scr_h) - 1, 0}};
    probe_widget* button = add("button", root, 0, 0, 800, 600);
    for (const link_case& c : cases)
    {
        // Copies the fixture world's links and swaps only the legacy link, so every other service
        // stays as in the fixture.
        gui_dispatcher_links links = dispatcher_world::links();
        links.legacy_owns_press = c.link;
        D::set_links(links);
        EXPECT_EQ(c.expected, D::event_mouse_down(pointer(200, c.y), 1)) << c.y;
        EXPECT_EQ(c.expected == 0, D::mouse_focus[0] == button) << c.y;
        // Releases each press so the next case starts with no capture.
        D::event_mouse_up(pointer(200, c.y));
    }
}

TEST_F(dispatcher_test, slots_other_than_0_and_1_are_left_alone)
{
    add("button", root, 0, 0, 800, 600);
    // Only slots 0 and 1 are served; -1, 2 and 5 all return 1 and reach no widget.
    for (int slot : {-1, 2, 5})
    {
        EXPECT_EQ(1, D::event_mouse_down(pointer(10, 10, slot), 1));
        EXPECT_EQ(1, D::event_mouse_drag(pointer(10, 10, slot)));
        EXPECT_EQ(1, D::event_mouse_up(pointer(10, 10, slot)));
        EXPECT_EQ(1, D::event_mouse_cancel(pointer(10, 10, slot)));
    }
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
    EXPECT_EQ(nullptr, D::mouse_focus[1]);
}

// ---- Double clicks ----

struct double_click_case
{
    const char* name;
    float dx, dy; // second press's offset from the first
    float dt;     // seconds between them
    int expected_clicks;
};

class double_click : public dispatcher_test, public ::testing::WithParamInterface<double_click_case>
{
};

// A second press counts 2 only when it is close and quick. The cases show that a 2.9 pixel offset
// on both axes within 0.2 s counts 2, while 3 pixels on either axis, a gap of 0.25 s or a gap of
// 0.6 s counts 1.
TEST_P(double_click, second_press_counts_one_more_click_when_close_and_quick)
{
    const double_click_case& c = GetParam();
    add("button", root, 0, 0, 800, 600);
    const float x0 = 100.5f, y0 = 200.25f;
    for (int slot = 0; slot < 2; ++slot)
    {
        // Resets the clock for each slot, so both slots see the same press times.
        xtim.elapsed = 10.0f;
        D::event_mouse_down(pointer(x0, y0, slot), 1);
        D::event_mouse_up(pointer(x0, y0, slot));
        take();
        xtim.elapsed = 10.0f + c.dt;
        // The second press happens dt after the first, at the offset point.
        D::event_mouse_down(pointer(x0 + c.dx, y0 + c.dy, slot), 1);
        const call_log log = take();
        ASSERT_FALSE(log.empty());
        // The first logged line is the button's press, and its last field is the click count.
        EXPECT_EQ("button down " + num(x0 + c.dx) + "," + num(y0 + c.dy) + " s" + std::to_string(slot) +
                      " c" + std::to_string(c.expected_clicks),
                  log.front());
        D::event_mouse_up(pointer(x0, y0, slot));
    }
}

INSTANTIATE_TEST_SUITE_P(cases, double_click,
                         ::testing::Values(double_click_case{"close_and_quick", 2.9f, 2.9f, 0.2f, 2},
                                           double_click_case{"three_pixels_across", 3.0f, 0.0f, 0.2f, 1},
                                           double_click_case{"three_pixels_down", 0.0f, -3.0f, 0.2f, 1},
                                           double_click_case{"at_the_time_limit", 0.0f, 0.0f, 0.25f, 1},
                                           double_click_case{"later", 1.0f, 1.0f, 0.6f, 1}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A third quick press counts 2 again, not 3.
TEST_F(dispatcher_test, a_third_quick_press_counts_two_again)
{
    add("button", root, 0, 0, 800, 600);
    for (int press = 0; press < 3; ++press)
    {
        // Presses 0.1 s apart at the same point, each one quick enough after the one before.
        xtim.elapsed = 10.0f + 0.1f * float(press);
        D::event_mouse_down(pointer(50, 50), 1);
        D::event_mouse_up(pointer(50, 50));
    }
    const call_log log = take();
    std::vector<std::string> downs;
    for (const std::string& line : log)
        if (line.rfind("button down", 0) == 0)
            downs.push_back(line.substr(line.size() - 2));
    EXPECT_EQ((std::vector<std::string>{"c1", "c2", "c2"}), downs);
}

// ---- Captures ----

TEST_F(dispatcher_test, the_deepest_eater_captures_and_the_release_goes_to_it_wherever_the_pointer_is)
{
    probe_widget* panel = add("panel", root, 0, 0, 400, 600);
    probe_widget* button = add("button", panel, 100, 100, 200, 200);
    probe_widget* other = add("other", root, 400, 0, 800, 600);
    (void)other;
    // Presses include the box edges, so the button's top right corner at 200,200 counts as inside.
    EXPECT_EQ(0, D::event_mouse_down(pointer(200, 200, 1), 1)); // the top right corner is inside
    EXPECT_EQ(button, D::mouse_focus[1]);
    // The eligible list runs from the deepest widget under the press up to the root.
    EXPECT_EQ((std::vector<gui_widget*>{button, panel, root}), D::click_eligible_widgets[1]);
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
    EXPECT_EQ(0, D::event_mouse_drag(pointer(201, 201, 1)));
    // The release at 600,300 lies outside the button, yet it still goes to the capture.
    EXPECT_EQ(0, D::event_mouse_up(pointer(600, 300, 1)));
    EXPECT_EQ((call_log{"button down 200,200 s1 c1", "controller mouse_down button", "button drag 201,201 s1",
                        "button up 600,300 s1", "controller mouse_up button"}),
              take());
    EXPECT_EQ(nullptr, D::mouse_focus[1]);
    EXPECT_TRUE(D::click_eligible_widgets[1].empty());
    // With nothing pressed the drag returns 1 and only updates recent_x.
    EXPECT_EQ(1, D::event_mouse_drag(pointer(300, 300, 1))); // nothing pressed: only the position moves
    EXPECT_EQ(300.0f, D::recent_x[1]);
    EXPECT_TRUE(take().empty());
}

TEST_F(dispatcher_test, a_press_that_no_widget_eats_is_left_to_the_caller)
{
    probe_widget* label = add("label", root, 0, 0, 100, 100);
    label->m_eats_down = false;
    // Both the label and the root are offered the press, deepest first; neither eats it, so it
    // returns 1.
    EXPECT_EQ(1, D::event_mouse_down(pointer(50, 50), 1));
    EXPECT_EQ((call_log{"label down 50,50 s0 c1", "root down 50,50 s0 c1"}), take());
    EXPECT_EQ(1, D::event_mouse_up(pointer(50, 50)));
}

TEST_F(dispatcher_test, the_translated_point_reaches_the_widgets)
{
    // The fixture world translates x by 100, so a press at x 60 reaches the widgets at 160.
    dispatcher_world::shift_x() = 100;
    add("button", root, 150, 0, 200, 100);
    EXPECT_EQ(0, D::event_mouse_down(pointer(60, 50), 1));
    // Both the origin and the latest position store the translated point.
    EXPECT_EQ(160.0f, D::orig_x[0]);
    EXPECT_EQ(160.0f, D::recent_x[0]);
    EXPECT_EQ("button down 160,50 s0 c1", take().front());
}

// What a captured widget gives up, and who takes it, as the pointer moves from the press point.
struct handover_case
{
    const char* name;
    // gui_flag_cancel_on_h_drag or gui_flag_cancel_on_v_drag chooses which axis of movement
    // cancels the button's press.
    int button_flags;
    // Lets the button pass its drag up, so the press is handed over without a cancel.
    bool button_passes_drag;
    float dx, dy;
    bool ancestor_accepts; // the scroller eats the handed press
    const char* expected_capture;
    call_log expected;
};

class handover : public dispatcher_test, public ::testing::WithParamInterface<handover_case>
{
};

TEST_P(handover, a_press_goes_to_the_nearest_accepting_ancestor)
{
    const handover_case& c = GetParam();
    // The scroller carries gui_flag_accept_handoff, which makes it the ancestor the press is
    // handed to; plain between them lacks it.
    probe_widget* scroller = add("scroller", root, 0, 0, 800, 600, gui_flag_accept_handoff);
    scroller->m_eats_down = c.ancestor_accepts;
    probe_widget* plain = add("plain", scroller, 0, 0, 800, 600);
    plain->m_eats_down = false;
    probe_widget* button = add("button", plain, 100, 100, 300, 300, c.button_flags);
    button->m_passes_drag = c.button_passes_drag;
    D::event_mouse_down(pointer(200, 200), 1);
    take();
    // The drag is delivered at the press point plus the offset.
    EXPECT_EQ(0, D::event_mouse_drag(pointer(200 + c.dx, 200 + c.dy)));
    EXPECT_EQ(c.expected, take());
    const std::string capture =
        D::mouse_focus[0] ? static_cast<probe_widget*>(D::mouse_focus[0])->m_name : std::string("none");
    EXPECT_EQ(c.expected_capture, capture);
    // Once the press is handed over, its origin moves to the hand-over point.
    if (capture != "button")
    {
        EXPECT_EQ(200 + c.dx, D::orig_x[0]);
        EXPECT_EQ(200 + c.dy, D::orig_y[0]);
    }
}

// The press x of 200 plus the 5.1 offset, as the logs print it.
static const std::string k_moved = "205.1,200";

INSTANTIATE_TEST_SUITE_P(
    cases, handover,
    ::testing::Values(handover_case{"five_pixels_keep_the_press",
                                    gui_flag_cancel_on_h_drag,
                                    false,
                                    5.0f,
                                    5.0f,
                                    true,
                                    "button",
                                    {"button drag 205,205 s0"}},
                      handover_case{"past_five_sideways_cancels",
                                    gui_flag_cancel_on_h_drag,
                                    false,
                                    5.1f,
                                    0,
                                    true,
                                    "scroller",
                                    {"button cancel s0", "scroller down " + k_moved + " s0 c1",
                                     "controller mouse_up button", "controller mouse_down scroller"}},
                      handover_case{"sideways_does_not_cancel_a_vertical_widget",
                                    gui_flag_cancel_on_v_drag,
                                    false,
                                    5.1f,
                                    0,
                                    true,
                                    "button",
                                    {"button drag " + k_moved + " s0"}},
                      handover_case{"past_five_down_cancels",
                                    gui_flag_cancel_on_v_drag,
                                    false,
                                    0,
                                    -5.1f,
                                    true,
                                    "scroller",
                                    {"button cancel s0", "scroller down 200,194.9 s0 c1",
                                     "controller mouse_up button", "controller mouse_down scroller"}},
                      handover_case{"a_passed_drag_hands_over_without_cancel",
                                    0,
                                    true,
                                    1,
                                    1,
                                    true,
                                    "scroller",
                                    {"button drag 201,201 s0", "scroller down 201,201 s0 c1",
                                     "controller mouse_up button", "controller mouse_down scroller"}},
                      handover_case{"nobody_takes_it",
                                    0,
                                    true,
                                    1,
                                    1,
                                    false,
                                    "none",
                                    {"button drag 201,201 s0", "scroller down 201,201 s0 c1",
                                     "controller mouse_up button"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(dispatcher_test, a_capture_that_left_the_tree_is_cancelled_at_the_drag_and_the_release)
{
    probe_widget* button = add("button", root, 0, 0, 100, 100);
    probe_widget* elsewhere = add("elsewhere", nullptr, 0, 0, 10, 10);
    for (bool at_release : {false, true})
    {
        // Each round puts the button back under the root before pressing it.
        button->set_parent(root);
        D::event_mouse_down(pointer(50, 50), 1);
        // Moves the captured button under a parentless widget, outside the controller's tree.
        button->set_parent(elsewhere);
        take();
        if (at_release)
            EXPECT_EQ(0, D::event_mouse_up(pointer(50, 50)));
        else
            EXPECT_EQ(0, D::event_mouse_drag(pointer(50, 50)));
        const call_log log = take();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("button cancel s0", log.front());
        EXPECT_EQ(nullptr, D::mouse_focus[0]);
        // Clears whatever is left of the press before the next round.
        D::event_mouse_up(pointer(50, 50));
    }
    // Deleting elsewhere also removes the button, which is its child by then.
    delete elsewhere;
}

TEST_F(dispatcher_test, a_cancel_ends_the_press_of_its_slot_only)
{
    probe_widget* left = add("left", root, 0, 0, 400, 600);
    probe_widget* right = add("right", root, 400, 0, 800, 600);
    D::event_mouse_down(pointer(100, 100, 0), 1);
    D::event_mouse_down(pointer(500, 100, 1), 1);
    take();
    // Cancelling slot 1 leaves slot 0's capture of left untouched.
    EXPECT_EQ(0, D::event_mouse_cancel(pointer(0, 0, 1)));
    EXPECT_EQ((call_log{"right cancel s1", "controller mouse_up right"}), take());
    EXPECT_EQ(left, D::mouse_focus[0]);
    EXPECT_EQ(nullptr, D::mouse_focus[1]);
    EXPECT_TRUE(D::click_eligible_widgets[1].empty());
    // A second cancel finds nothing captured on the slot and returns 1.
    EXPECT_EQ(1, D::event_mouse_cancel(pointer(0, 0, 1)));
    (void)right;
}

TEST_F(dispatcher_test, the_release_and_the_cancel_reset_the_recognizers_and_empty_the_lists)
{
    add("button", root, 0, 0, 800, 600);
    D::event_mouse_down(pointer(10, 10), 1);
    D::event_mouse_up(pointer(10, 10));
    D::event_mouse_down(pointer(10, 10, 1), 1);
    D::event_mouse_cancel(pointer(10, 10, 1));
    // One reset comes from the release on slot 0 and one from the cancel on slot 1.
    EXPECT_EQ(2, dispatcher_world::resets());
    EXPECT_TRUE(D::click_eligible_widgets[0].empty());
    EXPECT_TRUE(D::click_eligible_widgets[1].empty());
}

// ---- Hover, wheel, cursor, help ----

TEST_F(dispatcher_test, hover_reaches_every_visible_widget_under_the_pointer_children_first)
{
    probe_widget* a = add("a", root, 0, 0, 200, 200);
    add("a1", a, 0, 0, 100, 100);
    add("b", root, 50, 50, 250, 250); // overlaps a
    probe_widget* hidden = add("hidden", root, 0, 0, 800, 600);
    // An opacity of 0 keeps the hidden widget out of hover, even though it covers the point.
    hidden->set_opacity(0);
    // Box 0 to 60 ends exactly at the hover point; right and top edges are outside for hover, so c
    // is not called.
    add("c", root, 0, 0, 60, 60);
    D::event_mouse_move(60, 60);
    // Children come before their parent, and siblings in the order they were added; root comes
    // last.
    EXPECT_EQ((call_log{"a1 hover 60,60", "a hover 60,60", "b hover 60,60", "root hover 60,60"}), take());
    D::event_mouse_move(200, 100); // the right edge of a is outside for hover
    EXPECT_EQ((call_log{"b hover 200,100", "root hover 200,100"}), take());
}

TEST_F(dispatcher_test, hover_is_clipped_by_the_ancestors)
{
    // sticking_out covers 150,150, but its parent box ends at 100, so only the root hovers.
    probe_widget* box = add("box", root, 0, 0, 100, 100);
    add("sticking_out", box, 50, 50, 300, 300);
    D::event_mouse_move(150, 150);
    EXPECT_EQ((call_log{"root hover 150,150"}), take());
}

TEST_F(dispatcher_test, the_popup_holder_hovers_once_wherever_the_pointer_is)
{
    probe_widget* holder = add("holder", root, 0, 0, 100, 100);
    gui_take_popup_focus(holder);
    D::event_mouse_move(50, 50);
    // The holder sits in root's tree and hovers once here, not twice.
    EXPECT_EQ((call_log{"holder hover 50,50", "root hover 50,50"}), take());
    D::event_mouse_move(500, 500);
    // At 500,500 the point is outside the holder's box, yet it still hovers.
    EXPECT_EQ((call_log{"holder hover 500,500", "root hover 500,500"}), take());
}

TEST_F(dispatcher_test, the_wheel_reaches_the_nearest_enclosing_eater_but_never_the_popup_holder)
{
    probe_widget* list = add("list", root, 0, 0, 400, 400);
    list->m_eats_wheel = true;
    add("row", list, 0, 0, 400, 50);
    // The row does not eat the wheel but is offered it first; the list eats it and the call
    // returns 0.
    EXPECT_EQ(0, D::event_mouse_wheel(10, 10, -2));
    EXPECT_EQ((call_log{"row wheel -2", "list wheel -2"}), take());
    probe_widget* holder = add("holder", nullptr, 0, 0, 800, 600);
    holder->m_eats_wheel = true;
    gui_take_popup_focus(holder);
    // The holder eats the wheel but is never offered it; the root does not eat it, so the call
    // returns 1.
    EXPECT_EQ(1, D::event_mouse_wheel(500, 500, 1));
    EXPECT_EQ((call_log{"root wheel 1"}), take());
    delete holder;
}

TEST_F(dispatcher_test, cursor_and_help_tip_are_left_unchanged_when_no_widget_claims_the_point)
{
    probe_widget* icon = add("icon", root, 0, 0, 100, 100);
    icon->m_cursor = 5;
    icon->help_tip = "Icon help";
    int cursor = 2;
    std::string tip = "before";
    EXPECT_EQ(1, D::event_cursor_adjust(300, 300, &cursor));
    EXPECT_EQ(1, D::event_help_tip(300, 300, &tip));
    EXPECT_EQ(2, cursor);
    EXPECT_EQ("before", tip);
    EXPECT_EQ(0, D::event_cursor_adjust(100, 100, &cursor)); // the cursor walk includes the edges
    EXPECT_EQ(5, cursor);
    EXPECT_EQ(1, D::event_help_tip(100, 100, &tip)); // the dispatcher's own test does not
    // A point just inside the edge gets the tip.
    EXPECT_EQ(0, D::event_help_tip(99.5f, 0, &tip));
    EXPECT_EQ("Icon help", tip);
}

TEST_F(dispatcher_test, the_popup_holder_chooses_the_cursor_first)
{
    // The holder has no parent and spans 0 to 50.
    probe_widget* holder = add("holder", nullptr, 0, 0, 50, 50);
    holder->m_cursor = 9;
    probe_widget* icon = add("icon", root, 0, 0, 100, 100);
    icon->m_cursor = 5;
    gui_take_popup_focus(holder);
    int cursor = 0;
    EXPECT_EQ(0, D::event_cursor_adjust(10, 10, &cursor));
    EXPECT_EQ(9, cursor);
    // Outside the holder's box the tree decides, and the icon's cursor 5 wins.
    EXPECT_EQ(0, D::event_cursor_adjust(80, 80, &cursor));
    EXPECT_EQ(5, cursor);
    delete holder;
    // Deleting the holder also clears the popup focus.
    EXPECT_EQ(nullptr, gui_get_popup_focus());
}

// ---- The popup focus holder ----

TEST_F(dispatcher_test, a_press_the_popup_holder_eats_captures_it_without_asking_the_tree)
{
    probe_widget* holder = add("holder", root, 0, 0, 100, 100);
    add("button", root, 0, 0, 800, 600);
    gui_take_popup_focus(holder);
    // A press far outside the holder's box is still captured by it.
    EXPECT_EQ(0, D::event_mouse_down(pointer(500, 500), 1));
    EXPECT_EQ((call_log{"holder down 500,500 s0 c1", "controller mouse_down holder"}), take());
    EXPECT_EQ(holder, D::mouse_focus[0]);
    // The tree is not asked, so no eligible list is built.
    EXPECT_TRUE(D::click_eligible_widgets[0].empty());
}

// ---- Widgets that die ----

TEST_F(dispatcher_test, a_widget_that_dies_leaves_every_list_of_the_dispatcher)
{
    probe_widget* panel = add("panel", root, 0, 0, 400, 400);
    probe_widget* button = add("button", panel, 0, 0, 100, 100);
    // Presses in both slots capture the button and list button, panel and root as eligible.
    for (int slot = 0; slot < 2; ++slot)
        D::event_mouse_down(pointer(50, 50, slot), 1);
    // Makes the button the drop target of slot 0 by hand.
    D::drop_focus[0] = button;
    D::drop_accept[0] = 1;
    // The button also takes the popup focus, so its death must clear that too.
    gui_take_popup_focus(button);
    take();
    delete panel; // takes the button along
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ(nullptr, D::mouse_focus[slot]);
        // Only the root, which is still alive, remains in the eligible lists.
        EXPECT_EQ((std::vector<gui_widget*>{root}), D::click_eligible_widgets[slot]);
    }
    EXPECT_EQ(nullptr, D::drop_focus[0]);
    EXPECT_EQ(0, D::drop_accept[0]);
    EXPECT_EQ(nullptr, gui_get_popup_focus());
    // With the capture gone, the drag and the release both return 1.
    EXPECT_EQ(1, D::event_mouse_drag(pointer(60, 60)));
    EXPECT_EQ(1, D::event_mouse_up(pointer(60, 60)));
    EXPECT_TRUE(take().empty()); // no notice and no call for the dead capture
}

// A widget that deletes the widget listed after it when it is offered the press.
class killer_widget : public probe_widget
{
public:
    using probe_widget::probe_widget;
    gui_event_result click_down(float x, float y, int slot, int clicks) override
    {
        probe_widget::click_down(x, y, slot, clicks);
        // Nulls the pointer after deleting, so a second press would not delete the victim again.
        delete m_victim;
        m_victim = nullptr;
        // Passing the press up lets the dispatcher go on to the next widget in the list.
        return gui_pass_it_up;
    }
    gui_widget* m_victim = nullptr;
};

TEST_F(dispatcher_test, a_widget_deleted_by_a_press_handler_is_not_offered_the_press)
{
    probe_widget* victim = add("victim", root, 0, 0, 300, 300);
    victim->m_dies_logged = true;
    killer_widget* killer = new killer_widget(&m_log, "killer", root, 0, 0, 100, 100);
    // set_parent_front puts the killer first in the root's list, so it is asked before the victim
    // it deletes.
    killer->set_parent_front(root); // listed before the victim
    killer->m_victim = victim;
    EXPECT_EQ(1, D::event_mouse_down(pointer(50, 50), 1));
    // The victim dies during the killer's press and is never offered it; the root still is. Nobody
    // eats the press, so it returns 1.
    EXPECT_EQ((call_log{"killer down 50,50 s0 c1", "victim dies", "root down 50,50 s0 c1"}), take());
}

// A widget that deletes another when the wheel reaches it, and passes the wheel on.
class wheel_killer_widget : public probe_widget
{
public:
    using probe_widget::probe_widget;
    gui_event_result scroll_wheel(float x, float y, int delta) override
    {
        probe_widget::scroll_wheel(x, y, delta);
        delete m_victim;
        m_victim = nullptr;
        return gui_pass_it_up;
    }
    gui_widget* m_victim = nullptr;
};

TEST_F(dispatcher_test, a_sibling_deleted_by_a_wheel_handler_is_skipped_and_the_rest_still_asked)
{
    // Built straight on the root rather than through add, so it is listed first of the three
    // siblings.
    wheel_killer_widget* first = new wheel_killer_widget(&m_log, "first", root, 0, 0, 100, 100);
    probe_widget* second = add("second", root, 0, 0, 100, 100);
    second->m_dies_logged = true;
    add("third", root, 0, 0, 100, 100);
    first->m_victim = second;
    EXPECT_EQ(1, D::event_mouse_wheel(50, 50, 1));
    // The deleted second sibling is skipped, while the third sibling and the root are still
    // offered the wheel.
    EXPECT_EQ((call_log{"first wheel 1", "second dies", "third wheel 1", "root wheel 1"}), take());
}
