/*
 * Keeps returned buffers in one unsorted vector under a mutex. take() picks the smallest buffer
 * that is big enough, or makes a new one outside the lock. give() adds a buffer and then evicts
 * the smallest ones until both limits hold.
 */
#include "core/engine/ins_buffer_pool.h"

#include <algorithm>

// Removes kept[index] into `out`, without keeping `kept` in order.
static void take_kept(std::vector<ins_bytes>& kept, size_t index, ins_bytes& out)
{
    // Swapping the chosen buffer to the end lets pop_back remove it without shifting the rest.
    std::swap(kept[index], kept.back());
    out.swap(kept.back());
    kept.pop_back();
}

ins_bytes ins_buffer_pool::take(size_t length)
{
    ins_bytes buffer;
    if (length == 0)
        return buffer;
    {
        UTL_lock_guard guard(m_lock);
        // m_kept.size() marks that no buffer was found. The scan keeps the smallest capacity that
        // still holds `length`: with capacities 8, 64 and 32 and a length of 20, it takes the 32.
        size_t best = m_kept.size();
        for (size_t i = 0; i < m_kept.size(); ++i)
        {
            const size_t capacity = m_kept[i].capacity();
            if (capacity >= length && (best == m_kept.size() || capacity < m_kept[best].capacity()))
                best = i;
        }
        if (best < m_kept.size())
        {
            m_kept_bytes -= m_kept[best].capacity();
            take_kept(m_kept, best, buffer);
        }
    }
    // A kept buffer that fits is only resized; otherwise the memory is reserved here, after the
    // lock is let go.
    if (buffer.capacity() < length)
        buffer.reserve(ins_bytes_block_size(length));
    buffer.resize(length);
    return buffer;
}

void ins_buffer_pool::give(ins_bytes&& buffer)
{
    ins_bytes kept;
    kept.swap(buffer);
    if (kept.capacity() == 0 || kept.capacity() > INS_POOL_MAX_BUFFER_BYTES)
        return;
    kept.clear();
    std::vector<ins_bytes> freed; // destroyed after the lock is let go
    UTL_lock_guard guard(m_lock);
    m_kept_bytes += kept.capacity();
    m_kept.push_back(std::move(kept));
    // With 64 buffers kept, a 65th give drops whichever buffer is smallest, which may be the one
    // just added.
    while (m_kept.size() > INS_POOL_MAX_BUFFERS || m_kept_bytes > INS_POOL_MAX_BYTES)
    {
        const auto smallest = std::min_element(m_kept.begin(), m_kept.end(),
                                               [](const ins_bytes& a, const ins_bytes& b)
                                               { return a.capacity() < b.capacity(); });
        freed.emplace_back();
        m_kept_bytes -= smallest->capacity();
        take_kept(m_kept, static_cast<size_t>(smallest - m_kept.begin()), freed.back());
    }
}

void ins_buffer_pool::clear()
{
    // `freed` is declared before the guard, so the swapped-out buffers are destroyed after the
    // lock is let go.
    std::vector<ins_bytes> freed;
    UTL_lock_guard guard(m_lock);
    freed.swap(m_kept);
    m_kept_bytes = 0;
}

size_t ins_buffer_pool::kept_buffers() const
{
    UTL_lock_guard guard(m_lock);
    return m_kept.size();
}

uint64_t ins_buffer_pool::kept_bytes() const
{
    UTL_lock_guard guard(m_lock);
    return m_kept_bytes;
}
