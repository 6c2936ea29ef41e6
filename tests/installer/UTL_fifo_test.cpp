// labels: unit tsan
#include "core/installer/UTL_fifo.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Elapsed whole milliseconds on the steady clock, truncated toward zero, so a 60 ms wait can read
// as 59; the lower bounds below allow for that with 55 or 25.
long ms_since(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Items are pointers into one array, so that each is told apart by its address.
struct item_pool
{
    // Each slot holds its own index, so a taken pointer tells by its value which item it was, and
    // counts can be indexed by that value.
    explicit item_pool(size_t count) : values(count)
    {
        for (size_t i = 0; i < count; ++i)
            values[i] = static_cast<int>(i);
    }
    // The vector is sized once in the constructor and never grows, so the pointers handed out stay
    // valid for the pool's life.
    int* at(size_t i) { return &values[i]; }
    std::vector<int> values;
};

TEST(UTL_atomic_fifo, PollsNeverWaitAndLeaveQueueAndItemAlone)
{
    item_pool pool(3);
    UTL_atomic_fifo<int*> fifo(2);
    int* item = pool.at(2);

    const Clock::time_point start = Clock::now();
    // A zero time-out on an empty queue returns false at once.
    EXPECT_FALSE(fifo.read(item, 0));
    EXPECT_EQ(item, pool.at(2)) << "a failed read leaves the reference alone";
    EXPECT_TRUE(fifo.write(pool.at(0), 0));
    EXPECT_TRUE(fifo.write(pool.at(1), 0));
    // Capacity is 2, so the third poll finds no free slot and fails without waiting.
    EXPECT_FALSE(fifo.write(pool.at(2), 0)) << "full";
    // The 50 ms bound only shows that none of the zero time-out calls blocked.
    EXPECT_LT(ms_since(start), 50);

    ASSERT_TRUE(fifo.read(item, 0));
    EXPECT_EQ(item, pool.at(0));
    ASSERT_TRUE(fifo.read(item, 0));
    EXPECT_EQ(item, pool.at(1)) << "the failed write left nothing behind";
    EXPECT_FALSE(fifo.read(item, 0));
}

TEST(UTL_atomic_fifo, PositiveTimeOutsWaitThatLongAtMost)
{
    item_pool pool(2);
    UTL_atomic_fifo<int*> fifo(1);
    int* item = nullptr;

    Clock::time_point start = Clock::now();
    EXPECT_FALSE(fifo.read(item, 60));
    // A full 60 ms wait may measure 59 after truncation, hence the lower bound of 55.
    EXPECT_GE(ms_since(start), 55);
    EXPECT_EQ(item, nullptr);

    ASSERT_TRUE(fifo.write(pool.at(0), 0));
    start = Clock::now();
    EXPECT_FALSE(fifo.write(pool.at(1), 60));
    EXPECT_GE(ms_since(start), 55);

    // A slot freed while the writer waits lets it in long before its time-out.
    std::thread reader(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            int* taken = nullptr;
            EXPECT_TRUE(fifo.read(taken, 0));
            EXPECT_EQ(taken, pool.at(0));
        });
    start = Clock::now();
    // The reader frees the only slot after about 30 ms, so this 10 s wait must end far earlier.
    EXPECT_TRUE(fifo.write(pool.at(1), 10000));
    EXPECT_LT(ms_since(start), 5000);
    reader.join();
    ASSERT_TRUE(fifo.read(item, 0));
    EXPECT_EQ(item, pool.at(1));
}

