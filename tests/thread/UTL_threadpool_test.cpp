// labels: unit tsan
#include "core/thread/UTL_threadpool.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A semaphore that tests open and wait on.
class gate
{
public:
    // Starts at zero units, so pass blocks until open has been called.
    gate() { UTL_semaphore_create(&m_sem, 0); }
    ~gate() { UTL_semaphore_destroy(m_sem); }
    void open(int units = 1)
    {
        for (int i = 0; i < units; ++i)
            UTL_semaphore_inc(m_sem);
    }
    // Waits without limit for one unit.
    void pass() { UTL_semaphore_dec(m_sem, -1); }

private:
    UTL_semaphore* m_sem = nullptr;
};

// Counts its runs and its deletion; deletes itself through the pool when `self_deleting`.
class counted_task : public UTL_pool_task
{
public:
    // `deleted` may be null for tasks the test owns and does not count.
    counted_task(std::atomic<int>* runs, std::atomic<int>* deleted, bool self_deleting)
        : m_runs(runs), m_deleted(deleted), m_self_deleting(self_deleting)
    {
    }
    ~counted_task() override
    {
        if (m_deleted)
            m_deleted->fetch_add(1);
    }
    int do_it(int thread_index) override
    {
        last_index = thread_index;
        m_runs->fetch_add(1);
        // The load test shows the pool deletes tasks whose do_it returns nonzero, so self-deleting
        // tasks return 1.
        return m_self_deleting ? 1 : 0;
    }
    const char* get_debug_name() override { return "counted_task"; }

    // -99 shows the task never ran; otherwise it holds the index it was last run with.
    int last_index = -99;

private:
    std::atomic<int>* m_runs;
    std::atomic<int>* m_deleted;
    bool m_self_deleting;
};

// Runs a function object.
class call_task : public UTL_pool_task
{
public:
    explicit call_task(std::function<void(int)> fn, bool self_deleting = false)
        : m_fn(std::move(fn)), m_self_deleting(self_deleting)
    {
    }
    int do_it(int thread_index) override
    {
        m_fn(thread_index);
        return m_self_deleting ? 1 : 0;
    }
    const char* get_debug_name() override { return "call_task"; }

private:
    std::function<void(int)> m_fn;
    bool m_self_deleting;
};

// True once every task queued on the pool has finished; false after TEST_WAIT_MS.
static bool drains(UTL_threadpool& pool)
{
    // Polls until pool.empty() reports 1 or TEST_WAIT_MS has passed.
    return test_eventually([&pool] { return pool.empty() == 1; });
}

TEST(ThreadPool, WithoutWorkersTasksWaitForHelp)
{
    std::atomic<int> runs{0};
    // With no worker threads, a queued task waits until someone calls help_a_bit.
    UTL_threadpool pool(0);
    EXPECT_EQ(pool.get_num_threads(), 0);
    counted_task task(&runs, nullptr, false);
    pool.queue_task(&task, 0);
    EXPECT_EQ(pool.empty(), 0);
    EXPECT_EQ(runs.load(), 0);
    // help_a_bit runs the task on the calling thread with index 0 and returns 1; with nothing
    // queued it returns 0.
    EXPECT_EQ(pool.help_a_bit(), 1);
    EXPECT_EQ(task.last_index, 0);
    EXPECT_EQ(pool.empty(), 1);
    EXPECT_EQ(pool.help_a_bit(), 0);

    // An empty range queues nothing.
    pool.queue_tasks(nullptr, nullptr, 0);
    EXPECT_EQ(pool.empty(), 1);
    EXPECT_EQ(pool.help_a_bit(), 0);
}

TEST(ThreadPool, FrontTaskOvertakesQueuedOnes)
{
    UTL_threadpool pool(1);
    gate hold, holding;
    std::vector<char> order; // written by the one worker, read after the pool is empty
    call_task blocker(
        [&](int)
        {
            holding.open();
            hold.pass();
        });
    call_task a([&](int) { order.push_back('A'); });
    call_task b([&](int) { order.push_back('B'); });
    call_task c([&](int) { order.push_back('C'); });
    // The blocker holds the one worker; waiting on `holding` makes sure it has started, so A, B
    // and C all queue behind it.
    pool.queue_task(&blocker, 0);
    holding.pass();
    pool.queue_task(&a, 0);
    pool.queue_task(&b, 0);
    // A second argument of 1 puts C in front of A and B, so the order is C, A, B once `hold`
    // releases the worker.
    pool.queue_task(&c, 1);
    hold.open();
    ASSERT_TRUE(drains(pool));
    EXPECT_EQ(order, (std::vector<char>{'C', 'A', 'B'}));
}

