#pragma once

#include <atomic>

// The install engine's time-outs and waits, kept in one place so that tests (and the install driver)
// can shorten them. Users never see these as options. Every field is atomic: set it from any thread,
// and the engine reads it when it next needs the value (a wait already under way keeps its length).
struct ins_timing
{
    // Milliseconds that a pipeline stage's penalty box parks a worker for each second of penalty that
    // its `process` returned. 1000 gives real seconds.
    std::atomic<int> penalty_box_ms_per_second{1000};

    // Milliseconds an HTTP transfer may take to connect before it fails.
    std::atomic<int> connect_timeout_ms{60000};

    // Milliseconds without data after which the network reader stage aborts a transfer.
    std::atomic<int> stall_timeout_ms{60000};

    // Milliseconds without data after which a request of the HTTP client (core/sockets/UTL_http.h)
    // aborts; a transfer aborts only once more than this has passed.
    std::atomic<int> http_stall_timeout_ms{30000};

    // Worker threads of the disk writer stage; 0 or less: one per processor, at most 8 (a run copies the
    // value when it starts, app/Installer-f/ins_run.h).
    std::atomic<int> writer_threads{0};
};

// The one timing record of the process.
extern ins_timing g_ins_timing;

// Puts every field of g_ins_timing back to its default.
void ins_timing_reset();
