#pragma once

#include "core/types/UTL_mutex.h"
#include "core/thread/UTL_thread.h"

#include <list>
#include <type_traits>

// An unbounded queue of pointers between threads, oldest first. Any number of threads may write and
// read at once. The queue never owns what its items point to: destroying it deletes none of them.
// A null item is a valid item and means "stop" to the reader that takes it.
//
// The lock is held only while the list changes, never while a semaphore is waited on; the item
// count is posted after the lock is released, once the item is in the list.
template <class T> class UTL_message_queue
{
    static_assert(std::is_pointer<T>::value, "a message queue carries pointers");

public:
    UTL_message_queue() { UTL_semaphore_create(&m_ready, 0); }

    // No thread may be waiting on the queue. Items still queued are dropped, not deleted.
    ~UTL_message_queue() { UTL_semaphore_destroy(m_ready); }

    UTL_message_queue(const UTL_message_queue&) = delete;
    UTL_message_queue& operator=(const UTL_message_queue&) = delete;

    // Appends `item` at the back. Never blocks beyond the lock.
    void write(T item)
    {
        {
            UTL_lock_guard lock(m_lock);
            m_items.push_back(item);
        }
        UTL_semaphore_inc(m_ready);
    }

    // Takes the front item into `out`. `timeout_ms`: -1 waits until an item arrives, 0 polls, a
    // positive value waits at most that long. False when no item was taken.
    bool read(T& out, int timeout_ms)
    {
        for (;;)
        {
            if (!UTL_semaphore_dec(m_ready, timeout_ms))
                return false;
            UTL_lock_guard lock(m_lock);
            if (!m_items.empty())
            {
                out = m_items.front();
                m_items.pop_front();
                return true;
            }
            if (timeout_ms != -1)
                return false;
        }
    }

    // Puts items[0..n) in as one batch, in array order: ahead of everything queued when `at_front`
    // is non-zero, else at the back. A reader never sees part of a batch in the list without the rest.
    void write_batch(const T* items, int n, int at_front)
    {
        if (n <= 0)
            return;
        std::list<T> batch(items, items + n);
        {
            UTL_lock_guard lock(m_lock);
            m_items.splice(at_front ? m_items.begin() : m_items.end(), batch);
        }
        for (int i = 0; i < n; ++i)
            UTL_semaphore_inc(m_ready);
    }

private:
    UTL_mutex m_lock;
    UTL_semaphore* m_ready = nullptr; // one unit per item in m_items
    std::list<T> m_items NIM_GUARDED_BY(m_lock);
};

// The batch writer under its program-wide name.
template <class T>
void UTL_message_queue_multi_write(UTL_message_queue<T>* q, const T* items, int n, int at_front)
{
    q->write_batch(items, n, at_front);
}
