/*
 * Holds the out-of-line helpers shared by every pipeline stage: the timing summary, the per-thread
 * worker index and the penalty box. The box is an atomic word that goes from free to claimed to
 * parked and back to free, paired with a semaphore. A worker claims the box by compare-and-swap,
 * drains stale wake-ups and then waits on the semaphore with a time-out. Abort gives the semaphore
 * one unit and spins until the worker has left.
 */
#include "core/installer/UTL_fifo_processor.h"

#include "core/types/UTL_string.h"

#include <climits>
#include <thread>
#include <type_traits>

// Only a concrete stage can be destroyed, never a stage through its base.
static_assert(!std::is_destructible<UTL_fifo_processor<int*, int*>>::value,
              "a stage is destroyed through its own type, never through UTL_fifo_processor");

static thread_local int t_worker_index = -1;

// A wake-up given while the box is only claimed would be swallowed by the claim's drain loop, so
// abort gives one only to a parked box.
static const int32_t BOX_FREE = 0;
static const int32_t BOX_PARKED = 1;
static const int32_t BOX_CLAIMED = 2;

std::string UTL_fifo_timing_line(const std::string& name, int32_t ms_wait_input, int32_t ms_work,
                                 int32_t ms_wait_output)
{
    // The sum is taken in 64 bits, so three large int32 totals cannot overflow. Example: 100 ms
    // waiting for input, 300 ms of work and 100 ms waiting for output give a total of 500 and
    // shares of 20.0%, 60.0% and 20.0%.
    const int64_t total = static_cast<int64_t>(ms_wait_input) + ms_wait_output + ms_work;
    float input_share = 0.0f;
    float work_share = 0.0f;
    float output_share = 0.0f;
    if (total > 0)
    {
        const float whole = static_cast<float>(total);
        input_share = 100.0f * static_cast<float>(ms_wait_input) / whole;
        work_share = 100.0f * static_cast<float>(ms_work) / whole;
        output_share = 100.0f * static_cast<float>(ms_wait_output) / whole;
    }
    return stl_printf("%s: %.1f%% wait input, %.1f%% work, %.1f%% wait output.\n", name.c_str(), input_share,
                      work_share, output_share);
}

int UTL_fifo_worker_index()
{
    return t_worker_index;
}

void UTL_fifo_set_worker_index(int index)
{
    t_worker_index = index;
}

static void cpu_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

static int pause_ms(float seconds, int ms_per_second)
{
    const double ms = static_cast<double>(seconds) * ms_per_second;
    // The negated comparison clamps NaN to INT_MAX as well. Example: 1.5 s at 1000 ms per second
    // gives 1500, while 0.0004 s gives 0, and then no wait follows.
    if (!(ms < INT_MAX))
        return INT_MAX;
    return static_cast<int>(ms);
}

bool UTL_fifo_penalty_claim(UTL_semaphore* sem, std::atomic<int32_t>& in_box)
{
    int32_t expected = BOX_FREE;
    if (!in_box.compare_exchange_strong(expected, BOX_CLAIMED))
        return false;
    // A wake-up that arrived after an earlier pause had already timed out would end this one at once.
    while (UTL_semaphore_dec(sem, 0))
    {
    }
    in_box.store(BOX_PARKED);
    return true;
}

void UTL_fifo_penalty_release(std::atomic<int32_t>& in_box)
{
    int32_t expected = BOX_PARKED;
    in_box.compare_exchange_strong(expected, BOX_FREE);
}

void UTL_fifo_penalty_park(UTL_semaphore* sem, std::atomic<int32_t>& in_box,
                           const std::atomic<int32_t>& stopping, float seconds, int ms_per_second)
{
    if (!UTL_fifo_penalty_claim(sem, in_box))
        return;
    const int ms = pause_ms(seconds, ms_per_second);
    // Either the time-out or a unit from abort ends the wait, so the result of the call is not
    // needed.
    if (stopping.load() == 0 && ms > 0)
        UTL_semaphore_dec(sem, ms);
    UTL_fifo_penalty_release(in_box);
}

void UTL_fifo_penalty_abort(UTL_semaphore* sem, std::atomic<int32_t>& in_box)
{
    if (in_box.load() != BOX_PARKED)
        return;
    UTL_semaphore_inc(sem);
    // The spin ends only once the worker's release has moved the box off parked, which means it
    // has left the wait.
    while (in_box.load() == BOX_PARKED)
        cpu_pause();
}
