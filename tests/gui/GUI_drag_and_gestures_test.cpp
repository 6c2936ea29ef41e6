// labels: unit
// Drag and drop through the dispatcher (enter, within, leave, drop, reject, cancel, targets that die) and
// the arbitration between the widgets under a press and the gesture recognizers that follow it.
#include "dispatcher_support.h"

#include <memory>

using D = gui_event_dispatcher;

// ---- Drag and drop ----

// Three drop targets side by side and a source whose press starts a drag.
class drag_test : public dispatcher_test
{
protected:
    // Lays out the source at x 0–100, target a at 100–200 and target b at 200–300, all from y 0 to
    // 100, with inner inside b at x 250–300, y 0–50. Only b and inner are marked as accepting; a
    // keeps the default, and the cases below show a release over it rejected.
    void SetUp() override
    {
        dispatcher_test::SetUp();
        source = add("source", root, 0, 0, 100, 100);
        // With a payload set, a press on the source starts a drag instead of an ordinary click, so
        // drag_focus becomes this payload.
        source->m_drag_payload = &payload;
        a = add("a", root, 100, 0, 200, 100);
        b = add("b", root, 200, 0, 300, 100);
        b->m_accepts = 1;
        inner = add("inner", b, 250, 0, 300, 50);
        inner->m_accepts = 1;
    }
    // Starts a drag from the source and clears the log.
    void start()
    {
        // The press at 50,50 falls on the source and starts the drag; take() empties the log so
        // each case's expected log begins with its first motion.
        ASSERT_EQ(0, D::event_mouse_down(pointer(50, 50), 1));
        take();
    }

    // The payload writes to the same log as the widgets, so its accept, reject and destroy lines
    // fall in order between the widgets' enter, leave and drop lines.
    probe_payload payload{&m_log};
    probe_widget* source = nullptr;
    probe_widget* a = nullptr;
    probe_widget* b = nullptr;
    probe_widget* inner = nullptr;
};

TEST_F(drag_test, a_press_that_starts_a_drag_ends_with_no_capture_and_empty_lists)
{
    // Starting a drag resets the dispatcher's press state once; the counter is read first so the
    // test checks an increase of exactly one.
    const int resets = dispatcher_world::resets();
    EXPECT_EQ(0, D::event_mouse_down(pointer(50, 50), 1));
    EXPECT_EQ(&payload, D::drag_focus[0]);
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
    EXPECT_TRUE(D::click_eligible_widgets[0].empty());
    EXPECT_TRUE(D::click_eligible_gestures[0].empty());
    EXPECT_EQ(resets + 1, dispatcher_world::resets());
    // The controller hears the source's mouse_down and then its mouse_up within this one press,
    // with no release sent: the press is closed as the drag begins, which is why mouse_focus is
    // null and both click lists are empty.
    EXPECT_EQ(
        (call_log{"source down 50,50 s0 c1", "controller mouse_down source", "controller mouse_up source"}),
        take());
}

// One scripted drag: the pointer moves through motions, the last point is where the release or
// cancel happens, and name becomes the test's name suffix.
struct drag_case
{
    const char* name;
    std::vector<std::pair<float, float>> motions;
    bool cancel; // end with a cancel instead of a release at the last point
    call_log expected;
};

class drag_sequence : public drag_test, public ::testing::WithParamInterface<drag_case>
{
};

TEST_P(drag_sequence, the_payload_follows_the_pointer_over_the_targets)
{
    const drag_case& c = GetParam();
    start();
    for (const auto& point : c.motions)
        EXPECT_EQ(0, D::event_mouse_drag(pointer(point.first, point.second)));
    // Every case must list at least one motion, since back() of an empty vector is undefined.
    const auto& last = c.motions.back();
    if (c.cancel)
        EXPECT_EQ(0, D::event_mouse_cancel(pointer(last.first, last.second)));
    else
        EXPECT_EQ(0, D::event_mouse_up(pointer(last.first, last.second)));
    EXPECT_EQ(c.expected, take());
    // Whether the drag ends in a drop, a reject or a cancel, both the drag and the drop focus are
    // cleared.
    EXPECT_EQ(nullptr, D::drag_focus[0]);
    EXPECT_EQ(nullptr, D::drop_focus[0]);
}

