/*
 * Counts bytes held against a limit under one lock, with one condition that every change wakes.
 * acquire blocks until the request fits or a non-null abandon flag turns non-zero, and then adds
 * the bytes either way. release, reset and set_limit change the count or the limit and wake all
 * waiters, which then check again.
 */
#include "app/Installer-f/ins_budget.h"

ins_byte_budget::ins_byte_budget(uint64_t limit) : m_limit(limit) {}

void ins_byte_budget::acquire(uint64_t bytes, const std::atomic<int32_t>* abandon)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard,
                   [&]
                   {
                       // An empty budget admits any size, even one over the limit. The subtraction
                       // avoids overflow: with limit 100 and 60 held, 50 bytes wait, since 60 >
                       // 100 − 50.
                       const bool fits = m_held == 0 || (bytes <= m_limit && m_held <= m_limit - bytes);
                       return fits || (abandon != nullptr && abandon->load() != 0);
                   });
    m_held += bytes;
}

void ins_byte_budget::release(uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Releasing more than is held clamps the count at 0 rather than wrapping.
        m_held = bytes < m_held ? m_held - bytes : 0;
    }
    m_changed.notify_all();
}

void ins_byte_budget::wake_waiters()
{
    // Taking the lock orders the wake-up after any waiter's look at its flag, so none is missed.
    {
        std::lock_guard<std::mutex> guard(m_lock);
    }
    m_changed.notify_all();
}

void ins_byte_budget::reset()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_held = 0;
    }
    m_changed.notify_all();
}

uint64_t ins_byte_budget::held() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_held;
}

uint64_t ins_byte_budget::limit() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_limit;
}

void ins_byte_budget::set_limit(uint64_t limit)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_limit = limit;
    }
    m_changed.notify_all();
}
