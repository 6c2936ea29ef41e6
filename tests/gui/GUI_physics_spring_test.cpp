// labels: unit
// The spring's glide against the closed form of dv/dt = -friction v, its bounds, wrapping and steps.
#include "core/GUI/GUI_physics_spring.h"

#include <gtest/gtest.h>

#include <cmath>

static const float DT = 1.0f / 60.0f;
// Chosen so that exp(-friction / 60) = 0.95, meaning one frame keeps 95% of the velocity.
static const double DEFAULT_FRICTION = 60.0 * std::log(1.0 / 0.95);

TEST(PhysicsSpring, DefaultFrictionKeepsNinetyFivePercentPerSixtieth)
{
    gui_physics_spring spring("value", 0, 0);
    EXPECT_FLOAT_EQ(spring.friction, float(DEFAULT_FRICTION));
    spring.set_velocity(100, 0);
    // The bounds are far enough apart that they never act, so only friction changes the velocity:
    // 100 becomes 95.
    spring.do_physics_per_frame(-1e6f, 1e6f, DT);
    EXPECT_NEAR(spring.velocity, 95.0f, 1e-3f);
}

// x(t) = target (1 - exp(-f t)) for a glide that starts at 0 with velocity target f.
TEST(PhysicsSpring, AnimateToValueFollowsTheClosedFormAndComesToRestAtTheTarget)
{
    gui_physics_spring spring("value", 0, 0);
    spring.animate_to_value(10);
    // The free glide travels velocity / friction, so a velocity of 10 * friction comes to rest
    // exactly 10 away.
    EXPECT_NEAR(spring.velocity, 10 * DEFAULT_FRICTION, 1e-4);
    for (int frame = 1; frame <= 180; ++frame)
    {
        spring.do_physics_per_frame(-100, 100, DT);
        double t = frame * double(DT);
        double expected = 10 * (1 - std::exp(-DEFAULT_FRICTION * t));
        ASSERT_NEAR(spring.get_value_now(), expected, 1e-4) << "frame " << frame;
        if (frame == 60)
        {
            // At frame 60, t = 1 and exp(-friction) = 0.95^60 ≈ 0.046, so the value is 10 * (1 -
            // 0.046) ≈ 9.539.
            EXPECT_NEAR(spring.get_value_now(), 9.539, 1e-3);
        }
    }
    // After 180 frames 0.95^180 is about 1e-4, so the remaining distance is under 1e-3.
    EXPECT_NEAR(spring.get_value_now(), 10.0f, 1e-3f);
}

// The glide is exact whatever the step: one long step lands where many short ones do.
TEST(PhysicsSpring, GlideDoesNotDependOnTheFrameLength)
{
    gui_physics_spring fine("fine", 0, 0), coarse("coarse", 0, 0);
    fine.set_velocity(40, 0);
    coarse.set_velocity(40, 0);
    for (int i = 0; i < 30; ++i)
        fine.do_physics_per_frame(-1e6f, 1e6f, DT);
    // One step of 30 frames has to match 30 single-frame steps within 1e-3, both in value and in
    // velocity.
    coarse.do_physics_per_frame(-1e6f, 1e6f, 30 * DT);
    EXPECT_NEAR(fine.get_value_now(), coarse.get_value_now(), 1e-3f);
    EXPECT_NEAR(fine.velocity, coarse.velocity, 1e-3f);
}

struct bound_case
{
    const char* name;
    int bounce;
    float value;    // before the step
    float velocity; // before the step
    bool snaps;     // the step puts the value on the bound and stops it
};

class SpringBounds : public ::testing::TestWithParam<bound_case>
{
};

