// labels: unit
// The dispatcher with its real services: the controller stack's translation and capture notices, the
// popup focus and the toolkit's gesture recognizers.
#include "dispatcher_support.h"

#include "core/GUI/GUI_gesture_recognizers.h"
#include "core/GUI/GUI_transition.h"
#include "core/GUI/GUI_widget_controller.h"

using D = gui_event_dispatcher;

// A controller that notes the capture notices it receives.
class noting_controller : public gui_widget_controller
{
public:
    // Shares the fixture's log, so its notices interleave with the widgets' calls in the order
    // they happen.
    explicit noting_controller(call_log* log) : gui_widget_controller("noting"), m_log(log) {}
    // Each capture notice is logged with the widget id the dispatcher passes, e.g. "mouse_down 42"
    // for the button with id 42.
    void control_mouse_down(int id) override { m_log->push_back("mouse_down " + std::to_string(id)); }
    void control_mouse_up(int id) override { m_log->push_back("mouse_up " + std::to_string(id)); }
    call_log* m_log;
};

// A transition that never ends and moves every pointer event 100 pixels to the right.
class shifting_transition : public gui_widget_controller_transition
{
public:
    // Drawing does nothing, and returning true keeps the transition running for the whole test.
    bool draw(float, const int*, gui_widget_controller*, gui_widget_controller*) override { return true; }
    // Only x is moved. A press at 10,50 becomes 110,50, which lands inside a button spanning x 100
    // to 200.
    bool map_click(float, const int*, float* x, float*) override
    {
        *x += 100;
        return true;
    }
    // The opposite also shifts right by 100; it does not undo the shift.
    gui_widget_controller_transition* create_opposite() override { return new shifting_transition; }
};

// A recognizer that notes which point it is asked about and which it is informed of, and never begins.
class noting_recognizer : public gui_gesture_recognizer
{
public:
    noting_recognizer(call_log* log, gui_widget* owner)
        : gui_gesture_recognizer(5, gesture_type_drag, false, owner, "noting"), m_log(log)
    {
    }
    void inform_click_down(const click_event_info_t& e) override { note("down", e); }
    void inform_click_drag(const click_event_info_t& e) override { note("drag", e); }
    void inform_click_up(const click_event_info_t& e) override { note("up", e); }
    void inform_click_cancel(const click_event_info_t& e) override { note("cancel", e); }
    // Logs the point it is asked about, so the test can see that this question gets the raw point
    // while the inform calls get the translated one.
    bool derived_wants_finger_event(bool, const click_event_info_t& e) const override
    {
        note("wants", e);
        // Always wanting the finger event keeps this recognizer informed of every press it is
        // asked about.
        return true;
    }
    // Holds no state, so there is nothing to reset.
    void reset() override {}
    void note(const char* what, const click_event_info_t& e) const
    {
        m_log->push_back(std::string("recognizer ") + what + " " + num(e.x) + "," + num(e.y));
    }
    call_log* m_log;
};

class stack_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opens the main window at 800 by 600, with the screen the same size, so window and screen
        // coordinates match.
        wins.open_win = wins.win_id = WIN_MAIN;
        wins.win_w = wins.scr_w = 800;
        wins.win_h = wins.scr_h = 600;
        // Clears the menu bar and leaves no menu open, so no press here falls inside an open menu.
        mbar.mbar_nuke_menus(1);
        mbar.open_menu = -1;
        // Fixes the clock, so click counts and gesture timing depend only on the steps each test
        // adds.
        xtim.elapsed = 10.0f;
        // Uses the default links, so the real controller stack, popup focus and recognizers serve
        // the dispatcher.
        gui_event_dispatcher::set_links(gui_dispatcher_default_links());
        gui_event_dispatcher::reset_state();
        controller = new noting_controller(&m_log);
        root = new probe_widget(&m_log, "root", nullptr, 0, 0, 800, 600);
        // The root does not eat presses, so a press that misses every child leaves no capture on
        // the root.
        root->m_eats_down = false;
        controller->set_this_as_my_root_widget(root);
        // Pushes with no transition, so the controller is the top at once and translates nothing.
        gui_widget_controller::push_widget_controller(controller, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Pops every controller still on the stack, including any a test pushed and left there.
        while (gui_widget_controller::get_top())
            gui_widget_controller::pop_widget_controller(gui_widget_controller::get_top(), gui_no_transition);
        // The fixture owns the controller and frees it only after it is off the stack.
        delete controller;
        // Drops any popup holder, such as one a test kept on its own stack.
        gui_lose_popup_focus(nullptr);
        gui_event_dispatcher::reset_state();
    }
    probe_widget* add(const std::string& name, gui_widget* owner, int left, int bottom, int right, int top,
                      int id = -1)
    {
        probe_widget* widget = new probe_widget(&m_log, name, owner, left, bottom, right, top);
        widget->setID(id);
        return widget;
    }
    // Hands back everything logged so far and leaves the log empty, so each check sees only the
    // calls made since the last take.
    call_log take()
    {
        call_log out;
        out.swap(m_log);
        return out;
    }

    call_log m_log;
    noting_controller* controller = nullptr;
    probe_widget* root = nullptr;
};

