// labels: unit tsan
#include "core/installer/UTL_fifo_processor.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// What the test stage does with an item: optionally waits until a second item is inside process() too,
// works (sleeps) a while, then passes the item itself on with the item's penalty.
struct job
{
    int value = 0;
    float penalty = 0;
    int work_ms = 0;
    bool meet = false;
    std::atomic<uint64_t> worker{0};
};

using job_fifo = UTL_atomic_fifo<job*>;

class test_stage final : public UTL_fifo_processor<job*, job*>
{
public:
    // Each second of penalty parks a worker `ms_per_second` milliseconds.
    test_stage(int workers, job_fifo* in, job_fifo* out, int ms_per_second = 1000)
        : UTL_fifo_processor(workers, in, out, nullptr, "Test Stage", ms_per_second)
    {
    }
    ~test_stage() { join_workers(); }

    void finish() { join_workers(); }
    int32_t total_wait_input() const { return ms_wait_input.load(); }
    int32_t total_wait_output() const { return ms_wait_output.load(); }
    int32_t total_work() const { return ms_work.load(); }
    int32_t penalty_units() const { return penalty_sem->count.load(); }
    void leave_stray_wakeup() { UTL_semaphore_inc(penalty_sem); }
    size_t worker_count() { return started_workers(); }
    void start_one_and_grow() { grow_on_demand(); }

    std::atomic<int> cleanups{0};
    std::atomic<int> inside{0};

protected:
    float process(job* const& item, job*& out) override
    {
        item->worker = UTL_get_current_thread();
        if (item->meet)
        {
            ++inside;
            test_eventually([this] { return inside.load() >= 2; }, 5000);
        }
        if (item->work_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(item->work_ms));
        out = item;
        return item->penalty;
    }
    void cleanup() override { ++cleanups; }
};

class UTL_fifo_processor_test : public testing::Test
{
protected:
    job* take_result(int timeout_ms = 5000)
    {
        job* result = nullptr;
        EXPECT_TRUE(m_out.read(result, timeout_ms));
        return result;
    }

    job_fifo m_in{64};
    job_fifo m_out{64};
};

std::vector<std::unique_ptr<job>> numbered_jobs(int count)
{
    std::vector<std::unique_ptr<job>> jobs;
    for (int i = 0; i < count; ++i)
    {
        jobs.push_back(std::make_unique<job>());
        jobs.back()->value = i;
    }
    return jobs;
}

// Feeds every job into `in` from a thread of its own while this thread takes as many items from `out`
// into `results`; each item must come once.
void feed_and_take(const std::vector<std::unique_ptr<job>>& jobs, job_fifo& in, job_fifo& out,
                   std::set<job*>& results)
{
    std::thread feeder(
        [&]
        {
            for (auto& item : jobs)
                in.write(item.get(), -1);
        });
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        job* result = nullptr;
        ASSERT_TRUE(out.read(result, 10000));
        EXPECT_TRUE(results.insert(result).second) << "item " << result->value << " came twice";
    }
    feeder.join();
}

TEST_F(UTL_fifo_processor_test, EveryItemPassesOnceThroughSeveralWorkers)
{
    const int count = 2000;
    std::vector<std::unique_ptr<job>> jobs = numbered_jobs(count);
    job_fifo in(8);
    job_fifo out(8);
    {
        test_stage stage(3, &in, &out);
        stage.start();
        std::set<job*> results;
        feed_and_take(jobs, in, out, results);
        EXPECT_EQ(results.size(), static_cast<size_t>(count));
        stage.finish();
        EXPECT_EQ(stage.cleanups.load(), 3) << "each worker cleans up once, as itself";
    }
}

TEST_F(UTL_fifo_processor_test, SendHaltQueuesOneHaltPerWorkerAndOnlyOnce)
{
    job_fifo in(4);
    {
        test_stage stage(4, &in, &m_out);
        stage.start();
        ASSERT_EQ(stage.worker_count(), 4u);
        stage.send_halt();
        stage.send_halt();
        ASSERT_TRUE(test_eventually([&] { return stage.cleanups.load() == 4; }));
    }
    job* left = nullptr;
    EXPECT_FALSE(in.read(left, 0)) << "the destructor wrote no further halt items";
}

TEST_F(UTL_fifo_processor_test, ItemsQueuedBehindTheHaltAreNeverRead)
{
    job late;
    {
        test_stage stage(1, &m_in, &m_out);
        stage.start();
        stage.send_halt();
        ASSERT_TRUE(m_in.write(&late, 0));
    }
    job* left = nullptr;
    ASSERT_TRUE(m_in.read(left, 0));
    EXPECT_EQ(left, &late);
    EXPECT_EQ(late.worker.load(), 0u);
}

