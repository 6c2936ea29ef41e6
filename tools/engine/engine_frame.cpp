/*
 * Keeps a process clock, runs one windowless main-loop frame, and draws a throttled progress line
 * on standard error. engine_progress and engine_progress_end share the last-shown time and shown
 * flag; ending resets both, so the next line prints at once.
 */
#include "tools/engine/engine_frame.h"

#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_runloop.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_clock.h"

#include <unistd.h>

#include <cstdio>

// As many as the installer's frame runs.
static const int TASKS_PER_FRAME = 10;

static double s_clock_start = 0;
// A value of -1 means no line has been timed yet, so the first call always prints.
static double s_last_progress = -1;
static bool s_progress_shown = false;

void engine_clock_start()
{
    s_clock_start = UTL_monotonic_seconds();
}

double engine_clock_seconds()
{
    return UTL_monotonic_seconds() - s_clock_start;
}

void engine_frame_start()
{
    xtim.restart();
}

void engine_frame()
{
    xtim.xtim_update();
    THREAD_check_exception(1);
    UTL_runloop_run(TASKS_PER_FRAME);
}

void engine_progress(const std::string& text)
{
    if (!isatty(STDERR_FILENO))
        return;
    const double now = UTL_monotonic_seconds();
    if (s_last_progress >= 0 && now - s_last_progress < 0.2)
        return;
    s_last_progress = now;
    // The carriage return and padding to exactly 78 columns fully overwrite a longer previous
    // line.
    fprintf(stderr, "\r%-78.78s", text.c_str());
    fflush(stderr);
    s_progress_shown = true;
}

void engine_progress_end()
{
    if (!s_progress_shown)
        return;
    fputc('\n', stderr);
    s_progress_shown = false;
    s_last_progress = -1;
}
