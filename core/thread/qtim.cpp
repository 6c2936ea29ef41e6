/*
 * Advances the program-wide clock once a frame. xtim_update reads the microsecond source once,
 * then runs its steps in a fixed order: smoothed frame times, tick flags, click states, pointer
 * activity, simulated time, real date, optional pull toward real UTC, and finally day stepping at
 * midnight. The hooks and the microsecond source are file-level state set from outside. Times are
 * float seconds since the first update.
 */
#include "core/thread/qtim.h"

#include "core/types/UTL_clock.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <cmath>
#include <ctime>

xtim_class xtim;

const float xtim_tick_period[XTIM_TICK_PERIODS] = {10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.2f, 0.1f, 0.05f, 0.025f};

static const float SECONDS_PER_DAY = 86400.0f;
static const float SECONDS_PER_HOUR = 3600.0f;
static const int DAYS_PER_YEAR = 365;
static const int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Frame times are limited to 1/999.9 ... 1/19.9 s, so one long frame never throws the smoothing far off.
static const float MIN_FRAME_TIME = 1.0f / 999.9f;
static const float MAX_FRAME_TIME = 1.0f / 19.9f;
// Times of day that mark a day change: just before and just after midnight.
static const float LATE_EVENING = 86160.0f;
// 86160 s is 23:56 and 240 s is 00:04.
static const float EARLY_MORNING = 240.0f;

static const xtim_hooks* s_hooks = nullptr;
static int64_t (*s_source)() = UTL_monotonic_us;
static int64_t s_source_origin = 0;
// While false, the next microsecs() call takes its reading as the origin, so the first count is 0.
static bool s_source_read = false;

void xtim_set_hooks(const xtim_hooks* hooks)
{
    s_hooks = hooks;
}

void xtim_set_microsecond_source(int64_t (*source)())
{
    s_source = source ? source : UTL_monotonic_us;
    // The next reading becomes the new origin.
    s_source_read = false;
}

int64_t xtim_class::microsecs()
{
    const int64_t now = s_source();
    if (!s_source_read)
    {
        s_source_origin = now;
        s_source_read = true;
    }
    return now - s_source_origin;
}

static float clamp_frame_time(float dt)
{
    // For example, 0.5 s becomes 1/19.9 ≈ 0.0503 s and 0 becomes 0.001 s.
    return std::fmin(std::fmax(dt, MIN_FRAME_TIME), MAX_FRAME_TIME);
}

// Brings v into 0 ... range by adding or subtracting range as often as needed.
static float wrap_into(float v, float range)
{
    while (v < 0)
        v += range;
    // The test is strictly greater, so exactly `range` stays as it is; for example, 86500 in 86400
    // gives 100.
    while (v > range)
        v -= range;
    return v;
}

void xtim_class::restart()
{
    m_start_time = static_cast<double>(microsecs()) / 1e6;
    m_started = true;
    elapsed.store(0.0f);
}

void xtim_class::xtim_update()
{
    const double seconds = static_cast<double>(microsecs()) / 1e6;
    // The first update takes its own reading as the start, so `elapsed` begins at 0.
    if (!m_started)
    {
        m_start_time = seconds;
        m_started = true;
    }
    const float now = static_cast<float>(seconds - m_start_time);
    elapsed.store(now);
    ++frame_count;

    update_frame_times(now);
    // Smoothing weight is 1/8 and unclamped; for example, a period of 0.02 s and a gap of 0.1 s
    // give 0.03 s.
    frame_period = 0.875f * frame_period + 0.125f * (now - m_last_time_GL);
    m_last_time_GL = now;
    update_ticks(now);
    // Index 10 + 3 is the real-time flag with period xtim_tick_period[3], 1 s.
    if (ticks[10 + 3])
        swap_time = 0;
    update_clicks(now);
    update_activity(now);
    if (s_hooks && s_hooks->pulse)
        s_hooks->pulse(0.8f + 0.2f * std::sin(15.0f * now));
    // Simulated time advances first, follow_real_time may then overwrite local_time, and
    // change_day runs last so that it sees the final zulu_time.
    update_simulated_time();
    update_real_date();
    if (!is_frozen() && use_real_time)
        follow_real_time();
    change_day();
}