TEST(ThreadPool, UnderLoadEveryTaskRunsOnceAndOnlySelfDeletingOnesAreDeleted)
{
    // 4 producers of 2000 tasks give 8000; even indices self-delete (4000) and odd ones are kept
    // in `kept` (4000).
    constexpr int producers = 4, per_producer = 2000;
    std::atomic<int> runs{0}, deleted{0};
    std::vector<std::unique_ptr<counted_task>> kept;
    std::mutex kept_lock;
    UTL_threadpool pool(4);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back(
            [&]
            {
                std::vector<UTL_pool_task*> batch;
                for (int i = 0; i < per_producer; ++i)
                {
                    const bool self_deleting = i % 2 == 0;
                    auto* task = new counted_task(&runs, &deleted, self_deleting);
                    if (!self_deleting)
                    {
                        std::lock_guard<std::mutex> lock(kept_lock);
                        kept.emplace_back(task);
                    }
                    // Every third task is queued on its own, every sixth of them at the front; the
                    // rest go in one batch per producer.
                    if (i % 3 == 0)
                        pool.queue_task(task, i % 6 == 0);
                    else
                        batch.push_back(task);
                }
                pool.queue_tasks(batch.data(), batch.data() + batch.size(), 0);
            });
    for (auto& thread : threads)
        thread.join();
    // Helping from outside takes part in the same work.
    while (pool.help_a_bit())
    {
    }
    ASSERT_TRUE(drains(pool));
    // A task is deleted before it stops counting as pending.
    EXPECT_EQ(runs.load(), producers * per_producer);
    // Only the 4000 self-deleting tasks have been deleted by the pool at this point.
    EXPECT_EQ(deleted.load(), producers * per_producer / 2);
    for (const auto& task : kept)
        ASSERT_GE(task->last_index, 0);
    kept.clear();
    // Clearing `kept` deletes the other 4000, giving 8000.
    EXPECT_EQ(deleted.load(), producers * per_producer);
}

TEST(ThreadPool, DestroyingStopsAfterTheTasksInHand)
{
    // Ten tasks and two workers, so eight tasks are still queued when destruction starts.
    constexpr int workers = 2, queued = 10;
    gate release, started;
    std::atomic<int> runs{0};
    std::vector<std::unique_ptr<call_task>> tasks;
    for (int i = 0; i < queued; ++i)
        tasks.push_back(std::make_unique<call_task>(
            [&](int)
            {
                runs.fetch_add(1);
                started.open();
                release.pass();
            }));
    auto pool = std::make_unique<UTL_threadpool>(workers);
    for (auto& task : tasks)
        pool->queue_task(task.get(), 0);
    // Waits until both workers are inside a task, each blocked on `release`.
    for (int i = 0; i < workers; ++i)
        started.pass();

    std::atomic<bool> destroying{false};
    std::thread opener(
        [&]
        {
            test_eventually([&] { return destroying.load(); });
            // The destructor puts its stops in front at once; give it time to get there before the
            // workers finish their tasks.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Ten units are enough to release every task, so only the order of stops and tasks
            // decides how many run.
            release.open(queued);
        });
    destroying.store(true);
    pool.reset();
    opener.join();
    // Only the two tasks already in hand ran; the eight queued ones were left behind the stops.
    EXPECT_EQ(runs.load(), workers);
}

static void count_call(void* calls)
{
    static_cast<std::atomic<int>*>(calls)->fetch_add(1);
}

// With delete_when_done the last worker to leave deletes the rendezvous (the sanitizer build catches a
// leak or a second deletion).
TEST(ThreadPoolSync, FunctionRunsOnceWhileAllWorkersMeet)
{
    UTL_threadpool pool(4);
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> calls{0};
        // Heap-allocated because a third argument of 1 to queue_me hands its deletion to the
        // workers, as the comment above states.
        auto* sync = new UTL_threadpool_sync(&pool, "sync");
        sync->queue_me(count_call, &calls, 1, 0);
        ASSERT_TRUE(drains(pool));
        // Four workers meet, yet count_call runs once.
        ASSERT_EQ(calls.load(), 1);
    }

    // Kept by its owner: destroying it waits for every worker to have left.
    std::atomic<int> calls{0};
    {
        // Owned by the test with a third argument of 0; leaving the block destroys it after the
        // workers have left.
        UTL_threadpool_sync sync(&pool, "sync");
        sync.queue_me(count_call, &calls, 0, 0);
    }
    EXPECT_EQ(calls.load(), 1);
    ASSERT_TRUE(drains(pool));
}