TEST_F(stack_test, capture_notices_reach_the_owning_controller_with_the_widget_ids)
{
    add("button", root, 0, 0, 100, 100, 42);
    // The button eats the press and the capture notice follows its click_down, carrying the id 42.
    EXPECT_EQ(0, D::event_mouse_down(pointer(50, 50), 1));
    EXPECT_EQ(0, D::event_mouse_up(pointer(60, 50)));
    EXPECT_EQ((call_log{"button down 50,50 s0 c1", "mouse_down 42", "button up 60,50 s0", "mouse_up 42"}),
              take());

    // Has no parent, so it belongs to no controller's tree.
    probe_widget holder(&m_log, "holder", nullptr, 0, 0, 10, 10); // a popup outside every controller's tree
    holder.setID(9);
    gui_take_popup_focus(&holder);
    // The press at 500,500 lies outside the holder's 10 by 10 box, yet the holder as popup focus
    // still receives it.
    EXPECT_EQ(0, D::event_mouse_down(pointer(500, 500), 1));
    EXPECT_EQ(0, D::event_mouse_up(pointer(500, 500)));
    // Outside the top widget's tree the capture's release is a cancel.
    EXPECT_EQ((call_log{"holder down 500,500 s0 c1", "holder cancel s0"}), take());
}

// While next's transition runs, widgets and the recognizer's inform calls get x plus 100. The
// recognizer's wants query gets the raw 10,50, as the expected log shows.
TEST_F(stack_test, a_running_transition_moves_the_point_for_widgets_and_informed_recognizers_only)
{
    noting_controller* next = new noting_controller(&m_log);
    probe_widget* next_root = new probe_widget(&m_log, "next_root", nullptr, 0, 0, 800, 600);
    next_root->m_eats_down = false;
    next->set_this_as_my_root_widget(next_root);
    probe_widget* button = add("button", next_root, 100, 0, 200, 100, 3);
    noting_recognizer recognizer(&m_log, button);
    // The shifting transition never ends, so every event in this test is mapped by it.
    gui_widget_controller::push_widget_controller(next, new shifting_transition, nullptr);
    take();
    EXPECT_EQ(0, D::event_mouse_down(pointer(10, 50), 1));
    EXPECT_EQ((call_log{"recognizer wants 10,50", "recognizer down 110,50", "button down 110,50 s0 c1",
                        "mouse_down 3"}),
              take());
    // Releases the press before popping and deleting next, so no capture still points into its
    // tree.
    D::event_mouse_up(pointer(10, 50));
    gui_widget_controller::pop_widget_controller(next, gui_no_transition);
    delete next;
}

