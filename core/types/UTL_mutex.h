#pragma once

#include "core/types/UTL_thread_annotations.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <shared_mutex>

// The program's locks, all carrying clang's thread-safety attributes (UTL_thread_annotations.h): the
// mutex UTL_mutex with its scope guard UTL_lock_guard and UTL_condition to wait under it, and the
// reader-writer lock UTL_shared_mutex with UTL_read_lock_guard and UTL_write_lock_guard. A field that a
// lock guards says so with NIM_GUARDED_BY; a function that expects a lock held says so with
// NIM_REQUIRES. Every member may be called from any thread.

// When `err` is not 0, hands the failed call `title`, the error number and this file's source location to
// the failure handler: a failing mutex call means the program is broken. The handler does not return.
void UTL_mutex_os_check(int err, const char* title);

// What a failing mutex call does. The alert (UTL_alert.cpp), which lies above the locks it uses, installs
// its assertion alert (mode 3) when the program is loaded, and every program that links this library holds
// it; before that, or once removed, the title and error number go to standard error and the process aborts.
// Null puts that default back. Any thread.
using UTL_mutex_failure_handler = void (*)(int err, const char* title, const char* source, int line);
void UTL_mutex_set_failure_handler(UTL_mutex_failure_handler handler);

// A non-recursive mutex: a pthread mutex that is ready from program start, since it is
// initialised as a constant, and that needs no destruction, so a mutex at namespace scope can be used
// from any static constructor or destructor. A thread must never lock a mutex that it already holds. An
// OS failure raises the fatal alert of UTL_mutex_os_check.
class NIM_CAPABILITY("mutex") UTL_mutex
{
public:
    constexpr UTL_mutex() noexcept = default;
    UTL_mutex(const UTL_mutex&) = delete;
    UTL_mutex& operator=(const UTL_mutex&) = delete;

    // Blocks until the mutex is free.
    void lock() NIM_ACQUIRE()
    {
        UTL_mutex_os_check(pthread_mutex_lock(&m_section), "\"pthread_mutex_lock\" OS error");
    }
    void unlock() NIM_RELEASE()
    {
        UTL_mutex_os_check(pthread_mutex_unlock(&m_section), "\"pthread_mutex_unlock\" OS error");
    }

private:
    friend class UTL_condition;
    pthread_mutex_t m_section = PTHREAD_MUTEX_INITIALIZER; // the default kind is the normal mutex
};

// Holds a UTL_mutex from construction to the end of the scope, however the scope is left.
class NIM_SCOPED_CAPABILITY UTL_lock_guard
{
public:
    explicit UTL_lock_guard(UTL_mutex& mutex) NIM_ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~UTL_lock_guard() NIM_RELEASE() { m_mutex.unlock(); }
    UTL_lock_guard(const UTL_lock_guard&) = delete;
    UTL_lock_guard& operator=(const UTL_lock_guard&) = delete;

private:
    UTL_mutex& m_mutex;
};

// A condition that threads wait for while holding a UTL_mutex. A wait may end without a notification,
// so a waiter tests its condition again in a loop. Like the mutex it is ready from program start and
// needs no destruction; no thread may be waiting when it goes away.
class UTL_condition
{
public:
    constexpr UTL_condition() noexcept = default;
    UTL_condition(const UTL_condition&) = delete;
    UTL_condition& operator=(const UTL_condition&) = delete;

    // Lets go of `mutex` while it waits for a notification and holds it again when it returns. Blocks
    // without a time limit.
    void wait(UTL_mutex& mutex) NIM_REQUIRES(mutex) { pthread_cond_wait(&m_condition, &mutex.m_section); }

    // As wait, but gives up at `deadline` on the real-time clock (CLOCK_REALTIME): false when the
    // deadline has passed, true when woken before it.
    bool wait_until(UTL_mutex& mutex, const timespec& deadline) NIM_REQUIRES(mutex)
    {
        return pthread_cond_timedwait(&m_condition, &mutex.m_section, &deadline) != ETIMEDOUT;
    }

    // Wakes every waiter. Never blocks; the lock need not be held.
    void notify_all() { pthread_cond_broadcast(&m_condition); }

private:
    pthread_cond_t m_condition = PTHREAD_COND_INITIALIZER;
};

// A non-recursive reader-writer lock: any number of readers, or one writer.
class NIM_CAPABILITY("mutex") UTL_shared_mutex
{
public:
    UTL_shared_mutex() = default;
    UTL_shared_mutex(const UTL_shared_mutex&) = delete;
    UTL_shared_mutex& operator=(const UTL_shared_mutex&) = delete;

    // Block until no other thread holds the lock.
    void lock() NIM_ACQUIRE() { m_lock.lock(); }
    void unlock() NIM_RELEASE() { m_lock.unlock(); }
    // Block while a writer holds the lock.
    void lock_shared() NIM_ACQUIRE_SHARED() { m_lock.lock_shared(); }
    void unlock_shared() NIM_RELEASE_SHARED() { m_lock.unlock_shared(); }

private:
    std::shared_mutex m_lock;
};

// Holds a UTL_shared_mutex for reading until the end of the scope.
class NIM_SCOPED_CAPABILITY UTL_read_lock_guard
{
public:
    explicit UTL_read_lock_guard(UTL_shared_mutex& mutex) NIM_ACQUIRE_SHARED(mutex) : m_mutex(mutex)
    {
        m_mutex.lock_shared();
    }
    ~UTL_read_lock_guard() NIM_RELEASE() { m_mutex.unlock_shared(); }
    UTL_read_lock_guard(const UTL_read_lock_guard&) = delete;
    UTL_read_lock_guard& operator=(const UTL_read_lock_guard&) = delete;

private:
    UTL_shared_mutex& m_mutex;
};

// Holds a UTL_shared_mutex for writing until the end of the scope.
class NIM_SCOPED_CAPABILITY UTL_write_lock_guard
{
public:
    explicit UTL_write_lock_guard(UTL_shared_mutex& mutex) NIM_ACQUIRE(mutex) : m_mutex(mutex)
    {
        m_mutex.lock();
    }
    ~UTL_write_lock_guard() NIM_RELEASE() { m_mutex.unlock(); }
    UTL_write_lock_guard(const UTL_write_lock_guard&) = delete;
    UTL_write_lock_guard& operator=(const UTL_write_lock_guard&) = delete;

private:
    UTL_shared_mutex& m_mutex;
};
