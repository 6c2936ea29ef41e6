#pragma once

#include <atomic>

// The install engine's time-outs, waits and thread counts, kept in one place so that tests (and the
// install driver) can change them. Users never see these as options. Every field is atomic: set it from any
// thread, and the engine reads it when it next needs the value (a wait already under way keeps its length).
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

    // Threads of a checksum pass that read files from disk at once (at least 1 is used). Several reads in
    // flight keep a disk busy that one reader, waiting for each file in turn, leaves mostly idle.
    std::atomic<int> checksum_readers{16};
};

// The one timing record of the process.
extern ins_timing g_ins_timing;

// Puts every field of g_ins_timing back to its default.
void ins_timing_reset();
