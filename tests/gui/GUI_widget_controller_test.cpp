// labels: unit
// The controller stack without a window: pushes, pops, locks and replacements with their activation
// notices and transitions, the pointer gate, scheduled deletions, child controllers and owners, and the
// per-frame push subscriptions. Transitions here are recording stand-ins that draw nothing.
#include "core/GUI/GUI_widget_controller.h"

#include "core/GUI/GUI_transition.h"
#include "core/GUI/GUI_widget.h"
#include "core/thread/qtim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Exercises the static controller stack with a logging controller and a logging transition that
// both append to one shared log, so each test can assert the exact order of activation notices,
// frame hooks, draws and destructor calls. Before each test the fixture clears the log and sets
// the clock to 100 seconds. After each test it drains the stack, releases any lock and runs one
// frame, so pending deletions finish before the fixture's member controllers are destroyed.
// Transition progress comes from the clock: a test moves xtim.elapsed, calls do_widgets_per_frame,
// and the draw entry records the resulting t in tenths. The later suites check widget ownership,
// the base class's default provider answers and change-only push subscriptions without using the
// stack.
static std::vector<std::string> s_log;

// Each hook appends "<name> <event>" to s_log. The values and texts maps supply the answers to
// get_control_value and get_text, and on_pre lets a test run stack operations from inside a frame
// hook.
class logged_controller : public gui_widget_controller
{
public:
    explicit logged_controller(const std::string& controller_name) : gui_widget_controller(controller_name) {}
    // Logs "~name" so a test can see when a scheduled or owned controller is actually freed, such
    // as "~F" and "~L" once a transition ends.
    ~logged_controller() override { s_log.push_back("~" + get_name()); }
    // Logged as 1 when the controller is newly pushed or attached, and as 0 when it regains the
    // top because the controller above it was popped.
    void will_become_active(bool entering) override
    {
        s_log.push_back(get_name() + " active " + (entering ? "1" : "0"));
    }
    // Logged as 1 when the controller is popped or detached, and as 0 when it is only covered by a
    // new push.
    void did_become_inactive(bool leaving) override
    {
        s_log.push_back(get_name() + " inactive " + (leaving ? "1" : "0"));
    }
    // This entry appears when a deletion is scheduled, not when it happens. That is why clearing
    // the log after schedule_delete leaves no "doomed" line in the later expectations.
    void will_be_deleted() override { s_log.push_back(get_name() + " doomed"); }
    // The entry is logged before on_pre runs, so anything the callback triggers appears after
    // "<name> pre".
    void pre_per_frame() override
    {
        s_log.push_back(get_name() + " pre");
        if (on_pre)
            on_pre();
    }
    void post_per_frame() override { s_log.push_back(get_name() + " post"); }
    void bkgnd_erase_per_frame() override { s_log.push_back(get_name() + " erase"); }
    // operator[] inserts a default for an unknown id, so an unset control reads 0 and an unset
    // text reads empty.
    float get_control_value(int id) override { return values[id]; }
    void get_text(int id, std::string& text) override { text = texts[id]; }

    // These public wrappers expose the protected child-linking calls so tests can build controller
    // trees.
    void add_child(gui_widget_controller* child) { internal_add_child_widget_controller(child); }
    void remove_child(gui_widget_controller* child) { internal_remove_child_widget_controller(child); }

    std::function<void()> on_pre;
    std::map<int, float> values;
    std::map<int, std::string> texts;
};