void xtim_class::update_frame_times(float now)
{
    const int window = wins.current_id();
    const int gl_windows = s_hooks && s_hooks->gl_window_count ? s_hooks->gl_window_count() : 1;
    if (window == WIN_MAIN || gl_windows == 2)
    {
        // For example, 0.02 s smoothed with a 0.04 s frame gives 0.025 s.
        frame_time = 0.75f * frame_time + 0.25f * clamp_frame_time(now - m_last_time_FM);
        m_last_time_FM = now;
        sim_step = frame_time * sim_rate;
        // When frozen, the step stays unclamped, so a rate of 0 gives a step of 0 rather than
        // 0.001.
        if (!is_frozen())
            sim_step = clamp_frame_time(sim_step);
        m_last_time_UI = now;
    }
    else if (window >= WIN_MODAL_FIRST && window <= WIN_MODAL_LAST)
    {
        // In modal windows only the stamps move; frame_time and sim_step keep their last values.
        m_last_time_FM = now;
        m_last_time_UI = now;
    }
    else
    {
        m_last_time_FM = now;
        // Other windows use the raw clamped gap, unsmoothed, and ignore sim_rate.
        frame_time = sim_step = clamp_frame_time(now - m_last_time_UI);
        m_last_time_UI = now;
    }
}

// A tick's period runs from the frame in which it was last set, so ticks drift with the frame timing.
static void tick(int* flag, float* last, float now, float period)
{
    *flag = std::fabs(now - *last) > period ? 1 : 0;
    // fabs also fires the tick on a backward jump; missed periods never catch up. For example,
    // with period 0.5, last 1.0 and now 1.6, the tick fires once and last becomes 1.6.
    if (*flag)
        *last = now;
}

void xtim_class::update_ticks(float now)
{
    ticks[0] = 1;
    for (int i = 0; i < XTIM_TICK_PERIODS; ++i)
        tick(&ticks[1 + i], &m_sim_tick_time[i], sim_elapsed, xtim_tick_period[i]);
    for (int i = 0; i < XTIM_TICK_PERIODS; ++i)
        tick(&ticks[1 + XTIM_TICK_PERIODS + i], &m_real_tick_time[i], now, xtim_tick_period[i]);
}

// A press and a release in the same frame are one click: the press is taken first, so that the release
// is measured from it (a quick click) rather than from the press before.
void xtim_class::update_clicks(float now)
{
    if (m_dclick_time < 0)
        m_dclick_time = s_hooks && s_hooks->double_click_time ? s_hooks->double_click_time() : 0.25f;
    const double t = now;
    for (int b = 0; b < 2; ++b)
    {
        mnw.held_quarter[b] = mnw.held[b] && t > mnw.press_time[b] + 0.25 ? 1 : 0;
        mnw.held_second[b] = mnw.held[b] && t > mnw.press_time[b] + 1.0 ? 1 : 0;
        // Compared with the previous press before press_time is overwritten; for example, a press
        // at 10.0, an interval of 0.25 and a new press at 10.2 give a double click.
        mnw.double_click[b] = mnw.clicked[b] && mnw.press_time[b] + m_dclick_time > t ? 1 : 0;
        if (mnw.clicked[b])
        {
            mnw.activity_time = now;
            mnw.held[b] = 1;
            mnw.press_time[b] = now;
            if (s_hooks && s_hooks->unfocus_any)
                s_hooks->unfocus_any();
        }
        mnw.quick_click[b] = mnw.released[b] && mnw.press_time[b] + 0.25 > t ? 1 : 0;
        if (mnw.released[b])
        {
            mnw.held[b] = 0;
            mnw.held_quarter[b] = 0;
        }
    }
}

void xtim_class::update_activity(float now)
{
    // `m_mx` starts at 999, so the first update normally counts as activity.
    if (std::fabs(mnw.mouse_x - m_mx) > 0.5f || std::fabs(mnw.mouse_y - m_my) > 0.5f)
        mnw.activity_time = now;
    m_mx = mnw.mouse_x;
    m_my = mnw.mouse_y;
}

void xtim_class::update_simulated_time()
{
    sim_elapsed += sim_step;
    local_time = wrap_into(local_time + sim_step, SECONDS_PER_DAY);
    zulu_time = local_time;
    if (hour_timer_on)
        hour_timer = wrap_into(hour_timer + sim_step, SECONDS_PER_HOUR);
}

void xtim_class::update_real_date()
{
    const time_t now = std::time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return;
    real_year = local.tm_year - 100;
    real_month = local.tm_mon + 1;
    real_day = local.tm_mday;
}

