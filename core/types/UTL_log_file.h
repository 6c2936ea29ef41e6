#pragma once

#include <fstream>
#include <pthread.h>

// The log file and the lock of every write into it, kept at the bottom so that every layer can write
// straight into the log. The shell opens `xer` at start-up and closes it at shutdown; the log ring
// (core/thread/UTL_log.h) writes its blocks into it.

// The log file stream. Writes while it is closed are lost without error.
extern std::ofstream xer;

// Guards the ring, the line buffer and every direct write into `xer`. Usable from program start to
// exit, whether or not the ring runs.
extern pthread_mutex_t gDebugLogLock;

// Holds gDebugLogLock for one write straight into `xer` (and its flush); it is not recursive, so no log
// function may be called while it is held.
class UTL_log_file_lock
{
public:
    UTL_log_file_lock() { pthread_mutex_lock(&gDebugLogLock); }
    ~UTL_log_file_lock() { pthread_mutex_unlock(&gDebugLogLock); }
    UTL_log_file_lock(const UTL_log_file_lock&) = delete;
    UTL_log_file_lock& operator=(const UTL_log_file_lock&) = delete;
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
void UTL_log_ring_write(int level, const char* tag, const char* text);

// Writes the ring's unwritten text to `xer` and flushes `xer`; before the ring is installed, only
// flushes `xer`. Any thread; must not be called while holding gDebugLogLock.
void UTL_log_ring_flush();
