#pragma once

#include "core/thread/UTL_message_queue.h"

#include <vector>

// A unit of work for UTL_worker_threads.
class UTL_work_task
{
public:
    virtual ~UTL_work_task() {}
    // The work, on a worker thread.
    virtual void run() = 0;
    // Called by the owner, on the owner thread, when it collects the finished task; UTL_worker_threads
    // itself never calls it. A typical task hands its result over here.
    virtual void finish() = 0;
};

// A fixed set of threads that run an owner's tasks and hand each one back when it is done, with a cap
// on the tasks in flight. Every function except the destructor's joins belongs to the one owner thread;
// the object never deletes a task. Tasks come back in the order they finished.
//
// A worker ended inside run() (a fatal alert on it) still hands its task back, so the owner is not
// left waiting; the thread is not replaced.
class UTL_worker_threads
{
public:
    // Starts `thread_count` threads (0: nothing ever runs).
    UTL_worker_threads(int thread_count, int max_tasks);
    // Lets the threads run every task queued so far, then stops and joins them. Finished tasks not
    // collected are left to the owner, not deleted.
    ~UTL_worker_threads();

    UTL_worker_threads(const UTL_worker_threads&) = delete;
    UTL_worker_threads& operator=(const UTL_worker_threads&) = delete;

    void enqueue_task(UTL_work_task* task);
    // One finished task, or null when none is ready. Never waits.
    UTL_work_task* check_retired_tasks();
    // One finished task, waiting as long as needed; null at once when no task is out.
    UTL_work_task* wait_retired_tasks();
    // 1 while fewer than `max_tasks` tasks are out (queued, running or finished and not collected).
    int has_free_slot() const { return total_tasks < max_tasks; }
    int count_total_tasks() const { return total_tasks; }

private:
    static void* thread_func(void* self);

    UTL_message_queue<UTL_work_task*>* work;    // tasks waiting for a thread
    UTL_message_queue<UTL_work_task*>* retired; // finished tasks waiting for the owner
    int max_tasks;
    int total_tasks = 0;
    std::vector<unsigned long> threads;
    std::vector<unsigned long> thread_ids;
    std::vector<unsigned long> thread_ids_b;
};
