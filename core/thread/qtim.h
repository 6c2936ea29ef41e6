#pragma once

#include <atomic>
#include <cstdint>

// The frame clock: the program's one clock. The main thread advances it once a frame (xtim_update, from
// the shell's post-event procedure); everything else only reads it. It keeps the real time since the first
// frame, a smoothed frame time and frame period, per-frame tick flags, the click timing of `mnw`, the
// pulsing highlight level and a simulated date and time of day.
//
// Threads: every field is written and read on the main thread only, except `elapsed`, which is atomic so
// that worker threads may read it while the main thread writes it.

// What the clock needs of the layers above it; the shell installs them at start-up. A null slot stands
// in as its comment says.
struct xtim_hooks
{
    // The number of GL windows open; null counts one.
    int (*gl_window_count)();
    // Drops the keyboard focus of the legacy widgets (on every press); null does nothing.
    void (*unfocus_any)();
    // Applies the frame's pulse level `v` (0.6 to 1) to the highlight colours and the caret blink; null
    // does nothing.
    void (*pulse)(float v);
    // The double-click interval in seconds (the window layer's); null gives 0.25.
    float (*double_click_time)();
};

// Installs `hooks`, which must live until replaced; null removes them. Main thread.
void xtim_set_hooks(const xtim_hooks* hooks);

// The source of the clock's microsecond counts: by default the monotonic clock (CLOCK_MONOTONIC), which
// never jumps when the wall clock is set. Tests install their own source; null puts the default back.
// Main thread, before the first update or between updates.
void xtim_set_microsecond_source(int64_t (*source)());

// The periods of the tick flags in seconds: ticks[1 + i] (simulated time) and ticks[10 + i] (real time).
constexpr int XTIM_TICK_PERIODS = 9;
extern const float xtim_tick_period[XTIM_TICK_PERIODS];

class xtim_class
{
public:
    float sim_rate = 1.0f;     // simulation speed; below 0.1 the simulation counts as frozen
    float frame_time = 0.02f;  // smoothed frame time in seconds
    float frame_period = 0.0f; // smoothed real time between updates in seconds (the wizard's pacing)
    float sim_step = 0.02f;    // simulated seconds that pass in this frame
    float swap_time = 0.0f;    // seconds spent in buffer swaps since the last real 1 s tick
    // Real seconds since the first update; 0 before it. Any thread may read it.
    std::atomic<float> elapsed{0.0f};
    float sim_elapsed = 0.0f;    // simulated seconds since start (sum of `sim_step`)
    float local_time = 82800.0f; // simulated local time of day in seconds (23:00)
    float zulu_time = 57600.0f;  // simulated UTC time of day in seconds; each update sets `local_time`
    int use_real_time = 0;       // follow the computer's real UTC clock
    float tz_offset = 0.0f;      // hours added to the longitude's time zone
    float day_of_year = 90.0f;   // simulated day of the year, 0 = 1 January
    int hour_timer_on = 0;       // run `hour_timer`
    float hour_timer = 0.0f;     // seconds, wrapping within one hour
    // Tick flags of this frame: [0] every frame; [1] to [9] simulated time, [10] to [18] real time, with
    // the periods of xtim_tick_period.
    int ticks[1 + 2 * XTIM_TICK_PERIODS] = {};
    bool pause_enabled = false; // a frozen clock counts as paused, and thaw leaves it frozen

    // Written by the update, read by nothing in this program.
    int frame_count = 0;
    int real_year = 0, real_month = 0, real_day = 0; // local date: year - 100, month 1 to 12, day 1 to 31

    // The frame update. Main thread, once a frame; allocates nothing and reads the clock once.
    void xtim_update();

    // Sets `elapsed` to 0 and counts the following updates from now. Main thread.
    void restart();

    // The source's microsecond count since its first call. Main thread.
    static int64_t microsecs();

    // h = the whole hours of t, m = the whole minutes of t minus 60 h, s = t - 3600 h - 60 m.
    static void xtim_hrs_min_sec(float t, float* h, float* m, float* s);

    bool is_frozen() const { return sim_rate < 0.1f; }
    void freeze();
    void thaw();
    bool is_paused() const { return pause_enabled && is_frozen(); }

    // With `set`: the deadline of `index` (0 or 1) becomes `sim_elapsed` + duration; returns false.
    // Without: whether that deadline lies after `sim_elapsed`.
    bool turned_off(int index, int set, float duration);

    // Month (0 = January) and day (from 1) of the whole part of `day_of_year`, or of a given day; the
    // months have 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 days.
    void current_month_day(int* month, int* day) const;
    static void calculate_month_day(int day_of_year, int* month, int* day);

    float zulu_from_locl(float) const { return zulu_time; }
    float locl_from_zulu(float) const { return local_time; }

    // longitude / 15 + `tz_offset`, rounded half away from zero.
    int get_time_zone_hrs_offset_from_gmt(float, float longitude) const;

    // From the computer's UTC date and time.
    static int real_days_since_jan_1();
    static float real_time_zulu_secs_since_midnight();

private:
    void update_frame_times(float now);
    void update_ticks(float now);
    void update_clicks(float now);
    void update_activity(float now);
    void update_simulated_time();
    void update_real_date();
    void follow_real_time();
    void change_day();

    bool m_started = false;
    double m_start_time = 0;  // seconds of the source at the first update (or restart)
    float m_last_time_FM = 0; // `elapsed` at the previous update, per use
    float m_last_time_UI = 0;
    float m_last_time_GL = 0;
    float m_sim_tick_time[XTIM_TICK_PERIODS] = {};  // time of the last tick per period
    float m_real_tick_time[XTIM_TICK_PERIODS] = {}; //
    float m_dclick_time = -1;                       // taken once; below 0 until then
    float m_mx = 999, m_my = 999;                   // pointer position at the previous update
    bool m_have_prev_locl = false;
    float m_prev_locl_time = 0;
    float m_flash_stop_time[2] = {};
};

extern xtim_class xtim;