TEST(UTL_atomic_fifo, CapacityOneAlternatesWriterAndReader)
{
    item_pool pool(2);
    UTL_atomic_fifo<int*> fifo(1);
    std::atomic<int> written{0};
    std::thread writer(
        [&]
        {
            for (size_t i = 0; i < 2; ++i)
            {
                fifo.write(pool.at(i), -1);
                ++written;
            }
        });
    // Once the first write is in, the 50 ms sleep gives a wrongly admitted second write time to
    // show up in the counter.
    test_eventually([&] { return written.load() >= 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(written.load(), 1) << "the second write waits for a free slot";

    int* item = nullptr;
    // A time-out of -1 waits without limit; the second read frees the slot the writer is blocked
    // on.
    ASSERT_TRUE(fifo.read(item, -1));
    EXPECT_EQ(item, pool.at(0));
    ASSERT_TRUE(fifo.read(item, -1));
    EXPECT_EQ(item, pool.at(1));
    writer.join();
    EXPECT_EQ(written.load(), 2);
}

TEST(UTL_atomic_fifo, KeepsOrderAcrossManyWrapsOfTheRing)
{
    const size_t count = 50;
    item_pool pool(count);
    UTL_atomic_fifo<int*> fifo(3);
    size_t next_write = 0;
    size_t next_read = 0;
    // Uneven bursts so the two indices wrap at different moments.
    for (size_t round = 0; next_read < count; ++round)
    {
        // Writes stop once three items are queued, so every zero time-out write is bound to
        // succeed; bursts of 1, 2 and 3 against reads of 2 and 1 move the two indices unevenly.
        for (size_t n = 0; n < 1 + round % 3 && next_write < count && next_write - next_read < 3; ++n)
            ASSERT_TRUE(fifo.write(pool.at(next_write++), 0));
        for (size_t n = 0; n < 1 + (round + 1) % 2 && next_read < next_write; ++n)
        {
            int* item = nullptr;
            ASSERT_TRUE(fifo.read(item, 0));
            ASSERT_EQ(item, pool.at(next_read++));
        }
    }
    int* item = nullptr;
    EXPECT_FALSE(fifo.read(item, 0));
}

TEST(UTL_atomic_fifo, OneItemWakesExactlyOneOfTwoWaitingReaders)
{
    item_pool pool(2);
    UTL_atomic_fifo<int*> fifo(4);
    std::atomic<int> woken{0};
    std::vector<int*> got(2, nullptr);
    std::vector<std::thread> readers;
    for (size_t r = 0; r < 2; ++r)
        readers.emplace_back(
            [&, r]
            {
                fifo.read(got[r], -1);
                ++woken;
            });
    // Both readers are blocked on an empty queue, so neither has returned after 30 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(woken.load(), 0);

    ASSERT_TRUE(fifo.write(pool.at(0), 0));
    test_eventually([&] { return woken.load() >= 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // After one item and a further 50 ms, the count must still be exactly one woken reader.
    EXPECT_EQ(woken.load(), 1);

    // The second item releases the reader still waiting, so both joins can finish.
    ASSERT_TRUE(fifo.write(pool.at(1), 0));
    for (std::thread& reader : readers)
        reader.join();
    // Which reader got which item is not fixed, so only the sorted pair is compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int*>{pool.at(0), pool.at(1)}));
}

TEST(UTL_atomic_fifo, NegativeCapacityFailsAsAnAllocationFailure)
{
    // The constructor given capacity -1 throws std::bad_alloc.
    EXPECT_THROW(UTL_atomic_fifo<int*>(-1), std::bad_alloc);
}

TEST(UTL_atomic_fifo, DestroyingAQueueLeavesItsRecordsToTheirOwner)
{
    struct tracked_item
    {
        explicit tracked_item(int* deaths) : m_deaths(deaths) {}
        ~tracked_item() { ++*m_deaths; }
        int* m_deaths;
    };
    int deaths = 0;
    std::vector<std::unique_ptr<tracked_item>> owned;
    {
        UTL_atomic_fifo<tracked_item*> fifo(4);
        for (int i = 0; i < 3; ++i)
        {
            owned.push_back(std::make_unique<tracked_item>(&deaths));
            ASSERT_TRUE(fifo.write(owned.back().get(), 0));
        }
    }
    // The queue held three pointers when destroyed yet destroyed none of their objects; only
    // clearing the owning vector does, bringing deaths to 3.
    EXPECT_EQ(deaths, 0);
    owned.clear();
    EXPECT_EQ(deaths, 3);
}

// Many writers and readers on a small queue, each thread using one time-out style: polls that retry,
// short waits that may time out at the moment an item or slot arrives, and waits without limit. The
// readers stop on the null halt item. Every item must come out exactly once, and a reader sees each
// writer's items in the order that writer wrote them.
TEST(UTL_atomic_fifo, ManyWritersAndReadersLoseAndRepeatNothing)
{
    const int writers = 6;
    const int readers = 6;
    const int per_writer = 3000;
    // 0 polls, 1 waits one millisecond and may time out just as an item or slot arrives, -1 waits
    // without limit.
    const int time_outs[] = {0, 1, -1};
    item_pool pool(static_cast<size_t>(writers * per_writer));
    UTL_atomic_fifo<int*> fifo(4);

    std::vector<std::vector<int*>> seen(readers);
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back(
            [&, r]
            {
                // r % 3 gives each time-out style to two of the six readers.
                const int time_out = time_outs[r % 3];
                for (;;)
                {
                    int* item = nullptr;
                    // A poll or short wait that found nothing is simply retried.
                    if (!fifo.read(item, time_out))
                        continue;
                    if (item == nullptr)
                        return;
                    seen[static_cast<size_t>(r)].push_back(item);
                }
            });
    std::vector<std::thread> writing;
    for (int w = 0; w < writers; ++w)
        writing.emplace_back(
            [&, w]
            {
                // The writers' styles are shifted by one, so writer 0 waits 1 ms while reader 0
                // polls.
                const int time_out = time_outs[(w + 1) % 3];
                for (int i = 0; i < per_writer; ++i)
                {
                    int* item = pool.at(static_cast<size_t>(w * per_writer + i));
                    // Retried until the item is in; with the zero time-out this spins.
                    while (!fifo.write(item, time_out))
                    {
                    }
                }
            });
    for (std::thread& writer : writing)
        writer.join();
    // One null per reader, written only after every writer has joined, so no halt item precedes a
    // real one and each reader stops on one of them.
    for (int r = 0; r < readers; ++r)
        fifo.write(nullptr, -1);
    for (std::thread& reader : threads)
        reader.join();

    std::vector<int> count(pool.values.size(), 0);
    for (const std::vector<int*>& items : seen)
    {
        std::vector<int> last_of_writer(writers, -1);
        for (int* item : items)
        {
            // Items are numbered w * per_writer + i, so 7500 / 3000 gives writer 2.
            ++count[static_cast<size_t>(*item)];
            const int writer = *item / per_writer;
            // Within one reader, each writer's numbers must rise: reading out of a writer's order
            // would fail here.
            EXPECT_GT(*item, last_of_writer[static_cast<size_t>(writer)]);
            last_of_writer[static_cast<size_t>(writer)] = *item;
        }
    }
    // Every item counted exactly once: none lost, none repeated.
    EXPECT_EQ(std::count(count.begin(), count.end(), 1), static_cast<long>(count.size()));
    int* left = nullptr;
    EXPECT_FALSE(fifo.read(left, 0));
}

TEST(UTL_atomic_fifo_batches, ReadBatchTakesWhatIsQueuedButNothingBehindAHalt)
{
    item_pool pool(6);
    UTL_atomic_fifo<int*> fifo(8);
    const std::vector<int*> queued = {pool.at(0), pool.at(1), pool.at(2), nullptr, pool.at(3), pool.at(4)};
    // Six items fit capacity 8, so the batch goes in without waiting.
    fifo.write_batch(queued.data(), queued.size());

    int* taken[8] = {};
    // The second argument caps the batch, so only 2 of the 6 come out.
    ASSERT_EQ(fifo.read_batch(taken, 2, 0, nullptr), 2u) << "never more than asked for";
    EXPECT_EQ(taken[0], pool.at(0));
    EXPECT_EQ(taken[1], pool.at(1));
    // The batch ends with the null halt item, leaving the two items behind it queued.
    ASSERT_EQ(fifo.read_batch(taken, 8, 0, nullptr), 2u) << "up to and with the halt item";
    EXPECT_EQ(taken[0], pool.at(2));
    EXPECT_EQ(taken[1], nullptr);
    ASSERT_EQ(fifo.read_batch(taken, 8, 0, nullptr), 2u) << "what was behind the halt is still there";
    EXPECT_EQ(taken[0], pool.at(3));
    EXPECT_EQ(taken[1], pool.at(4));
    EXPECT_EQ(fifo.read_batch(taken, 8, 0, nullptr), 0u);
    // A room of zero returns 0 even with an unlimited time-out.
    EXPECT_EQ(fifo.read_batch(taken, 0, -1, nullptr), 0u) << "room for none takes none and never waits";

    const Clock::time_point start = Clock::now();
    // The empty queue is waited on for the 30 ms time-out before 0 is returned.
    EXPECT_EQ(fifo.read_batch(taken, 8, 30, nullptr), 0u);
    EXPECT_GE(ms_since(start), 25);
    // The queue still holds its whole capacity: no slot was lost on the way.
    std::vector<int*> full(8, pool.at(5));
    // Eight items must fit in; if reads had lost a slot this batch would wait for room forever,
    // and the failing poll after it shows there are not more than eight.
    fifo.write_batch(full.data(), full.size());
    EXPECT_FALSE(fifo.write(pool.at(5), 0));
}

// A batch larger than the queue goes in as a reader makes room, in order.
TEST(UTL_atomic_fifo_batches, WriteBatchLargerThanTheQueueKeepsItsOrder)
{
    const size_t count = 500;
    item_pool pool(count);
    UTL_atomic_fifo<int*> fifo(3);
    std::vector<int*> seen;
    std::thread reader(
        [&]
        {
            int* taken[4] = {};
            // Loops until all 500 arrive, taking at most four per call and waiting without limit
            // while the queue is empty.
            while (seen.size() < count)
            {
                const size_t got = fifo.read_batch(taken, 4, -1, nullptr);
                seen.insert(seen.end(), taken, taken + got);
            }
        });
    std::vector<int*> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(pool.at(i));
    // 500 items into a queue of 3: the call only returns after the reader has made room for all
    // but the last few.
    fifo.write_batch(items.data(), items.size());
    reader.join();
    EXPECT_EQ(seen, items);
}

// Several readers taking batches from one queue, which ends in one halt item per reader: each reader
// gets exactly one halt item (a claim on what lies behind a halt goes back for the others), and every
// other item comes out exactly once.
TEST(UTL_atomic_fifo_batches, EveryReaderOfASharedQueueGetsOneHaltItem)
{
    const int readers = 4;
    const size_t count = 4000;
    item_pool pool(count);
    UTL_atomic_fifo<int*> fifo(16);
    std::vector<std::vector<int*>> seen(readers);
    std::vector<int> halts(readers, 0);
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back(
            [&, r]
            {
                int* taken[8] = {};
                for (;;)
                {
                    // Up to eight items per call, waiting without limit while the queue is empty.
                    const size_t got = fifo.read_batch(taken, 8, -1, nullptr);
                    for (size_t i = 0; i < got; ++i)
                    {
                        if (taken[i] == nullptr)
                        {
                            ++halts[static_cast<size_t>(r)];
                            // The halt item must be the last entry of its batch; anything claimed
                            // behind it has to stay queued for the other readers.
                            EXPECT_EQ(i + 1, got) << "nothing is taken behind a halt item";
                            return;
                        }
                        seen[static_cast<size_t>(r)].push_back(taken[i]);
                    }
                }
            });
    std::vector<int*> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(pool.at(i));
    // One halt item per reader, after all 4000 real items.
    items.insert(items.end(), readers, nullptr);
    fifo.write_batch(items.data(), items.size());
    for (std::thread& reader : threads)
        reader.join();

    // Each of the four readers stopped on exactly one halt item.
    EXPECT_EQ(halts, std::vector<int>(readers, 1));
    std::vector<int> times(count, 0);
    for (const std::vector<int*>& items_of_reader : seen)
        for (int* item : items_of_reader)
            ++times[static_cast<size_t>(*item)];
    // Every real item came out exactly once across all readers.
    EXPECT_EQ(std::count(times.begin(), times.end(), 1), static_cast<long>(count));
}

// A writer on another thread puts far more items than a bounded queue would hold, singly and in batches,
// and never waits for the reader, which starts only once everything is written; then a reader waiting
// without limit is woken by the next write.
TEST(UTL_unbounded_fifo, WritersNeverWaitAndTheReaderGetsEverythingInOrder)
{
    const size_t count = 5000;
    item_pool pool(count + 1);
    UTL_unbounded_fifo<int*> fifo;
    int* item = pool.at(count);
    // The failed poll must leave item pointing at the last pool entry.
    EXPECT_FALSE(fifo.read(item, 0));
    EXPECT_EQ(item, pool.at(count)) << "a failed read leaves the reference alone";
    Clock::time_point start = Clock::now();
    // An empty queue with a 60 ms time-out waits that long, then fails.
    EXPECT_FALSE(fifo.read(item, 60));
    EXPECT_GE(ms_since(start), 55);

    std::thread writer(
        [&]
        {
            for (size_t i = 0; i < count / 2; ++i)
                EXPECT_TRUE(fifo.write(pool.at(i), 0));
            std::vector<int*> batch;
            for (size_t i = count / 2; i < count; ++i)
                batch.push_back(pool.at(i));
            fifo.write_batch(batch.data(), batch.size());
        });
    // The writer is joined before any read, so its 5000 writes completed with nobody reading.
    writer.join();
    // Items are queued, so this reports true until the loop below has taken them all.
    EXPECT_TRUE(fifo.has_waiting());
    for (size_t i = 0; i < count; ++i)
    {
        ASSERT_TRUE(fifo.read(item, 0)) << i;
        EXPECT_EQ(item, pool.at(i));
    }
    EXPECT_FALSE(fifo.has_waiting());
    EXPECT_FALSE(fifo.read(item, 0));

    std::thread late(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            fifo.write(pool.at(count), 0);
        });
    // Waits without limit until the late writer's item arrives about 30 ms later.
    ASSERT_TRUE(fifo.read(item, -1));
    EXPECT_EQ(item, pool.at(count));
    late.join();
}

} // namespace
