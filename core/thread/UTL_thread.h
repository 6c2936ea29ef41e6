#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>

// The synchronisation primitives and thread calls of the whole program: a counting semaphore, the
// critical section (a plain non-recursive mutex) with its scope guard, and thin thread functions.
// Every function here may be called from any thread.

// Counting semaphore. Created only by UTL_semaphore_create, destroyed only by UTL_semaphore_destroy,
// always handled by pointer.
//
// `count` > 0: units available; 0: none available and nobody waiting; < 0: minus the number of threads
// that hold a claim on a unit they do not have yet. `sem` holds the wake-ups for claimants and is
// touched only when a thread really has to sleep or a sleeper really has to be woken, so an
// uncontended increment or decrement costs one atomic instruction and no system call.
struct UTL_semaphore
{
    std::atomic<int32_t> count{0};
    sem_t sem;
};

// Allocates a semaphore with `initial` units and stores it in *out. An OS failure is printed to
// standard output ("init failed: %d\n") and the object is returned all the same.
void UTL_semaphore_create(UTL_semaphore** out, int initial);

// Destroys and frees the semaphore. No thread may be waiting on it.
void UTL_semaphore_destroy(UTL_semaphore* s);

// Adds one unit and wakes one claimant if there is one. Never blocks.
void UTL_semaphore_inc(UTL_semaphore* s);

// Takes one unit: 1 when a unit was taken, 0 when none was. `timeout_ms` is -1 (wait as long as it
// takes; always 1), 0 (poll: never sleeps, never enters the OS) or a positive number of milliseconds,
// measured on the monotonic clock. A time-out returns 0 only after the claim has been withdrawn; a
// unit that arrives while the time-out is being handled is taken and reported as 1, never lost.
// Signals do not end a wait early.
int UTL_semaphore_dec(UTL_semaphore* s, int timeout_ms);

// The OS wait behind UTL_semaphore_dec, for a thread that already holds a claim: -1 waits without
// limit (result 1), a positive time-out waits until the deadline (1 when a wake-up was consumed,
// 0 when the deadline passed). Not for use elsewhere.
int UTL_platform_semaphore_dec(UTL_semaphore* s, int timeout_ms);

// The absolute time `timeout_ms` milliseconds after `now`, nanoseconds normalised below one second.
timespec UTL_semaphore_deadline(const timespec& now, int timeout_ms);

// Critical sections: a non-recursive mutex whose storage belongs to the record it guards. A thread
// must never lock a section it already holds. Any OS failure raises a fatal assertion alert (mode 3)
// naming the failing call; on the main thread that ends the program. The program's own locks are
// UTL_mutex and its relatives (UTL_mutex.h), which lock through these functions and carry the
// annotations that clang checks.
void UTL_critical_section_create(pthread_mutex_t* section);
void UTL_critical_section_lock(pthread_mutex_t* section);
void UTL_critical_section_unlock(pthread_mutex_t* section);
void UTL_critical_section_destroy(pthread_mutex_t* section);

// Holds a critical section for the lifetime of the guard, however the scope is left. A null section
// is neither locked nor unlocked.
class StLocker
{
public:
    explicit StLocker(pthread_mutex_t* section);
    ~StLocker();
    StLocker(const StLocker&) = delete;
    StLocker& operator=(const StLocker&) = delete;

private:
    pthread_mutex_t* m_section;
};

// Starts a joinable thread running fn(arg) with default attributes and does not wait for it to run.
// The thread's id goes to all three out-parameters. When the OS refuses, a fatal assertion alert is
// raised, the out-parameters receive what *thread held before, and the thread must be treated as
// not started.
void UTL_thread_create(void* (*fn)(void*), void* arg, unsigned long* thread, unsigned long* id_a,
                       unsigned long* id_b);

// Waits until the thread has ended and returns its exit value. `id` is not used. A failing join
// writes a warning line to the log file stream and returns null.
void* UTL_thread_join(unsigned long* thread, unsigned long* id);

// Ends the calling thread with `value` as its exit value. Does not return.
[[noreturn]] void UTL_thread_exit(void* value);

// Asks the OS to cancel the thread. Nothing in the program relies on it.
void UTL_thread_murder(unsigned long* thread);

// The calling thread's id.
uint64_t UTL_get_current_thread();

// The number of processors online, at least 1.
int UTL_count_processors();

// Sleeps `ms` milliseconds; returns at once for 0 or a negative value.
void UTL_sleep(int ms);