// A transition that records what it is asked and draws nothing; it ends once t reaches its duration.
class logged_transition : public gui_widget_controller_transition
{
public:
    // By default a transition lasts one second and lets clicks through. s_alive counts live
    // instances, so the fixture can check that every transition handed to the stack was deleted.
    logged_transition(const std::string& transition_name, float seconds = 1.0f, bool takes_clicks = true)
        : m_name(transition_name), m_duration(seconds), m_takes_clicks(takes_clicks)
    {
        ++s_alive;
    }
    ~logged_transition() override
    {
        --s_alive;
        s_log.push_back("~" + m_name);
    }
    // The entry shows the from and to names, or "-" for null, and t times ten rounded. For
    // example, t 0.25 gives lround(2.5) = 3. The return value keeps the transition running only
    // while t is below its duration: with 0.5, t 0.5 returns false, so that frame is drawn and
    // then the transition ends.
    bool draw(float t, const int*, gui_widget_controller* from, gui_widget_controller* to) override
    {
        s_log.push_back(m_name + " draw " + (from ? from->get_name() : "-") + ">" +
                        (to ? to->get_name() : "-") + " " + std::to_string(int(std::lround(t * 10))));
        return m_duration > t;
    }
    // The point is always shifted by 1000 and 2000. The returned flag alone decides whether the
    // click passes.
    bool map_click(float, const int*, float* x, float* y) override
    {
        *x += 1000;
        *y += 2000;
        return m_takes_clicks;
    }
    // The opposite keeps the duration and click flag and adds an apostrophe to the name. A push
    // given no return transition stores this as the return, so "slide" gives "slide'".
    gui_widget_controller_transition* create_opposite() override
    {
        return new logged_transition(m_name + "'", m_duration, m_takes_clicks);
    }
    std::string m_name;
    float m_duration;
    bool m_takes_clicks;
    static int s_alive;
};

int logged_transition::s_alive = 0;

// The static_cast relies on every non-null transition in these tests being a logged_transition.
static std::string transition_name(gui_widget_controller_transition* t)
{
    if (!t)
        return "-";
    return static_cast<logged_transition*>(t)->m_name;
}

// Every test starts and ends with an empty stack, no running transition and no pending deletion.
class ControllerStack : public ::testing::Test
{
protected:
    // Starting the clock at 100 means a transition started during a test measures t from 100, so
    // setting elapsed to 100.25 gives t 0.25.
    void SetUp() override
    {
        s_log.clear();
        xtim.elapsed = 100.0f;
    }
    // Popping with gui_no_transition starts no new transition. The frame pass then runs pending
    // deletions. All of this must happen before a, b and c are destroyed, because the stack still
    // holds their addresses.
    void TearDown() override
    {
        while (gui_widget_controller::get_top())
            gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
        gui_widget_controller::unlock_transition(gui_no_transition);
        gui_widget_controller::do_widgets_per_frame();
        EXPECT_TRUE(gui_widget_controller::scheduled_deletions().empty());
        EXPECT_EQ(logged_transition::s_alive, 0);
    }
    logged_controller a{"A"}, b{"B"}, c{"C"};
};

// With nothing on the stack, translate_click refuses the point and leaves it unmodified. A
// scheduled deletion is still carried out by the frame pass.
TEST_F(ControllerStack, EmptyStackTakesNoPointerAndStillRunsTheFramesOtherWork)
{
    float x = 5, y = 6;
    EXPECT_FALSE(gui_widget_controller::translate_click(&x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(gui_widget_controller::get_top(), nullptr);
    EXPECT_EQ(gui_widget_controller::get_top_widget(), nullptr);
    auto* doomed = new logged_controller("D");
    doomed->schedule_delete();
    gui_widget_controller::do_widgets_per_frame();
    EXPECT_EQ(s_log, (std::vector<std::string>{"D doomed", "~D"}));

    testing::internal::CaptureStdout();
    gui_widget_controller::print_stack();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "===Widget Stack is Empty===\n");

    // Refused operations still take the transitions handed over (the fixture checks none is left alive).
    gui_widget_controller::push_widget_controller(nullptr, new logged_transition("t"),
                                                  new logged_transition("r"));
    gui_widget_controller::pop_widget_controller(nullptr, new logged_transition("p"));
    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    // Locking an empty stack is accepted here; the fixture's unlock releases it.
    gui_widget_controller::lock_transition();
    EXPECT_EQ(gui_widget_controller::get_top(), nullptr);
    EXPECT_EQ(logged_transition::s_alive, 0);
}

TEST_F(ControllerStack, PushWithASlideAndPopRunsItsOpposite)
{
    // On the first push there is no previous top, so the only notice is "A active 1".
    gui_widget_controller::push_widget_controller(&a, nullptr, nullptr);
    // B is pushed with a null return transition, so the stack stores the slide's opposite as B's
    // return.
    gui_widget_controller::push_widget_controller(&b, new logged_transition("slide"), nullptr);
    EXPECT_EQ(s_log, (std::vector<std::string>{"A active 1", "A inactive 0", "B active 1"}));
    EXPECT_EQ(transition_name(gui_widget_controller::running_transition()), "slide");
    EXPECT_EQ(gui_widget_controller::running_transition_from(), &a);
    // The back entry of return_transitions belongs to the top of the stack.
    EXPECT_EQ(transition_name(gui_widget_controller::return_transitions().back()), "slide'");

    testing::internal::CaptureStdout();
    gui_widget_controller::print_stack();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "===Stack Top===\nB\nA\n===============\n");

    s_log.clear();
    // A null transition selects B's stored return transition.
    gui_widget_controller::pop_widget_controller(&b, nullptr);
    // The running push is cut short; the stored opposite now runs from B.
    EXPECT_EQ(s_log, (std::vector<std::string>{"~slide", "B inactive 1", "A active 0"}));
    EXPECT_EQ(transition_name(gui_widget_controller::running_transition()), "slide'");
    EXPECT_EQ(gui_widget_controller::running_transition_from(), &b);
    EXPECT_EQ(gui_widget_controller::get_top(), &a);
    // There is one return slot per stack entry, so after B is popped only A's slot remains.
    EXPECT_EQ(gui_widget_controller::return_transitions().size(), 1u);
}

