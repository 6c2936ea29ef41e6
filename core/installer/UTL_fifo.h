#pragma once

#include "core/types/UTL_mutex.h"
#include "core/thread/UTL_thread.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <vector>

// Where a pipeline stage hands its outputs on (UTL_fifo_processor.h): a queue below, or something that
// passes each item on to one of several queues. Ownership moves as with a queue: an item taken belongs to
// whoever reads it; one that was not taken stays with the caller.
template <typename T> class UTL_fifo_sink
{
public:
    // Hands `item` on. True when it was taken; false when there was no room within the time-out
    // (milliseconds, as for UTL_atomic_fifo below).
    virtual bool write(const T& item, int timeout_ms) = 0;

    // Hands on the `count` items of `items`, in order, waiting as long as room takes.
    virtual void write_batch(const T* items, size_t count) = 0;

protected:
    UTL_fifo_sink() = default;
    ~UTL_fifo_sink() = default;
};

// A bounded first-in-first-out queue between threads: a ring of `capacity` slots guarded by a lock,
// with one counting semaphore for the free slots and one for the filled ones. Any number of threads
// may write and read at once.
//
// T is a pointer to a pipeline record. The queue copies only the pointer: a successful write hands
// the record to whoever reads it; a failed write leaves it with the writer. Records still queued when
// the queue is destroyed are not freed; the owner drains the queue first or accepts their loss.
//
// Time-outs are in milliseconds: -1 waits as long as needed (the call then always succeeds), 0 never
// waits and succeeds only when a slot (or an item) is there at the moment of the call, a positive
// value waits at most that long. A writer waits only while the queue is full, a reader only while it
// is empty; the lock is never held while waiting. Items leave in the order in which their writers
// took the lock.
//
// Batches: write_batch and read_batch move several items under one lock, and wake a waiting thread on the
// other side once for all of them rather than once for each.
template <typename T> class UTL_atomic_fifo final : public UTL_fifo_sink<T>
{
public:
    // Builds the ring of `capacity` null slots, then the semaphores. A negative capacity
    // fails as an allocation failure (std::bad_alloc) before anything is created; the capacity must be
    // at least 1.
    explicit UTL_atomic_fifo(int capacity);
    ~UTL_atomic_fifo();
    UTL_atomic_fifo(const UTL_atomic_fifo&) = delete;
    UTL_atomic_fifo& operator=(const UTL_atomic_fifo&) = delete;

    // Appends `item`. True when it is in the queue; false when no slot became free within the time-out,
    // and then the queue is unchanged.
    bool write(const T& item, int timeout_ms) override;

    // Appends the `count` items in order, each group that finds room under one lock, waiting as long as
    // room takes. A batch larger than the capacity goes in as readers make room.
    void write_batch(const T* items, size_t count) override;

    // Takes the oldest item into `item`. True when one was taken; false when none arrived within the
    // time-out, and then `item` is left as it was.
    bool read(T& item, int timeout_ms);

    // Takes up to `max` of the oldest items into `items` (room for `max`): waits for the first as read()
    // does, then takes those queued behind it at that moment without waiting, but none behind an item equal
    // to `stop` (a halt item: what is queued behind it is left for other readers). Returns how many were
    // taken, 0 when none arrived within the time-out or `max` is 0.
    size_t read_batch(T* items, size_t max, int timeout_ms, const T& stop);

    // True when an item is queued that no reader has claimed yet: a hint, which may be stale as it returns.
    bool has_waiting() const { return filled_slots->count.load() > 0; }
    // True while a reader waits for an item: a hint as well.
    bool has_waiting_reader() const { return filled_slots->count.load() < 0; }

private:
    static std::vector<T> make_ring(int capacity);
    int32_t advance(int32_t& index) NIM_REQUIRES(lock);

    UTL_mutex lock;
    UTL_semaphore* free_slots = nullptr;
    UTL_semaphore* filled_slots = nullptr;
    int32_t read_index NIM_GUARDED_BY(lock) = 0;
    int32_t write_index NIM_GUARDED_BY(lock) = 0;
    std::vector<T> slots NIM_GUARDED_BY(lock); // its length never changes
};

template <typename T> std::vector<T> UTL_atomic_fifo<T>::make_ring(int capacity)
{
    if (capacity < 0)
        throw std::bad_alloc();
    assert(capacity >= 1);
    return std::vector<T>(static_cast<size_t>(capacity), T());
}

template <typename T> UTL_atomic_fifo<T>::UTL_atomic_fifo(int capacity) : slots(make_ring(capacity))
{
    UTL_semaphore_create(&free_slots, capacity);
    UTL_semaphore_create(&filled_slots, 0);
}

template <typename T> UTL_atomic_fifo<T>::~UTL_atomic_fifo()
{
    UTL_semaphore_destroy(free_slots);
    UTL_semaphore_destroy(filled_slots);
}

