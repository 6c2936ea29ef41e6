#pragma once

#include "core/types/UTL_thread_annotations.h"

#include <fstream>
#include <pthread.h>

// The log file and the lock of every write into it, kept at the bottom so that every layer can write
// straight into the log. The shell opens `xer` at start-up and closes it at shutdown; the log ring
// (core/thread/UTL_log.h) writes its blocks into it.

// The log file stream. Writes while it is closed are lost without error.
extern std::ofstream xer;

// The log's lock. It guards the ring, the line buffer and every direct write into `xer`, and it is
// usable from program start to exit, whether or not the ring runs. Only UTL_log_lock takes it.
class NIM_CAPABILITY("mutex") UTL_log_mutex
{
private:
    friend class UTL_log_lock;
    friend class UTL_log_try_lock;
    bool try_lock() NIM_NO_THREAD_SAFETY_ANALYSIS { return pthread_mutex_trylock(&m_mutex) == 0; }
    // The checker follows this object, not the mutex inside it, so it does not look into these two.
    void lock() NIM_ACQUIRE() NIM_NO_THREAD_SAFETY_ANALYSIS { pthread_mutex_lock(&m_mutex); }
    void unlock() NIM_RELEASE() NIM_NO_THREAD_SAFETY_ANALYSIS { pthread_mutex_unlock(&m_mutex); }

    pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
};

extern UTL_log_mutex gDebugLogLock;

// Holds gDebugLogLock until the end of the scope: the one way to take the log's lock, for the log's own
// functions and for code that writes straight into `xer` (and flushes it). It is not recursive, so no log
// function may be called while one is alive on the calling thread.
class NIM_SCOPED_CAPABILITY UTL_log_lock
{
public:
    UTL_log_lock() NIM_ACQUIRE(gDebugLogLock) { gDebugLogLock.lock(); }
    ~UTL_log_lock() NIM_RELEASE() { gDebugLogLock.unlock(); }
    UTL_log_lock(const UTL_log_lock&) = delete;
    UTL_log_lock& operator=(const UTL_log_lock&) = delete;
};

// Takes gDebugLogLock only when it is free, for code that must not wait for it (a handler of a fatal
// signal, which may interrupt the lock's holder): owns() says whether it was taken. The checker does not
// follow it; its users turn the analysis off.
class UTL_log_try_lock
{
public:
    UTL_log_try_lock() : m_owns(gDebugLogLock.try_lock()) {}
    ~UTL_log_try_lock() NIM_NO_THREAD_SAFETY_ANALYSIS
    {
        if (m_owns)
            gDebugLogLock.unlock();
    }
    UTL_log_try_lock(const UTL_log_try_lock&) = delete;
    UTL_log_try_lock& operator=(const UTL_log_try_lock&) = delete;
    bool owns() const { return m_owns; }

private:
    bool m_owns;
};

// The ring's entry points as the code below the ring reaches them. The ring installs them when it
// starts (nimbrel_log_start); installing null removes them.
struct UTL_log_ring
{
    // nimbrel_log_write(level, tag, "%s", text).
    void (*write_line)(int level, const char* tag, const char* text);
    // nimbrel_log_flush().
    void (*flush)();
};

void UTL_log_set_ring(const UTL_log_ring* ring);

// Appends one line to the ring; lost before the ring is installed, as the ring itself loses text
// handed to it before it starts. Any thread; must not be called while holding gDebugLogLock.
void UTL_log_ring_write(int level, const char* tag, const char* text) NIM_EXCLUDES(gDebugLogLock);

// Writes the ring's unwritten text to `xer` and flushes `xer`; before the ring is installed, only
// flushes `xer`. Any thread; must not be called while holding gDebugLogLock.
void UTL_log_ring_flush() NIM_EXCLUDES(gDebugLogLock);
