#pragma once

#include <atomic>

// The frame clock. The main thread advances it once a frame; every other thread only reads
// `elapsed`, which is atomic so that readers on worker threads never race the update.
class xtim_class
{
public:
    // Real seconds since the first per-frame update; 0 before the first frame.
    std::atomic<float> elapsed{0.0f};

    // Splits a time in seconds into whole hours, whole minutes of the hour and the remaining seconds.
    static void xtim_hrs_min_sec(float secs, float* hours, float* minutes, float* seconds);
};

extern xtim_class xtim;
