#pragma once

#include "core/installer/UTL_fifo.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_clock.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Helpers of every UTL_fifo_processor, whatever its item types (UTL_fifo_processor.cpp).

// The line a stage prints when it is destroyed:
// "<name>: <a>% wait input, <b>% work, <c>% wait output.\n", each share of the three totals' sum, in
// single precision with one decimal. All three shares show as 0.0 when the sum is 0.
std::string UTL_fifo_timing_line(const std::string& name, int32_t ms_wait_input, int32_t ms_work,
                                 int32_t ms_wait_output);

// The penalty box of one stage: `in_box` is 0 when free, 1 while a worker is parked, and 2 for the
// moment in which a worker has claimed the box but not yet started to wait. At most one worker parks.
//
// Parks the calling worker for `seconds` (scaled by g_ins_timing) unless another worker of the stage
// is parked, in which case it returns at once. Wake-ups left over from an earlier pause are discarded
// first, so a late wake-up never cuts a later pause short. A set `stopping` skips the wait.
void UTL_fifo_penalty_park(UTL_semaphore* sem, std::atomic<int32_t>& in_box,
                           const std::atomic<int32_t>& stopping, float seconds);

// Wakes the parked worker, if any, and returns once it has left the box.
void UTL_fifo_penalty_abort(UTL_semaphore* sem, std::atomic<int32_t>& in_box);

// One stage of a pipeline: `worker_count` threads that each read an item from the input queue, hand it
// to process() and write what it produced to the output queue. In and Out are pointers to pipeline
// records; process() consumes its input and always produces exactly one output, so ownership follows
// the queues (UTL_fifo.h).
//
// The item equal to `halt_item` stops the one worker that reads it. Items queued behind the halt
// items are never read. Shutdown is always such an item, never a sleep or a cancellation.
//
// process() may answer with a penalty in seconds: the worker then parks in the stage's penalty box
// after it has written its result, until the time is up or abort_penalty_box() wakes it. Only one
// worker of a stage parks at a time; another that earns a penalty meanwhile goes on at once.
//
// Threads: the workers call process() and cleanup(); process() runs on several threads at once when
// the stage has several workers. send_halt(), is_in_penalty_box_now(), abort_penalty_box() and the
// destructor belong to the owner's thread.
//
// Lifetime: the workers start inside the constructor, so the owner queues nothing until the whole
// derived stage exists. The destructor is not virtual; the owner destroys a stage through its concrete
// type. Every derived stage calls join_workers() first thing in its own destructor, so that no worker
// runs process() or cleanup() on a half-destroyed object. Joining waits for each worker to finish its
// item and read a halt item: before destroying a stage the owner makes sure its workers can get rid
// of their outputs (drain the output queue). The queues belong to the owner and outlive the stage.
template <typename In, typename Out> class UTL_fifo_processor
{
public:
    // Stores the fields, creates the penalty box and starts the workers one after the other (none when
    // `worker_count` is 0 or less). A worker that cannot be started raises a fatal alert (UTL_thread.h)
    // and is left out.
    UTL_fifo_processor(int worker_count, UTL_atomic_fifo<In>* in_fifo, UTL_atomic_fifo<Out>* out_fifo,
                       const In& halt_item, const std::string& name);

    // Halts and joins the workers if join_workers() has not, destroys the penalty box and prints the
    // timing line to standard output.
    ~UTL_fifo_processor();

    UTL_fifo_processor(const UTL_fifo_processor&) = delete;
    UTL_fifo_processor& operator=(const UTL_fifo_processor&) = delete;

    // Queues one halt item per worker into the input queue, waiting for room as long as needed. A
    // second call does nothing.
    void send_halt();

    // True while a worker of the stage is parked in the penalty box.
    bool is_in_penalty_box_now() const { return in_penalty_box.load() == 1; }

    // Ends a pause at once and returns after the worker has left the box; returns at once when no
    // worker is parked.
    void abort_penalty_box() { UTL_fifo_penalty_abort(penalty_sem, in_penalty_box); }

protected:
    // Consumes `item` (frees it or moves its parts into the output), stores exactly one output item in
    // `out`, and returns the penalty in seconds: 0 for none, a positive value to park this worker.
    // Never fails: a failure becomes an error record inside the output item.
    virtual float process(const In& item, Out& out) = 0;

    // Runs once on each worker thread after it has left its loop.
    virtual void cleanup() {}

    // Wakes a parked worker, halts the workers unless send_halt() did, and joins them in the order
    // they were started. Idempotent; derived destructors call it first.
    void join_workers();

    // The worker loop; the same for every stage.
    void fifo_processor_worker();

    std::string name;
    UTL_atomic_fifo<In>* in_fifo;
    UTL_atomic_fifo<Out>* out_fifo;
    In halt_item;
    std::vector<std::pair<unsigned long, unsigned long>> threads;
    bool halted = false;
    UTL_semaphore* penalty_sem = nullptr;
    std::atomic<int32_t> in_penalty_box{0};
    // Whole milliseconds, added by each worker once as it ends.
    std::atomic<int32_t> ms_wait_input{0};
    std::atomic<int32_t> ms_wait_output{0};
    std::atomic<int32_t> ms_work{0};

private:
    static void* fifo_processor_worker_cb(void* stage);

    // Set when tear-down begins, so that a worker about to park does not start a pause nobody would end.
    std::atomic<int32_t> m_stopping{0};
    bool m_joined = false;
};

