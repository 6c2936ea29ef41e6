/*
 * Runs tasks on a fixed set of worker threads fed by one message queue, and builds three
 * collective tasks on top of it. Each worker loops in thread_func until it reads a null, and
 * run_task keeps `pending` in step with finished tasks. The sync, barrier and swarm each queue
 * themselves once per worker and count arrivals and departures on semaphores. Their owners and
 * destructors wait on those counts until no worker can touch them. Scope-exit actions post the
 * counts even when a thread is ended in the middle of a task.
 */
#include "core/thread/UTL_threadpool.h"

#include "core/memory/UTL_stat.h"
#include "core/thread/THREAD_launch.h"
#include "core/thread/UTL_scope_exit.h"
#include "core/types/UTL_clock.h"

#include <cstdint>

static UTL_stat s_thread_sync_wait("time/thread_sync_wait", STAT_ACCUMULATED, 0.0f);
static UTL_stat s_wait_workers("time/wait_workers", STAT_SETTING, 0.0f);

namespace
{
struct worker_start
{
    UTL_threadpool* pool;
    int index; // 1 to N
};
} // namespace

static void run_and_release(UTL_pool_task* task, int thread_index)
{
    // A non-zero result passes the task to the runner, which deletes it here; zero leaves it alive
    // for its owner.
    if (task->do_it(thread_index))
        delete task;
}

// ---------------------------------------------------------------------------------------------------
// UTL_threadpool

UTL_threadpool::UTL_threadpool(int n)
    : threads(n), thread_ids(n), thread_ids_b(n), queue(new UTL_message_queue<UTL_pool_task*>)
{
    // Each worker gets its own heap start record, which thread_func copies and then deletes.
    // Numbering from i + 1 leaves 0 and -1 for the other runners.
    for (int i = 0; i < n; ++i)
        THREAD_create(thread_func, new worker_start{this, i + 1}, &threads[i], &thread_ids_b[i],
                      &thread_ids[i], 1);
}

UTL_threadpool::~UTL_threadpool()
{
    // The stops go to the front so that shutting down never waits for the backlog.
    const std::vector<UTL_pool_task*> stops(threads.size(), nullptr);
    // Each worker stops on the first null it reads, so one null per worker stops them all.
    queue->write_batch(stops.data(), get_num_threads(), 1);
    for (size_t i = 0; i < threads.size(); ++i)
        UTL_thread_join(&threads[i], &thread_ids[i]);
    delete queue;
}

void* UTL_threadpool::thread_func(void* start_record)
{
    // The record is copied first so that it can be freed at once.
    const worker_start start = *static_cast<worker_start*>(start_record);
    delete static_cast<worker_start*>(start_record);
    UTL_pool_task* task = nullptr;
    // With -1 the read waits without limit, so the loop ends only when a null is taken.
    while (start.pool->queue->read(task, -1) && task != nullptr)
        start.pool->run_task(task, start.index);
    return nullptr;
}

void UTL_threadpool::run_task(UTL_pool_task* task, int thread_index)
{
    // The decrement runs however the task is left, so a task ended mid-way still lets empty()
    // reach 1.
    UTL_scope_exit finished([this] { pending.fetch_sub(1); });
    run_and_release(task, thread_index);
}

void UTL_threadpool::queue_task(UTL_pool_task* task, int at_front)
{
    // `pending` grows before the write, so a worker that finishes the task at once cannot take the
    // count below zero.
    pending.fetch_add(1);
    UTL_message_queue_multi_write(queue, &task, 1, at_front);
}

void UTL_threadpool::queue_tasks(UTL_pool_task** first, UTL_pool_task** last, int at_front)
{
    const int count = static_cast<int>(last - first);
    pending.fetch_add(count);
    UTL_message_queue_multi_write(queue, first, count, at_front);
}

void UTL_threadpool::queue_task_multi(UTL_pool_task* task, int count, int at_front)
{
    // A count of zero or less gives an empty batch, which write_batch ignores.
    const std::vector<UTL_pool_task*> copies(count > 0 ? count : 0, task);
    pending.fetch_add(static_cast<int>(copies.size()));
    UTL_message_queue_multi_write(queue, copies.data(), static_cast<int>(copies.size()), at_front);
}