// Returns the slot the index named and moves the index on, wrapping at the capacity.
template <typename T> int32_t UTL_atomic_fifo<T>::advance(int32_t& index)
{
    const int32_t slot = index;
    index = (slot + 1) % static_cast<int32_t>(slots.size());
    return slot;
}

template <typename T> bool UTL_atomic_fifo<T>::write(const T& item, int timeout_ms)
{
    if (!UTL_semaphore_dec(free_slots, timeout_ms))
        return false;
    {
        UTL_lock_guard guard(lock);
        slots[static_cast<size_t>(advance(write_index))] = item;
    }
    UTL_semaphore_inc(filled_slots);
    return true;
}

template <typename T> bool UTL_atomic_fifo<T>::read(T& item, int timeout_ms)
{
    if (!UTL_semaphore_dec(filled_slots, timeout_ms))
        return false;
    {
        UTL_lock_guard guard(lock);
        item = slots[static_cast<size_t>(advance(read_index))];
    }
    UTL_semaphore_inc(free_slots);
    return true;
}

template <typename T> void UTL_atomic_fifo<T>::write_batch(const T* items, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        UTL_semaphore_dec(free_slots, -1);
        size_t claimed = 1;
        while (done + claimed < count && UTL_semaphore_dec(free_slots, 0))
            ++claimed;
        {
            UTL_lock_guard guard(lock);
            for (size_t i = 0; i < claimed; ++i)
                slots[static_cast<size_t>(advance(write_index))] = items[done + i];
        }
        for (size_t i = 0; i < claimed; ++i)
            UTL_semaphore_inc(filled_slots);
        done += claimed;
    }
}

template <typename T>
size_t UTL_atomic_fifo<T>::read_batch(T* items, size_t max, int timeout_ms, const T& stop)
{
    if (max == 0 || !UTL_semaphore_dec(filled_slots, timeout_ms))
        return 0;
    size_t claimed = 1;
    while (claimed < max && UTL_semaphore_dec(filled_slots, 0))
        ++claimed;
    size_t taken = 0;
    {
        UTL_lock_guard guard(lock);
        while (taken < claimed)
        {
            items[taken] = slots[static_cast<size_t>(advance(read_index))];
            if (items[taken++] == stop)
                break;
        }
    }
    // Claims on items left behind a halt item go back, so that another reader may take them.
    for (size_t i = taken; i < claimed; ++i)
        UTL_semaphore_inc(filled_slots);
    for (size_t i = 0; i < taken; ++i)
        UTL_semaphore_inc(free_slots);
    return taken;
}

// A first-in-first-out queue between threads without a capacity: a list guarded by a lock, with one
// counting semaphore for the items queued. A writer never waits; a reader waits only while it is empty.
// For the results of a pipeline that its owner takes at its own pace (the install driver's engine thread,
// which also feeds the pipeline): the last stage hands them on and goes on with its work however long the
// owner takes. What bounds the
// list is the owner's feeding, one result for each request it sent.
//
// Items and ownership as with UTL_atomic_fifo, time-outs of read() too. Items still queued when the
// queue is destroyed are not freed. Any number of threads may write and read at once.
template <typename T> class UTL_unbounded_fifo final : public UTL_fifo_sink<T>
{
public:
    UTL_unbounded_fifo() { UTL_semaphore_create(&filled, 0); }
    ~UTL_unbounded_fifo() { UTL_semaphore_destroy(filled); }
    UTL_unbounded_fifo(const UTL_unbounded_fifo&) = delete;
    UTL_unbounded_fifo& operator=(const UTL_unbounded_fifo&) = delete;

    // Appends `item` at once; always true (there is always room, so the time-out is never used).
    bool write(const T& item, int timeout_ms) override;
    // Appends the `count` items in order under one lock.
    void write_batch(const T* items, size_t count) override;
    // Takes the oldest item into `item`, as UTL_atomic_fifo::read does.
    bool read(T& item, int timeout_ms);
    // True when an item is queued that no reader has claimed yet: a hint, which may be stale as it returns.
    bool has_waiting() const { return filled->count.load() > 0; }

private:
    UTL_mutex lock;
    UTL_semaphore* filled = nullptr;
    std::deque<T> queued NIM_GUARDED_BY(lock);
};

template <typename T> bool UTL_unbounded_fifo<T>::write(const T& item, int)
{
    {
        UTL_lock_guard guard(lock);
        queued.push_back(item);
    }
    UTL_semaphore_inc(filled);
    return true;
}

template <typename T> void UTL_unbounded_fifo<T>::write_batch(const T* items, size_t count)
{
    {
        UTL_lock_guard guard(lock);
        queued.insert(queued.end(), items, items + count);
    }
    for (size_t i = 0; i < count; ++i)
        UTL_semaphore_inc(filled);
}

template <typename T> bool UTL_unbounded_fifo<T>::read(T& item, int timeout_ms)
{
    if (!UTL_semaphore_dec(filled, timeout_ms))
        return false;
    UTL_lock_guard guard(lock);
    item = queued.front();
    queued.pop_front();
    return true;
}
