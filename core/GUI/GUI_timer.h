#pragma once

#include <set>

// Frame-driven repeating timers and one-shot deferred actions of the toolkit's frame loop. Time is the
// frame clock's elapsed real time (`xtim.elapsed`), in seconds. Main thread only; the running-timer set
// and the deferred list are unlocked globals.

// A mixin: the owning class implements `timer_fired`. A running timer fires at most once per
// `timers_per_frame`, and each firing advances `last_fire_time` by exactly one interval, so a timer that
// fell behind catches up one firing per frame.
class gui_timer
{
public:
    explicit gui_timer(float interval);
    gui_timer(const gui_timer&) = delete;
    gui_timer& operator=(const gui_timer&) = delete;
    // Leaves the running set. A timer may be destroyed by any handler, its own included.
    virtual ~gui_timer();

    virtual void timer_fired() = 0;

    // A running timer keeps its `last_fire_time`.
    void set_interval(float seconds) { interval = seconds; }
    // Starts counting from now; a running timer keeps its start.
    void timer_start();
    void timer_stop();
    bool timer_running() const;

    // Fires the due timers of a snapshot of the running set, in address order; a timer stopped earlier in
    // the pass is skipped and one started during it waits for the next pass.
    static void timers_per_frame();

    float interval;
    float last_fire_time = 0;
};

// The running timers, ordered by address; made empty on first use and never freed.
std::set<gui_timer*>& get_timer_list();

// A one-shot action: constructed with `new`, it enqueues itself and belongs to the queue, which runs and
// deletes it at the next `do_all_deferred_work`. Its creator must not delete it.
class gui_defer
{
public:
    gui_defer();
    gui_defer(const gui_defer&) = delete;
    gui_defer& operator=(const gui_defer&) = delete;
    virtual ~gui_defer() = default;

    virtual void do_deferred_work() = 0;

    // Runs every queued action in order of construction and deletes it; actions queued meanwhile run in
    // the same pass. The queue is empty afterwards.
    static void do_all_deferred_work();
};