int UTL_threadpool::help_a_bit()
{
    UTL_pool_task* task = nullptr;
    // A null taken here is consumed and nothing is run.
    if (!queue->read(task, 0) || task == nullptr)
        return 0;
    run_task(task, 0);
    return 1;
}

int UTL_threadpool::empty()
{
    return pending.load() == 0;
}

// ---------------------------------------------------------------------------------------------------
// UTL_threadpool_sync

UTL_threadpool_sync::UTL_threadpool_sync(UTL_threadpool* owner_pool, const char* name)
    : pool(owner_pool), debug_name(name)
{
    UTL_semaphore_create(&release, 0);
    UTL_semaphore_create(&left, 0);
}

UTL_threadpool_sync::~UTL_threadpool_sync()
{
    // One `left` unit is taken back per queued visit, so the semaphores are destroyed only after
    // each worker's last touch.
    for (int i = 0; i < unreaped; ++i)
        UTL_semaphore_dec(left, -1);
    UTL_semaphore_destroy(release);
    UTL_semaphore_destroy(left);
}

void UTL_threadpool_sync::queue_me(void (*call)(void*), void* data, int delete_it, int at_front)
{
    fn = call;
    user_data = data;
    delete_when_done = delete_it;
    // Reset before queueing, because the workers count their arrivals up from zero.
    arrived.store(0);
    expected = pool->get_num_threads();
    unreaped += expected;
    pool->queue_task_multi(this, expected, at_front);
}

void UTL_threadpool_sync::release_others()
{
    // Starts at 1 because the last arrival, which calls this, is not parked.
    for (int i = 1; i < expected; ++i)
        UTL_semaphore_inc(release);
}

