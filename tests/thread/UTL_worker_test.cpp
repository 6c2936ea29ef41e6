// labels: unit tsan
#include "core/thread/UTL_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

// Doubles its input on a worker thread; the owner reads the result after collecting it.
class doubling_task : public UTL_work_task
{
public:
    explicit doubling_task(int input) : m_input(input) {}
    void run() override
    {
        output = m_input * 2;
        // Recorded so the test can check the task ran off the owner's thread.
        ran_on = std::this_thread::get_id();
    }
    void finish() override {}

    int output = 0;
    std::thread::id ran_on;

private:
    int m_input;
};

TEST(WorkerThreads, TasksComeBackDoneAndTheCapHolds)
{
    // The test expects count_total_tasks never to exceed the second argument, 2.
    UTL_worker_threads workers(3, 2);
    // With nothing queued the wait returns nullptr instead of blocking.
    EXPECT_EQ(workers.wait_retired_tasks(), nullptr);
    EXPECT_EQ(workers.has_free_slot(), 1);

    std::vector<std::unique_ptr<doubling_task>> tasks;
    std::set<int> outputs;
    int next = 0;
    // Refills the free slots, then collects one finished task; it ends once 50 tasks were issued
    // and none is outstanding.
    while (next < 50 || workers.count_total_tasks() > 0)
    {
        while (next < 50 && workers.has_free_slot())
        {
            tasks.push_back(std::make_unique<doubling_task>(next++));
            workers.enqueue_task(tasks.back().get());
        }
        ASSERT_LE(workers.count_total_tasks(), 2);
        auto* done = static_cast<doubling_task*>(workers.wait_retired_tasks());
        ASSERT_NE(done, nullptr);
        ASSERT_NE(done->ran_on, std::this_thread::get_id());
        outputs.insert(done->output);
    }
    EXPECT_EQ(outputs.size(), 50u);
    // Inputs 0 to 49 double to 50 distinct outputs, the largest being 2 × 49 = 98.
    EXPECT_EQ(*outputs.rbegin(), 98);
    // Every task was collected, so nothing is left retired.
    EXPECT_EQ(workers.check_retired_tasks(), nullptr);
}

TEST(WorkerThreads, DestroyingRunsWhatIsQueuedAndLeavesItToTheOwner)
{
    std::vector<std::unique_ptr<doubling_task>> tasks;
    {
        // The tasks live in `tasks`, outside this block, so they outlive the workers that run
        // them.
        UTL_worker_threads workers(2, 10);
        for (int i = 1; i <= 3; ++i)
        {
            tasks.push_back(std::make_unique<doubling_task>(i));
            workers.enqueue_task(tasks.back().get());
        }
    }
    // Inputs 1 to 3 double to nonzero outputs, so every queued task ran before the destructor
    // returned.
    for (const auto& task : tasks)
        EXPECT_NE(task->output, 0);
}

TEST(WorkerThreads, WithoutThreadsNothingRuns)
{
    // Zero threads: the task is accepted but never runs, and a slot of the four is still free.
    UTL_worker_threads workers(0, 4);
    doubling_task task(5);
    workers.enqueue_task(&task);
    EXPECT_EQ(workers.check_retired_tasks(), nullptr);
    EXPECT_EQ(workers.check_retired_tasks(), nullptr);
    EXPECT_EQ(task.output, 0);
    EXPECT_EQ(workers.has_free_slot(), 1);
}