// A motion that stays over the same target gives within, and a motion onto another target gives
// leave then enter. For example, 150,50 enters a, 210,50 leaves a and enters b, 220,60 is within
// b, and the release drops there. Point 260,20 lies in inner's box, so the deeper inner is entered
// instead of b. A refused release logs reject before leave, while a cancel logs only leave and
// destroy.
INSTANTIATE_TEST_SUITE_P(
    cases, drag_sequence,
    ::testing::Values(
        drag_case{"over_a_refusing_target_and_released",
                  {{150, 50}, {160, 50}},
                  false,
                  {"a enter 150,50", "a within 160,50", "payload reject", "a leave", "payload destroy"}},
        drag_case{"from_one_target_to_an_accepting_one",
                  {{150, 50}, {210, 50}, {220, 60}},
                  false,
                  {"a enter 150,50", "a leave", "b enter 210,50", "b within 220,60", "b drop 220,60",
                   "payload accept", "payload destroy"}},
        drag_case{"the_deepest_widget_is_the_target",
                  {{260, 20}},
                  false,
                  {"inner enter 260,20", "inner drop 260,20", "payload accept", "payload destroy"}},
        drag_case{"out_of_the_window",
                  {{150, 50}, {900, 50}},
                  false,
                  {"a enter 150,50", "a leave", "payload reject", "payload destroy"}},
        drag_case{"over_the_root",
                  {{500, 500}},
                  false,
                  {"root enter 500,500", "payload reject", "root leave", "payload destroy"}},
        drag_case{
            "cancelled_over_a_target", {{210, 50}}, true, {"b enter 210,50", "b leave", "payload destroy"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(drag_test, the_next_drag_begins_with_drag_enter_over_the_same_target)
{
    // The second round must log enter again, not within: the previous drag's drop target must not
    // carry over into the next drag.
    for (int round = 0; round < 2; ++round)
    {
        start();
        D::event_mouse_drag(pointer(210, 50));
        D::event_mouse_up(pointer(210, 50));
        EXPECT_EQ((call_log{"b enter 210,50", "b drop 210,50", "payload accept", "payload destroy"}), take());
    }
}

TEST_F(drag_test, a_target_that_left_the_tree_is_refused_and_left)
{
    start();
    D::event_mouse_drag(pointer(210, 50));
    // b is taken out of the tree while it is the drop target; at the release it is refused and
    // then sent leave. The test deletes b itself afterwards, since it is no longer in the tree.
    b->set_parent(nullptr);
    D::event_mouse_up(pointer(210, 50));
    EXPECT_EQ((call_log{"b enter 210,50", "payload reject", "b leave", "payload destroy"}), take());
    delete b;
}

TEST_F(drag_test, a_target_that_dies_is_forgotten_and_the_next_target_entered)
{
    start();
    D::event_mouse_drag(pointer(160, 50));
    // Deleting the target while it is entered clears drop_focus at once, and no leave is logged
    // for it.
    delete a;
    EXPECT_EQ(nullptr, D::drop_focus[0]);
    D::event_mouse_drag(pointer(210, 50));
    D::event_mouse_up(pointer(210, 50));
    EXPECT_EQ(
        (call_log{"a enter 160,50", "b enter 210,50", "b drop 210,50", "payload accept", "payload destroy"}),
        take());
}

TEST_F(drag_test, the_drags_of_the_two_slots_are_apart)
{
    start();
    // Clearing the payload makes slot 1's press on a an ordinary click, while slot 0 keeps the
    // drag already started.
    source->m_drag_payload = nullptr;
    D::event_mouse_down(pointer(150, 50, 1), 1); // a plain press on a on slot 1
    EXPECT_EQ(a, D::mouse_focus[1]);
    take();
    D::event_mouse_drag(pointer(210, 50, 0));
    D::event_mouse_drag(pointer(160, 50, 1));
    D::event_mouse_up(pointer(160, 50, 1));
    D::event_mouse_up(pointer(210, 50, 0));
    // Slot 1's drag and release reach a as ordinary click events, and slot 0's drop on b comes
    // only with slot 0's own release.
    EXPECT_EQ((call_log{"b enter 210,50", "a drag 160,50 s1", "a up 160,50 s1", "controller mouse_up a",
                        "b drop 210,50", "payload accept", "payload destroy"}),
              take());
}

// ---- Recognizers ----

// A delegate with fixed answers.
class fixed_delegate : public gui_gesture_delegate
{
public:
    // The answers ignore their arguments, so the delegate behaves the same for every recognizer
    // and event.
    bool delegate_says_gesture_should_receive_finger(const gui_gesture_recognizer*,
                                                     const click_event_info_t&) const override
    {
        return m_receive;
    }
    bool delegate_says_gesture_can_run_simultaneously(const gui_gesture_recognizer*,
                                                      const gui_gesture_recognizer*) const override
    {
        return m_simultaneous;
    }
    bool m_receive = true;
    bool m_simultaneous = false;
};

class gesture_test : public dispatcher_test
{
protected:
    // The fixture owns each recognizer it makes; the dispatcher's lists hold their handle()
    // values, so tests compare against handles().
    probe_recognizer* recognizer(const std::string& name, gui_widget* owner)
    {
        m_recognizers.push_back(std::make_unique<probe_recognizer>(&m_log, name, owner));
        return m_recognizers.back().get();
    }
    static std::vector<gui_gesture_recognizer*> handles(std::initializer_list<probe_recognizer*> list)
    {
        std::vector<gui_gesture_recognizer*> out;
        for (probe_recognizer* r : list)
            out.push_back(r->handle());
        return out;
    }
    std::vector<std::unique_ptr<probe_recognizer>> m_recognizers;
};

TEST_F(gesture_test, a_press_without_recognizers_goes_to_the_widgets)
{
    add("button", root, 0, 0, 100, 100);
    EXPECT_EQ(0, D::event_mouse_down(pointer(50, 50), 1));
    EXPECT_TRUE(D::click_eligible_gestures[0].empty());
    EXPECT_EQ("button down 50,50 s0 c1", take().front());
}

TEST_F(gesture_test, recognizers_are_listed_deepest_widget_first_and_last_added_first)
{
    probe_widget* panel = add("panel", root, 0, 0, 400, 400);
    probe_widget* button = add("button", panel, 0, 0, 100, 100);
    probe_recognizer* pan = recognizer("pan", panel);
    probe_recognizer* tap = recognizer("tap", button);
    probe_recognizer* hold = recognizer("hold", button);
    probe_recognizer* swipe = recognizer("swipe", root);
    D::event_mouse_down(pointer(10, 20), 1);
    // hold and tap on the deepest widget come first, hold before tap because it was added later,
    // then pan on the panel and swipe on the root. Every recognizer hears the down before any
    // widget does.
    EXPECT_EQ(handles({hold, tap, pan, swipe}), D::click_eligible_gestures[0]);
    EXPECT_EQ((call_log{"hold down 10,20", "tap down 10,20", "pan down 10,20", "swipe down 10,20",
                        "button down 10,20 s0 c1", "controller mouse_down button"}),
              take());
}

TEST_F(gesture_test, a_delegate_that_refuses_the_finger_keeps_its_recognizer_out_of_the_press)
{
    probe_widget* button = add("button", root, 0, 0, 100, 100);
    probe_recognizer* kept_out = recognizer("kept_out", button);
    fixed_delegate refuses;
    refuses.m_receive = false;
    kept_out->m_delegate = &refuses;
    D::event_mouse_down(pointer(10, 10), 1);
    D::event_mouse_drag(pointer(20, 10));
    D::event_mouse_up(pointer(20, 10));
    // The refused recognizer appears nowhere in the log: not at the press, nor in the drag or
    // release that follow.
    for (const std::string& line : take())
        EXPECT_EQ(std::string::npos, line.find("kept_out"));
}

TEST_F(gesture_test, a_recognizer_that_declines_an_event_sees_none_of_the_rest_of_the_press)
{
    probe_widget* button = add("button", root, 0, 0, 100, 100);
    probe_recognizer* declines_press = recognizer("declines_press", button);
    declines_press->m_wants_press = false;
    probe_recognizer* declines_drag = recognizer("declines_drag", button);
    declines_drag->m_wants_follow = false;
    D::event_mouse_down(pointer(10, 10), 1);
    // A recognizer that does not want the press is never listed; one that declines what follows is
    // listed at the press but dropped at the first drag, and never logs that drag.
    EXPECT_EQ(handles({declines_drag}), D::click_eligible_gestures[0]);
    D::event_mouse_drag(pointer(11, 10));
    EXPECT_TRUE(D::click_eligible_gestures[0].empty());
    D::event_mouse_up(pointer(11, 10));
    EXPECT_EQ((call_log{"declines_drag down 10,10", "button down 10,10 s0 c1", "controller mouse_down button",
                        "button drag 11,10 s0", "button up 11,10 s0", "controller mouse_up button"}),
              take());
}

TEST_F(gesture_test, the_recognizers_get_the_translated_point_and_decide_on_the_delivered_one)
{
    // With shift_x at 100, the point 10,10 is delivered as 110,10, inside the button at 100–200.
    // The recognizer is handed the shifted point.
    dispatcher_world::shift_x() = 100;
    probe_widget* button = add("button", root, 100, 0, 200, 100);
    recognizer("tap", button);
    D::event_mouse_down(pointer(10, 10), 1);
    EXPECT_EQ("tap down 110,10", take().front());
}

TEST_F(gesture_test, an_already_active_recognizer_takes_the_press_without_a_take_over)
{
    add("left", root, 0, 0, 100, 100);
    probe_widget* right = add("right", root, 100, 0, 200, 100);
    probe_recognizer* pinch = recognizer("pinch", root);
    // The press on slot 1 lands on right, which puts the root's pinch in slot 1's list.
    D::event_mouse_down(pointer(150, 50, 1), 1); // the pinch follows slot 1, whose press the right holds
    EXPECT_EQ(right, D::mouse_focus[1]);
    pinch->m_active = true;
    take();
    // Because pinch is already active, slot 0's new press goes only to it. No widget hears the
    // press, and slot 1's press on right stays as it was.
    EXPECT_EQ(0, D::event_mouse_down(pointer(50, 50, 0), 1));
    EXPECT_EQ((call_log{"pinch down 50,50"}), take()); // no click_down, no cancel of slot 1
    EXPECT_EQ(right, D::mouse_focus[1]);
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
}

// A button-like widget inside a panel with a swipe recognizer: the button holds the press until the
// recognizer turns active, which cancels the press of every slot the recognizer follows, without notices.
TEST_F(gesture_test, a_swipe_that_turns_active_takes_the_press_from_the_button)
{
    probe_widget* panel = add("panel", root, 0, 0, 400, 400);
    panel->m_eats_down = false;
    probe_widget* button = add("button", panel, 0, 0, 100, 100, gui_flag_cancel_on_v_drag);
    probe_recognizer* swipe = recognizer("swipe", panel);
    // The swipe turns active at the first drag it sees.
    swipe->m_activate_on = gui_click_phase_drag;
    EXPECT_EQ(0, D::event_mouse_down(pointer(50, 50, 0), 1));
    EXPECT_EQ(0, D::event_mouse_down(pointer(60, 50, 1), 1));
    EXPECT_EQ(button, D::mouse_focus[0]);
    EXPECT_EQ(button, D::mouse_focus[1]);
    take();
    // A return of 1 means the recognizer took the event. Both slots' presses were under the panel,
    // so the swipe follows both, and both are cancelled on the button.
    EXPECT_EQ(1, D::event_mouse_drag(pointer(90, 50, 0)));
    EXPECT_EQ((call_log{"swipe drag 90,50", "button cancel s0", "button cancel s1"}), take());
    EXPECT_EQ(nullptr, D::mouse_focus[0]);
    EXPECT_EQ(nullptr, D::mouse_focus[1]);
    EXPECT_EQ(1, D::event_mouse_up(pointer(95, 50, 0)));
    EXPECT_EQ((call_log{"swipe up 95,50"}), take()); // the button never hears of the release
}

TEST_F(gesture_test, the_button_keeps_a_press_the_swipe_does_not_recognize)
{
    probe_widget* panel = add("panel", root, 0, 0, 400, 400);
    probe_widget* button = add("button", panel, 0, 0, 100, 100);
    // Left at its defaults the swipe never turns active, so for each event it is told first and
    // the button second, and the button keeps the whole press.
    recognizer("swipe", panel);
    D::event_mouse_down(pointer(50, 50), 1);
    D::event_mouse_drag(pointer(52, 50));
    EXPECT_EQ(0, D::event_mouse_up(pointer(52, 50)));
    EXPECT_EQ((call_log{"swipe down 50,50", "button down 50,50 s0 c1", "controller mouse_down button",
                        "swipe drag 52,50", "button drag 52,50 s0", "swipe up 52,50", "button up 52,50 s0",
                        "controller mouse_up button"}),
              take());
    (void)button;
}

TEST_F(gesture_test, a_second_recognizer_may_begin_only_when_a_delegate_allows_it)
{
    probe_widget* button = add("button", root, 0, 0, 100, 100);
    probe_recognizer* first = recognizer("first", button);
    probe_recognizer* second = recognizer("second", button);
    D::event_mouse_down(pointer(50, 50), 1);
    // With no other recognizer active, the second may begin.
    EXPECT_TRUE(D::gesture_is_first_or_can_run_simultaneously(second->handle()));
    first->m_active = true;
    EXPECT_FALSE(D::gesture_is_first_or_can_run_simultaneously(second->handle()));
    fixed_delegate allows;
    allows.m_simultaneous = true;
    for (probe_recognizer* holder : {second, first})
    {
        // Both delegates are reset each round so that only one recognizer holds the permissive
        // delegate; either holder is enough.
        first->m_delegate = second->m_delegate = nullptr;
        holder->m_delegate = &allows;
        EXPECT_TRUE(D::gesture_is_first_or_can_run_simultaneously(second->handle())) << holder->m_name;
    }
    D::event_mouse_up(pointer(50, 50));
    // After the release the second follows no press, so nothing can block it.
    EXPECT_TRUE(D::gesture_is_first_or_can_run_simultaneously(second->handle())); // follows no press now
}

TEST_F(gesture_test, widgets_under_the_press_below_the_recognizer_can_veto_it)
{
    probe_widget* panel = add("panel", root, 0, 0, 400, 400);
    probe_widget* slider = add("slider", panel, 0, 0, 100, 100);
    probe_recognizer* swipe = recognizer("swipe", panel);
    D::event_mouse_down(pointer(50, 50), 1);
    take();
    EXPECT_TRUE(D::gesture_can_begin_in_hierarchy(swipe->handle()));
    // Only the recognizer's owner and the widgets below it under the press are asked, in that
    // order, so the root's veto further down is ignored while the slider's is honoured.
    EXPECT_EQ((call_log{"panel veto?", "slider veto?"}), take()); // the root, above, has no say
    root->m_vetoes = true;
    EXPECT_TRUE(D::gesture_can_begin_in_hierarchy(swipe->handle()));
    slider->m_vetoes = true;
    EXPECT_FALSE(D::gesture_can_begin_in_hierarchy(swipe->handle()));
    std::vector<int> slots;
    // Only slot 0 was pressed, so the swipe follows just that slot.
    D::get_buttons_for_gesture(swipe->handle(), slots);
    EXPECT_EQ(std::vector<int>{0}, slots);
}

TEST_F(gesture_test, a_recognizer_destroyed_during_a_pass_leaves_the_lists_and_is_not_asked_again)
{
    probe_widget* button = add("button", root, 0, 0, 100, 100);
    // Made with new rather than through recognizer() because it deletes itself while being
    // informed, so the fixture must not own it too.
    probe_recognizer* doomed = new probe_recognizer(&m_log, "doomed", button);
    probe_recognizer* after = recognizer("after", button);
    D::event_mouse_down(pointer(50, 50), 1);
    D::event_mouse_down(pointer(50, 50, 1), 1);
    EXPECT_EQ(handles({after, doomed}), D::click_eligible_gestures[1]);
    doomed->m_dies_on_inform = true;
    button->gesture_recognizers.erase(button->gesture_recognizers.begin());
    take();
    // The drag on slot 1 still informs doomed, which dies during the pass. Afterwards it is gone
    // from both slots' lists, slot 0's included, and the pass goes on to the button.
    D::event_mouse_drag(pointer(51, 50, 1));
    EXPECT_EQ(handles({after}), D::click_eligible_gestures[0]);
    EXPECT_EQ(handles({after}), D::click_eligible_gestures[1]);
    EXPECT_EQ((call_log{"after drag 51,50", "doomed drag 51,50", "button drag 51,50 s1"}), take());
}

// A widget whose cancel makes a recognizer give up the press.
class quitting_widget : public probe_widget
{
public:
    using probe_widget::probe_widget;
    // Calls gesture_doesnt_want_click for the slot being cancelled, so a recognizer leaves the
    // press while a dispatcher pass is still running.
    void click_cancel(int slot) override
    {
        probe_widget::click_cancel(slot);
        D::gesture_doesnt_want_click(m_quitter, pointer(0, 0, slot));
    }
    gui_gesture_recognizer* m_quitter = nullptr;
};

TEST_F(gesture_test, a_recognizer_removed_by_a_handler_is_skipped_by_the_running_pass)
{
    quitting_widget* button = new quitting_widget(&m_log, "button", root, 0, 0, 100, 100);
    probe_recognizer* second = recognizer("second", button);
    // first turns active on the drag and cancels the button's press. The button's cancel then
    // removes second mid-pass, so second never logs the drag and only first is left listed.
    probe_recognizer* first = recognizer("first", button); // added last, listed first
    button->m_quitter = second->handle();
    D::event_mouse_down(pointer(50, 50), 1);
    take();
    first->m_activate_on = gui_click_phase_drag;
    D::event_mouse_drag(pointer(52, 50));
    EXPECT_EQ((call_log{"first drag 52,50", "button cancel s0"}), take());
    EXPECT_EQ(handles({first}), D::click_eligible_gestures[0]);
}