void xtim_class::follow_real_time()
{
    const float real = real_time_zulu_secs_since_midnight();
    // More than 2 s off jumps straight to real time; otherwise it blends with weight sim_step. For
    // example, 100 toward 101 with a step of 0.02 gives 100.02.
    if (std::fabs(real - local_time) > 2.0f)
        local_time = real;
    else
        local_time = (1.0f - sim_step) * local_time + sim_step * real;
    zulu_time = local_time;
    // The day is taken from the real UTC date on every frame.
    day_of_year = static_cast<float>(real_days_since_jan_1());
    if (zulu_time > SECONDS_PER_DAY)
    {
        zulu_time -= SECONDS_PER_DAY;
        day_of_year += 1;
    }
    else if (zulu_time < 0)
    {
        zulu_time += SECONDS_PER_DAY;
        day_of_year -= 1;
    }
}

// The day wraps at 365, like the month lengths and the real date.
static float wrap_day(float day)
{
    // For example, 365 becomes 0 and -1 becomes 364.
    if (day < 0)
        day += DAYS_PER_YEAR;
    if (day > DAYS_PER_YEAR - 1)
        day -= DAYS_PER_YEAR;
    return day;
}

void xtim_class::change_day()
{
    if (!m_have_prev_locl)
    {
        m_prev_locl_time = zulu_time;
        m_have_prev_locl = true;
    }
    // Steps a whole day across midnight; for example, a previous time of 86390, a current time of
    // 5 and a day of 89.7 give day 90.
    if (m_prev_locl_time > LATE_EVENING && zulu_time < EARLY_MORNING)
        day_of_year = wrap_day(std::floor(day_of_year) + 1);
    else if (m_prev_locl_time < EARLY_MORNING && zulu_time > LATE_EVENING)
        day_of_year = wrap_day(std::floor(day_of_year) - 1);
    m_prev_locl_time = zulu_time;
}

void xtim_class::xtim_hrs_min_sec(float t, float* h, float* m, float* s)
{
    const double time = t;
    // trunc rounds toward zero; for example, 3725 gives 1 h, 2 min and 5 s, and a negative t gives
    // negative parts.
    const double hours = std::trunc(time / 3600.0);
    const double minutes = std::trunc(time / 60.0) - 60.0 * hours;
    *h = static_cast<float>(hours);
    *m = static_cast<float>(minutes);
    *s = static_cast<float>(time - 3600.0 * hours - 60.0 * minutes);
}

void xtim_class::freeze()
{
    sim_rate = 0;
    sim_step = 0;
}

void xtim_class::thaw()
{
    // Since freeze always leaves the clock frozen, with pause_enabled set thaw does nothing.
    if (pause_enabled && is_frozen())
        return;
    sim_rate = 1.0f;
    sim_step = 1.0f;
}

bool xtim_class::turned_off(int index, int set, float duration)
{
    if (set)
    {
        // The deadline is in simulated time, so it does not expire while the clock is frozen.
        m_flash_stop_time[index] = sim_elapsed + duration;
        return false;
    }
    return m_flash_stop_time[index] > sim_elapsed;
}

void xtim_class::calculate_month_day(int day_of_year, int* month, int* day)
{
    int month_index = 0;
    // For example, day 59 gives March 1; month_index stops at 11, so day 400 gives December 67.
    while (month_index < 11 && day_of_year >= MONTH_DAYS[month_index])
        day_of_year -= MONTH_DAYS[month_index++];
    *month = month_index;
    *day = day_of_year + 1;
}

void xtim_class::current_month_day(int* month, int* day) const
{
    // The fraction of the day is dropped.
    calculate_month_day(static_cast<int>(day_of_year), month, day);
}

int xtim_class::get_time_zone_hrs_offset_from_gmt(float, float longitude) const
{
    // The first parameter is ignored; longitude -7.5 gives -1.
    return static_cast<int>(std::round(longitude / 15.0f + tz_offset));
}

int xtim_class::real_days_since_jan_1()
{
    const time_t now = std::time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    // There are no leap days; March 1 counts 59.
    int days = utc.tm_mday - 1;
    for (int month = 0; month < utc.tm_mon && month < 12; ++month)
        days += MONTH_DAYS[month];
    return days;
}

float xtim_class::real_time_zulu_secs_since_midnight()
{
    const time_t now = std::time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    // Whole seconds only.
    return static_cast<float>(utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
}
