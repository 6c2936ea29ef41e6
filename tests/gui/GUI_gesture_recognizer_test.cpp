// labels: unit
// The recognizer base: its table of transitions, delivery and held events, failure and reset sweeps, the
// gate, the loss to a failure dependency that begins, and the lists a dying recognizer or widget leaves.
#include "core/GUI/GUI_gesture_recognizer.h"

#include "core/GUI/GUI_gesture_helper.h"
#include "core/GUI/GUI_gesture_recognizers.h"
#include "tests/gui/gesture_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

// A recognizer driven by hand: the test calls the state operations itself.
class manual_recognizer : public gui_gesture_helper
{
public:
    // The discrete flag picks the type: tap when discrete, pinch otherwise.
    manual_recognizer(int recognizer_id, gui_widget* owner, bool discrete = false)
        : gui_gesture_helper(recognizer_id, discrete ? gesture_type_tap : gesture_type_pinch, discrete, owner,
                             "Manual")
    {
    }
    // Counts calls before deferring to the base, so a test can see whether the base gate consulted
    // the concrete class at all.
    bool derived_wants_finger_event(bool is_press, const click_event_info_t& event) const override
    {
        ++derived_asked;
        return gui_gesture_helper::derived_wants_finger_event(is_press, event);
    }
    // `on_reset` lets a test act from inside a reset, for example resetting another recognizer
    // during a sweep.
    void gesture_reset() override
    {
        ++resets;
        if (on_reset)
            on_reset();
    }
    // Mutable because it is incremented from a const override.
    mutable int derived_asked = 0;
    int resets = 0;
    std::function<void()> on_reset;
};

// A record told apart by its pinch total.
static gesture_internal_metadata_t record_with(float mark)
{
    // The mark goes into both `pinch.total` and the timestamp, so delivered, held or stored
    // records can be matched by either field.
    gesture_internal_metadata_t r;
    r.pinch.total = mark;
    r.timestamp = mark;
    return r;
}

class refusing_delegate : public gui_gesture_delegate
{
public:
    // Always refuses and counts how often it was asked, so the test can show the gate is consulted
    // exactly once.
    bool delegate_says_gesture_can_begin(const gui_gesture_recognizer*) const override
    {
        ++asked;
        return false;
    }
    mutable int asked = 0;
};

class GestureBase : public ::testing::Test
{
protected:
    void TearDown() override { forget_active_gestures(); }
    gesture_recording_widget widget;
};

// `reports` is the value `set_state` should return for that move, which is true only for moves
// that reach the widget as events.
struct transition_row
{
    gesture_state_t from, to;
    bool reports;
};

// Any pair missing from this table must be refused, with `set_state` returning false and leaving
// the state unchanged. idle→possible and possible→failed are allowed but not reported.
static const transition_row ALLOWED[] = {
    {gesture_state_idle, gesture_state_possible, false},
    {gesture_state_possible, gesture_state_ended, true},
    {gesture_state_possible, gesture_state_failed, false},
    {gesture_state_possible, gesture_state_began, true},
    {gesture_state_began, gesture_state_changed, true},
    {gesture_state_began, gesture_state_cancelled, true},
    {gesture_state_began, gesture_state_ended, true},
    {gesture_state_changed, gesture_state_changed, true},
    {gesture_state_changed, gesture_state_cancelled, true},
    {gesture_state_changed, gesture_state_ended, true},
};

TEST_F(GestureBase, SetStateFollowsTheTableOfAllowedTransitions)
{
    for (int from = gesture_state_idle; from <= gesture_state_failed; ++from)
        for (int to = gesture_state_idle; to <= gesture_state_failed; ++to)
        {
            // A fresh recognizer for every pair, so no state or active-set entry carries over
            // between pairs.
            manual_recognizer r(1, &widget);
            r.state = gesture_state_t(from);
            const transition_row* row = nullptr;
            for (const transition_row& a : ALLOWED)
                if (a.from == from && a.to == to)
                    row = &a;
            bool result = r.set_state(gesture_state_t(to));
            EXPECT_EQ(result, row ? row->reports : false) << from << " -> " << to;
            EXPECT_EQ(r.state, row ? to : from) << from << " -> " << to;
        }
    // `set_state` on its own delivers nothing, even for reported moves.
    EXPECT_TRUE(widget.heard.empty());
}

