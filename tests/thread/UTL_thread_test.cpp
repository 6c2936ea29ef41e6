// labels: unit tsan
#include "core/thread/UTL_thread.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

using steady = std::chrono::steady_clock;

// Whole milliseconds since `since`, truncated, so a 50.9 ms wait reads as 50.
static long elapsed_ms(steady::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - since).count());
}

// Reads the OS semaphore directly; the tests compare it with `count` to prove no post was left
// behind. The value stays -1 if sem_getvalue fails.
static int posts_left(UTL_semaphore* s)
{
    int value = -1;
    sem_getvalue(&s->sem, &value);
    return value;
}

// True once the semaphore's count is `wanted` (waiters show as claims below zero).
static bool count_reaches(UTL_semaphore* s, int32_t wanted)
{
    // A waiter lowers `count` before it blocks, so one waiter shows as -1 and two as -2;
    // test_eventually polls until the predicate holds or gives up.
    return test_eventually([s, wanted] { return s->count.load() == wanted; });
}

// A time-out of 0 is a poll: with 2 units the first two polls return 1, and the third returns 0
// without leaving a claim, so `count` and the OS value both end at 0.
TEST(Semaphore, PollsTakeOnlyWhatIsThere)
{
    UTL_semaphore* s = nullptr;
    UTL_semaphore_create(&s, 2);
    EXPECT_EQ(UTL_semaphore_dec(s, 0), 1);
    EXPECT_EQ(UTL_semaphore_dec(s, 0), 1);
    EXPECT_EQ(UTL_semaphore_dec(s, 0), 0);
    EXPECT_EQ(s->count.load(), 0);
    EXPECT_EQ(posts_left(s), 0);
    UTL_semaphore_destroy(s);
}

// With nothing to take, a 50 ms wait returns 0 only after at least 50 ms, and `count` is back at
// 0.
TEST(Semaphore, TimedWaitOnEmptyRunsOutAndWithdrawsItsClaim)
{
    UTL_semaphore* s = nullptr;
    UTL_semaphore_create(&s, 0);
    const steady::time_point start = steady::now();
    EXPECT_EQ(UTL_semaphore_dec(s, 50), 0);
    EXPECT_GE(elapsed_ms(start), 50);
    EXPECT_EQ(s->count.load(), 0);

    // The withdrawn claim must not swallow the next unit.
    UTL_semaphore_inc(s);
    // The increment lands only in `count`, as 1; nothing reaches the OS semaphore, so the poll
    // below takes the unit from `count` alone.
    EXPECT_EQ(s->count.load(), 1);
    EXPECT_EQ(posts_left(s), 0);
    EXPECT_EQ(UTL_semaphore_dec(s, 0), 1);
    UTL_semaphore_destroy(s);
}

// An increment that has counted on the waiter's claim but not yet posted when the wait runs out: the
// waiter must take that post and report a unit, or the post would wake a later claimant wrongly.
TEST(Semaphore, TimeOutRacingAnIncrementTakesTheUnit)
{
    UTL_semaphore* s = nullptr;
    UTL_semaphore_create(&s, 0);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = UTL_semaphore_dec(s, 50); });
    // The waiter has claimed (`count` is -1) before the test plays half an increment by hand,
    // leaving `count` at 0.
    EXPECT_TRUE(count_reaches(s, -1));
    s->count.fetch_add(1); // the first half of an increment
    // Sleeping three times the 50 ms time-out shows the waiter is still blocked after its
    // time-out, waiting for the matching post instead of returning 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(result.load(), -1);
    sem_post(&s->sem); // the second half
    waiter.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(s->count.load(), 0);
    EXPECT_EQ(posts_left(s), 0);
    UTL_semaphore_destroy(s);
}

// A time-out of -1 waits without limit; two waiters take `count` to -2, and each of the two
// increments must release exactly one of them, 1 + 1 = 2.
TEST(Semaphore, EveryWaiterWithoutLimitIsWokenOnce)
{
    UTL_semaphore* s = nullptr;
    UTL_semaphore_create(&s, 0);
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] { taken += UTL_semaphore_dec(s, -1); });
    EXPECT_TRUE(count_reaches(s, -2));
    UTL_semaphore_inc(s);
    UTL_semaphore_inc(s);
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(taken.load(), 2);
    EXPECT_EQ(s->count.load(), 0);
    EXPECT_EQ(posts_left(s), 0);
    UTL_semaphore_destroy(s);
}

