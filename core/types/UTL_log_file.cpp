/*
 * Routes log writes and flushes through the ring installed in an atomic pointer; with no ring,
 * writes are dropped and a flush reaches `xer` directly.
 */
#include "core/types/UTL_log_file.h"

#include <atomic>

std::ofstream xer;
UTL_log_mutex gDebugLogLock;

static std::atomic<const UTL_log_ring*> s_ring{nullptr};

void UTL_log_set_ring(const UTL_log_ring* ring)
{
    s_ring.store(ring);
}

void UTL_log_ring_write(int level, const char* tag, const char* text)
{
    if (const UTL_log_ring* ring = s_ring.load())
        ring->write_line(level, tag, text);
}

void UTL_log_ring_flush()
{
    if (const UTL_log_ring* ring = s_ring.load())
    {
        ring->flush();
        return;
    }
    // Keeps this flush from interleaving with other direct writes into `xer`.
    UTL_log_lock lock;
    xer.flush();
}