TEST_F(GestureBase, WithoutDependenciesEveryReportedTransitionIsDeliveredAtOnce)
{
    manual_recognizer r(7, &widget);
    // Becoming possible enters the recognizer into the global active set.
    r.gesture_becoming_possible();
    EXPECT_EQ(gui_gesture_recognizer::s_active_gestures.count(&r), 1u);
    r.gesture_beginning(record_with(1));
    r.gesture_changing(record_with(2));
    r.gesture_changing(record_with(3));
    r.gesture_ending(record_with(4));
    std::vector<int> expected = {gesture_event_began, gesture_event_changed, gesture_event_changed,
                                 gesture_event_ended};
    EXPECT_EQ(widget.kinds(7), expected);
    EXPECT_TRUE(r.queued_events.empty());
    // `last_metadata` keeps the most recently delivered record, mark 4.
    EXPECT_EQ(r.last_metadata.pinch.total, 4.0f);
    EXPECT_EQ(r.last_metadata.timestamp, 4.0);
    EXPECT_EQ(widget.heard[2].data.pinch.total, 3.0f);
}

TEST_F(GestureBase, NotAllowedDeliveriesAreIgnored)
{
    manual_recognizer r(1, &widget);
    r.gesture_beginning(record_with(1)); // idle to began
    EXPECT_EQ(r.state, gesture_state_idle);
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    r.gesture_ending(record_with(2));
    // From ended, only a reset leads anywhere, so this change is dropped and not held.
    r.gesture_changing(record_with(3)); // ended to changed
    EXPECT_EQ(r.state, gesture_state_ended);
    std::vector<int> expected = {gesture_event_began, gesture_event_ended};
    EXPECT_EQ(widget.kinds(1), expected);
    EXPECT_TRUE(r.queued_events.empty());
}

// A dependency in any state but failed holds the events back; its failure delivers them in order.
TEST_F(GestureBase, HeldEventsAreDeliveredInOrderWhenTheDependencyFails)
{
    manual_recognizer dependency(1, &widget);
    manual_recognizer r(2, &widget);
    r.require_recognizer_to_fail(&dependency);
    // A second `require_recognizer_to_fail` with the same dependency adds nothing.
    r.require_recognizer_to_fail(&dependency);
    EXPECT_EQ(r.failure_dependencies.size(), 1u);
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    r.gesture_changing(record_with(2));
    r.gesture_ending(record_with(3));
    EXPECT_TRUE(widget.heard.empty());
    EXPECT_EQ(r.queued_events.size(), 3u);
    // While events are held, `last_metadata` is not updated and stays zero.
    EXPECT_EQ(r.last_metadata.pinch.total, 0.0f);
    gui_gesture_utils::reset_resettable_gestures();
    EXPECT_EQ(r.state, gesture_state_ended) << "a recognizer holding events is never reset";

    // The dependency has to pass through possible, because only possible→failed is an allowed
    // move.
    dependency.gesture_becoming_possible();
    dependency.gesture_failing();
    ASSERT_EQ(widget.heard.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(widget.heard[i].id, 2);
        EXPECT_EQ(widget.heard[i].data.pinch.total, float(i + 1));
    }
    EXPECT_TRUE(r.queued_events.empty());
    EXPECT_EQ(dependency.state, gesture_state_idle) << "the failed dependency held nothing and was reset";
}

TEST_F(GestureBase, TheFailingRecognizerIsSkippedByItsOwnSweep)
{
    manual_recognizer r(3, &widget);
    r.gesture_becoming_possible();
    // An event pushed by hand stands for one held back by a dependency.
    r.queued_events.emplace_back(gesture_event_recognized, gesture_metadata_t());
    // possible→failed is allowed but not reported, so the call returns false.
    EXPECT_FALSE(r.set_state(gesture_state_failed));
    EXPECT_TRUE(widget.heard.empty());
    EXPECT_EQ(r.state, gesture_state_failed) << "held events keep it out of the reset sweep";
    EXPECT_EQ(gui_gesture_recognizer::s_active_gestures.count(&r), 1u);
}

