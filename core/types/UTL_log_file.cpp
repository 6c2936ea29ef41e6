#include "core/types/UTL_log_file.h"

#include <atomic>

std::ofstream xer;
pthread_mutex_t gDebugLogLock = PTHREAD_MUTEX_INITIALIZER;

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
    UTL_log_file_lock lock;
    xer.flush();
}
