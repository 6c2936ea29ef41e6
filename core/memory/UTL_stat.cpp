/*
 * Keeps a registry of named statistics, keyed by kind, and a list of debug commands; constructors
 * of global objects fill both. A statistic built before init_stats is pushed onto an intrusive
 * waiting list through next_waiting. init_stats then moves that list into the registry and sets a
 * flag, so later statistics register directly. Timer statistics read a replaceable microsecond
 * clock. Commands get increasing ids and are run by id. The crash-report and profiler hooks are
 * empty except for two command-line checks.
 */
#include "core/memory/UTL_stat.h"

#include "core/types/UTL_clock.h"
#include "core/types/UTL_options.h"

#include <map>

// Statistics are built by static initialisers in other files, so the registry is created on first use
// rather than relying on the order in which files are initialised. The waiting list and the flag are
// constant-initialised and therefore ready before any constructor runs.
static std::map<UTL_stat_type, std::set<UTL_stat*>>& all_stats()
{
    // A function-local static is built on first call, so a statistic constructed during another
    // file's static initialisation still finds the map.
    static std::map<UTL_stat_type, std::set<UTL_stat*>> s_all_stats;
    return s_all_stats;
}

static UTL_stat* waiting = nullptr;
static int stat_initialized = 0;

UTL_stat::UTL_stat(const char* stat_name, UTL_stat_type stat_type, float initial)
    : value(initial), type(stat_type), float_ptr(&value), int_ptr(nullptr), name(stat_name)
{
    enlist();
}

UTL_stat::UTL_stat(int* p, const char* stat_name, UTL_stat_type stat_type)
    : type(stat_type), float_ptr(nullptr), int_ptr(p), name(stat_name)
{
    enlist();
}

UTL_stat::UTL_stat(float* p, const char* stat_name, UTL_stat_type stat_type)
    : type(stat_type), float_ptr(p), int_ptr(nullptr), name(stat_name)
{
    enlist();
}

void UTL_stat::enlist()
{
    if (stat_initialized)
    {
        publish();
        return;
    }
    // Pushes onto the head of the list, so init_stats meets the newest statistic first.
    next_waiting = waiting;
    waiting = this;
}

void UTL_stat::publish()
{
    // The set ignores a pointer that is already present, so publishing twice changes nothing.
    all_stats()[type].insert(this);
}

void UTL_stat::init_stats()
{
    for (UTL_stat* stat = waiting; stat != nullptr; stat = stat->next_waiting)
        stat->publish();
    stat_initialized = 1;
}

void UTL_stat::reset_stats(UTL_stat_type stat_type)
{
    // operator[] creates an empty set for a kind with no statistics, so the loop then does
    // nothing.
    for (UTL_stat* stat : all_stats()[stat_type])
        stat->value = 0.0f;
}

std::set<UTL_stat*> UTL_stat::registered(UTL_stat_type stat_type)
{
    // find is used rather than operator[] so that asking about an unused kind adds no entry.
    const auto found = all_stats().find(stat_type);
    return found == all_stats().end() ? std::set<UTL_stat*>() : found->second;
}

static int64_t (*s_clock)() = UTL_monotonic_us;

void UTL_stat_set_clock(int64_t (*now_us)())
{
    // Null falls back to the monotonic clock, so s_clock is never null.
    s_clock = now_us ? now_us : UTL_monotonic_us;
}

void UTL_timer_stat::start()
{
    start_us = s_clock();
}

void UTL_timer_stat::stop()
{
    const int64_t now = s_clock();
    // Example: start 1,000,000 µs and now 1,250,000 µs give 250,000, so last_seconds becomes 0.25
    // and value grows by 0.25.
    const int32_t elapsed_us = static_cast<int32_t>(now - start_us);
    // The stop time becomes the next start, so back-to-back stops measure consecutive intervals
    // without a gap.
    start_us = now;
    last_seconds = static_cast<float>(elapsed_us) / 1000000.0f;
    value += last_seconds;
}

UTL_remote_cmd* UTL_remote_cmd::cmd_list = nullptr;
int UTL_remote_cmd::free_id = 1;
static int inited = 0;

// Ids come from the shared counter in construction order, and each command goes to the head of the
// list.
UTL_remote_cmd::UTL_remote_cmd(const char* cmd_name, void (*cmd_fn)())
    : next(cmd_list), fn(cmd_fn), name(cmd_name), id(free_id++)
{
    cmd_list = this;
}

void UTL_remote_cmd::init_remote_cmds()
{
    inited = 1;
}

void UTL_remote_cmd::publish() {}

void UTL_remote_cmd::invoke(void*, int cmd_id)
{
    // The walk starts at the newest command and stops at the first id that matches.
    for (UTL_remote_cmd* cmd = cmd_list; cmd != nullptr; cmd = cmd->next)
    {
        if (cmd->id == cmd_id)
        {
            cmd->fn();
            return;
        }
    }
}

void finish_report(const std::string&, const std::string&, std::string&) {}

void UTL_crash_report_init() {}

void UTL_crash_report_minidump() {}

void UTL_crash_report_show_modal_crash_win(const std::string&, const std::string&) {}

bool IsBreakpadDisabled()
{
    return UTL_has_option("--no_crash_reporter");
}

bool IsSimACrashReporter()
{
    return UTL_has_option("--report_crash") || UTL_has_option("--send_report");
}

void UTL_profiler_init() {}

void UTL_profiler_start(const char*) {}

void UTL_profiler_stop() {}
