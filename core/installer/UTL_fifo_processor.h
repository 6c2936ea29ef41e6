#pragma once

#include "core/installer/UTL_fifo.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_clock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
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
// Parks the calling worker for `seconds` of penalty, each lasting `ms_per_second` milliseconds, unless
// another worker of the stage is parked, in which case it returns at once. Wake-ups left over from an
// earlier pause are discarded first, so a late wake-up never cuts a later pause short. A set `stopping`
// skips the wait.
void UTL_fifo_penalty_park(UTL_semaphore* sem, std::atomic<int32_t>& in_box,
                           const std::atomic<int32_t>& stopping, float seconds, int ms_per_second);

// Wakes the parked worker, if any, and returns once it has left the box.
void UTL_fifo_penalty_abort(UTL_semaphore* sem, std::atomic<int32_t>& in_box);

// The index of the calling worker within its stage, from 0 in the order in which the workers began
// (worker i of a stage with lanes reads lane i); -1 on a thread that is no worker.
int UTL_fifo_worker_index();
void UTL_fifo_set_worker_index(int index);

// How long a worker of a stage with lanes naps when it finds its lane empty right after a batch.
constexpr int UTL_FIFO_NAP_MS = 1;

// The two halves of UTL_fifo_penalty_park, for a worker that goes on with work of its own while its stage
// is paused (the network reader finishes the transfers it has in flight) and ends the pause itself: it
// ends the pause when the time is up or when a unit arrives on `sem` (UTL_fifo_penalty_abort gives one).
// Claiming discards left-over wake-ups and marks the box parked; false, leaving the box alone, when another
// worker holds it. Releasing frees a box that the caller claimed.
bool UTL_fifo_penalty_claim(UTL_semaphore* sem, std::atomic<int32_t>& in_box);
void UTL_fifo_penalty_release(std::atomic<int32_t>& in_box);

