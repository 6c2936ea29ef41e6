#pragma once

#include "core/types/UTL_mutex.h"

#include <deque>

// The engine's side of an install run or a checksum pass (ins_driver.cpp, ins_checksum_driver.cpp) and
// what the caller's calls share with it: the engine thread, the lock that both take, the condition that
// tells each of the other's news, and the answer the engine holds for the caller. An answer is the
// driver's return value, 0 meaning busy (INS_RUN_BUSY, INS_CHECKSUM_BUSY): nothing held.
//
// The protocol: the engine thread holds an answer other than busy and waits while it is held; the first
// call after that tells it; the call after that lets it go (the caller has decided) and the engine goes on.
struct ins_engine_side
{
    UTL_mutex lock;
    // Told of every change: a call for the held engine, the engine's news for a waiting caller.
    UTL_condition changed;

    // The engine thread; 0 until started.
    unsigned long engine_thread = 0;
    unsigned long engine_id = 0;

    // The answer held for the caller (0: none), and whether a call has told it.
    int held NIM_GUARDED_BY(lock) = 0;
    bool held_told NIM_GUARDED_BY(lock) = false;
    bool stop NIM_GUARDED_BY(lock) = false; // the engine thread is to end
};

// Starts the engine thread, `main(arg)`, unless it runs already. The caller's thread.
void ins_engine_start(ins_engine_side& side, void* (*main)(void*), void* arg);

// Tells the engine thread to end and joins it; nothing when none runs. The caller's thread.
void ins_engine_stop(ins_engine_side& side);

// Holds `answer` unless it is busy; `told`: a call's own turn found it and returns it now.
void ins_engine_hold(ins_engine_side& side, int answer, bool told) NIM_REQUIRES(side.lock);

// The engine thread, before its turn: waits while an answer is held. False once it is to end.
bool ins_engine_wait_while_held(ins_engine_side& side) NIM_REQUIRES(side.lock);

// A call's first part: true, with the held answer in `answer`, when no call has told it yet (it is told
// now); else false.
bool ins_engine_tell_held(ins_engine_side& side, int& answer) NIM_REQUIRES(side.lock);

// Waits until the engine holds an answer, at most `timeout_ms` (below 0: without limit; 0: not at all).
// Returns at once when the engine thread has not started, as nothing but the time would end the wait.
void ins_engine_wait_for_answer(ins_engine_side& side, int timeout_ms);

// The next result to count: the oldest the engine thread has taken, else, when `from_queue` (the engine
// thread's own turn), one waiting in `queue` without waiting for it. False when there is none.
template <typename Result, typename Queue>
bool ins_engine_next_result(std::deque<Result*>& taken, Queue& queue, bool from_queue, Result*& result)
{
    if (!taken.empty())
    {
        result = taken.front();
        taken.pop_front();
        return true;
    }
    return from_queue && queue.read(result, 0);
}
