#pragma once

#include <atomic>

// The most transfers that one download server may have in flight at once.
constexpr int INS_MAX_TRANSFERS_PER_SERVER = 64;

// The install engine's time-outs, waits and transfer counts, kept in one place so that tests (and the
// install driver) can change them. Users never see these as options. Every field is atomic: set it from any
// thread, and the engine reads it when it next needs the value (a wait already under way keeps its length).
struct ins_timing
{
    // Transfers that the network reader keeps in flight to one download server, each over a connection
    // kept alive for the next; from 1 to INS_MAX_TRANSFERS_PER_SERVER (a run clamps other values).
    std::atomic<int> transfers_per_server{8};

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
};

// The one timing record of the process.
extern ins_timing g_ins_timing;

// Puts every field of g_ins_timing back to its default.
void ins_timing_reset();
