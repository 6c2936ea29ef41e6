#pragma once

#include <atomic>
#include <cstdint>

// The default of ins_timing::stream_threshold_bytes: 64 MiB.
constexpr uint64_t INS_STREAM_THRESHOLD_DEFAULT = 64ull << 20;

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

    // Bytes above which an install run does not hold a file whole in memory: a payload that the manifest
    // sizes above this is received into a file, and a file above this is unpacked straight into its
    // temporary file on the disk (app/Installer-f/ins_streamed.h). A run copies it when it starts.
    std::atomic<uint64_t> stream_threshold_bytes{INS_STREAM_THRESHOLD_DEFAULT};
};

// The one timing record of the process.
extern ins_timing g_ins_timing;

// Puts every field of g_ins_timing back to its default.
void ins_timing_reset();