template <typename In, typename Out>
UTL_fifo_processor<In, Out>::UTL_fifo_processor(int worker_count, UTL_atomic_fifo<In>* input,
                                                UTL_atomic_fifo<Out>* output, const In& halt,
                                                const std::string& stage_name)
    : name(stage_name), in_fifo(input), out_fifo(output), halt_item(halt)
{
    UTL_semaphore_create(&penalty_sem, 0);
    for (int i = 0; i < worker_count; ++i)
    {
        unsigned long handle = 0;
        unsigned long id = 0;
        UTL_thread_create(fifo_processor_worker_cb, this, &handle, &id, &id);
        if (handle != 0)
            threads.emplace_back(handle, id);
    }
}

template <typename In, typename Out> UTL_fifo_processor<In, Out>::~UTL_fifo_processor()
{
    join_workers();
    UTL_semaphore_destroy(penalty_sem);
    const std::string line =
        UTL_fifo_timing_line(name, ms_wait_input.load(), ms_work.load(), ms_wait_output.load());
    fputs(line.c_str(), stdout);
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::send_halt()
{
    if (halted)
        return;
    for (size_t i = 0; i < threads.size(); ++i)
        in_fifo->write(halt_item, -1);
    halted = true;
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::join_workers()
{
    if (m_joined)
        return;
    m_stopping.store(1);
    abort_penalty_box();
    send_halt();
    for (auto& [handle, id] : threads)
        UTL_thread_join(&handle, &id);
    m_joined = true;
}

// Called through a plain pointer, never virtually: the worker starts while the derived part of the
// stage is still being built.
template <typename In, typename Out> void* UTL_fifo_processor<In, Out>::fifo_processor_worker_cb(void* stage)
{
    static_cast<UTL_fifo_processor*>(stage)->fifo_processor_worker();
    return nullptr;
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::fifo_processor_worker()
{
    int64_t wait_in = 0;
    int64_t work = 0;
    int64_t wait_out = 0;
    int64_t t_prev = UTL_monotonic_us();
    for (;;)
    {
        In item{};
        in_fifo->read(item, -1);
        const int64_t t_read = UTL_monotonic_us();
        wait_in += t_read - t_prev;
        if (item == halt_item)
            break;
        Out out{};
        const float delay = process(item, out);
        const int64_t t_done = UTL_monotonic_us();
        // The result goes on before any pause, so a parked worker never holds one back.
        out_fifo->write(out, -1);
        t_prev = UTL_monotonic_us();
        if (delay > 0)
            UTL_fifo_penalty_park(penalty_sem, in_penalty_box, m_stopping, delay);
        work += t_done - t_read;
        wait_out += t_prev - t_done;
    }
    ms_wait_input += static_cast<int32_t>(wait_in / 1000);
    ms_wait_output += static_cast<int32_t>(wait_out / 1000);
    ms_work += static_cast<int32_t>(work / 1000);
    cleanup();
}
