// labels: unit tsan
#include "core/thread/UTL_runloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Records its runs in a shared log; the run loop never deletes it.
class logged_task : public UTL_runloop_task
{
public:
    // The log is shared and not owned. The task itself is owned by the fixture's `tasks`, not by
    // the run loop.
    logged_task(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void do_runloop_work() override { m_log->push_back(m_name); }
    const char* get_runloop_name() override { return "logged_task"; }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class RunLoop : public testing::Test
{
protected:
    void SetUp() override { UTL_runloop_init(); }
    void TearDown() override { UTL_runloop_shutdown(); }

    // Keeping ownership in `tasks` keeps every queued task alive until the test ends.
    logged_task* make(const std::string& name)
    {
        tasks.push_back(std::make_unique<logged_task>(&log, name));
        return tasks.back().get();
    }

    std::vector<std::string> log;
    std::vector<std::unique_ptr<logged_task>> tasks;
};

TEST_F(RunLoop, RunsAtMostMaxPerCallInQueueingOrder)
{
    // The limit caps the tasks run in each call. A limit of 0 runs none, ten run in order, the
    // next call finds only 2 left, and a call on an empty queue returns 0.
    for (int i = 0; i < 12; ++i)
        UTL_runloop_queue(make(std::to_string(i)));
    EXPECT_EQ(UTL_runloop_run(0), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(UTL_runloop_run(10), 10);
    EXPECT_EQ(log.back(), "9");
    EXPECT_EQ(UTL_runloop_run(10), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(UTL_runloop_run(10), 0);
}

TEST_F(RunLoop, NullEndsTheCallAndIsConsumed)
{
    UTL_runloop_queue(make("A"));
    // The null stops the first call after "A" and is not counted. Because it is removed from the
    // queue, the second call starts with "B".
    UTL_runloop_queue(nullptr);
    UTL_runloop_queue(make("B"));
    EXPECT_EQ(UTL_runloop_run(10), 1);
    EXPECT_EQ(UTL_runloop_run(10), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
}

// Queues a follow-up task from inside its own work.
class chaining_task : public UTL_runloop_task
{
public:
    explicit chaining_task(UTL_runloop_task* next) : m_next(next) {}
    // Queues the next task while the run loop is in the middle of a call.
    void do_runloop_work() override { UTL_runloop_queue(m_next); }
    const char* get_runloop_name() override { return "chaining_task"; }

private:
    UTL_runloop_task* m_next;
};

TEST_F(RunLoop, TaskQueuedByATaskRunsInTheSameCallWithinTheLimit)
{
    chaining_task first(make("second"));
    UTL_runloop_queue(&first);
    // The chaining task counts as one run, and the task it queued runs in the same call as the
    // second, giving 2.
    EXPECT_EQ(UTL_runloop_run(10), 2);
    EXPECT_EQ(log, std::vector<std::string>{"second"});

    chaining_task again(make("later"));
    UTL_runloop_queue(&again);
    // With a limit of 1 the follow-up task stays queued, and the drain runs it.
    EXPECT_EQ(UTL_runloop_run(1), 1);
    EXPECT_EQ(UTL_runloop_drain(), 1);
    EXPECT_EQ(log.back(), "later");
}

// Notes the thread it ran on and its producer's sequence number.
class producer_task : public UTL_runloop_task
{
public:
    std::thread::id ran_on;
    int runs = 0;
    // A producer's index, and the position of this task among that producer's tasks.
    int producer = 0, sequence = 0;
    std::vector<int>* last_seen = nullptr;
    bool in_order = true;

    void do_runloop_work() override
    {
        ran_on = std::this_thread::get_id();
        ++runs;
        // Checked against the last sequence run for the same producer, so any of that producer's
        // tasks running out of order clears the flag.
        in_order = (*last_seen)[producer] < sequence;
        (*last_seen)[producer] = sequence;
    }
    const char* get_runloop_name() override { return "producer_task"; }
};

TEST_F(RunLoop, TasksFromManyThreadsRunOnceEachOnTheMainThreadInOrder)
{
    // 6 producers of 400 tasks each give 2400 tasks, run at most 7 per call.
    constexpr int producers = 6, per_producer = 400, max_per_call = 7;
    std::vector<int> last_seen(producers, -1);
    std::vector<producer_task> work(producers * per_producer);
    std::atomic<int> producers_done{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < per_producer; ++i)
                {
                    producer_task& task = work[p * per_producer + i];
                    task.producer = p;
                    task.sequence = i;
                    task.last_seen = &last_seen;
                    UTL_runloop_queue(&task);
                }
                producers_done.fetch_add(1);
            });

    int total = 0;
    for (;;)
    {
        // The flag is read before the run. A call that finds nothing after every producer had
        // finished therefore means the queue is truly empty. Reading it afterwards could end the
        // loop while a producer was still queueing.
        const bool finished = producers_done.load() == producers;
        const int ran = UTL_runloop_run(max_per_call);
        ASSERT_LE(ran, max_per_call);
        total += ran;
        if (finished && ran == 0)
            break;
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(total, producers * per_producer);
    for (const producer_task& task : work)
    {
        ASSERT_EQ(task.runs, 1);
        // Every task ran on the test's thread, the one that calls the run function.
        ASSERT_EQ(task.ran_on, std::this_thread::get_id());
        ASSERT_TRUE(task.in_order) << "producer " << task.producer << " task " << task.sequence;
    }
}

TEST(RunLoopShutdown, WarnsOnceAboutLeftoverTasksAndRunsNone)
{
    const struct
    {
        int queued;
        std::string output;
    } cases[] = {{0, ""}, {1, "WARNING: runloop not empty.\n"}, {2, "WARNING: runloop not empty.\n"}};
    for (const auto& c : cases)
    {
        std::vector<std::string> log;
        // Declared before init, so the tasks outlive the shutdown that may still see them queued.
        std::vector<std::unique_ptr<logged_task>> tasks;
        UTL_runloop_init();
        for (int i = 0; i < c.queued; ++i)
        {
            tasks.push_back(std::make_unique<logged_task>(&log, "leftover"));
            UTL_runloop_queue(tasks.back().get());
        }
        testing::internal::CaptureStdout();
        UTL_runloop_shutdown();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.queued << " queued";
        EXPECT_TRUE(log.empty());
    }
}