TEST_F(GestureBase, AGateRefusalFailsSilentlyAndLeavesTheRecognizerIdle)
{
    refusing_delegate refuse;
    manual_recognizer r(4, &widget);
    // The delegate is asked when the recognizer tries to begin.
    r.set_delegate(&refuse);
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    EXPECT_EQ(refuse.asked, 1);
    // After a refusal, the recognizer is reset once, leaves the active set and reports nothing,
    // not even a failure.
    EXPECT_EQ(r.state, gesture_state_idle);
    EXPECT_EQ(gui_gesture_recognizer::s_active_gestures.count(&r), 0u);
    EXPECT_EQ(r.resets, 1);
    EXPECT_TRUE(widget.heard.empty());

    // With the delegate removed, the gate no longer refuses, and the next recognition is
    // delivered.
    r.set_delegate(nullptr);
    r.gesture_becoming_possible();
    r.gesture_recognized(record_with(2));
    EXPECT_EQ(widget.kinds(4), std::vector<int>{gesture_event_recognized});
}

struct failing_case
{
    const char* name;
    bool discrete;
    std::vector<gesture_state_t> path; // states reached before gesture_failing, from idle
    gesture_state_t after;
    int cancels;
};

class GestureFailing : public GestureBase, public ::testing::WithParamInterface<failing_case>
{
};

// Replays a path through the public operations with marks 1, 2 and 3. Idle and failed entries in a
// path are skipped.
static void walk(manual_recognizer& r, const std::vector<gesture_state_t>& path)
{
    for (gesture_state_t s : path)
    {
        if (s == gesture_state_possible)
            r.gesture_becoming_possible();
        else if (s == gesture_state_began)
            r.gesture_beginning(record_with(1));
        else if (s == gesture_state_changed)
            r.gesture_changing(record_with(2));
        else if (s == gesture_state_ended)
            r.gesture_ending(record_with(3));
    }
}

