#pragma once

#include <atomic>

// The frame clock. The main thread advances it once a frame; every other thread only reads
// `elapsed`, which is atomic so that readers on worker threads never race the update.
class xtim_class
{
public:
    // Real seconds since the first per-frame update; 0 before the first frame.
    std::atomic<float> elapsed{0.0f};

    // Seconds spent in buffer swaps; the end of each frame adds to it. Main thread.
    float swap_time = 0.0f;

    // Main thread, once a frame: sets `elapsed` to the seconds since the first update (or since restart).
    void frame_update();

    // Main thread: sets `elapsed` to 0 and counts the following updates from now.
    void restart();

    // Splits a time in seconds into whole hours, whole minutes of the hour and the remaining seconds.
    static void xtim_hrs_min_sec(float secs, float* hours, float* minutes, float* seconds);

private:
    double m_start = -1; // monotonic seconds at the first update; below 0 until then
};

extern xtim_class xtim;