int UTL_threadpool_sync::do_it(int /*thread_index*/)
{
    int result = 0;
    {
        // Counted even when `fn` ends this thread, so that the other workers and the owner go on.
        UTL_scope_exit leave(
            [this, &result]
            {
                // Arrivals count up and departures count down. With 3 workers only the third to
                // leave sees 1, so exactly one run can ask for deletion.
                if (arrived.fetch_sub(1) == 1)
                    result = delete_when_done;
                UTL_semaphore_inc(left); // the last touch: the owner may destroy the object from here on
            });
        // The worker whose arrival reaches `expected` runs `fn`. The others wait on `release`,
        // which receives expected - 1 units once `fn` is done, even when `fn` ends the thread.
        if (arrived.fetch_add(1) + 1 == expected)
        {
            UTL_scope_exit wake([this] { release_others(); });
            if (fn != nullptr)
                fn(user_data);
        }
        else
            UTL_semaphore_dec(release, -1);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------
// UTL_threadpool_barrier

UTL_threadpool_barrier::UTL_threadpool_barrier(UTL_threadpool* owner_pool, const char* name)
    : queue(new UTL_message_queue<UTL_pool_task*>), pool(owner_pool), debug_name(name)
{
    UTL_semaphore_create(&parked, 0);
}

UTL_threadpool_barrier::~UTL_threadpool_barrier()
{
    if (started)
        restart_pool();
    delete queue;
    UTL_semaphore_destroy(parked);
}

void UTL_threadpool_barrier::halt_pool_start(int at_front)
{
    const int workers = pool->get_num_threads();
    if (workers == 0)
        return;
    started = true;
    finished = false;
    // Each worker runs do_it once and posts its arrival on `parked`.
    pool->queue_task_multi(this, workers, at_front);
}

void UTL_threadpool_barrier::halt_pool_finish()
{
    const int workers = pool->get_num_threads();
    // One arrival unit per worker means every worker is inside the barrier.
    for (int i = 0; i < workers; ++i)
        UTL_semaphore_dec(parked, -1);
    finished = true;
}

void UTL_threadpool_barrier::queue_task(UTL_pool_task* task)
{
    queue->write(task);
}

void UTL_threadpool_barrier::restart_pool()
{
    const int workers = pool->get_num_threads();
    if (workers == 0)
        return;
    // The arrivals must be taken first, or they would be mistaken for departures below.
    if (!finished)
        halt_pool_finish();
    // One null per parked worker ends that worker's loop in do_it.
    for (int i = 0; i < workers; ++i)
        queue->write(nullptr);
    // These units are the departures posted by each worker's scope-exit action. After them no
    // worker touches the barrier.
    for (int i = 0; i < workers; ++i)
        UTL_semaphore_dec(parked, -1);
    started = false;
}

int UTL_threadpool_barrier::do_it(int thread_index)
{
    UTL_semaphore_inc(parked);
    UTL_scope_exit leave([this] { UTL_semaphore_inc(parked); }); // the last touch of the barrier
    UTL_pool_task* task = nullptr;
    // Waits without limit for tasks fed by queue_task, so a parked worker takes no task from the
    // pool's own queue.
    while (queue->read(task, -1) && task != nullptr)
        run_and_release(task, thread_index);
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// UTL_threadpool_swarm

UTL_threadpool_swarm::UTL_threadpool_swarm(const std::string& name)
    : debug_name(name), queue(new UTL_message_queue<UTL_pool_task*>)
{
    UTL_semaphore_create(&workers_done, 0);
    UTL_semaphore_create(&tasks_done, 0);
}

UTL_threadpool_swarm::~UTL_threadpool_swarm()
{
    // A worker may reach the swarm after its owner stopped waiting for tasks; the swarm must outlive
    // every such visit.
    wait_units(workers_done, workers_pending);
    delete queue;
    UTL_semaphore_destroy(workers_done);
    UTL_semaphore_destroy(tasks_done);
}

void UTL_threadpool_swarm::add_task(UTL_pool_task* task)
{
    queue->write(task);
    // A plain int: only the owner adds and waits.
    ++tasks_pending;
}

void UTL_threadpool_swarm::launch_workers(UTL_threadpool* pool)
{
    const int workers = pool->get_num_threads();
    // Accumulates until a wait takes it back, either in help_and_wait or in the destructor.
    workers_pending += workers;
    pool->queue_task_multi(this, workers, 1);
}

void UTL_threadpool_swarm::work_off(int thread_index)
{
    UTL_pool_task* task = nullptr;
    // Polling, so a worker leaves the swarm as soon as its list is empty.
    while (queue->read(task, 0) && task != nullptr)
    {
        // Posted for every task taken, even when the thread ends inside it, so the units match the
        // add_task calls.
        UTL_scope_exit finished([this] { UTL_semaphore_inc(tasks_done); });
        run_and_release(task, thread_index);
    }
}

int UTL_threadpool_swarm::do_it(int thread_index)
{
    UTL_scope_exit leave([this] { UTL_semaphore_inc(workers_done); }); // the last touch of the swarm
    work_off(thread_index);
    return 0;
}

void UTL_threadpool_swarm::wait_units(UTL_semaphore* done, int count)
{
    // A 5-second time-out loses no unit. It only gives THREAD_check_exception a turn before the
    // same unit is waited for again.
    for (int i = 0; i < count; ++i)
        while (!UTL_semaphore_dec(done, 5000))
            THREAD_check_exception(0);
}

void UTL_threadpool_swarm::help_and_wait()
{
    // The owner works off tasks too, so the list also empties with no workers.
    work_off(-1);
    const int64_t start_us = UTL_monotonic_us();
    wait_units(tasks_done, tasks_pending);
    tasks_pending = 0;
    // Not a number counts as set.
    if (!(s_wait_workers.value == 0.0f))
    {
        // When this wait is skipped, the count stays in workers_pending for the destructor to
        // take.
        wait_units(workers_done, workers_pending);
        workers_pending = 0;
    }
    const int64_t end_us = UTL_monotonic_us();
    // Elapsed microseconds go to seconds: 1500000 us adds 1.5 to the accumulated stat.
    s_thread_sync_wait.value += static_cast<float>(static_cast<int32_t>(end_us - start_us)) / 1000000.0f;
}
