#pragma once

#include <string>

// What a frame of the installer's main loop does without a window, for the headless driver's loops: it
// advances the frame clock (xtim), reports the error records that other threads queued
// (THREAD_check_exception) and runs the main-thread run loop's tasks. engine_frame_start restarts the frame
// clock at 0. Main thread.
void engine_frame_start();
void engine_frame();

// Seconds since engine_clock_start(), which main calls first: the phases of a run are timed from the
// program's start, as a user waits for them. Main thread.
void engine_clock_start();
double engine_clock_seconds();

// One frame of the headless loops, in milliseconds.
constexpr int ENGINE_FRAME_MS = 10;

// The progress line on standard error, only when standard error is a terminal: rewritten in place at
// most five times a second; engine_progress_end() ends it with a line break if one was shown.
void engine_progress(const std::string& text);
void engine_progress_end();
