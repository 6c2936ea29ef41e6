/*
 * Runs owner tasks on a fixed pool of threads fed by the `work` queue and returns each finished
 * task through the `retired` queue. `total_tasks` counts the tasks that are out: enqueueing adds
 * one and collecting a task takes one away. A null pointer in `work` stops one thread.
 */
#include "core/thread/UTL_worker.h"

#include "core/thread/UTL_scope_exit.h"

UTL_worker_threads::UTL_worker_threads(int thread_count, int max_task_count)
    : work(new UTL_message_queue<UTL_work_task*>), retired(new UTL_message_queue<UTL_work_task*>),
      max_tasks(max_task_count), threads(thread_count), thread_ids(thread_count), thread_ids_b(thread_count)
{
    for (int i = 0; i < thread_count; ++i)
        UTL_thread_create(thread_func, this, &threads[i], &thread_ids_b[i], &thread_ids[i]);
}

UTL_worker_threads::~UTL_worker_threads()
{
    // Writes one null per thread; each thread leaves its loop on the first null it reads, so every
    // thread gets one.
    for (size_t i = 0; i < threads.size(); ++i)
        work->write(nullptr);
    for (size_t i = 0; i < threads.size(); ++i)
        UTL_thread_join(&threads[i], &thread_ids[i]);
    // The queues are deleted only after every join, because threads read `work` and write
    // `retired` until they return.
    delete work;
    delete retired;
}

void* UTL_worker_threads::thread_func(void* self)
{
    UTL_worker_threads* owner = static_cast<UTL_worker_threads*>(self);
    UTL_work_task* task = nullptr;
    // The loop ends on a failed read or on the null stop marker.
    while (owner->work->read(task, -1) && task != nullptr)
    {
        // The hand-back is built before run(), so the task goes to `retired` whenever this scope
        // is left.
        UTL_scope_exit hand_back([owner, task] { owner->retired->write(task); });
        task->run();
    }
    return nullptr;
}

void UTL_worker_threads::enqueue_task(UTL_work_task* task)
{
    ++total_tasks;
    work->write(task);
}

UTL_work_task* UTL_worker_threads::check_retired_tasks()
{
    UTL_work_task* task = nullptr;
    // The count drops only for a real task.
    if (!retired->read(task, 0) || task == nullptr)
        return nullptr;
    --total_tasks;
    return task;
}

UTL_work_task* UTL_worker_threads::wait_retired_tasks()
{
    // With nothing out, a blocking read would never return.
    if (total_tasks <= 0)
        return nullptr;
    UTL_work_task* task = nullptr;
    retired->read(task, -1);
    if (task != nullptr)
        --total_tasks;
    return task;
}
