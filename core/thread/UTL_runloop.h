#pragma once

#include "core/thread/UTL_message_queue.h"

// The main-thread run loop: the one way for other threads to get code run on the main thread. Any
// thread queues a task; the main thread runs a few queued tasks at the end of every frame, in the
// order they were queued, one at a time, never holding the queue's lock while a task runs.
//
// The run loop never deletes a task. A one-shot task deletes itself at the end of its own
// do_runloop_work(); a long-lived object that queues itself must be queued at most once at a time
// and must not be destroyed while queued.
class UTL_runloop_task
{
public:
    virtual ~UTL_runloop_task() {}
    // The work; runs on the main thread.
    virtual void do_runloop_work() = 0;
    // A fixed name for diagnostics.
    virtual const char* get_runloop_name() = 0;
};

// Creates the run loop's queue. Called once at start-up on the main thread, before any task can be
// queued.
void UTL_runloop_init();

// Queues `task` (null queues a stop, see UTL_runloop_run). Any thread, between UTL_runloop_init and
// UTL_runloop_shutdown. The task must stay alive until it has run.
void UTL_runloop_queue(UTL_runloop_task* task);

// Main thread: runs at most `max` queued tasks without ever waiting and returns how many ran. A task
// queued by a running task runs in the same call while fewer than `max` have run. A queued null ends
// the call; it is consumed and not counted.
int UTL_runloop_run(int max);

// Main thread: runs queued tasks, including those queued meanwhile, until the queue is empty or a
// null is taken; returns how many ran.
int UTL_runloop_drain();

// Main thread, at program end after every thread that could queue a task has stopped: prints a
// warning when a task is still queued and frees the queue. Queued tasks are neither run nor deleted.
void UTL_runloop_shutdown();
