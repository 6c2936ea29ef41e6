/*
 * Runs the engine thread's life and the held-answer handshake between it and the caller's calls.
 * The engine holds a non-busy answer and sleeps on `changed`, and a call tells that answer once.
 * Setting `stop` and notifying ends any wait before the join.
 */
#include "core/engine/ins_engine_side.h"

#include "core/thread/UTL_thread.h"

#include <algorithm>
#include <ctime>

void ins_engine_start(ins_engine_side& side, void* (*main)(void*), void* arg)
{
    if (side.engine_thread == 0)
        UTL_thread_create(main, arg, &side.engine_thread, &side.engine_id, &side.engine_id);
}

void ins_engine_stop(ins_engine_side& side)
{
    if (side.engine_thread == 0)
        return;
    {
        // `stop` is set under the lock, so an engine between its check and its wait cannot miss
        // it; the notify then wakes it.
        UTL_lock_guard hold(side.lock);
        side.stop = true;
    }
    side.changed.notify_all();
    UTL_thread_join(&side.engine_thread, &side.engine_id);
    side.engine_thread = 0;
}

void ins_engine_hold(ins_engine_side& side, int answer, bool told)
{
    if (answer == 0)
        return;
    side.held = answer;
    side.held_told = told;
}

bool ins_engine_wait_while_held(ins_engine_side& side)
{
    while (!side.stop && side.held != 0)
        side.changed.wait(side.lock);
    return !side.stop;
}

bool ins_engine_tell_held(ins_engine_side& side, int& answer)
{
    if (side.held == 0 || side.held_told)
        return false;
    side.held_told = true;
    answer = side.held;
    return true;
}

void ins_engine_wait_for_answer(ins_engine_side& side, int timeout_ms)
{
    if (timeout_ms == 0)
        return;
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline = UTL_semaphore_deadline(deadline, std::max(timeout_ms, 0));
    UTL_lock_guard hold(side.lock);
    if (side.engine_thread == 0)
        return;
    // The loop absorbs spurious wakeups and news other than an answer; a timed wait that reaches
    // the deadline returns with nothing held.
    while (side.held == 0)
    {
        if (timeout_ms < 0)
            side.changed.wait(side.lock);
        else if (!side.changed.wait_until(side.lock, deadline))
            return;
    }
}