TEST_F(UTL_fifo_processor_test, DestroyedWithoutHaltItStopsItsWorkersAndPrintsItsTiming)
{
    testing::internal::CaptureStdout();
    int cleanups = 0;
    {
        test_stage stage(2, &m_in, &m_out);
        stage.start();
        job one;
        one.work_ms = 5;
        ASSERT_TRUE(m_in.write(&one, 0));
        EXPECT_EQ(take_result(), &one);
        stage.finish();
        cleanups = stage.cleanups.load();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cleanups, 2);
    float input = -1, work = -1, output = -1;
    char end = 0;
    ASSERT_EQ(sscanf(printed.c_str(), "Test Stage: %f%% wait input, %f%% work, %f%% wait output%c", &input,
                     &work, &output, &end),
              4)
        << printed;
    EXPECT_EQ(end, '.');
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_NEAR(input + work + output, 100.0f, 0.2f) << printed;
}

TEST_F(UTL_fifo_processor_test, AStageWithoutWorkersNeedsNoHalt)
{
    job_fifo in(1);
    {
        test_stage stage(0, &in, &m_out);
        stage.start();
        stage.send_halt();
    }
    job* left = nullptr;
    EXPECT_FALSE(in.read(left, 0));
}

// Until start() no worker exists: a stage that is never started reads nothing and is destroyed without
// waiting for anything. start() starts the workers once, and none after send_halt().
TEST_F(UTL_fifo_processor_test, WorkersRunOnlyOnceStarted)
{
    job early;
    testing::internal::CaptureStdout();
    {
        test_stage never_started(2, &m_in, &m_out);
        ASSERT_TRUE(m_in.write(&early, 0));
        EXPECT_EQ(never_started.worker_count(), 0u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Test Stage: 0.0% wait input, 0.0% work, 0.0% wait output.\n");
    job* left = nullptr;
    ASSERT_TRUE(m_in.read(left, 0));
    EXPECT_EQ(left, &early);
    EXPECT_EQ(early.worker.load(), 0u);

    test_stage twice(2, &m_in, &m_out);
    twice.start();
    twice.start();
    EXPECT_EQ(twice.worker_count(), 2u);
    test_stage halted(2, &m_in, &m_out);
    halted.send_halt();
    halted.start();
    EXPECT_EQ(halted.worker_count(), 0u);
}

// Stopping a whole pipeline: results are taken while the stages still work (the small output queue would
// otherwise hold them up for good), the stages that share a queue are halted as one group, and every
// result reaches the owner exactly once, the one it took early included.
TEST_F(UTL_fifo_processor_test, DrainAndStopHandsOverEveryResultAndJoinsEveryStage)
{
    job_fifo middle(4);
    job_fifo out(2);
    std::vector<std::unique_ptr<test_stage>> first;
    first.push_back(std::make_unique<test_stage>(1, &m_in, &middle));
    first.push_back(std::make_unique<test_stage>(1, &m_in, &middle));
    std::unique_ptr<test_stage> absent;
    std::unique_ptr<test_stage> last = std::make_unique<test_stage>(2, &middle, &out);
    UTL_fifo_start_stages(first, absent, last);
    std::vector<job> jobs(60);
    for (job& item : jobs)
        ASSERT_TRUE(m_in.write(&item, 0));
    job* early = nullptr;
    ASSERT_TRUE(out.read(early, 5000));

    std::set<job*> disposed;
    int repeats = 0;
    UTL_fifo_drain_and_stop(
        out, early, static_cast<int32_t>(jobs.size()),
        [&](job* item) { repeats += disposed.insert(item).second ? 0 : 1; }, first, absent, last);
    EXPECT_EQ(disposed.size(), jobs.size());
    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(early, nullptr);
    EXPECT_EQ(first[0]->cleanups.load() + first[1]->cleanups.load(), 2) << "each worker of the group ended";
    EXPECT_EQ(last->cleanups.load(), 2);
    job* left = nullptr;
    EXPECT_FALSE(m_in.read(left, 0));
    EXPECT_FALSE(middle.read(left, 0));
    EXPECT_FALSE(out.read(left, 0));
}

TEST_F(UTL_fifo_processor_test, PauseStartsOnlyAfterTheResultIsPassedOn)
{
    test_stage stage(1, &m_in, &m_out);
    stage.start();
    job failing;
    failing.penalty = 10;
    ASSERT_TRUE(m_in.write(&failing, 0));
    EXPECT_EQ(take_result(2000), &failing);
    EXPECT_TRUE(test_eventually([&] { return stage.is_in_penalty_box_now(); }));

    const Clock::time_point start = Clock::now();
    stage.abort_penalty_box();
    EXPECT_FALSE(stage.is_in_penalty_box_now()) << "abort returns only after the worker left the box";
    EXPECT_LT(ms_since(start), 2000);

    job next;
    ASSERT_TRUE(m_in.write(&next, 0));
    EXPECT_EQ(take_result(2000), &next);
}

TEST_F(UTL_fifo_processor_test, APenaltyParksTheWorkerForItsScaledLength)
{
    test_stage stage(1, &m_in, &m_out, 30); // 10 s of penalty park the worker 300 ms
    stage.start();
    job failing;
    failing.penalty = 10;
    job next;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(m_in.write(&failing, 0));
    ASSERT_TRUE(m_in.write(&next, 0));
    EXPECT_EQ(take_result(), &failing);
    EXPECT_EQ(take_result(), &next);
    const long waited = ms_since(start);
    EXPECT_GE(waited, 290);
    EXPECT_LT(waited, 3000);
    EXPECT_FALSE(stage.is_in_penalty_box_now());
}

TEST_F(UTL_fifo_processor_test, OfTwoWorkersPenalisedAtOnceOnlyOnePauses)
{
    test_stage stage(2, &m_in, &m_out);
    stage.start();
    job first;
    job second;
    first.penalty = second.penalty = 10;
    first.meet = second.meet = true;
    ASSERT_TRUE(m_in.write(&first, 0));
    ASSERT_TRUE(m_in.write(&second, 0));
    take_result();
    take_result();
    ASSERT_TRUE(test_eventually([&] { return stage.is_in_penalty_box_now(); }));

    // The worker that is not parked takes the next item at once.
    job third;
    ASSERT_TRUE(m_in.write(&third, 0));
    EXPECT_EQ(take_result(2000), &third);
    EXPECT_TRUE(stage.is_in_penalty_box_now());
    stage.abort_penalty_box();
    EXPECT_FALSE(stage.is_in_penalty_box_now());
}

TEST_F(UTL_fifo_processor_test, AbortWithoutParkedWorkerReturnsAtOnceAndLeavesNoWakeup)
{
    test_stage stage(2, &m_in, &m_out);
    stage.start();
    stage.abort_penalty_box();
    EXPECT_EQ(stage.penalty_units(), 0);
    EXPECT_FALSE(stage.is_in_penalty_box_now());
}

TEST_F(UTL_fifo_processor_test, AStrayWakeupDoesNotCutALaterPauseShort)
{
    test_stage stage(1, &m_in, &m_out);
    stage.start();
    stage.leave_stray_wakeup();
    job failing;
    failing.penalty = 10;
    ASSERT_TRUE(m_in.write(&failing, 0));
    EXPECT_EQ(take_result(), &failing);
    ASSERT_TRUE(test_eventually([&] { return stage.is_in_penalty_box_now(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(stage.is_in_penalty_box_now());
    stage.abort_penalty_box();
}

// The owner may destroy a stage just as a worker enters its pause; tear-down must never sit out the
// penalty.
TEST_F(UTL_fifo_processor_test, DestroyingAStageNeverWaitsOutAPause)
{
    for (int round = 0; round < 40; ++round)
    {
        job failing;
        failing.penalty = 300;
        const Clock::time_point start = Clock::now();
        {
            test_stage stage(2, &m_in, &m_out, 10); // a 300 s penalty parks for 3 s
            stage.start();
            ASSERT_TRUE(m_in.write(&failing, 0));
            EXPECT_EQ(take_result(), &failing);
            if (round % 2)
                std::this_thread::sleep_for(std::chrono::microseconds(round * 10));
        }
        EXPECT_LT(ms_since(start), 1500) << "round " << round;
    }
}

// Waits for input (penalty pauses included), for room on the output queue and inside process() are
// each counted where they happen.
TEST_F(UTL_fifo_processor_test, WorkersAccountForTheirTime)
{
    job_fifo out(1);
    test_stage stage(1, &m_in, &out, 20);
    stage.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // idle: waiting for input

    job slow;
    slow.work_ms = 200;
    slow.penalty = 10; // 200 ms pause, counted as waiting for input
    job blocked;
    ASSERT_TRUE(m_in.write(&slow, 0));
    ASSERT_TRUE(m_in.write(&blocked, 0));
    ASSERT_TRUE(test_eventually([&] { return blocked.worker.load() != 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the output queue is full meanwhile
    job* result = nullptr;
    ASSERT_TRUE(out.read(result, -1));
    ASSERT_TRUE(out.read(result, -1));
    stage.finish();

    EXPECT_GE(stage.total_work(), 195);
    EXPECT_LT(stage.total_work(), 1000);
    // The idle wait depends on when the worker thread got going; the penalty pause alone is certain.
    EXPECT_GE(stage.total_wait_input(), 195);
    EXPECT_GE(stage.total_wait_output(), 145);
}

// A stage with lanes whose process() passes each item on, noting which worker took it (index + 1).
class lane_stage final : public UTL_fifo_processor<job*, job*>
{
public:
    lane_stage(const std::vector<job_fifo*>& lanes, size_t batch, job_fifo* out)
        : UTL_fifo_processor(lanes, batch, out, nullptr, "Lane Stage", 1000)
    {
    }
    ~lane_stage() { join_workers(); }

    void finish() { join_workers(); }
    std::atomic<int> cleanups{0};

protected:
    float process(job* const& item, job*& out) override
    {
        item->worker = static_cast<uint64_t>(UTL_fifo_worker_index() + 1);
        out = item;
        return 0;
    }
    void cleanup() override { ++cleanups; }
};

// Items are fed to the lanes round the ring and taken in batches from small queues, so that feeder,
// workers and reader keep waiting on each other. Each lane's items all go through one worker of their
// own and leave in the order in which they were queued.
TEST_F(UTL_fifo_processor_test, EachWorkerOfAStageWithLanesTakesOnlyItsLaneInOrder)
{
    const int lanes = 3;
    const int count = 3000;
    std::vector<std::unique_ptr<job>> jobs = numbered_jobs(count);
    job_fifo lane0(4), lane1(4), lane2(4);
    const std::vector<job_fifo*> queues = {&lane0, &lane1, &lane2};
    job_fifo out(8);
    lane_stage stage(queues, 3, &out);
    stage.start();
    std::thread feeder(
        [&]
        {
            for (int i = 0; i < count; ++i)
                queues[static_cast<size_t>(i % lanes)]->write(jobs[static_cast<size_t>(i)].get(), -1);
        });
    std::vector<int> last(lanes, -1);
    std::vector<uint64_t> worker_of_lane(lanes, 0);
    for (int i = 0; i < count; ++i)
    {
        job* result = nullptr;
        ASSERT_TRUE(out.read(result, 10000));
        const size_t lane = static_cast<size_t>(result->value % lanes);
        EXPECT_GT(result->value, last[lane]) << "lane " << lane << " out of order";
        last[lane] = result->value;
        if (worker_of_lane[lane] == 0)
            worker_of_lane[lane] = result->worker.load();
        EXPECT_EQ(result->worker.load(), worker_of_lane[lane]) << "lane " << lane << " changed worker";
    }
    feeder.join();
    stage.finish();
    EXPECT_EQ(std::set<uint64_t>(worker_of_lane.begin(), worker_of_lane.end()).size(), 3u);
    EXPECT_EQ(stage.cleanups.load(), lanes);
}

// Halted while its lanes are full, a stage with lanes still passes on every item queued before the
// halt items (a batch that ends in one is worked off first), and none queued after them.
TEST_F(UTL_fifo_processor_test, AHaltedStageWithLanesAnswersEverythingQueuedBeforeTheHalt)
{
    std::vector<std::unique_ptr<job>> jobs = numbered_jobs(100);
    job late;
    job_fifo lane0(64), lane1(64);
    job_fifo out(128);
    {
        lane_stage stage({&lane0, &lane1}, 8, &out);
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE((i % 2 == 0 ? lane0 : lane1).write(jobs[static_cast<size_t>(i)].get(), 0));
        stage.start();
        stage.send_halt();
        ASSERT_TRUE(lane1.write(&late, 0));
        stage.finish();
        EXPECT_EQ(stage.cleanups.load(), 2);
    }
    std::set<job*> results;
    job* result = nullptr;
    while (out.read(result, 0))
        EXPECT_TRUE(results.insert(result).second);
    EXPECT_EQ(results.size(), 100u);
    EXPECT_EQ(late.worker.load(), 0u);
}

// One queue as the lane of several workers: they share it, one item at a time, and each stops on its
// own halt item.
TEST_F(UTL_fifo_processor_test, WorkersSharingOneQueueAsTheirLaneEachTakeOneHalt)
{
    const int count = 2000;
    std::vector<std::unique_ptr<job>> jobs = numbered_jobs(count);
    job_fifo in(8);
    job_fifo out(8);
    lane_stage stage(std::vector<job_fifo*>(3, &in), 1, &out);
    stage.start();
    std::set<job*> results;
    feed_and_take(jobs, in, out, results);
    stage.finish();
    EXPECT_EQ(stage.cleanups.load(), 3);
    job* left = nullptr;
    EXPECT_FALSE(in.read(left, 0)) << "each worker took exactly one halt item";
}

struct timing_case
{
    int32_t wait_input, work, wait_output;
    const char* line;
};

class UTL_fifo_timing_line_test : public testing::TestWithParam<timing_case>
{
};

TEST_P(UTL_fifo_timing_line_test, ShowsEachShareOfTheTotal)
{
    const timing_case& c = GetParam();
    EXPECT_EQ(UTL_fifo_timing_line("Decompress", c.wait_input, c.work, c.wait_output), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UTL_fifo_timing_line_test,
    testing::Values(timing_case{1000, 3000, 0,
                                "Decompress: 25.0% wait input, 75.0% work, 0.0% wait output.\n"},
                    timing_case{1, 1, 1, "Decompress: 33.3% wait input, 33.3% work, 33.3% wait output.\n"},
                    timing_case{0, 0, 7, "Decompress: 0.0% wait input, 0.0% work, 100.0% wait output.\n"},
                    timing_case{0, 0, 0, "Decompress: 0.0% wait input, 0.0% work, 0.0% wait output.\n"},
                    timing_case{2000000000, 2000000000, 0,
                                "Decompress: 50.0% wait input, 50.0% work, 0.0% wait output.\n"}));

} // namespace

// A stage that grows on demand starts with one worker and adds one only while items wait behind the one
// taken, never past its count. Fed one item at a time it stays at one; fed faster than one worker can
// take, it grows to its count. Every item passes once either way, and each started worker takes exactly
// one halt item.
TEST_F(UTL_fifo_processor_test, AStageThatGrowsOnDemandStartsWorkersOnlyWhileItemsWait)
{
    std::vector<std::unique_ptr<job>> jobs = numbered_jobs(40);
    job_fifo in(64);
    job_fifo out(64);
    test_stage stage(4, &in, &out);
    stage.start_one_and_grow();
    stage.start();
    EXPECT_EQ(stage.worker_count(), 1u);
    for (size_t i = 0; i < 5; ++i)
    {
        // Only once the worker waits again, past the point where it would grow the stage.
        ASSERT_TRUE(test_eventually([&in] { return in.has_waiting_reader(); }));
        ASSERT_TRUE(in.write(jobs[i].get(), 0));
        job* result = nullptr;
        ASSERT_TRUE(out.read(result, 5000));
        EXPECT_EQ(result, jobs[i].get());
    }
    EXPECT_EQ(stage.worker_count(), 1u) << "nothing ever waited behind an item";

    std::set<job*> results;
    for (size_t i = 5; i < jobs.size(); ++i)
    {
        jobs[i]->work_ms = 5;
        ASSERT_TRUE(in.write(jobs[i].get(), 0));
    }
    for (size_t i = 5; i < jobs.size(); ++i)
    {
        job* result = nullptr;
        ASSERT_TRUE(out.read(result, 5000));
        EXPECT_TRUE(results.insert(result).second) << "item " << result->value << " came twice";
    }
    EXPECT_EQ(results.size(), jobs.size() - 5);
    EXPECT_EQ(stage.worker_count(), 4u) << "a backlog of 35 items grows the stage to its count, no further";
    stage.finish();
    EXPECT_EQ(stage.cleanups.load(), 4);
    job* left = nullptr;
    EXPECT_FALSE(in.read(left, 0)) << "each started worker took exactly one halt item";
}

// Halted while its workers are still adding others, a growing stage ends every worker it started: none
// starts once the halt items are out, so none waits for a halt item that was never sent.
TEST_F(UTL_fifo_processor_test, AGrowingStageHaltedMidGrowthEndsEveryWorker)
{
    for (int round = 0; round < 20; ++round)
    {
        std::vector<std::unique_ptr<job>> jobs = numbered_jobs(60);
        job_fifo in(128);
        job_fifo out(128);
        size_t started = 0;
        {
            test_stage stage(8, &in, &out);
            stage.start_one_and_grow();
            for (auto& item : jobs)
                ASSERT_TRUE(in.write(item.get(), 0));
            stage.start();
            if (round % 2 == 1)
                std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
            stage.finish();
            started = stage.worker_count();
            EXPECT_EQ(stage.cleanups.load(), static_cast<int>(started));
        }
        EXPECT_GE(started, 1u);
        EXPECT_LE(started, 8u);
        size_t passed = 0;
        job* result = nullptr;
        while (out.read(result, 0))
            ++passed;
        EXPECT_EQ(passed, jobs.size()) << "every item queued before the halt items passed";
    }
}