// Bounds 0..10. A spring velocity replaces the old one with weight E = exp(-bound_decay dt).
TEST_P(SpringBounds, OvershootSnapsOrSpringsBack)
{
    const bound_case& c = GetParam();
    gui_physics_spring spring("value", c.bounce, 0);
    spring.value = c.value;
    spring.velocity = c.velocity;
    bool changed = spring.do_physics_per_frame(0, 10, DT);
    // Every case starts outside 0..10, so the bound that was crossed is the one on the same side
    // as the start value.
    float bound = c.value > 10 ? 10.0f : 0.0f;
    if (c.snaps)
    {
        EXPECT_EQ(spring.get_value_now(), bound) << c.name;
        EXPECT_EQ(spring.velocity, 0.0f) << c.name;
        // A snap reports a change unless the value already sat on the bound.
        EXPECT_EQ(changed, c.value != bound) << c.name;
        return;
    }
    // The expectation uses a bound decay of 4 and a spring constant of 6 as the spring's own
    // values when constructed this way.
    double e = std::exp(-4.0 * DT);
    double overshoot = c.value > 10 ? c.value - 10 : -c.value;
    double toward = c.value > 10 ? -1 : 1;
    // For 11 moving at 30: E ≈ 0.9355, so v ≈ 0.0645 * 30 - 0.9355 * 6 * 1 ≈ -3.68, pointing back
    // below max.
    double v = (1 - e) * c.velocity + toward * e * 6.0 * overshoot;
    double decay = std::exp(-DEFAULT_FRICTION * DT);
    // The new velocity then glides through the same step under friction, moving the value by v (1
    // - decay) / friction.
    EXPECT_NEAR(spring.get_value_now(), c.value + v * (1 - decay) / DEFAULT_FRICTION, 1e-4) << c.name;
    EXPECT_NEAR(spring.velocity, v * decay, 1e-3) << c.name;
    // Multiplying by -toward makes the check pass only when the velocity has the sign of toward.
    EXPECT_LT(spring.velocity * toward * -1, 0.0f) << c.name << ": the velocity points back to the bound";
}

// Without bounce every overshoot snaps; with bounce, overshoots of 0.2 and 0.25 still snap, while
// 1.0 springs back.
INSTANTIATE_TEST_SUITE_P(Table, SpringBounds,
                         ::testing::Values(bound_case{"no bounce, past max", 0, 10.5f, 30, true},
                                           bound_case{"no bounce, far below min", 0, -5, -30, true},
                                           bound_case{"bounce, 0.2 over max", 1, 10.2f, 30, true},
                                           bound_case{"bounce, 0.25 over max", 1, 10.25f, 30, true},
                                           bound_case{"bounce, 1.0 over max", 1, 11, 30, false},
                                           bound_case{"bounce, 1.0 under min", 1, -1, -30, false}));

TEST(PhysicsSpring, WithoutBounceAGlidePastMaxStopsThereInTheSameStep)
{
    gui_physics_spring spring("value", 0, 0);
    spring.value = 9.9f;
    spring.velocity = 100;
    // The first step starts inside the bounds, so its glide is free to end past max.
    spring.do_physics_per_frame(0, 10, DT); // glides past max
    ASSERT_GT(spring.get_value_now(), 10.0f);
    // This step starts past max without bounce, so it snaps the value to 10 and zeroes the
    // velocity.
    spring.do_physics_per_frame(0, 10, DT);
    EXPECT_EQ(spring.get_value_now(), 10.0f);
    EXPECT_EQ(spring.velocity, 0.0f);
}

// A fling far past max with bounce comes back and settles on the bound.
TEST(PhysicsSpring, BounceBringsAFlingBackToTheBound)
{
    gui_physics_spring spring("value", 1, 0);
    spring.value = 9;
    // Left free, this fling would glide about 200 / 3.08 ≈ 65 past its start, far beyond max.
    spring.velocity = 200;
    float highest = 0;
    for (int i = 0; i < 600; ++i)
    {
        spring.do_physics_per_frame(0, 10, DT);
        highest = std::max(highest, spring.get_value_now());
    }
    // The value rose more than 0.25 past max, beyond the margins that snap in the bounds table,
    // before it came back.
    EXPECT_GT(highest, 10.25f);
    EXPECT_GE(spring.get_value_now(), 9.0f);
    EXPECT_LE(spring.get_value_now(), 10.0f);
    EXPECT_NEAR(spring.velocity, 0.0f, 1e-3f);
}

struct wrap_case
{
    float min, max, value, expected;
};

class SpringWrap : public ::testing::TestWithParam<wrap_case>
{
};

TEST_P(SpringWrap, ValueIsBroughtIntoTheBoundsBeforeTheGlide)
{
    const wrap_case& c = GetParam();
    gui_physics_spring spring("angle", 0, 1);
    spring.value = c.value;
    spring.do_physics_per_frame(c.min, c.max, DT);
    EXPECT_FLOAT_EQ(spring.get_value_now(), c.expected);
}

// 370 and 730 wrap to 10, -20 to 340, a value in range stays put, and an empty range 5..5 yields
// 5.
INSTANTIATE_TEST_SUITE_P(Table, SpringWrap,
                         ::testing::Values(wrap_case{0, 360, 370, 10}, wrap_case{0, 360, -20, 340},
                                           wrap_case{0, 360, 730, 10}, wrap_case{5, 5, 12, 5},
                                           wrap_case{0, 360, 180, 180}));

