#include "core/thread/UTL_thread.h"

#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_clock.h"
#include "core/types/UTL_string.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

static const char* const s_alert_source = "source_code/core/thread/UTL_thread";

// A failing mutex or thread call means the program is broken: it is raised as an assertion alert
// that names the call and shows the error number.
static void raise_os_error(int err, const char* title, int line)
{
    if (err == 0)
        return;
    __MACIBM_alert(0, title, stl_printf("err=%f", static_cast<double>(err)), "", "", alert_mode_assert,
                   s_alert_source, line);
}

// ---- Semaphores ----

void UTL_semaphore_create(UTL_semaphore** out, int initial)
{
    UTL_semaphore* s = new UTL_semaphore;
    s->count.store(initial);
    if (sem_init(&s->sem, 0, 0) != 0)
        printf("init failed: %d\n", errno);
    *out = s;
}

void UTL_semaphore_destroy(UTL_semaphore* s)
{
    if (sem_destroy(&s->sem) != 0)
        printf("destroy failed: %d\n", errno);
    delete s;
}

void UTL_semaphore_inc(UTL_semaphore* s)
{
    if (s->count.fetch_add(1) + 1 > 0)
        return;
    if (sem_post(&s->sem) != 0)
        printf("post failed: %d\n", errno);
}

static int poll_semaphore(UTL_semaphore* s)
{
    int32_t c = s->count.load();
    while (c > 0)
    {
        if (s->count.compare_exchange_weak(c, c - 1))
            return 1;
    }
    return 0;
}

// A claim that timed out is withdrawn unless an increment has already counted on it; that increment's
// post is then on its way and is consumed here, so it cannot wake a later claimant by mistake.
static int withdraw_claim(UTL_semaphore* s)
{
    int32_t c = s->count.load();
    for (;;)
    {
        if (c >= 0)
        {
            UTL_platform_semaphore_dec(s, -1);
            return 1;
        }
        if (s->count.compare_exchange_weak(c, c + 1))
            return 0;
    }
}

int UTL_semaphore_dec(UTL_semaphore* s, int timeout_ms)
{
    if (timeout_ms == 0)
        return poll_semaphore(s);
    if (s->count.fetch_sub(1) - 1 >= 0)
        return 1;
    if (UTL_platform_semaphore_dec(s, timeout_ms))
        return 1;
    return withdraw_claim(s);
}

timespec UTL_semaphore_deadline(const timespec& now, int timeout_ms)
{
    timespec deadline;
    deadline.tv_sec = now.tv_sec + timeout_ms / 1000;
    deadline.tv_nsec = now.tv_nsec + static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec > 999999999L)
    {
        deadline.tv_nsec -= 1000000000L;
        deadline.tv_sec += 1;
    }
    return deadline;
}

// A signal must neither end the wait nor count as a wake-up, so EINTR simply waits again.
static void wait_without_limit(UTL_semaphore* s)
{
    while (sem_wait(&s->sem) != 0)
    {
        if (errno == EINTR)
            continue;
        if (errno != ETIMEDOUT)
            printf("sem_wait: %d\n", errno);
        return;
    }
}

// The deadline is on the monotonic clock so that a change of the wall clock neither stretches nor
// cuts a wait; an interrupted wait resumes towards the same absolute deadline.
static int wait_until_deadline(UTL_semaphore* s, int timeout_ms)
{
    const timespec deadline = UTL_semaphore_deadline(UTL_monotonic_timespec(), timeout_ms);
    while (sem_clockwait(&s->sem, CLOCK_MONOTONIC, &deadline) != 0)
    {
        if (errno == EINTR)
            continue;
        if (errno != ETIMEDOUT)
            printf("sem_timedwait: %d\n", errno);
        return 0;
    }
    // The incrementer published its writes with its atomic add before posting; reading the count
    // with acquire order makes that ordering visible to tools that do not model this wait call.
    (void)s->count.load(std::memory_order_acquire);
    return 1;
}

int UTL_platform_semaphore_dec(UTL_semaphore* s, int timeout_ms)
{
    if (timeout_ms < 0)
    {
        wait_without_limit(s);
        return 1;
    }
    return wait_until_deadline(s, timeout_ms);
}

// ---- Critical sections ----

void UTL_critical_section_create(pthread_mutex_t* section)
{
    pthread_mutexattr_t attr;
    raise_os_error(pthread_mutexattr_init(&attr), "\"::pthread_mutexattr_init\" OS error", __LINE__);
    raise_os_error(pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_NORMAL),
                   "\"::pthread_mutexattr_settype\" OS error", __LINE__);
    raise_os_error(pthread_mutex_init(section, &attr), "\"::pthread_mutex_init\" OS error", __LINE__);
    raise_os_error(pthread_mutexattr_destroy(&attr), "\"::pthread_mutexattr_destroy\" OS error", __LINE__);
}

void UTL_critical_section_lock(pthread_mutex_t* section)
{
    raise_os_error(pthread_mutex_lock(section), "\"pthread_mutex_lock\" OS error", __LINE__);
}

void UTL_critical_section_unlock(pthread_mutex_t* section)
{
    raise_os_error(pthread_mutex_unlock(section), "\"pthread_mutex_unlock\" OS error", __LINE__);
}

void UTL_critical_section_destroy(pthread_mutex_t* section)
{
    raise_os_error(pthread_mutex_destroy(section), "\"::pthread_mutex_destroy\" OS error", __LINE__);
}

StLocker::StLocker(pthread_mutex_t* section) : m_section(section)
{
    if (m_section)
        UTL_critical_section_lock(m_section);
}

StLocker::~StLocker()
{
    if (m_section)
        UTL_critical_section_unlock(m_section);
}

// ---- Threads ----

void UTL_thread_create(void* (*fn)(void*), void* arg, unsigned long* thread, unsigned long* id_a,
                       unsigned long* id_b)
{
    pthread_t handle = static_cast<pthread_t>(*thread);
    raise_os_error(pthread_create(&handle, nullptr, fn, arg), "\"pthread_create\" OS error", __LINE__);
    *thread = static_cast<unsigned long>(handle);
    *id_a = *thread;
    *id_b = *thread;
}

void* UTL_thread_join(unsigned long* thread, unsigned long* /*id*/)
{
    void* value = nullptr;
    const int err = pthread_join(static_cast<pthread_t>(*thread), &value);
    if (err == 0)
        return value;
    UTL_log_lock lock;
    xer << "Warning: wait on thread cleanup failed with error " << err << "\n";
    return nullptr;
}

void UTL_thread_exit(void* value)
{
    pthread_exit(value);
}

void UTL_thread_murder(unsigned long* thread)
{
    pthread_cancel(static_cast<pthread_t>(*thread));
}

uint64_t UTL_get_current_thread()
{
    return static_cast<uint64_t>(pthread_self());
}

// ---- Helpers ----

int UTL_count_processors()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online >= 1 ? static_cast<int>(online) : 1;
}

void UTL_sleep(int ms)
{
    if (ms > 0)
        usleep(static_cast<useconds_t>(ms) * 1000u);
}