// One stage of a pipeline: `worker_count` threads that each read an item from the input queue, hand it
// to process() and write what it produced to the output queue. In and Out are pointers to pipeline
// records; process() consumes its input and always produces exactly one output, so ownership follows
// the queues (UTL_fifo.h).
//
// The item equal to `halt_item` stops the one worker that reads it. Items queued behind the halt
// items are never read. Shutdown is always such an item, never a sleep or a cancellation.
//
// process() may answer with a penalty in seconds: the worker then parks in the stage's penalty box
// after it has written its result, until the time is up or abort_penalty_box() wakes it. How long a
// second of penalty lasts is the stage's own setting, given at construction. Only one worker of a stage
// parks at a time; another that earns a penalty meanwhile goes on at once.
//
// Lanes and batches: a stage may instead give each worker a lane, the input queue it reads (one queue may
// be the lane of several workers, which then share it), and let it take up to `batch` items at once
// (read_batch: never past a halt item), process them one by one and hand the outputs on together
// (write_batch), so that a busy stage costs its neighbours one wake-up per batch rather than one per item.
// To that end such a worker that finds its lane empty right after a batch naps for UTL_FIFO_NAP_MS before
// it waits to be woken: what its producers queue meanwhile is taken in the next batch without their
// waking it. Penalties of a batch: the worker parks once, after the outputs are passed on, for the
// largest.
//
// Threads: the workers call process() and cleanup(); process() runs on several threads at once when
// the stage has several workers. UTL_fifo_worker_index() tells a worker which one it is. start(),
// send_halt(), join_workers(), is_in_penalty_box_now(), abort_penalty_box() and the destructor belong to the
// owner's thread.
//
// Lifetime: the owner builds the stage, then calls start(); until then no worker runs, and a stage that
// is never started is destroyed without any. The destructor is protected and not virtual: a stage is
// destroyed through its concrete type, never through this base. Every derived stage calls join_workers()
// first thing in its own destructor, so that no worker runs process() or cleanup() on a half-destroyed
// object. Joining waits for each worker to finish its item and read a halt item: before joining a stage
// the owner makes sure its workers can get rid of their outputs (UTL_fifo_drain_and_stop below). The
// queues belong to the owner and outlive the stage.
template <typename In, typename Out> class UTL_fifo_processor
{
public:
    UTL_fifo_processor(const UTL_fifo_processor&) = delete;
    UTL_fifo_processor& operator=(const UTL_fifo_processor&) = delete;

    // Starts the workers one after the other (only the first for a stage that grows on demand). A worker
    // that cannot be started raises a fatal alert (UTL_thread.h) and is left out. Starts nothing on a
    // second call or after send_halt().
    void start();

    // Queues one halt item per started worker into the input queue, waiting for room as long as needed.
    // A second call does nothing.
    void send_halt();

    // Wakes a parked worker, halts the workers unless send_halt() did, and joins them in the order they
    // were started. Idempotent; derived destructors call it first. Afterwards the stage stays readable
    // (its statistics, say) until it is destroyed.
    void join_workers();

    // How many workers have been started so far. Any thread.
    size_t started_workers()
    {
        UTL_lock_guard hold(m_start_lock);
        return threads.size();
    }

    // True while a worker of the stage is parked in the penalty box.
    bool is_in_penalty_box_now() const { return in_penalty_box.load() == 1; }

    // Ends a pause at once and returns after the worker has left the box; returns at once when no
    // worker is parked.
    void abort_penalty_box() { UTL_fifo_penalty_abort(penalty_sem, in_penalty_box); }

protected:
    // Stores the fields and creates the penalty box; starts no worker (start()). `worker_count` of 0
    // or less makes a stage without workers. Each second of penalty parks a worker `penalty_ms_per_second`
    // milliseconds.
    UTL_fifo_processor(int worker_count, UTL_atomic_fifo<In>* in_fifo, UTL_fifo_sink<Out>* out_fifo,
                       const In& halt_item, const std::string& name, int penalty_ms_per_second);

    // A stage with lanes: one worker for each entry of `lanes` (which must not be empty), reading only that
    // queue, up to `batch` items (at least 1) at a time.
    UTL_fifo_processor(const std::vector<UTL_atomic_fifo<In>*>& lanes, size_t batch,
                       UTL_fifo_sink<Out>* out_fifo, const In& halt_item, const std::string& name,
                       int penalty_ms_per_second);

    // Halts and joins the workers if join_workers() has not, destroys the penalty box and prints the
    // timing line to standard output.
    ~UTL_fifo_processor();

    // Consumes `item` (frees it or moves its parts into the output), stores exactly one output item in
    // `out`, and returns the penalty in seconds: 0 for none, a positive value to park this worker.
    // Never fails: a failure becomes an error record inside the output item.
    virtual float process(const In& item, Out& out) = 0;

    // Runs once on each worker thread after it has left its loop.
    virtual void cleanup() {}
    // For a derived constructor of a stage whose workers all read one queue: start() starts one worker,
    // and a worker that finds items waiting in the queue once it has handed on what it took starts one
    // more, until the stage has its count of workers or is halted. A run of a few items then costs the
    // starts of a few threads, not of all of them, and the first item does not wait for them.
    void grow_on_demand() { m_on_demand = true; }

    // The worker loop; the same for every stage but one that keeps several items in progress at once (the
    // network reader), which runs a loop of its own (worker_entry()).
    void fifo_processor_worker();

    // What each worker thread runs, given the stage (as a pointer to this base) as its argument: the loop
    // above unless a stage answers its own. start() asks on the owner's thread, so that a worker calls no
    // virtual function before it has read its first item (the owner may destroy the stage meanwhile).
    using worker_entry_fn = void* (*)(void* stage);
    virtual worker_entry_fn worker_entry() { return &fifo_processor_worker_cb; }

    // True once tear-down has begun: a worker about to pause must not (see UTL_fifo_penalty_claim).
    bool is_stopping() const { return m_stopping.load() != 0; }

    std::string name;
    UTL_atomic_fifo<In>* in_fifo; // the first lane of a stage with lanes
    UTL_fifo_sink<Out>* out_fifo;
    In halt_item;
    // The started workers and whether halt items have gone out: written under m_start_lock, which the
    // workers of a stage that grows on demand take too; the owner reads them freely once it has halted.
    std::vector<std::pair<unsigned long, unsigned long>> threads NIM_GUARDED_BY(m_start_lock);
    bool halted NIM_GUARDED_BY(m_start_lock) = false;
    UTL_semaphore* penalty_sem = nullptr;
    std::atomic<int32_t> in_penalty_box{0};
    // Whole milliseconds, added by each worker once as it ends.
    std::atomic<int32_t> ms_wait_input{0};
    std::atomic<int32_t> ms_wait_output{0};
    std::atomic<int32_t> ms_work{0};

private:
    static void* fifo_processor_worker_cb(void* stage);
    // One worker's loops: an item at a time from the shared queue, or batches from its lane.
    void work_items(UTL_atomic_fifo<In>& input, int64_t& wait_in, int64_t& work, int64_t& wait_out);
    void work_batches(UTL_atomic_fifo<In>& input, int64_t& wait_in, int64_t& work, int64_t& wait_out);
    void start_worker(worker_entry_fn entry) NIM_REQUIRES(m_start_lock);
    // Starts one more worker when the stage grows on demand and items wait in `input`.
    void grow(UTL_atomic_fifo<In>& input);

    const std::vector<UTL_atomic_fifo<In>*> m_lanes; // one shared queue, or one per worker
    const size_t m_batch;                            // 0: items one at a time
    std::atomic<int> m_next_worker{0};
    const int m_worker_count;
    const int m_penalty_ms_per_second;
    UTL_mutex m_start_lock;
    bool m_on_demand = false;
    bool m_started = false;
    // Set when tear-down begins, so that a worker about to park does not start a pause nobody would end.
    std::atomic<int32_t> m_stopping{0};
    bool m_joined = false;
};

