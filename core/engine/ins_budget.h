#pragma once

#include "core/types/UTL_mutex.h"

#include <atomic>
#include <cstdint>

// The byte budgets of the pipelines: what the records waiting in the queues between two stages may hold
// in payload bytes. Each run has its own (core/engine/ins_run.h). The item counts of the queues
// are only upper limits within these budgets, so a run of large payloads stays within bounded memory.
//
// Each budget sits between a producing stage and a consuming stage. The producer acquires the bytes of
// each record it has just made, before it queues it, and waits there while the budget is spent; the
// consumer releases them when it frees the record. Since the producer waits only after making its record,
// memory is bounded by the budget plus one record per producing thread.
//
// No wait can close a cycle: readers wait on the payload budget, which only the decompressor releases;
// the decompressor waits on the unpacked budget, which only the writer releases; the writer waits on
// nothing but its output queue, which the driver drains.
//
// Threads: every member may be called from any thread; a mutex guards the count.
class ins_byte_budget
{
public:
    explicit ins_byte_budget(uint64_t limit);
    ins_byte_budget(const ins_byte_budget&) = delete;
    ins_byte_budget& operator=(const ins_byte_budget&) = delete;

    // Adds `bytes` to the bytes held. First waits as long as other bytes are held and adding these would
    // exceed the limit; a record larger than the whole budget therefore passes alone. The wait also ends
    // when `abandon` (may be null) becomes non-zero and wake_waiters() is called: a cancelled reader must
    // never stay blocked. The bytes are counted in every case.
    void acquire(uint64_t bytes, const std::atomic<int32_t>* abandon);

    // Takes `bytes` off the bytes held (never below 0) and wakes the waiters.
    void release(uint64_t bytes);

    // Wakes every waiter so that it looks at its abandon flag again.
    void wake_waiters();

    // Forgets every byte held.
    void reset();

    uint64_t held() const;
    uint64_t limit() const;
    // Changes the limit (tests shrink it); waiters look again.
    void set_limit(uint64_t limit);

private:
    bool fits(uint64_t bytes) const NIM_REQUIRES(m_lock);

    mutable UTL_mutex m_lock;
    UTL_condition m_changed;
    uint64_t m_held NIM_GUARDED_BY(m_lock) = 0;
    uint64_t m_limit NIM_GUARDED_BY(m_lock) = 0;
};

// The default limit of each budget: 256 MiB.
static const uint64_t INS_BYTE_BUDGET_DEFAULT = 256ull * 1024 * 1024;
// The checksum budget's limit, 64 MiB: the calculators hash far faster than one reader reads, so this
// keeps every calculator fed even with files of several megabytes, and it bounds the pass's memory
// together with the checksum reader's pool of recycled buffers
// (core/engine/ins_checksum_stages.h).
static const uint64_t INS_CHECKSUM_BUDGET = 64ull * 1024 * 1024;
