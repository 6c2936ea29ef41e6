// labels: unit tsan
#include "core/thread/UTL_message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

static std::vector<int> take_all(UTL_message_queue<int*>& q)
{
    std::vector<int> seen;
    int* item = nullptr;
    // A timeout of 0 polls the queue, so the loop stops as soon as the queue is empty. A null item
    // is recorded as -1.
    while (q.read(item, 0))
        seen.push_back(item ? *item : -1);
    return seen;
}

TEST(MessageQueue, BatchGoesAheadOrBehindAsOneBlock)
{
    int values[] = {1, 2, 3, 10, 20};
    int* batch[] = {&values[0], &values[1], &values[2]};
    const struct
    {
        int at_front;
        std::vector<int> expected;
    } cases[] = {{1, {1, 2, 3, 10, 20}}, {0, {10, 20, 1, 2, 3}}};
    for (const auto& c : cases)
    {
        UTL_message_queue<int*> q;
        q.write(&values[3]);
        q.write(&values[4]);
        UTL_message_queue_multi_write(&q, batch, 3, c.at_front);
        EXPECT_EQ(take_all(q), c.expected) << "at_front " << c.at_front;
    }
}

TEST(MessageQueue, NullIsAnOrdinaryItemAndEmptyBatchAddsNothing)
{
    UTL_message_queue<int*> q;
    int one = 1;
    q.write(&one);
    q.write(nullptr);
    // A null array with a count of zero is accepted and adds nothing.
    UTL_message_queue_multi_write(&q, static_cast<int**>(nullptr), 0, 1);
    EXPECT_EQ(take_all(q), (std::vector<int>{1, -1}));
}

TEST(MessageQueue, ReadsOnEmptyQueueGiveUp)
{
    UTL_message_queue<int*> q;
    int* item = nullptr;
    EXPECT_FALSE(q.read(item, 0));
    // A positive timeout waits first and then fails in the same way as the poll.
    EXPECT_FALSE(q.read(item, 20));
    // The timed-out reader left no claim behind: the next item is there for a poll.
    int one = 1;
    q.write(&one);
    ASSERT_TRUE(q.read(item, 0));
    EXPECT_EQ(item, &one);
}

TEST(MessageQueue, ManyWritersAndReadersDeliverEachItemOnce)
{
    // Each item is identified by its slot in `items`, so `taken` counts how many times each one
    // was delivered.
    constexpr int writers = 4, readers = 4, per_writer = 5000;
    UTL_message_queue<int*> q;
    std::vector<int> items(writers * per_writer);
    std::vector<std::atomic<int>> taken(items.size());
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back(
            [&]
            {
                int* item = nullptr;
                // A timeout of -1 blocks until an item arrives. A null item tells the reader to
                // stop.
                while (q.read(item, -1) && item != nullptr)
                    taken[item - items.data()].fetch_add(1);
            });
    for (int w = 0; w < writers; ++w)
        threads.emplace_back(
            [&, w]
            {
                for (int i = 0; i < per_writer; ++i)
                    q.write(&items[w * per_writer + i]);
            });
    for (int w = 0; w < writers; ++w)
        threads[readers + w].join();
    // The writers have been joined already, so every real item comes before the nulls. A reader
    // leaves after its first null, so one null per reader ends all of them.
    for (int r = 0; r < readers; ++r)
        q.write(nullptr);
    for (int r = 0; r < readers; ++r)
        threads[r].join();
    for (const auto& count : taken)
        ASSERT_EQ(count.load(), 1);
}