template <typename In, typename Out>
UTL_fifo_processor<In, Out>::UTL_fifo_processor(int worker_count, UTL_atomic_fifo<In>* input,
                                                UTL_fifo_sink<Out>* output, const In& halt,
                                                const std::string& stage_name, int penalty_ms_per_second)
    : name(stage_name), in_fifo(input), out_fifo(output), halt_item(halt), m_lanes{input}, m_batch(0),
      m_worker_count(worker_count), m_penalty_ms_per_second(penalty_ms_per_second)
{
    UTL_semaphore_create(&penalty_sem, 0);
}

template <typename In, typename Out>
UTL_fifo_processor<In, Out>::UTL_fifo_processor(const std::vector<UTL_atomic_fifo<In>*>& lanes, size_t batch,
                                                UTL_fifo_sink<Out>* output, const In& halt,
                                                const std::string& stage_name, int penalty_ms_per_second)
    : name(stage_name), in_fifo(lanes.front()), out_fifo(output), halt_item(halt), m_lanes(lanes),
      m_batch(batch < 1 ? 1 : batch), m_worker_count(static_cast<int>(lanes.size())),
      m_penalty_ms_per_second(penalty_ms_per_second)
{
    UTL_semaphore_create(&penalty_sem, 0);
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::start()
{
    UTL_lock_guard hold(m_start_lock);
    if (m_started || halted)
        return;
    m_started = true;
    const worker_entry_fn entry = worker_entry();
    for (int i = 0; i < (m_on_demand ? std::min(m_worker_count, 1) : m_worker_count); ++i)
        start_worker(entry);
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::start_worker(worker_entry_fn entry)
{
    unsigned long handle = 0;
    unsigned long id = 0;
    UTL_thread_create(entry, this, &handle, &id, &id);
    if (handle != 0)
        threads.emplace_back(handle, id);
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::grow(UTL_atomic_fifo<In>& input)
{
    if (!m_on_demand || !input.has_waiting())
        return;
    UTL_lock_guard hold(m_start_lock);
    // The stage's own loop is the entry: a stage that grows on demand runs no loop of its own.
    if (!halted && static_cast<int>(threads.size()) < m_worker_count)
        start_worker(&fifo_processor_worker_cb);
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
    size_t started = 0;
    {
        // From here no worker starts another, so each started one gets its halt item.
        UTL_lock_guard hold(m_start_lock);
        if (halted)
            return;
        halted = true;
        started = threads.size();
    }
    for (size_t i = 0; i < started; ++i)
        m_lanes[i % m_lanes.size()]->write(halt_item, -1);
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::join_workers()
{
    if (m_joined)
        return;
    m_stopping.store(1);
    abort_penalty_box();
    send_halt();
    std::vector<std::pair<unsigned long, unsigned long>> started;
    {
        UTL_lock_guard hold(m_start_lock);
        started = threads;
    }
    for (auto& [handle, id] : started)
        UTL_thread_join(&handle, &id);
    m_joined = true;
}

template <typename In, typename Out> void* UTL_fifo_processor<In, Out>::fifo_processor_worker_cb(void* stage)
{
    static_cast<UTL_fifo_processor*>(stage)->fifo_processor_worker();
    return nullptr;
}

template <typename In, typename Out> void UTL_fifo_processor<In, Out>::fifo_processor_worker()
{
    const int index = m_next_worker++;
    UTL_fifo_set_worker_index(index);
    UTL_atomic_fifo<In>& input = *m_lanes[static_cast<size_t>(index) % m_lanes.size()];
    int64_t wait_in = 0;
    int64_t work = 0;
    int64_t wait_out = 0;
    if (m_batch == 0)
        work_items(input, wait_in, work, wait_out);
    else
        work_batches(input, wait_in, work, wait_out);
    ms_wait_input += static_cast<int32_t>(wait_in / 1000);
    ms_wait_output += static_cast<int32_t>(wait_out / 1000);
    ms_work += static_cast<int32_t>(work / 1000);
    cleanup();
}

template <typename In, typename Out>
void UTL_fifo_processor<In, Out>::work_items(UTL_atomic_fifo<In>& input, int64_t& wait_in, int64_t& work,
                                             int64_t& wait_out)
{
    int64_t t_prev = UTL_monotonic_us();
    for (;;)
    {
        In item{};
        input.read(item, -1);
        const int64_t t_read = UTL_monotonic_us();
        wait_in += t_read - t_prev;
        if (item == halt_item)
            break;
        Out out{};
        const float delay = process(item, out);
        const int64_t t_done = UTL_monotonic_us();
        // The result goes on before any pause, so a parked worker never holds one back.
        out_fifo->write(out, -1);
        grow(input);
        t_prev = UTL_monotonic_us();
        if (delay > 0)
            UTL_fifo_penalty_park(penalty_sem, in_penalty_box, m_stopping, delay, m_penalty_ms_per_second);
        work += t_done - t_read;
        wait_out += t_prev - t_done;
    }
}

template <typename In, typename Out>
void UTL_fifo_processor<In, Out>::work_batches(UTL_atomic_fifo<In>& input, int64_t& wait_in, int64_t& work,
                                               int64_t& wait_out)
{
    std::vector<In> items(m_batch);
    std::vector<Out> outs;
    outs.reserve(m_batch);
    bool halt = false;
    // Only a worker that has just handed on a batch naps: the first item of a run is taken as it comes.
    bool after_batch = false;
    int64_t t_prev = UTL_monotonic_us();
    while (!halt)
    {
        size_t count = input.read_batch(items.data(), m_batch, 0, halt_item);
        if (count == 0 && after_batch)
        {
            UTL_sleep(UTL_FIFO_NAP_MS);
            count = input.read_batch(items.data(), m_batch, 0, halt_item);
        }
        if (count == 0)
            count = input.read_batch(items.data(), m_batch, -1, halt_item);
        const int64_t t_read = UTL_monotonic_us();
        wait_in += t_read - t_prev;
        float delay = 0;
        outs.clear();
        for (size_t i = 0; i < count && !halt; ++i)
        {
            halt = items[i] == halt_item;
            if (halt)
                break;
            Out out{};
            delay = std::max(delay, process(items[i], out));
            outs.push_back(out);
        }
        const int64_t t_done = UTL_monotonic_us();
        out_fifo->write_batch(outs.data(), outs.size());
        after_batch = true;
        if (!halt)
            grow(input);
        t_prev = UTL_monotonic_us();
        if (delay > 0)
            UTL_fifo_penalty_park(penalty_sem, in_penalty_box, m_stopping, delay, m_penalty_ms_per_second);
        work += t_done - t_read;
        wait_out += t_prev - t_done;
    }
}

// ---- Starting and stopping a pipeline ----
//
// The stages of a pipeline are handed over in pipeline order as groups: a std::unique_ptr to one stage
// (null for a stage that this pipeline lacks), or a std::vector of them for stages that read one queue.

// Calls `action` on each stage of the group.
template <typename Stage, typename Action>
void UTL_fifo_for_each_stage(std::unique_ptr<Stage>& stage, Action action)
{
    if (stage)
        action(*stage);
}

template <typename Stage, typename Action>
void UTL_fifo_for_each_stage(std::vector<std::unique_ptr<Stage>>& stages, Action action)
{
    for (std::unique_ptr<Stage>& stage : stages)
        UTL_fifo_for_each_stage(stage, action);
}

// Starts every stage, the groups in the order given. Owner's thread, once every stage is built.
template <typename... Groups> void UTL_fifo_start_stages(Groups&... groups)
{
    (UTL_fifo_for_each_stage(groups, [](auto& stage) { stage.start(); }), ...);
}

// Halts every stage of the group before it joins the first: the stages of a group share their input
// queue, so any of them may read any of the group's halt items.
template <typename Group> void UTL_fifo_halt_and_join_group(Group& group)
{
    UTL_fifo_for_each_stage(group, [](auto& stage) { stage.send_halt(); });
    UTL_fifo_for_each_stage(group, [](auto& stage) { stage.join_workers(); });
}

// Stops a pipeline whose owner knows how many results are still on their way, and hands every result
// left over to `dispose`, which then owns it (and typically logs and frees it). `results` is the queue of
// the results (UTL_atomic_fifo or UTL_unbounded_fifo of Result*):
// 1. takes the `due` results still to come, `early` first (a result the owner has already taken from
//    `results` but not yet counted; null when none), then from `results`, waiting as long as each takes,
//    so that no stage is left waiting for room on a queue;
// 2. halts and joins the stages group by group in pipeline order, each group only once the one before
//    it has ended, so that no item is ever queued behind a halt item;
// 3. hands `dispose` whatever is still in `early` or in `results`.
// The stages are left joined but not destroyed: their owner may still read them, then destroys them
// through their own types. Owner's thread; blocks until the stages have worked off what is on its way.
template <typename Results, typename Result, typename Dispose, typename... Groups>
void UTL_fifo_drain_and_stop(Results& results, Result*& early, int32_t due, Dispose dispose,
                             Groups&... groups)
{
    for (; due > 0; --due)
    {
        Result* result = early;
        early = nullptr;
        if (result == nullptr)
            results.read(result, -1);
        dispose(result);
    }
    (UTL_fifo_halt_and_join_group(groups), ...);
    if (early != nullptr)
        dispose(early);
    early = nullptr;
    Result* left = nullptr;
    while (results.read(left, 0))
        dispose(left);
}