TEST_F(stack_test, a_swipe_recognized_over_a_button_takes_its_press)
{
    probe_widget* panel = add("panel", root, 0, 0, 400, 400, 1);
    panel->m_eats_down = false;
    add("button", panel, 50, 50, 150, 150, 2);
    // Gesture 8 belongs to the panel, which does not eat presses, so the button under it takes the
    // capture.
    gui_gesture_swipe_recognizer swipe(8, panel);
    EXPECT_EQ(0, D::event_mouse_down(pointer(100, 100), 1));
    // The press puts the swipe in slot 0's list of gestures that follow it.
    ASSERT_EQ(1u, D::click_eligible_gestures[0].size());
    take();
    // From the press at 100,100 the pointer moves 4, 15 and then 40 pixels right, one step per
    // 0.05 s. Only the last step brings recognition.
    const float steps[][2] = {{104, 100}, {115, 100}, {140, 101}};
    for (const auto& step : steps)
    {
        // xtim.elapsed is read with load() and written back whole, so each step adds 0.05 s.
        xtim.elapsed = xtim.elapsed.load() + 0.05f;
        D::event_mouse_drag(pointer(step[0], step[1]));
    }
    // The button follows the press until the swipe passes its gate (both widgets under the press are
    // asked) and is recognized; then the button's press is cancelled.
    EXPECT_EQ((call_log{"button drag 104,100 s0", "button drag 115,100 s0", "panel veto?", "button veto?",
                        "panel gesture 8 event " + std::to_string(int(gesture_event_recognized)),
                        "button cancel s0"}),
              take());
    // Recognition cancels the button's press and clears slot 0's capture.
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
    // With no capture, the release returns 1 and the dispatcher leaves it to the caller.
    EXPECT_EQ(1, D::event_mouse_up(pointer(140, 101)));
    EXPECT_TRUE(take().empty()); // no release for the button, no notice
    // The release also returns the swipe to idle and empties the gesture list.
    EXPECT_EQ(gesture_state_idle, swipe.state);
    EXPECT_TRUE(D::click_eligible_gestures[0].empty());
}

TEST_F(stack_test, a_recognizer_destroyed_while_it_follows_a_press_leaves_the_lists)
{
    probe_widget* button = add("button", root, 0, 0, 100, 100, 2);
    // The tap is attached to the button, so a press on the button in either slot lists it.
    gui_gesture_tap_recognizer* tap = new gui_gesture_tap_recognizer(4, button);
    D::event_mouse_down(pointer(50, 50, 0), 1);
    D::event_mouse_down(pointer(50, 50, 1), 1);
    ASSERT_EQ(1u, D::click_eligible_gestures[0].size());
    ASSERT_EQ(1u, D::click_eligible_gestures[1].size());
    // Deleting the recognizer takes it out of both slots' lists at once, while their presses are
    // still held.
    delete tap;
    EXPECT_TRUE(D::click_eligible_gestures[0].empty());
    EXPECT_TRUE(D::click_eligible_gestures[1].empty());
    take();
    // The button still holds both captures. Slot 0 ends with a release and slot 1 with a cancel,
    // and both send the controller a mouse_up for id 2.
    EXPECT_EQ(0, D::event_mouse_drag(pointer(51, 50, 0)));
    EXPECT_EQ(0, D::event_mouse_up(pointer(51, 50, 0)));
    EXPECT_EQ(0, D::event_mouse_cancel(pointer(0, 0, 1)));
    EXPECT_EQ((call_log{"button drag 51,50 s0", "button up 51,50 s0", "mouse_up 2", "button cancel s1",
                        "mouse_up 2"}),
              take());
}

TEST_F(stack_test, a_cancel_after_the_controller_left_drops_the_capture_without_notices)
{
    add("button", root, 0, 0, 100, 100, 2);
    D::event_mouse_down(pointer(50, 50), 1);
    // Pops the only controller while slot 0's press is still captured.
    gui_widget_controller::pop_widget_controller(controller, gui_no_transition);
    take();
    // With no controller on the stack the drag returns 1, and the button receives no drag call.
    EXPECT_EQ(1, D::event_mouse_drag(pointer(60, 50))); // no translation without a controller
    // The cancel still reaches the captured button, but no controller is left to receive a notice.
    EXPECT_EQ(0, D::event_mouse_cancel(pointer(60, 50)));
    EXPECT_EQ((call_log{"button cancel s0"}), take());
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
}
