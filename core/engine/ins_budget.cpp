/*
 * Implements the byte budget: acquire() waits on one condition until the bytes fit or the abandon
 * flag is set, and each change to the count or the limit, and wake_waiters(), wakes all waiters.
 */
#include "core/engine/ins_budget.h"

ins_byte_budget::ins_byte_budget(uint64_t limit) : m_limit(limit) {}

bool ins_byte_budget::fits(uint64_t bytes) const
{
    // Written so that no sum can overflow: with a limit of 100 and 60 held, 40 bytes fit (60 <=
    // 100 - 40) but 41 do not; with nothing held, any size fits.
    return m_held == 0 || (bytes <= m_limit && m_held <= m_limit - bytes);
}

void ins_byte_budget::acquire(uint64_t bytes, const std::atomic<int32_t>* abandon)
{
    UTL_lock_guard guard(m_lock);
    while (!fits(bytes) && (abandon == nullptr || abandon->load() == 0))
        m_changed.wait(m_lock);
    m_held += bytes;
}

void ins_byte_budget::release(uint64_t bytes)
{
    {
        UTL_lock_guard guard(m_lock);
        // Clamped so that releasing more than is held leaves 0 instead of wrapping around.
        m_held = bytes < m_held ? m_held - bytes : 0;
    }
    m_changed.notify_all();
}

void ins_byte_budget::wake_waiters()
{
    // Taking the lock orders the wake-up after any waiter's look at its flag, so none is missed.
    {
        UTL_lock_guard guard(m_lock);
    }
    m_changed.notify_all();
}

void ins_byte_budget::reset()
{
    {
        UTL_lock_guard guard(m_lock);
        m_held = 0;
    }
    m_changed.notify_all();
}

uint64_t ins_byte_budget::held() const
{
    UTL_lock_guard guard(m_lock);
    return m_held;
}

uint64_t ins_byte_budget::limit() const
{
    UTL_lock_guard guard(m_lock);
    return m_limit;
}

void ins_byte_budget::set_limit(uint64_t limit)
{
    {
        UTL_lock_guard guard(m_lock);
        m_limit = limit;
    }
    m_changed.notify_all();
}
