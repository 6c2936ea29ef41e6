// labels: unit tsan
// The byte budget between two pipeline stages: producers wait while it is spent, consumers free it.

#include "core/engine/ins_budget.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Runs acquire(bytes) on a thread of its own; done() tells whether it has returned.
class waiter
{
public:
    waiter(ins_byte_budget& budget, uint64_t bytes, const std::atomic<int32_t>* abandon = nullptr)
        : m_thread(
              [this, &budget, bytes, abandon]
              {
                  budget.acquire(bytes, abandon);
                  m_done = true;
              })
    {
    }
    ~waiter() { m_thread.join(); }
    bool done() const { return m_done.load(); }
    // True once it has returned, within five seconds.
    bool finishes() const
    {
        return test_eventually([this] { return done(); }, 5000);
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Long enough for a waiter that should pass to have passed.
void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(byte_budget, ProducerWaitsUntilTheConsumerFreesRoom)
{
    ins_byte_budget budget(1000);
    budget.acquire(600, nullptr);
    budget.acquire(400, nullptr); // exactly full
    EXPECT_EQ(budget.held(), 1000u);
    waiter blocked(budget, 1);
    settle();
    EXPECT_FALSE(blocked.done());
    budget.release(600);
    EXPECT_TRUE(blocked.finishes());
    EXPECT_EQ(budget.held(), 401u);
}

TEST(byte_budget, RecordLargerThanTheBudgetPassesAlone)
{
    ins_byte_budget budget(1000);
    budget.acquire(5000, nullptr); // nothing else held: it passes
    EXPECT_EQ(budget.held(), 5000u);
    waiter second(budget, 5000);
    settle();
    EXPECT_FALSE(second.done());
    budget.release(5000);
    EXPECT_TRUE(second.finishes());
}

TEST(byte_budget, AbandonedWaitEndsOnWakeUp)
{
    ins_byte_budget budget(100);
    budget.acquire(100, nullptr);
    std::atomic<int32_t> cancelled{0};
    waiter reader(budget, 50, &cancelled);
    settle();
    EXPECT_FALSE(reader.done());
    cancelled = 1;
    budget.wake_waiters();
    EXPECT_TRUE(reader.finishes());
    EXPECT_EQ(budget.held(), 150u); // counted anyway, so the consumer's release balances it
}

TEST(byte_budget, ResetLimitAndReleaseNeverGoBelowZero)
{
    ins_byte_budget budget(100);
    budget.acquire(100, nullptr);
    {
        waiter after_reset(budget, 100);
        settle();
        budget.reset();
        EXPECT_TRUE(after_reset.finishes());
    }
    {
        waiter after_limit(budget, 100);
        settle();
        EXPECT_FALSE(after_limit.done());
        budget.set_limit(1000);
        EXPECT_TRUE(after_limit.finishes());
    }
    budget.release(5000);
    EXPECT_EQ(budget.held(), 0u);
}

} // namespace