TEST(PhysicsSpring, AnimateToValueWrapTakesTheShorterWayRound)
{
    gui_physics_spring spring("angle", 0, 1);
    spring.value = 10;
    // The difference 340 lies outside -180..180 and wraps to -20, so the spring turns backwards
    // through 0.
    spring.animate_to_value_wrap(350, -180, 180);
    EXPECT_NEAR(spring.velocity, -20 * DEFAULT_FRICTION, 1e-3);
    // The previous call changed only the velocity, so the value is still 10 and 40 - 10 = 30 needs
    // no wrapping.
    spring.animate_to_value_wrap(40, -180, 180);
    EXPECT_NEAR(spring.velocity, 30 * DEFAULT_FRICTION, 1e-3);
}

struct step_case
{
    float value, v, step;
};

class SpringSteps : public ::testing::TestWithParam<step_case>
{
};

// The glide comes to rest on the multiple of the step nearest to where the fling alone would end.
TEST_P(SpringSteps, FlingComesToRestOnAMultipleOfTheStep)
{
    const step_case& c = GetParam();
    gui_physics_spring spring("value", 0, 0);
    spring.value = c.value;
    spring.set_velocity(c.v, c.step);
    double free_end = c.value + c.v / DEFAULT_FRICTION;
    // A step of 0 turns off the snapping, so the target is where the glide alone ends.
    double target = c.step != 0 ? std::round(free_end / c.step) * c.step : free_end;
    EXPECT_NEAR(spring.velocity, (target - c.value) * DEFAULT_FRICTION, 1e-3);
    for (int i = 0; i < 600; ++i)
        spring.do_physics_per_frame(-1e6f, 1e6f, DT);
    EXPECT_NEAR(spring.get_value_now(), target, 1e-3);
}

// 0.3 flung by 5 ends near 1.92 and rests on 2; flung by -5 it ends near -1.32 and rests on -1; 7
// from 0 ends near 2.27, nearest to 2.5; with step 0 the target stays near 2.3.
INSTANTIATE_TEST_SUITE_P(Table, SpringSteps,
                         ::testing::Values(step_case{0.3f, 5, 1}, step_case{0.3f, -5, 1},
                                           step_case{0, 7, 2.5f}, step_case{1, 4, 0}));

TEST(PhysicsSpring, SetVelocityAimsAtTheNearestWholeNumber)
{
    gui_physics_spring spring("value", 0, 0);
    spring.value = 0.3f;
    spring.set_velocity(5, 1);
    EXPECT_NEAR(spring.velocity, (2 - 0.3) * DEFAULT_FRICTION, 1e-4);
}

TEST(PhysicsSpring, JumpStopsTheMotionAndTellsWhetherTheValueChanged)
{
    gui_physics_spring spring("value", 0, 0);
    spring.value = 3;
    spring.velocity = 12;
    // Jumping to the value it already has still stops the motion but reports no change.
    EXPECT_FALSE(spring.jump_to_value_and_stop(3));
    EXPECT_EQ(spring.velocity, 0.0f);
    spring.velocity = 12;
    EXPECT_TRUE(spring.jump_to_value_and_stop(4));
    EXPECT_EQ(spring.get_value_now(), 4.0f);
    EXPECT_EQ(spring.velocity, 0.0f);
}

TEST(PhysicsSpring, AValueAtRestInsideTheBoundsDoesNotChange)
{
    gui_physics_spring spring("value", 1, 0);
    spring.value = 4;
    // A value inside the bounds with no velocity is left alone and reported unchanged; any
    // velocity makes the step report a change.
    EXPECT_FALSE(spring.do_physics_per_frame(0, 10, DT));
    spring.velocity = 3;
    EXPECT_TRUE(spring.do_physics_per_frame(0, 10, DT));
    spring.stop();
    EXPECT_EQ(spring.velocity, 0.0f);
}

TEST(PhysicsSpring, SpringConstantsAreReplaced)
{
    gui_physics_spring spring("value", 1, 0);
    spring.set_spring_constants(2, 5, 7);
    // From 0, a target of 3 with friction 2 needs a velocity of 3 * 2 = 6, which shows the first
    // constant is the friction.
    spring.animate_to_value(3);
    EXPECT_FLOAT_EQ(spring.velocity, 6.0f);
    spring.value = 12;
    spring.velocity = 0;
    spring.do_physics_per_frame(0, 10, 0.1f);
    double e = std::exp(-5 * 0.1);
    // At 12, the value is 2 over max with no velocity, so the spring velocity is -E * 7 * 2, with
    // E taken from the second constant, 5.
    double v = -e * 7 * 2;
    // Friction 2 then decays that velocity over the 0.1 step by exp(-0.2).
    EXPECT_NEAR(spring.velocity, v * std::exp(-2 * 0.1), 1e-4);
}