TEST_P(GestureFailing, CancelsOnlyARunningContinuousGesture)
{
    const failing_case& c = GetParam();
    manual_recognizer r(5, &widget, c.discrete);
    walk(r, c.path);
    size_t before = widget.heard.size();
    // Failing from idle or possible ends in idle, because the failure's reset sweep returns the
    // recognizer there. A began or changed gesture is cancelled, and an ended one is left alone.
    r.gesture_failing();
    EXPECT_EQ(r.state, c.after) << c.name;
    int cancels = 0;
    for (size_t i = before; i < widget.heard.size(); ++i)
        cancels += widget.heard[i].kind == heard_cancelled;
    EXPECT_EQ(cancels, c.cancels) << c.name;
    EXPECT_EQ(widget.heard.size() - before, size_t(c.cancels)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GestureFailing,
    ::testing::Values(
        failing_case{"idle", false, {}, gesture_state_idle, 0},
        failing_case{"discrete possible", true, {gesture_state_possible}, gesture_state_idle, 0},
        failing_case{"continuous possible", false, {gesture_state_possible}, gesture_state_idle, 0},
        failing_case{
            "began", false, {gesture_state_possible, gesture_state_began}, gesture_state_cancelled, 1},
        failing_case{"changed",
                     false,
                     {gesture_state_possible, gesture_state_began, gesture_state_changed},
                     gesture_state_cancelled,
                     1},
        failing_case{"ended",
                     false,
                     {gesture_state_possible, gesture_state_began, gesture_state_ended},
                     gesture_state_ended,
                     0}));

TEST_F(GestureBase, ACancellationIsReportedAtOnceEvenWithEventsHeld)
{
    manual_recognizer dependency(1, &widget);
    manual_recognizer r(2, &widget);
    r.require_recognizer_to_fail(&dependency);
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    // The cancellation reaches the widget at once while the earlier began stays held, so the queue
    // still holds exactly one event.
    r.gesture_failing();
    EXPECT_EQ(widget.kinds(2), std::vector<int>{heard_cancelled});
    EXPECT_EQ(r.queued_events.size(), 1u);
}

TEST_F(GestureBase, WantsFingerEventAsksTheConcreteClassOnlyWhenTheStateAllows)
{
    manual_recognizer r(1, &widget);
    click_event_info_t event;
    // In idle, only a press is considered. A non-press is refused without asking the concrete
    // class.
    EXPECT_FALSE(r.wants_finger_event(false, event));
    EXPECT_EQ(r.derived_asked, 0);
    EXPECT_TRUE(r.wants_finger_event(true, event));
    EXPECT_EQ(r.derived_asked, 1);
    r.inform_click_down(event);
    // Once possible, non-press events are also passed to the concrete class.
    EXPECT_TRUE(r.wants_finger_event(false, event));
    EXPECT_EQ(r.derived_asked, 2);
    r.gesture_beginning(record_with(1));
    r.gesture_ending(record_with(2));
    // After ended, both kinds are refused before the concrete class is asked, so the count stays
    // at 2.
    EXPECT_FALSE(r.wants_finger_event(true, event));
    EXPECT_FALSE(r.wants_finger_event(false, event));
    EXPECT_EQ(r.derived_asked, 2);
}

TEST_F(GestureBase, TheResetSweepSkipsARecognizerThatAnEarlierResetRemoved)
{
    manual_recognizer a(1, &widget), b(2, &widget);
    // Each hook resets the other recognizer only while it is still active, so the sweep must skip
    // a recognizer that an earlier reset already removed.
    auto reset_other = [](manual_recognizer* other)
    {
        if (gui_gesture_recognizer::s_active_gestures.count(other))
            other->reset_internal();
    };
    a.on_reset = [&] { reset_other(&b); };
    b.on_reset = [&] { reset_other(&a); };
    for (manual_recognizer* r : {&a, &b})
    {
        r->gesture_becoming_possible();
        // possible→ended is a reported move, so both recognizers end up resettable for the sweep.
        r->gesture_recognized(record_with(1));
    }
    gui_gesture_utils::reset_resettable_gestures();
    EXPECT_EQ(a.resets, 1);
    EXPECT_EQ(b.resets, 1);
    EXPECT_TRUE(gui_gesture_recognizer::s_active_gestures.empty());
}

// A recognizer loses to its failure dependency when the dependency begins or is recognised.
TEST_F(GestureBase, ADependencyThatBeginsFailsTheDependentAndDropsItsHeldEvents)
{
    manual_recognizer dependency(1, &widget);
    manual_recognizer r(2, &widget);
    r.require_recognizer_to_fail(&dependency);
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    r.gesture_changing(record_with(2));
    ASSERT_EQ(r.queued_events.size(), 2u);
    dependency.gesture_becoming_possible();
    // The dependency beginning is what makes the dependent lose.
    dependency.gesture_beginning(record_with(9));
    EXPECT_TRUE(widget.kinds(2).empty());
    EXPECT_TRUE(r.queued_events.empty());
    EXPECT_EQ(r.state, gesture_state_idle);
    EXPECT_EQ(gui_gesture_recognizer::s_active_gestures.count(&r), 0u);
    // Only the dependency's began reached the widget. The dependent's two held events were
    // discarded without being heard.
    EXPECT_EQ(widget.kinds(1), std::vector<int>{gesture_event_began});
}

TEST_F(GestureBase, ADependencyRecognisedFailsAWaitingDiscreteDependent)
{
    manual_recognizer double_tap(1, &widget, true);
    manual_recognizer single_tap(2, &widget, true);
    single_tap.require_recognizer_to_fail(&double_tap);
    single_tap.gesture_becoming_possible();
    single_tap.gesture_recognized(record_with(1));
    double_tap.gesture_becoming_possible();
    // The double tap's recognition fails the single tap that was waiting on it, so the single
    // tap's held recognition is dropped.
    double_tap.gesture_recognized(record_with(2));
    EXPECT_TRUE(widget.kinds(2).empty());
    EXPECT_EQ(single_tap.state, gesture_state_idle);
    // The next tap, whose double tap fails, is delivered.
    gui_gesture_utils::reset_resettable_gestures();
    single_tap.gesture_becoming_possible();
    single_tap.gesture_recognized(record_with(3));
    double_tap.gesture_becoming_possible();
    double_tap.gesture_failing();
    EXPECT_EQ(widget.kinds(2), std::vector<int>{gesture_event_recognized});
    // The delivered recognition carries the second attempt's mark, 3, not the dropped mark 1.
    EXPECT_EQ(widget.last_of(2, gesture_event_recognized).pinch.total, 3.0f);
}

TEST_F(GestureBase, ADependentThatWasHeardIsCancelledWhenItsDependencyBegins)
{
    manual_recognizer dependency(1, &widget);
    manual_recognizer r(2, &widget);
    r.require_recognizer_to_fail(&dependency);
    // The dependency's state is forced to failed by hand, so the dependent's began is delivered at
    // once.
    dependency.state = gesture_state_failed;
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    // The dependency is forced back to possible so it may begin. The dependent, already heard, is
    // then cancelled instead of silently dropped.
    dependency.state = gesture_state_possible;
    dependency.gesture_beginning(record_with(2));
    std::vector<int> expected = {gesture_event_began, heard_cancelled};
    EXPECT_EQ(widget.kinds(2), expected);
    EXPECT_EQ(r.state, gesture_state_cancelled);
}

TEST_F(GestureBase, ARecognizerCannotBeginWhileItsDependencyRuns)
{
    manual_recognizer dependency(1, &widget);
    manual_recognizer r(2, &widget);
    r.require_recognizer_to_fail(&dependency);
    dependency.gesture_becoming_possible();
    // The dependency is recognised before the dependent is even possible, which keeps the
    // dependent from beginning at all.
    dependency.gesture_recognized(record_with(1));
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(2));
    EXPECT_TRUE(widget.kinds(2).empty());
    EXPECT_EQ(r.state, gesture_state_idle);
}

