#pragma once

#include "core/thread/UTL_message_queue.h"

#include <atomic>
#include <string>
#include <vector>

// A background task for the thread pool.
class UTL_pool_task
{
public:
    virtual ~UTL_pool_task() {}
    // The work. `thread_index` is the worker's number 1 to N on a pool worker, 0 when help_a_bit runs
    // it, -1 when a swarm's owner or a call without workers runs it. Non-zero asks whoever ran it to
    // delete the task right after the call; zero leaves it to its owner.
    virtual int do_it(int thread_index) = 0;
    // A fixed name for diagnostics.
    virtual const char* get_debug_name() = 0;
};

// A fixed set of worker threads sharing one task queue. Any thread may queue tasks. A task belongs to
// the pool from queueing until its do_it returns; then to whoever its result names. `pending` counts
// tasks queued and not yet finished, so empty() answering 1 means every queued task has completed.
//
// A worker ended inside a task (a fatal alert on it) still counts that task as finished, so nobody
// waits for it forever; the task is not deleted, and the worker is not replaced.
class UTL_threadpool
{
public:
    // Starts `n` workers (0: none) and returns once each has started.
    explicit UTL_threadpool(int n);
    // Stops every worker after the task in hand and joins it. Tasks still queued are neither run nor
    // deleted. No task may be queued once destruction has begun.
    ~UTL_threadpool();

    UTL_threadpool(const UTL_threadpool&) = delete;
    UTL_threadpool& operator=(const UTL_threadpool&) = delete;

    // Queues one task at the back, or ahead of every queued task when `at_front` is non-zero.
    void queue_task(UTL_pool_task* task, int at_front);
    // Queues [first, last) as one batch in array order.
    void queue_tasks(UTL_pool_task** first, UTL_pool_task** last, int at_front);
    // Queues the same task `count` times as one batch; all but at most one of its runs must return 0.
    void queue_task_multi(UTL_pool_task* task, int count, int at_front);

    // Runs one queued task on the calling thread (index 0) if one is there; 1 when it ran one. Never
    // waits.
    int help_a_bit();
    // 1 when no queued task is left unfinished.
    int empty();
    int get_num_threads() const { return static_cast<int>(threads.size()); }

private:
    static void* thread_func(void* start_record);
    void run_task(UTL_pool_task* task, int thread_index);

    std::vector<unsigned long> threads;      // worker handles, in worker order
    std::vector<unsigned long> thread_ids;   // passed to UTL_thread_join
    std::vector<unsigned long> thread_ids_b; // second id form; equal on this platform
    UTL_message_queue<UTL_pool_task*>* queue;
    std::atomic<int> pending{0};
};

// The three collective tasks below wait in their destructors until no worker can touch them any more;
// they are final, because a derived destructor would run before that wait, under the workers' feet.

// A rendezvous of all workers: `fn` runs exactly once, on the last worker to arrive, while every other
// worker of the pool is parked. With no workers nothing is queued and `fn` does not run.
// Destroying it waits until every worker of the last rendezvous has left.
class UTL_threadpool_sync final : public UTL_pool_task
{
public:
    UTL_threadpool_sync(UTL_threadpool* pool, const char* name);
    ~UTL_threadpool_sync() override;

    // Queues the rendezvous once per worker. With `delete_when_done` the last worker to leave deletes
    // the object. Call again only after every worker has left the previous rendezvous.
    void queue_me(void (*fn)(void*), void* user_data, int delete_when_done, int at_front);

    int do_it(int thread_index) override;
    const char* get_debug_name() override { return debug_name; }

private:
    void release_others();

    UTL_semaphore* release = nullptr;
    UTL_threadpool* pool;
    void (*fn)(void*) = nullptr;
    void* user_data = nullptr;
    std::atomic<int> arrived{0};
    int expected = 0;
    int delete_when_done = 0;
    const char* debug_name;        // not owned
    UTL_semaphore* left = nullptr; // one unit per worker that has left; taken back by the destructor
    int unreaped = 0;              // visits queued whose leaving the owner has not taken back yet
};

// Parks every worker so that the owner can feed them tasks directly. Owner: halt_pool_start,
// halt_pool_finish, queue_task..., restart_pool, then destroy. Destroying a barrier whose workers are
// still parked restarts the pool first. With no workers every call does nothing.
class UTL_threadpool_barrier final : public UTL_pool_task
{
public:
    UTL_threadpool_barrier(UTL_threadpool* pool, const char* name);
    ~UTL_threadpool_barrier() override;

    // Queues the barrier once per worker.
    void halt_pool_start(int at_front);
    // Waits until every worker is inside the barrier.
    void halt_pool_finish();
    // One of the parked workers runs the task (deleting it when do_it returns non-zero). Such tasks do
    // not count in the pool's pending tasks.
    void queue_task(UTL_pool_task* task);
    // Lets every worker leave and waits until all have gone back to the pool's queue.
    void restart_pool();

    int do_it(int thread_index) override;
    const char* get_debug_name() override { return debug_name; }

private:
    UTL_message_queue<UTL_pool_task*>* queue;
    UTL_semaphore* parked = nullptr; // one unit per worker arriving and per worker leaving
    UTL_threadpool* pool;
    const char* debug_name; // not owned
    bool started = false;   // halt_pool_start ran and restart_pool has not yet
    bool finished = false;  // halt_pool_finish has taken the arrivals
};

// A private list of tasks worked off by the owner and by every worker of a pool. Owner only: add_task,
// launch_workers, help_and_wait, destroy. Destroying it waits until every launched worker has left.
class UTL_threadpool_swarm final : public UTL_pool_task
{
public:
    explicit UTL_threadpool_swarm(const std::string& name);
    ~UTL_threadpool_swarm() override;

    void add_task(UTL_pool_task* task);
    // Sends every worker of `pool` into the swarm, ahead of the pool's other tasks.
    void launch_workers(UTL_threadpool* pool);
    // Runs tasks on the owner (index -1) until none is left, then waits until every added task has
    // finished (and, when the setting "time/wait_workers" is non-zero, until every launched worker has
    // left). Reports fatal records from other threads every 5 seconds while waiting.
    void help_and_wait();

    int do_it(int thread_index) override;
    const char* get_debug_name() override { return debug_name.c_str(); }

private:
    void work_off(int thread_index);
    void wait_units(UTL_semaphore* done, int count);

    std::string debug_name;
    int workers_pending = 0; // workers launched whose leaving has not been waited for yet
    int tasks_pending = 0;
    UTL_message_queue<UTL_pool_task*>* queue;
    UTL_semaphore* workers_done = nullptr; // one unit per worker that has left
    UTL_semaphore* tasks_done = nullptr;   // one unit per finished task
};
