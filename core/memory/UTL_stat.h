#pragma once

#include <cstdint>
#include <set>
#include <string>

// Diagnostic hooks that the rest of the program registers with or calls at fixed points. None of them
// writes files, logs or talks to anything outside the process.

// The kind of a statistic; the registry is keyed by it. 1 and 3 are not used.
enum UTL_stat_type
{
    STAT_CURRENT = 0,     // current totals and counts
    STAT_PER_FRAME = 2,   // per-frame counts
    STAT_ACCUMULATED = 4, // accumulated amounts
    STAT_SETTING = 5      // tunable settings read by the code, with their defaults
};

// A named statistic or tunable value. Statistics are global objects built by static initialisers;
// those built before init_stats wait in a list and are registered by it, later ones are registered at
// once. A statistic is never unregistered, so it must live until the process ends. The registry is built
// on the main thread (static initialisation and start-up); values are plain numbers read and written
// by whichever thread uses them.
class UTL_stat
{
public:
    // Reports its own `value`, which starts at `initial`.
    UTL_stat(const char* name, UTL_stat_type type, float initial);
    // Reports an outside int or float; `value` is left as it is (0 for a global).
    UTL_stat(int* p, const char* name, UTL_stat_type type);
    UTL_stat(float* p, const char* name, UTL_stat_type type);
    ~UTL_stat() {}

    UTL_stat(const UTL_stat&) = delete;
    UTL_stat& operator=(const UTL_stat&) = delete;

    // Adds the statistic to the set of its kind; a second call has no further effect.
    void publish();

    // Registers every waiting statistic, newest first; from then on new statistics register at once.
    // Called once by start-up on the main thread.
    static void init_stats();

    // Sets `value` to 0 in every statistic registered under `type`; never touches an outside variable.
    static void reset_stats(UTL_stat_type type);

    // The statistics registered under `type` so far (a copy).
    static std::set<UTL_stat*> registered(UTL_stat_type type);

    float value = 0.0f;
    UTL_stat_type type;
    UTL_stat* next_waiting = nullptr;
    float* float_ptr;
    int* int_ptr;
    const char* name; // not owned

private:
    void enlist();
};

// A statistic that measures elapsed time on the monotonic clock: `value` accumulates the seconds of
// every measured interval. Intervals are expected to stay below 2^31 microseconds (about 35.8 minutes).
class UTL_timer_stat : public UTL_stat
{
public:
    UTL_timer_stat(const char* stat_name, UTL_stat_type stat_type) : UTL_stat(stat_name, stat_type, 0.0f) {}

    void start();
    // Ends the current interval and starts the next one.
    void stop();

    float last_seconds = 0.0f;
    int64_t start_us = 0;
};

// Test seam: replaces the clock that timer statistics read; null restores the monotonic clock
// (UTL_monotonic_us, core/types/UTL_clock.h).
void UTL_stat_set_clock(int64_t (*now_us)());

// A named debug command, registered by a static initialiser. Ids are handed out from 1 in construction
// order. The list is built on the main thread and never shrinks.
class UTL_remote_cmd
{
public:
    UTL_remote_cmd(const char* cmd_name, void (*cmd_fn)());
    ~UTL_remote_cmd() {}

    UTL_remote_cmd(const UTL_remote_cmd&) = delete;
    UTL_remote_cmd& operator=(const UTL_remote_cmd&) = delete;

    // Marks the commands initialised; nothing else on this platform. Called once by start-up.
    static void init_remote_cmds();
    // Does nothing on this platform.
    void publish();
    // Runs the newest command whose id is `cmd_id`; does nothing when there is none. `context` is unused.
    static void invoke(void* context, int cmd_id);

    UTL_remote_cmd* next;
    void (*fn)();
    const char* name; // not owned
    int id;

    static UTL_remote_cmd* cmd_list; // newest first
    static int free_id;
};

// Crash-report hooks: nothing to do on this platform except the two switches read from the command line
// (core/types/UTL_options.h).
void finish_report(const std::string& first, const std::string& second, std::string& out);
void UTL_crash_report_init();
void UTL_crash_report_minidump();
void UTL_crash_report_show_modal_crash_win(const std::string& report, const std::string& dump);
// True when "--no_crash_reporter" was given.
bool IsBreakpadDisabled();
// True when "--report_crash" or "--send_report" was given: the program then runs as crash reporter.
bool IsSimACrashReporter();

// Profiler hooks: nothing on this platform.
void UTL_profiler_init();
void UTL_profiler_start(const char* name);
void UTL_profiler_stop();