TEST_F(GestureBase, ADestroyedRecognizerLeavesEveryListThatNamesIt)
{
    auto dependency = std::make_unique<manual_recognizer>(1, &widget);
    manual_recognizer r(2, &widget);
    r.require_recognizer_to_fail(dependency.get());
    dependency->gesture_becoming_possible();
    ASSERT_EQ(widget.gesture_recognizers.size(), 2u);
    // Destroying the dependency removes it from the widget's recognizer list, from the dependent's
    // dependency list and from the active set.
    dependency.reset();
    EXPECT_EQ(widget.gesture_recognizers, std::vector<gui_gesture_recognizer*>{&r});
    EXPECT_TRUE(r.failure_dependencies.empty());
    EXPECT_EQ(gui_gesture_recognizer::s_active_gestures.size(), 0u);
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    EXPECT_EQ(widget.kinds(2), std::vector<int>{gesture_event_began}) << "nothing left to wait for";
}

TEST_F(GestureBase, ARecognizerWhoseWidgetDiedIsResetAndReportsToNobody)
{
    auto owner = std::make_unique<gesture_recording_widget>();
    manual_recognizer r(1, owner.get());
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(1));
    // Destroying the owning widget clears `widget` on the recognizer and resets it out of the
    // active set.
    owner.reset();
    EXPECT_EQ(r.widget, nullptr);
    EXPECT_EQ(r.state, gesture_state_idle);
    EXPECT_EQ(gui_gesture_recognizer::s_active_gestures.count(&r), 0u);
    r.gesture_becoming_possible();
    // The recognizer still moves through its states with no widget: beginning and then failing
    // ends in cancelled, with nobody to report to.
    r.gesture_beginning(record_with(2));
    r.gesture_failing();
    EXPECT_EQ(r.state, gesture_state_cancelled);
}

TEST(GestureBaseDeath, ARecognizerNeedsAWidget)
{
    // A null owner must abort construction, with a message containing "needs a widget".
    EXPECT_DEATH({ manual_recognizer r(1, nullptr); }, "needs a widget");
}

TEST(GestureUtils, CentroidIsTheMeanOfThePoints)
{
    // Points are flattened as x, y pairs, and the count is 3 points. The mean is (0 + 10 + 2) / 3
    // = 4 and (0 + 4 + 8) / 3 = 4.
    const float points[] = {0, 0, 10, 4, 2, 8};
    float out[2];
    gui_gesture_utils::compute_centroid(points, 3, out);
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    EXPECT_FLOAT_EQ(out[1], 4.0f);
}

// A recognizer class of its own, typed as a drag, that moves along the vertical axis only: a control hears
// its own answer, never the drag recognizer's fields.
class vertical_mover : public gui_gesture_helper
{
public:
    explicit vertical_mover(gui_widget* owner)
        : gui_gesture_helper(9, gesture_type_drag, false, owner, "Mover")
    {
    }
    // Answers true only for a horizontal widget. The table below expects the mover to be refused
    // on vertical widgets and allowed on horizontal ones.
    bool spares_linear_widget(bool is_vertical) const override { return !is_vertical; }
};