// name becomes the test-name suffix, and running_after is the expected transition_name of the
// running transition after the pop.
struct pop_case
{
    const char* name;
    bool explicit_transition; // else gui_no_transition
    const char* running_after;
};

class ControllerPop : public ControllerStack, public ::testing::WithParamInterface<pop_case>
{
};

// Whether the caller passes a real transition or gui_no_transition, "stored" is deleted before any
// notice is sent.
TEST_P(ControllerPop, AnExplicitChoiceDeletesTheStoredReturnTransition)
{
    gui_widget_controller::push_widget_controller(&a, nullptr, nullptr);
    gui_widget_controller::push_widget_controller(&b, nullptr, new logged_transition("stored"));
    s_log.clear();
    gui_widget_controller_transition* given =
        GetParam().explicit_transition ? new logged_transition("given") : gui_no_transition;
    gui_widget_controller::pop_widget_controller(nullptr, given);
    EXPECT_EQ(s_log, (std::vector<std::string>{"~stored", "B inactive 1", "A active 0"}));
    EXPECT_EQ(transition_name(gui_widget_controller::running_transition()), GetParam().running_after);
    EXPECT_EQ(gui_widget_controller::running_transition_from(),
              GetParam().explicit_transition ? &b : nullptr);
}

// The lambda turns each row's name into the instance suffix, giving "given" and "none".
INSTANTIATE_TEST_SUITE_P(Table, ControllerPop,
                         ::testing::Values(pop_case{"given", true, "given"}, pop_case{"none", false, "-"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ControllerStack, ReplacingTheTopPopsItAndPushesWithoutAnimation)
{
    gui_widget_controller::push_widget_controller(&b, nullptr, nullptr);
    gui_widget_controller::push_widget_controller(&a, nullptr, new logged_transition("back"));
    s_log.clear();
    // The replacement pops A first: "A inactive 1", then "B active 0", then A's stored "back" is
    // deleted. It then pushes C with no animation: "B inactive 0", then "C active 1".
    gui_widget_controller::HACK_set_top_controller(&c);
    EXPECT_EQ(s_log, (std::vector<std::string>{"A inactive 1", "B active 0", "~back", "B inactive 0",
                                               "C active 1"}));
    EXPECT_EQ(gui_widget_controller::running_transition(), nullptr);
    // C's push carried no return transition, so its slot is null.
    EXPECT_EQ(gui_widget_controller::return_transitions().back(), nullptr);
    // The stack is listed bottom first.
    EXPECT_EQ(gui_widget_controller::stack(), (std::vector<gui_widget_controller*>{&b, &c}));

    // With null it only pops, animated by the stored return transition.
    gui_widget_controller::push_widget_controller(&a, nullptr, new logged_transition("back2"));
    s_log.clear();
    gui_widget_controller::HACK_set_top_controller(nullptr);
    EXPECT_EQ(s_log, (std::vector<std::string>{"A inactive 1", "C active 0"}));
    EXPECT_EQ(transition_name(gui_widget_controller::running_transition()), "back2");
}

TEST_F(ControllerStack, LockedOperationsRunOneTransitionFromTheFirstTopToTheLast)
{
    gui_widget_controller::push_widget_controller(&b, nullptr, nullptr);
    gui_widget_controller::push_widget_controller(&a, nullptr, new logged_transition("A's return"));
    // While locked, the pop sends its notices immediately, but A's return transition is held aside
    // instead of running.
    gui_widget_controller::lock_transition();
    gui_widget_controller::pop_widget_controller(&a, nullptr);
    // The return transition was held aside, so the pop itself animates nothing.
    EXPECT_EQ(gui_widget_controller::running_transition(), nullptr);
    gui_widget_controller::push_widget_controller(&c, nullptr, nullptr);
    // Unlocking with nullptr releases the held transition. Its from side is A, which was on top
    // when the lock began, and the current top is C.
    gui_widget_controller::unlock_transition(nullptr);
    EXPECT_EQ(transition_name(gui_widget_controller::running_transition()), "A's return");
    EXPECT_EQ(gui_widget_controller::running_transition_from(), &a);

    // An explicit transition at unlock replaces the held one, which is deleted.
    gui_widget_controller::push_widget_controller(&a, nullptr, new logged_transition("held"));
    gui_widget_controller::lock_transition();
    gui_widget_controller::pop_widget_controller(&a, nullptr);
    s_log.clear();
    // The given transition runs instead of the held one, which is deleted during the unlock.
    gui_widget_controller::unlock_transition(new logged_transition("given"));
    EXPECT_EQ(s_log, (std::vector<std::string>{"~held"}));
    EXPECT_EQ(transition_name(gui_widget_controller::running_transition()), "given");
}

TEST_F(ControllerStack, PointerGateFollowsTheRunningTransition)
{
    gui_widget_controller::push_widget_controller(&a, nullptr, nullptr);
    float x = 5, y = 6;
    // With no transition running, clicks pass through unchanged.
    EXPECT_TRUE(gui_widget_controller::translate_click(&x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    gui_widget_controller::push_widget_controller(&b, new logged_transition("refuses", 1.0f, false), nullptr);
    // The running transition refuses the click.
    EXPECT_FALSE(gui_widget_controller::translate_click(&x, &y));
    gui_widget_controller::push_widget_controller(&c, new logged_transition("moves", 1.0f, true), nullptr);
    // The refused call had already shifted x and y through map_click, so they are reset here.
    x = 5, y = 6;
    // The later push's transition is the one consulted, and it moves the point by 1000 and 2000
    // and accepts it.
    EXPECT_TRUE(gui_widget_controller::translate_click(&x, &y));
    EXPECT_EQ(x, 1005);
    EXPECT_EQ(y, 2006);
}

TEST_F(ControllerStack, FramePassRunsHooksTransitionUntilItEndsAndDeferredDeletions)
{
    // Only the top controller B and its child receive hooks. A, underneath, gets none.
    gui_widget_controller::push_widget_controller(&a, nullptr, nullptr);
    gui_widget_controller::push_widget_controller(&b, new logged_transition("slide", 0.5f), nullptr);
    auto* child = new logged_controller("B.child");
    b.add_child(child);
    s_log.clear();

    // t is 0.25, which logs as 3. The order is pre hooks, parent first, then erase, then the
    // transition draw, then post hooks.
    xtim.elapsed = 100.25f;
    gui_widget_controller::do_widgets_per_frame();
    EXPECT_EQ(s_log, (std::vector<std::string>{"B pre", "B.child pre", "B erase", "slide draw A>B 3",
                                               "B post", "B.child post"}));
    s_log.clear();
    // t is 0.5, which logs as 5. draw returns false because 0.5 is not above 0.5, so "~slide" is
    // logged before the post hooks.
    xtim.elapsed = 100.5f;
    gui_widget_controller::do_widgets_per_frame();
    // The final frame is drawn, then the transition ends.
    EXPECT_EQ(s_log, (std::vector<std::string>{"B pre", "B.child pre", "B erase", "slide draw A>B 5",
                                               "~slide", "B post", "B.child post"}));
    EXPECT_EQ(gui_widget_controller::running_transition(), nullptr);
}

TEST_F(ControllerStack, TheFromSideOfARunningTransitionAndLaterDeletionsWait)
{
    auto* from = new logged_controller("F");
    auto* later = new logged_controller("L");
    gui_widget_controller::push_widget_controller(&a, nullptr, nullptr);
    gui_widget_controller::push_widget_controller(from, nullptr, nullptr);
    // F slides away and is scheduled for deletion at once, as a closing screen does.
    gui_widget_controller::pop_widget_controller(from, new logged_transition("slide", 0.5f));
    from->schedule_delete();
    later->schedule_delete();
    s_log.clear();

    xtim.elapsed = 100.25f;
    gui_widget_controller::do_widgets_per_frame();
    // F is still the running transition's from side, so its deletion waits, and L waits behind it
    // in scheduling order.
    EXPECT_EQ(gui_widget_controller::scheduled_deletions(),
              (std::vector<gui_widget_controller*>{from, later}));
    // t is 0.75, and 7.5 rounds to 8. The transition ends in this frame, and both deletions run
    // after the post hooks.
    xtim.elapsed = 100.75f;
    gui_widget_controller::do_widgets_per_frame();
    EXPECT_TRUE(gui_widget_controller::scheduled_deletions().empty());
    EXPECT_EQ(s_log,
              (std::vector<std::string>{"A pre", "A erase", "slide draw F>A 3", "A post", "A pre", "A erase",
                                        "slide draw F>A 8", "~slide", "A post", "~F", "~L"}));
}

TEST_F(ControllerStack, HooksThatEmptyTheStackEndTheFrameEarly)
{
    gui_widget_controller::push_widget_controller(&a, nullptr, nullptr);
    // A was pushed without a return transition, so the pop inside the hook animates nothing and
    // empties the stack.
    a.on_pre = [] { gui_widget_controller::pop_widget_controller(nullptr, nullptr); };
    s_log.clear();
    gui_widget_controller::do_widgets_per_frame();
    // With the stack empty, erase and draw are skipped, but A's post hook still runs.
    EXPECT_EQ(s_log, (std::vector<std::string>{"A pre", "A inactive 1", "A post"}));
}

TEST_F(ControllerStack, ADestroyedControllerLeavesTheStackAndItsDeletionEntry)
{
    auto* doomed = new logged_controller("D");
    gui_widget_controller::push_widget_controller(&a, nullptr, nullptr);
    gui_widget_controller::push_widget_controller(doomed, new logged_transition("in"), nullptr);
    doomed->schedule_delete();
    // Destroying the controller directly, while it is stacked and scheduled, removes it from both
    // places.
    delete doomed;
    EXPECT_EQ(gui_widget_controller::stack(), (std::vector<gui_widget_controller*>{&a}));
    EXPECT_EQ(gui_widget_controller::return_transitions().size(), 1u);
    // The deletion entry is nulled rather than erased, and the next frame pass discards it.
    EXPECT_EQ(gui_widget_controller::scheduled_deletions(), (std::vector<gui_widget_controller*>{nullptr}));
    s_log.clear();
    gui_widget_controller::do_widgets_per_frame();
    EXPECT_TRUE(gui_widget_controller::scheduled_deletions().empty());
    // The running "in" transition survives the deletion. Its from and to now both name A, and t is
    // 0 because the clock has not moved.
    EXPECT_EQ(s_log, (std::vector<std::string>{"A pre", "A erase", "in draw A>A 0", "A post"}));
}

TEST_F(ControllerStack, ChildControllersHearOfActivityOnlyInAnActiveTree)
{
    auto* child = new logged_controller("A.1");
    auto* grandchild = new logged_controller("A.1.1");
    child->add_child(grandchild);
    a.add_child(child);
    // Linking children to a controller that is not on the stack sends no notices.
    EXPECT_TRUE(s_log.empty());
    // A long transition stands in for the drawing, which needs a window.
    gui_widget_controller::push_widget_controller(&a, new logged_transition("in", 100.0f), nullptr);
    // Activation reaches the whole tree in pre-order: parent, child, grandchild.
    EXPECT_EQ(s_log, (std::vector<std::string>{"A active 1", "A.1 active 1", "A.1.1 active 1"}));
    s_log.clear();
    // Detaching from an active tree sends leaving notices to the removed subtree and clears its
    // parent link.
    a.remove_child(child);
    EXPECT_EQ(s_log, (std::vector<std::string>{"A.1 inactive 1", "A.1.1 inactive 1"}));
    EXPECT_EQ(child->get_parent_controller(), nullptr);
    s_log.clear();
    a.add_child(child);
    EXPECT_EQ(s_log, (std::vector<std::string>{"A.1 active 1", "A.1.1 active 1"}));

    // A child removed by an earlier sibling's hook is skipped in that frame.
    auto* second = new logged_controller("A.2");
    a.add_child(second);
    // A.1's pre hook detaches its sibling A.2. The "A.2 inactive 1" line therefore appears
    // mid-pass, and A.2 gets no pre or post hook in that frame.
    child->on_pre = [&] { a.remove_child(second); };
    s_log.clear();
    gui_widget_controller::do_widgets_per_frame();
    EXPECT_EQ(s_log, (std::vector<std::string>{"A pre", "A.1 pre", "A.2 inactive 1", "A.1.1 pre", "A erase",
                                               "in draw ->A 0", "A post", "A.1 post", "A.1.1 post"}));
    // A.2 is no longer linked to any parent, so the test frees it.
    delete second;

    // Destroying a child unlinks it from its parent; destroying the parent takes the rest.
    s_log.clear();
    delete grandchild;
    // child itself stays linked to A and is destroyed with it when the fixture ends.
    EXPECT_TRUE(child->get_children().empty());
}

TEST(ControllerTree, OwnersRootsAndWidgetOperations)
{
    // This suite has no fixture, so it clears the shared log itself.
    s_log.clear();
    auto* outer = new logged_controller("outer");
    auto* inner = new logged_controller("inner");
    {
        // Re-rooting deletes the old tree and hangs the new root where the old one hung.
        auto* first_root = new gui_widget(1, nullptr, gui_flag_none);
        // first_root is deleted when outer is re-rooted on the next lines.
        outer->set_this_as_my_root_widget(first_root);
    }
    gui_widget* outer_root = new gui_widget(1, nullptr, gui_flag_none);
    outer->set_this_as_my_root_widget(outer_root);
    gui_widget* slot = new gui_widget(2, outer_root, gui_flag_none);
    // A first root is only detached from where it hung; once hung, a replacement takes its place.
    gui_widget* old_inner_root = new gui_widget(10, slot, gui_flag_none);
    inner->set_this_as_my_root_widget(old_inner_root);
    // Becoming a controller's first root detaches the widget from slot, leaving the slot without
    // children.
    EXPECT_EQ(old_inner_root->parent, nullptr);
    EXPECT_EQ(slot->count_children(), 0);
    old_inner_root->set_parent(slot);
    gui_widget* inner_root = new gui_widget(10, nullptr, gui_flag_none);
    // old_inner_root is hanging under slot again, so the replacement takes its place there.
    inner->set_this_as_my_root_widget(inner_root);
    EXPECT_EQ(inner_root->parent, slot);
    EXPECT_EQ(slot->children, (std::vector<gui_widget*>{inner_root}));
    gui_widget* deep = new gui_widget(11, inner_root, gui_flag_none);
    outer->add_child(inner);

    // The deepest controller whose root tree contains the widget is returned, so deep and
    // inner_root map to inner while slot maps to outer.
    EXPECT_EQ(outer->find_owning_controller(deep), inner);
    EXPECT_EQ(outer->find_owning_controller(inner_root), inner);
    EXPECT_EQ(outer->find_owning_controller(slot), outer);
    EXPECT_EQ(outer->find_owning_controller(nullptr), nullptr);
    gui_widget stranger(nullptr, gui_flag_none);
    // A widget outside every root tree has no owner.
    EXPECT_EQ(outer->find_owning_controller(&stranger), nullptr);
    EXPECT_TRUE(outer->contains_widget(deep));
    EXPECT_FALSE(inner->contains_widget(slot));
    EXPECT_FALSE(inner->contains_widget(nullptr));

    EXPECT_EQ(outer->find_by_id(11), deep);
    // Hiding sets opacity to 0, showing sets it back to 1, and set_opacity_by_id writes the given
    // value.
    outer->hide_by_id(11);
    EXPECT_EQ(deep->opacity, 0.0f);
    outer->set_opacity_by_id(11, 0.25f);
    EXPECT_EQ(deep->opacity, 0.25f);
    outer->show_by_id(11);
    EXPECT_EQ(deep->opacity, 1.0f);
    // An id that is not in the tree changes nothing observable.
    outer->show_by_id(999);
    outer_root->set_bounds(1, 2, 3, 4);
    int box[4] = {};
    outer->get_bounds(box);
    // The box receives the root's bounds in the order they were set, so the third entry is 3.
    EXPECT_EQ(box[2], 3);

    // Without a root widget these do nothing.
    logged_controller bare("bare");
    EXPECT_EQ(bare.find_by_id(1), nullptr);
    bare.hide_by_id(1);
    int untouched[4] = {7, 7, 7, 7};
    bare.get_bounds(untouched);
    EXPECT_EQ(untouched[0], 7);

    s_log.clear();
    delete outer;
    // The parent's destructor body logs before its child is destroyed.
    EXPECT_EQ(s_log, (std::vector<std::string>{"~outer", "~inner"}));
}

TEST(ControllerDefaults, ProviderAnswers)
{
    // A plain base instance reports these defaults: empty text, 0 to 1 limits, no radio selection,
    // -1 for missing dropdown ids and an empty dropdown.
    gui_widget_controller plain("plain");
    std::string text = "x";
    plain.get_text(1, text);
    EXPECT_EQ(text, "");
    EXPECT_NE(plain.set_text(1, "y"), 0);
    EXPECT_FALSE(plain.can_edit(1));
    float lo = 5, hi = 5;
    // The limits are overwritten even though both were preset to 5.
    plain.get_control_limits(1, lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    EXPECT_EQ(plain.get_control_value(1), 0.0f);
    EXPECT_TRUE(plain.is_control_enabled(1));
    EXPECT_FALSE(plain.is_rad_btn_enabled(1, 2));
    EXPECT_EQ(plain.get_selected_rad_btn(1), -1);
    EXPECT_TRUE(plain.is_cmnd_btn_enabled(1));
    EXPECT_EQ(plain.dd_get_num_items(1), 0);
    EXPECT_EQ(plain.dd_get_label_for_id(1, 2), "");
    EXPECT_EQ(plain.dd_get_nth_id(1, 0), -1);
    EXPECT_EQ(plain.dd_get_id_selected(1), -1);
    // Through the interfaces as well.
    gui_text_provider* as_text = &plain;
    EXPECT_NE(as_text->set_text(3, "z"), 0);
    gui_radio_button_provider* as_radio = &plain;
    EXPECT_FALSE(as_radio->is_rad_btn_enabled(0, 0));
}

class counting_listener : public UTL_listener
{
public:
    // Each push is recorded as its message and parameter pair, in arrival order.
    void ReceiveMessage(long message, long parameter) override { heard.push_back({message, parameter}); }
    std::vector<std::pair<long, long>> heard;
};

TEST(ControllerSubscriptions, ControlValuesArePushedOnChangeOnly)
{
    logged_controller model("model");
    counting_listener first, second;
    model.values[4] = 0.0f;
    // The value is 0 when subscribed, and the first poll sends nothing, so only a later change is
    // pushed.
    model.control_subscribe(4, &first, 11, 12);
    model.poll_and_push_providers();
    EXPECT_TRUE(first.heard.empty());

    model.values[4] = 0.5f;
    model.poll_and_push_providers();
    // The second poll sees no change since the first, so first still holds one entry.
    model.poll_and_push_providers();
    EXPECT_EQ(first.heard, (std::vector<std::pair<long, long>>{{11, 12}}));

    // A later subscriber hears only of later changes; the same listener twice is told twice.
    model.control_subscribe(4, &second, 21, 22);
    // Subscribing the same listener twice registers two postcards, each with its own message and
    // parameter.
    model.control_subscribe(4, &second, 23, 24);
    model.poll_and_push_providers();
    EXPECT_TRUE(second.heard.empty());
    model.values[4] = 0.75f;
    model.poll_and_push_providers();
    EXPECT_EQ(second.heard, (std::vector<std::pair<long, long>>{{21, 22}, {23, 24}}));

    // A value written into the controller is not echoed back.
    model.set_control_value(4, 0.9f);
    model.values[4] = 0.9f;
    model.poll_and_push_providers();
    EXPECT_EQ(first.heard.size(), 2u);

    // NaN never compares equal to itself, so each poll counts as a change: two polls take first
    // from 2 to 4.
    model.values[4] = std::numeric_limits<float>::quiet_NaN();
    model.poll_and_push_providers();
    model.poll_and_push_providers();
    EXPECT_EQ(first.heard.size(), 4u);
}

TEST(ControllerSubscriptions, AFirstNonZeroValueIsSentAtTheFirstPoll)
{
    logged_controller model("model");
    counting_listener listener;
    // -2 differs from 0, so the very first poll pushes it.
    model.values[1] = -2.0f;
    model.control_subscribe(1, &listener, 1, 0);
    model.poll_and_push_providers();
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST(ControllerSubscriptions, GoneSubscribersAreDroppedAtTheNextChangeAndEmptyEntriesAfter)
{
    logged_controller model("model");
    auto gone = std::make_unique<counting_listener>();
    counting_listener stays;
    model.control_subscribe(2, gone.get(), 1, 0);
    model.text_subscribe(3, gone.get(), 1, 0);
    model.text_subscribe(5, &stays, 5, 0);
    // The listener is destroyed while still subscribed.
    gone.reset();
    model.poll_and_push_providers();
    // With no change to push, the gone postcard is still counted.
    EXPECT_EQ(model.get_control_pushes().front().postcards.size(), 1u);

    model.values[2] = 1.0f;
    model.texts[3] = "now";
    // The change makes the poll push, and the gone postcard is dropped, leaving an empty entry.
    model.poll_and_push_providers();
    EXPECT_TRUE(model.get_control_pushes().front().postcards.empty());
    // The empty control entry and text entry 3 are removed at this poll. Entry 5 stays because its
    // listener is alive.
    model.poll_and_push_providers();
    EXPECT_TRUE(model.get_control_pushes().empty());
    ASSERT_EQ(model.get_text_pushes().size(), 1u);
    EXPECT_EQ(model.get_text_pushes().front().id, 5);
}

// h = h * 5 + signed byte, computed here in wide unsigned arithmetic.
static int64_t reference_hash(const std::string& text)
{
    // The product is kept in 128 bits and masked to the low 64, so wraparound matches unsigned
    // 64-bit arithmetic. The final cast reads those bits as signed.
    unsigned __int128 h = 0;
    for (unsigned char byte : text)
    {
        // Hashing stops at the first zero byte, so "ab\0cd" hashes like "ab".
        if (byte == 0)
            break;
        // Bytes from 128 upward count as negative, so 0xFF contributes -1.
        int64_t signed_byte = byte < 128 ? byte : int64_t(byte) - 256;
        h = (h * 5 + (unsigned __int128)(__int128)signed_byte) & ~uint64_t(0);
    }
    return int64_t(uint64_t(h));
}

TEST(ControllerSubscriptions, TextsAreComparedByTheirHash)
{
    // The samples cover bytes above 127, a long run of 0xFF, an embedded zero and a text long
    // enough to wrap the 64-bit value.
    const std::string samples[] = {"",
                                   "a",
                                   "Flaps",
                                   "\xC3\xA9t\xC3\xA9",
                                   std::string(40, '\xFF'),
                                   std::string("ab\0cd", 5),
                                   "a long label that wraps the hash many times over"};
    for (const std::string& text : samples)
        EXPECT_EQ(gui_text_push_hash(text), reference_hash(text)) << text;
    // 'a' is 97 and 'b' is 98, so the hash is 97 * 5 + 98 = 583.
    EXPECT_EQ(gui_text_push_hash("ab"), 'a' * 5 + 'b');
    EXPECT_EQ(gui_text_push_hash(std::string("ab\0cd", 5)), gui_text_push_hash("ab"));

    logged_controller model("model");
    counting_listener listener;
    model.text_subscribe(7, &listener, 70, 71);
    model.poll_and_push_providers();
    EXPECT_TRUE(listener.heard.empty());
    model.texts[7] = "Gear down";
    // The new text's hash differs from the last pushed one, so it is pushed once, and the repeat
    // poll is silent.
    model.poll_and_push_providers();
    model.poll_and_push_providers();
    EXPECT_EQ(listener.heard.size(), 1u);
    model.texts[7] = "Gear up";
    // "Gear up" hashes differently, so a second push follows.
    model.poll_and_push_providers();
    EXPECT_EQ(listener.heard.size(), 2u);
}

TEST(ControllerSubscriptions, DestroyingTheControllerUnregistersItsPostcards)
{
    counting_listener listener;
    {
        logged_controller model("model");
        model.control_subscribe(1, &listener, 0, 0);
        model.text_subscribe(1, &listener, 0, 0);
        // The listener knows one broadcaster entry per subscription, control and text.
        EXPECT_EQ(listener.broadcasters().size(), 2u);
    }
    // Destroying the controller removes both entries from the listener.
    EXPECT_TRUE(listener.broadcasters().empty());
}