// `now` plus `timeout_ms` must come back with tv_nsec below one second.
struct deadline_case
{
    timespec now;
    int timeout_ms;
    timespec expected;
};

class SemaphoreDeadline : public testing::TestWithParam<deadline_case>
{
};

TEST_P(SemaphoreDeadline, IsNormalised)
{
    const deadline_case& c = GetParam();
    const timespec got = UTL_semaphore_deadline(c.now, c.timeout_ms);
    EXPECT_EQ(got.tv_sec, c.expected.tv_sec);
    EXPECT_EQ(got.tv_nsec, c.expected.tv_nsec);
}

// For example, 999500000 ns + 1 ms = 1000500000 ns carries to {101, 500000}; 1000000 ns + 999 ms
// is exactly 1000000000 ns and carries to {101, 0}; 1 ns + 999 ms stays at 999000001.
INSTANTIATE_TEST_SUITE_P(Cases, SemaphoreDeadline,
                         testing::Values(deadline_case{{100, 999500000}, 1, {101, 500000}},
                                         deadline_case{{100, 0}, 2500, {102, 500000000}},
                                         deadline_case{{100, 1}, 999, {100, 999000001}},
                                         deadline_case{{100, 1000000}, 999, {101, 0}}));

// Producers and consumers hammer one semaphore; consumers use the time-out under test. Every unit
// made must be taken exactly once, and no stray wake-up may be left behind.
class SemaphoreContention : public testing::TestWithParam<int>
{
};