TEST(GestureUtils, ClickableAndLinearWidgetsRefuseTheGesturesThatWouldStealTheirPresses)
{
    gesture_recording_widget self, other;
    gui_gesture_tap_recognizer own_tap(1, &self), other_tap(2, &other);
    gui_gesture_drag_recognizer h_drag(3, &other), v_drag(4, &other), any_drag(5, &other);
    // `h_drag` keeps its default mask, which the table treats as horizontal.
    v_drag.direction_mask = gui_gesture_drag_recognizer::drag_vertical;
    any_drag.direction_mask =
        gui_gesture_drag_recognizer::drag_horizontal | gui_gesture_drag_recognizer::drag_vertical;
    gui_gesture_swipe_recognizer h_swipe(6, &other), up_swipe(7, &other);
    up_swipe.direction_flags = gui_gesture_swipe_recognizer::swipe_up;
    gui_gesture_drag_recognizer own_h_drag(8, &self);
    vertical_mover mover(&other);

    // For a clickable widget, a tap on the widget itself and a drag on another widget are allowed;
    // a tap on another widget is refused.
    EXPECT_TRUE(gui_gesture_utils::is_gesture_safe_for_clickable_widget(&self, &own_tap));
    EXPECT_FALSE(gui_gesture_utils::is_gesture_safe_for_clickable_widget(&self, &other_tap));
    EXPECT_TRUE(gui_gesture_utils::is_gesture_safe_for_clickable_widget(&self, &h_drag));

    struct linear_case
    {
        const gui_gesture_recognizer* r;
        bool vertical_widget, horizontal_widget;
    };
    // Each row gives the expected answer for a vertical widget, then for a horizontal one. A
    // recognizer on the widget itself, a tap, an up-only swipe and a drag in both directions pass
    // on both kinds of widget.
    const linear_case cases[] = {{&own_h_drag, true, true}, {&h_drag, true, false},  {&v_drag, false, true},
                                 {&any_drag, true, true},   {&h_swipe, true, false}, {&up_swipe, true, true},
                                 {&other_tap, true, true},  {&mover, false, true}};
    for (const linear_case& c : cases)
    {
        EXPECT_EQ(gui_gesture_utils::is_gesture_safe_for_linear_widget(&self, true, c.r), c.vertical_widget)
            << c.r->id;
        EXPECT_EQ(gui_gesture_utils::is_gesture_safe_for_linear_widget(&self, false, c.r),
                  c.horizontal_widget)
            << c.r->id;
    }
}

// A dependency that failed is reset to idle by its own failure; its failure still counts until it leaves
// idle again.
TEST_F(GestureBase, ADependencyThatFailedInThisGestureStaysFailedForItsDependents)
{
    manual_recognizer dependency(1, &widget);
    manual_recognizer r(2, &widget);
    r.require_recognizer_to_fail(&dependency);
    r.gesture_becoming_possible();
    dependency.gesture_becoming_possible();
    // The failure resets the dependency to idle straight away.
    dependency.gesture_failing();
    ASSERT_EQ(dependency.state, gesture_state_idle);
    // Because the dependency failed within this gesture, the dependent's began and changed are
    // delivered at once, not held.
    r.gesture_beginning(record_with(1));
    r.gesture_changing(record_with(2));
    std::vector<int> at_once = {gesture_event_began, gesture_event_changed};
    EXPECT_EQ(widget.kinds(2), at_once);
    EXPECT_TRUE(r.queued_events.empty());

    // The dependency leaving idle again cancels the earlier failure, so the next change is held.
    dependency.gesture_becoming_possible();
    r.gesture_changing(record_with(3));
    EXPECT_EQ(r.queued_events.size(), 1u) << "the dependency is trying again";
    // Resetting both starts a new gesture, in which the old failure no longer counts and even the
    // began is held.
    r.reset_internal();
    dependency.reset_internal();
    r.gesture_becoming_possible();
    r.gesture_beginning(record_with(4));
    EXPECT_EQ(r.queued_events.size(), 1u) << "an earlier gesture's failure does not count";
}