TEST(ThreadPoolSync, WithoutWorkersNothingRuns)
{
    UTL_threadpool pool(0);
    std::atomic<int> calls{0};
    UTL_threadpool_sync sync(&pool, "sync");
    sync.queue_me(count_call, &calls, 0, 0);
    // With no workers help_a_bit finds nothing to run, so count_call is never called.
    EXPECT_EQ(pool.help_a_bit(), 0);
    EXPECT_EQ(calls.load(), 0);
}

TEST(ThreadPoolBarrier, ParkedWorkersRunOnlyWhatTheBarrierFeeds)
{
    constexpr int workers = 3;
    UTL_threadpool pool(workers);
    std::atomic<int> fed{0}, pool_runs{0};
    std::atomic<int> bad_index{0};
    {
        UTL_threadpool_barrier barrier(&pool, "barrier");
        // halt_pool_start followed by halt_pool_finish parks the workers on the barrier.
        barrier.halt_pool_start(1);
        barrier.halt_pool_finish();
        counted_task outside(&pool_runs, nullptr, false);
        // Queued on the pool, this task must wait until restart_pool lets the workers go.
        pool.queue_task(&outside, 0);
        for (int i = 0; i < 30; ++i)
            barrier.queue_task(new call_task(
                [&](int index)
                {
                    if (index < 1 || index > workers)
                        bad_index.fetch_add(1);
                    fed.fetch_add(1);
                },
                true));
        // Fed tasks do not count as pending in the pool; the outside task waits behind the barrier.
        ASSERT_TRUE(test_eventually([&] { return fed.load() == 30; }));
        EXPECT_EQ(pool_runs.load(), 0);
        barrier.restart_pool();
        ASSERT_TRUE(drains(pool));
        EXPECT_EQ(pool_runs.load(), 1);
    }
    // Checked after the barrier is destroyed, when no fed task can still be running.
    EXPECT_EQ(bad_index.load(), 0);
}

TEST(ThreadPoolBarrier, DestroyingAParkedBarrierLetsTheWorkersGo)
{
    UTL_threadpool pool(2);
    {
        UTL_threadpool_barrier barrier(&pool, "barrier");
        // The barrier is destroyed while the workers are parked.
        barrier.halt_pool_start(0);
    }
    std::atomic<int> runs{0};
    counted_task after(&runs, nullptr, false);
    // A task queued after the barrier is gone must still run, so the workers were released.
    pool.queue_task(&after, 0);
    ASSERT_TRUE(drains(pool));
    EXPECT_EQ(runs.load(), 1);
}

TEST(ThreadPoolSwarm, OwnerAndWorkersShareTheWorkAndTheSwarmOutlivesThem)
{
    constexpr int tasks = 200;
    UTL_threadpool pool(3);
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<int> runs{0}, deleted{0};
        {
            UTL_threadpool_swarm swarm("swarm");
            // 200 self-deleting tasks per round for 20 rounds.
            for (int i = 0; i < tasks; ++i)
                swarm.add_task(new counted_task(&runs, &deleted, true));
            swarm.launch_workers(&pool);
            // Returns only once all 200 have run and been deleted, whether the owner or the
            // workers took them.
            swarm.help_and_wait();
            ASSERT_EQ(runs.load(), tasks);
            ASSERT_EQ(deleted.load(), tasks);
        }
        // The swarm may be gone while late workers still had to visit it; they must not touch it.
        ASSERT_TRUE(drains(pool));
    }
}

TEST(ThreadPoolSwarm, WithoutWorkersTheOwnerRunsEverything)
{
    UTL_threadpool pool(0);
    std::atomic<int> runs{0};
    std::vector<std::unique_ptr<counted_task>> tasks;
    UTL_threadpool_swarm swarm("swarm");
    for (int i = 0; i < 3; ++i)
    {
        tasks.push_back(std::make_unique<counted_task>(&runs, nullptr, false));
        swarm.add_task(tasks.back().get());
    }
    swarm.launch_workers(&pool);
    swarm.help_and_wait();
    EXPECT_EQ(runs.load(), 3);
    for (const auto& task : tasks)
        EXPECT_EQ(task->last_index, -1);
    EXPECT_EQ(pool.empty(), 1);
}
