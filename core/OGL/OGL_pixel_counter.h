#pragma once

#include "core/memory/UTL_stat.h"

// Counts, with GL occlusion queries and without stalling, how many pixels a piece of drawing produced. A
// counter cycles through three query slots and reads a slot's result only when it uses that slot again,
// so the value it returns is three uses old. The queries belong to the calling thread's OGL_context (made
// with the window's GL state); counter number n uses entries 3n to 3n + 2 of them, so only the first
// OGL_PIXEL_COUNTER_LIMIT counters of a run have queries. A counter beyond them is refused: it makes no GL
// call and always returns 0.
//
// Main thread (the thread whose OGL_context holds the queries), with the GL context current.

constexpr int OGL_PIXEL_COUNTER_LIMIT = 4;

class OGL_pixel_counter
{
public:
    // `target` is the query kind (GL_SAMPLES_PASSED for pixel counts). Takes the next counter number.
    explicit OGL_pixel_counter(unsigned target);

    // Returns the last result read. Before that, unless counting is suspended: reads the current slot's
    // pending result (for GL_SAMPLES_PASSED divided by the window's samples per pixel), then begins the
    // slot's query.
    float start_counting();
    // Ends the query begun by start_counting and moves on to the next slot; nothing otherwise.
    void stop_counting();

    int m_slot = 0;
    int m_number;
    int m_last_result = 0;
    unsigned m_target;

    // The next counter number; numbers are never reused.
    static int s_unused_base;
};

// "perf/kill_counters": counting is suspended while this is not 0.
extern UTL_stat kill_counters;
