/*
 * Runs the frame loop's repeating timers and one-shot deferred actions from global lists.
 * `timers_per_frame` fires due timers from a copy of the running set. Timers may therefore start,
 * stop or destroy themselves and each other during the pass. `s_destroyed_in_pass` is set only
 * during a firing pass, and lets a timer's destructor tell the pass not to touch it again.
 */
#include "core/GUI/GUI_timer.h"

#include "core/thread/qtim.h"

#include <cstddef>
#include <vector>

static std::set<gui_timer*>* s_running = nullptr;
static std::vector<gui_defer*> sDeferred;
// While a firing pass runs: the timers destroyed during it, so that the pass never writes to one.
static std::set<gui_timer*>* s_destroyed_in_pass = nullptr;

static float frame_now()
{
    return xtim.elapsed.load();
}

std::set<gui_timer*>& get_timer_list()
{
    if (!s_running)
        s_running = new std::set<gui_timer*>;
    return *s_running;
}

gui_timer::gui_timer(float seconds) : interval(seconds) {}

gui_timer::~gui_timer()
{
    timer_stop();
    if (s_destroyed_in_pass)
        s_destroyed_in_pass->insert(this);
}

void gui_timer::timer_start()
{
    // `insert` reports whether the timer was new, so starting a running timer does not reset its
    // count.
    if (get_timer_list().insert(this).second)
        last_fire_time = frame_now();
}

void gui_timer::timer_stop()
{
    if (s_running)
        s_running->erase(this);
}

bool gui_timer::timer_running() const
{
    return s_running && s_running->count(const_cast<gui_timer*>(this)) != 0;
}

void gui_timer::timers_per_frame()
{
    if (!s_running)
    {
        // The first call only creates the empty set, since no timer can be running yet.
        get_timer_list();
        return;
    }
    std::vector<gui_timer*> snapshot(s_running->begin(), s_running->end());
    std::set<gui_timer*> destroyed;
    s_destroyed_in_pass = &destroyed;
    float now = frame_now();
    for (gui_timer* timer : snapshot)
    {
        // A timer stopped earlier in this pass is no longer in the set and is skipped, even though
        // the snapshot still lists it.
        if (destroyed.count(timer) || !s_running->count(timer))
            continue;
        if (now < timer->last_fire_time + timer->interval)
            continue;
        timer->timer_fired();
        if (!destroyed.count(timer))
            timer->last_fire_time += timer->interval;
    }
    s_destroyed_in_pass = nullptr;
}

gui_defer::gui_defer()
{
    sDeferred.push_back(this);
}

void gui_defer::do_all_deferred_work()
{
    // Indexed, because actions may append to the list while it is walked.
    for (std::size_t i = 0; i < sDeferred.size(); ++i)
    {
        gui_defer* action = sDeferred[i];
        action->do_deferred_work();
        // Each action is deleted right after it runs, and the list is cleared only after the walk
        // has finished.
        delete action;
    }
    sDeferred.clear();
}
