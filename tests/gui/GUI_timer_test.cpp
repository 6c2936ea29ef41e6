// labels: unit
// Timers and deferred actions on a stepped frame clock (the test sets `xtim.elapsed` itself).
#include "core/GUI/GUI_timer.h"

#include "core/thread/qtim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class counting_timer : public gui_timer
{
public:
    explicit counting_timer(float seconds) : gui_timer(seconds) {}
    void timer_fired() override
    {
        fired_at.push_back(xtim.elapsed.load());
        if (on_fire)
            on_fire();
    }
    std::vector<float> fired_at;
    std::function<void()> on_fire;
};

static void frame_at(float t)
{
    xtim.elapsed = t;
    gui_timer::timers_per_frame();
}

struct timer_case
{
    const char* name;
    float interval;
    float start;
    std::vector<float> frames;
    std::vector<float> expected;
};

class TimerFiring : public ::testing::TestWithParam<timer_case>
{
};

TEST_P(TimerFiring, FiresOncePerFrameAtMostAndCatchesUpOneIntervalAtATime)
{
    const timer_case& c = GetParam();
    xtim.elapsed = c.start;
    counting_timer timer(c.interval);
    timer.timer_start();
    for (float t : c.frames)
        frame_at(t);
    EXPECT_EQ(timer.fired_at, c.expected) << c.name;
    // Each firing advanced the start by exactly one interval.
    EXPECT_FLOAT_EQ(timer.last_fire_time, c.start + c.interval * float(c.expected.size())) << c.name;
}

static std::vector<float> thirty_fps(float from, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from + float(i) / 30.0f);
    return out;
}

static timer_case catch_up_case()
{
    std::vector<float> frames = {11.0f};
    std::vector<float> later = thirty_fps(11.0f + 1.0f / 30.0f, 7);
    frames.insert(frames.end(), later.begin(), later.end());
    // The jump fires once, the next three frames catch up to 11.0, then nothing in the frames before 11.25.
    std::vector<float> expected = {frames[0], frames[1], frames[2], frames[3]};
    return {"catch-up", 0.25f, 10.0f, frames, expected};
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimerFiring,
    // Intervals exact in binary, so that the sums of the catch-up rule are exact too.
    ::testing::Values(timer_case{"steady",
                                 0.375f,
                                 10.0f,
                                 {10.25f, 10.374f, 10.375f, 10.5f, 10.74f, 10.75f, 10.8f},
                                 {10.375f, 10.75f}},
                      catch_up_case(),
                      // Shorter than a frame: every frame fires, one interval each.
                      timer_case{"short", 0.01f, 0.0f, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
                      timer_case{"never due", 5.0f, 1.0f, {1.0f, 2.0f, 5.9f}, {}}));

TEST(Timer, StartingARunningTimerKeepsItsStartAndStoppingIsIdempotent)
{
    xtim.elapsed = 10.0f;
    counting_timer timer(0.5f);
    EXPECT_FALSE(timer.timer_running());
    timer.timer_start();
    xtim.elapsed = 10.4f;
    timer.timer_start();
    EXPECT_FLOAT_EQ(timer.last_fire_time, 10.0f);
    frame_at(10.5f);
    EXPECT_EQ(timer.fired_at.size(), 1u);

    // A new interval applies from the kept start.
    timer.set_interval(0.1f);
    frame_at(10.6f);
    EXPECT_EQ(timer.fired_at.size(), 2u);

    timer.timer_stop();
    timer.timer_stop();
    EXPECT_FALSE(timer.timer_running());
    frame_at(20.0f);
    EXPECT_EQ(timer.fired_at.size(), 2u);
    EXPECT_EQ(get_timer_list().count(&timer), 0u);
}

TEST(Timer, HandlersThatStopStartOrDestroyTimersDuringThePass)
{
    xtim.elapsed = 0.0f;
    // Sorted by address, the order in which the pass visits them.
    std::vector<std::unique_ptr<counting_timer>> timers;
    for (int i = 0; i < 3; ++i)
        timers.emplace_back(new counting_timer(1.0f));
    std::sort(timers.begin(), timers.end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
    counting_timer* first = timers[0].get();
    counting_timer* second = timers[1].get();
    counting_timer* third = timers[2].get();
    for (auto& t : timers)
        t->timer_start();

    // The first stops the second before it is visited, and destroys itself; the third starts a newcomer.
    counting_timer newcomer(0.0f);
    first->on_fire = [&]
    {
        second->timer_stop();
        timers[0].reset();
    };
    third->on_fire = [&] { newcomer.timer_start(); };
    frame_at(1.0f);
    EXPECT_TRUE(second->fired_at.empty());
    EXPECT_EQ(third->fired_at, (std::vector<float>{1.0f}));
    EXPECT_TRUE(newcomer.fired_at.empty());
    EXPECT_EQ(get_timer_list().size(), 2u);

    // A handler that stops its own timer still has its start advanced.
    third->on_fire = [&] { third->timer_stop(); };
    frame_at(2.0f);
    EXPECT_EQ(newcomer.fired_at, (std::vector<float>{2.0f}));
    EXPECT_EQ(third->fired_at.size(), 2u);
    EXPECT_FLOAT_EQ(third->last_fire_time, 2.0f);
    EXPECT_FALSE(third->timer_running());
}

class logged_action : public gui_defer
{
public:
    logged_action(std::vector<std::string>* log, std::string name, bool spawn = false)
        : m_log(log), m_name(std::move(name)), m_spawn(spawn)
    {
    }
    ~logged_action() override { m_log->push_back("~" + m_name); }
    void do_deferred_work() override
    {
        m_log->push_back(m_name);
        if (m_spawn)
            new logged_action(m_log, m_name + "+");
    }
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_spawn;
};

TEST(Deferred, RunInOrderOnceEachIncludingThoseQueuedDuringThePass)
{
    std::vector<std::string> log;
    new logged_action(&log, "a", true);
    new logged_action(&log, "b");
    gui_defer::do_all_deferred_work();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "~a", "b", "~b", "a+", "~a+"}));
    log.clear();
    gui_defer::do_all_deferred_work();
    EXPECT_TRUE(log.empty());
}
