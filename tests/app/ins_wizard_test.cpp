// labels: unit
#include "app/Installer-f/ins_wizard.h"

#include "tests/app/wizard_test_steps.h"

#include <gtest/gtest.h>

namespace
{

// A wizard of four steps A, B, C, D entered from a parent step of another wizard.
class wizard_navigation : public ::testing::Test
{
protected:
    // Holds only the parent step P, so that the wizard under test has a step outside its own list
    // to return to.
    wizard_collection outer{nullptr};
    wizard_collection wizard{nullptr};
    // Shared by every step that add_test_steps creates, through the pointer passed to it.
    std::vector<std::string> log;
    std::vector<test_step*> steps;
    test_step* parent = nullptr;

    void SetUp() override
    {
        parent = add_test_steps(outer, {"P"}, &log)[0];
        // The wizard is built without a parent; the parent is set here so that prev_for_step from
        // the first step can lead back to P.
        wizard.parent = parent;
        steps = add_test_steps(wizard, {"A", "B", "C", "D"}, &log);
    }
};

TEST_F(wizard_navigation, BackPassesOverStepsThatSkipBack)
{
    struct back_case
    {
        const char* what;
        std::vector<int> skipping; // indices of the steps whose skip_back() is non-zero
        int from;
        int expected; // index of the step, or -1 for the parent
    };
    const back_case cases[] = {
        {"first step leads to the parent", {}, 0, -1},
        {"first step ignores its own skip", {0}, 0, -1},
        {"plain step before", {}, 3, 2},
        {"one skipped", {2}, 3, 1},
        {"two skipped", {1, 2}, 3, 0},
        {"every earlier step skipped", {0, 1, 2}, 3, -1},
        {"second step whose first skips", {0}, 1, -1},
        {"a later skipping step does not matter", {3}, 2, 1},
    };
    for (const back_case& c : cases)
    {
        // The cases share one fixture, so every case first clears all skip flags and then sets
        // only its own.
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i]->skip = 0;
        for (int i : c.skipping)
            steps[static_cast<size_t>(i)]->skip = 1;
        // Example, case "two skipped": from D (index 3), C and B skip back, so back lands on A
        // (index 0); with A skipping too, it falls through to the parent.
        wizard_func* expected = c.expected < 0 ? parent : steps[static_cast<size_t>(c.expected)];
        EXPECT_EQ(wizard.prev_for_step(steps[static_cast<size_t>(c.from)]), expected) << c.what;
    }
}

TEST_F(wizard_navigation, NextLeadsOnAndQuitsAfterTheLastStepWhateverSkipBackSays)
{
    // Every step skips back here, so the next targets show that next_for_step does not read skip.
    for (test_step* step : steps)
        step->skip = 1;
    EXPECT_EQ(wizard.next_for_step(steps[0]), steps[1]);
    EXPECT_EQ(wizard.next_for_step(steps[2]), steps[3]);
    EXPECT_EQ(wizard.next_for_step(steps[3]), WIZARD_QUIT);
}

TEST_F(wizard_navigation, StepsOfAnotherWizardOrAnEmptyWizardHaveNoTargets)
{
    // P belongs to the outer wizard, so this wizard finds no target for it in either direction,
    // nor for a null step.
    EXPECT_EQ(wizard.prev_for_step(parent), nullptr);
    EXPECT_EQ(wizard.next_for_step(parent), WIZARD_NONE);
    EXPECT_EQ(wizard.prev_for_step(nullptr), nullptr);
    // A wizard with the same parent but no steps finds no targets for a step it does not hold.
    wizard_collection empty(parent);
    EXPECT_EQ(empty.prev_for_step(steps[0]), nullptr);
    EXPECT_EQ(empty.next_for_step(steps[0]), WIZARD_NONE);
}

TEST_F(wizard_navigation, FirstStepOfAWizardWithoutParentDisablesBack)
{
    wizard_collection orphan(nullptr);
    std::vector<test_step*> own = add_test_steps(orphan, {"X", "Y"}, &log);
    // With no parent, back from X gives null; from Y the only earlier step skips back, so that
    // also ends at null.
    own[0]->skip = 1;
    EXPECT_EQ(orphan.prev_for_step(own[0]), nullptr);
    EXPECT_EQ(orphan.prev_for_step(own[1]), nullptr);
}

TEST(wizard_framework, DefaultsOfAStepAndAFreshWizard)
{
    struct plain_step : wizard_func
    {
        using wizard_func::wizard_func;
        wizard_func* go(wizard_screen&) override { return this; }
    };
    wizard_collection wizard(nullptr);
    // The wizard holds the raw pointer once it is pushed into steps, and deletes it with itself.
    plain_step* step = new plain_step(&wizard, "Welcome");
    wizard.steps.push_back(step);
    EXPECT_EQ(step->open(), step);
    EXPECT_EQ(step->check_can_close(), 1);
    EXPECT_EQ(step->skip_back(), 0);
    EXPECT_EQ(step->title, "Welcome");
    EXPECT_EQ(step->owner, &wizard);
    EXPECT_EQ(wizard.error_code, 0);
    EXPECT_TRUE(wizard.error_text.empty());

    const wizard_screen screen;
    EXPECT_EQ(screen.back, WIZARD_NONE);
    EXPECT_EQ(screen.next, WIZARD_NONE);
    EXPECT_EQ(screen.progress, -1);
    EXPECT_EQ(screen.prefs_enabled, 0);
}

TEST(wizard_framework, SpecialTargetsAreNotSteps)
{
    wizard_collection wizard(nullptr);
    std::vector<std::string> log;
    test_step* step = add_test_steps(wizard, {"A"}, &log)[0];
    EXPECT_FALSE(wizard_is_step(WIZARD_NONE));
    EXPECT_FALSE(wizard_is_step(WIZARD_QUIT));
    EXPECT_FALSE(wizard_is_step(WIZARD_LAUNCH));
    EXPECT_TRUE(wizard_is_step(step));
}

// Deleting a wizard deletes its steps through their virtual destructors (the sanitizer build sees leaks).
TEST(wizard_framework, WizardDeletesItsSteps)
{
    // Static, so the local struct's destructor can reach it and the count outlives the wizard.
    static int destroyed = 0;
    struct counted_step : wizard_func
    {
        using wizard_func::wizard_func;
        ~counted_step() override { ++destroyed; }
        wizard_func* go(wizard_screen&) override { return this; }
    };
    {
        wizard_collection wizard(nullptr);
        wizard.steps.push_back(new counted_step(&wizard, "A"));
        // The expected count of 2 counts only the two real steps, with the null entry among them.
        wizard.steps.push_back(nullptr);
        wizard.steps.push_back(new counted_step(&wizard, "B"));
    }
    EXPECT_EQ(destroyed, 2);
}

} // namespace