TEST_P(SemaphoreContention, CountsAreNeverLost)
{
    const int timeout_ms = GetParam();
    // 4 consumers of 1500 units each need 6000 units in all.
    constexpr int producers = 3, consumers = 4, per_consumer = 1500;
    constexpr int total = consumers * per_consumer;
    UTL_semaphore* s = nullptr;
    UTL_semaphore_create(&s, 0);

    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back(
            [&]
            {
                for (int got = 0; got < per_consumer;)
                {
                    // A time-out of 0 is a poll, so a failed poll yields before trying again
                    // instead of spinning.
                    if (UTL_semaphore_dec(s, timeout_ms))
                        ++got;
                    else if (timeout_ms == 0)
                        std::this_thread::yield();
                }
                taken += per_consumer;
            });
    for (int p = 0; p < producers; ++p)
        threads.emplace_back(
            [&, p]
            {
                // Producer p makes indices p, p + 3, p + 6 and so on below 6000, so the three
                // producers together make each index once, 6000 units in all.
                for (int i = p; i < total; i += producers)
                {
                    UTL_semaphore_inc(s);
                    // The pause every 64th index lets consumers run dry, so timed waits really run
                    // out while increments are under way.
                    if (i % 64 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            });
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(taken.load(), total);
    // A `count` of 0 together with an OS value of 0 means no stray post was left to wake a later
    // waiter.
    EXPECT_EQ(s->count.load(), 0);
    EXPECT_EQ(posts_left(s), 0);
    UTL_semaphore_destroy(s);
}

// Without limit, polling, and 1 ms and 20 ms time-outs.
INSTANTIATE_TEST_SUITE_P(Timeouts, SemaphoreContention, testing::Values(-1, 0, 1, 20));

static void ignore_signal(int) {}

// A signal that interrupts the OS wait must neither count as a unit nor end the wait early.
TEST(Semaphore, SignalsDoNotEndAWait)
{
    // SIGUSR1 would end the process by default; a handler that does nothing lets the signal only
    // interrupt the waiter's OS wait.
    struct sigaction action = {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    // The previous disposition is kept and put back after the test.
    sigaction(SIGUSR1, &action, &previous);

    UTL_semaphore* s = nullptr;
    UTL_semaphore_create(&s, 0);
    // One waiter without limit and one with a 1000 ms time-out.
    for (const int timeout_ms : {-1, 1000})
    {
        std::atomic<int> result{-1};
        std::atomic<long> waited{0};
        std::thread waiter(
            [&]
            {
                const steady::time_point start = steady::now();
                result = UTL_semaphore_dec(s, timeout_ms);
                waited = elapsed_ms(start);
            });
        EXPECT_TRUE(count_reaches(s, -1));
        // Five signals 10 ms apart, then 20 ms more, about 70 ms in all, well inside the 1000 ms
        // time-out, so the waiter must still be waiting.
        for (int i = 0; i < 5; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pthread_kill(waiter.native_handle(), SIGUSR1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(result.load(), -1) << "timeout " << timeout_ms;
        // Only the unlimited waiter needs a unit to finish; the timed waiter is left to run out
        // and must return 0 after the full 1000 ms.
        if (timeout_ms < 0)
            UTL_semaphore_inc(s);
        waiter.join();
        EXPECT_EQ(result.load(), timeout_ms < 0 ? 1 : 0) << "timeout " << timeout_ms;
        if (timeout_ms > 0)
        {
            EXPECT_GE(waited.load(), timeout_ms);
        }
        EXPECT_EQ(s->count.load(), 0);
    }
    UTL_semaphore_destroy(s);
    sigaction(SIGUSR1, &previous, nullptr);
}

// Four threads each add 20000 under the section, half through StLocker and half through explicit
// lock and unlock, so a total of 80000 shows no increment was lost.
TEST(CriticalSection, KeepsOneThreadInsideAtATime)
{
    pthread_mutex_t section;
    UTL_critical_section_create(&section);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    if (i % 2)
                    {
                        StLocker lock(&section);
                        ++counter;
                    }
                    else
                    {
                        UTL_critical_section_lock(&section);
                        ++counter;
                        UTL_critical_section_unlock(&section);
                    }
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 4 * 20000);
    UTL_critical_section_destroy(&section);

    // The test expects a StLocker built on nullptr to construct and destruct without failing.
    StLocker nothing(nullptr);
}

static void* return_argument(void* arg)
{
    return arg;
}

// Ends the thread through UTL_thread_exit instead of returning, so join must report the value
// either way.
static void* exit_with_argument(void* arg)
{
    UTL_thread_exit(arg);
}

static void* report_own_id(void* arg)
{
    *static_cast<uint64_t*>(arg) = UTL_get_current_thread();
    return nullptr;
}

TEST(Thread, CreateJoinAndExitValues)
{
    int marker = 0;
    for (void* (*fn)(void*) : {return_argument, exit_with_argument})
    {
        // id_a and id_b start at 1 and 2, values create must overwrite with the thread's own
        // value.
        unsigned long thread = 0, id_a = 1, id_b = 2;
        UTL_thread_create(fn, &marker, &thread, &id_a, &id_b);
        EXPECT_EQ(thread, id_a);
        EXPECT_EQ(thread, id_b);
        // The join hands back what the thread returned or passed to UTL_thread_exit, here the
        // address of `marker`.
        EXPECT_EQ(UTL_thread_join(&thread, &id_a), &marker);
    }

    uint64_t seen = 0;
    unsigned long thread = 0, id_a = 0, id_b = 0;
    UTL_thread_create(report_own_id, &seen, &thread, &id_a, &id_b);
    UTL_thread_join(&thread, &id_a);
    // The id the thread reads for itself equals the value create handed back, and differs from the
    // main thread's id.
    EXPECT_EQ(seen, static_cast<uint64_t>(thread));
    EXPECT_NE(seen, UTL_get_current_thread());
}

TEST(Helpers, ProcessorCountAndSleep)
{
    // The count must match the processors online that sysconf reports, and at least one.
    EXPECT_EQ(UTL_count_processors(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_GE(UTL_count_processors(), 1);

    steady::time_point start = steady::now();
    // Zero and negative durations must return at once; together they stay under 100 ms.
    UTL_sleep(0);
    UTL_sleep(-5);
    EXPECT_LT(elapsed_ms(start), 100);
    start = steady::now();
    UTL_sleep(30);
    EXPECT_GE(elapsed_ms(start), 30);
}
