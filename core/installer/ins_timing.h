#pragma once

#include <atomic>
#include <cstdint>

// The default of ins_timing::stream_threshold_bytes: 64 MiB.
constexpr uint64_t INS_STREAM_THRESHOLD_DEFAULT = 64ull << 20;

// The most transfers that one download server may have in flight at once.
constexpr int INS_MAX_TRANSFERS_PER_SERVER = 64;

// The install engine's time-outs, waits, thread and transfer counts, kept in one place so that tests (and
// the install driver) can change them. Users never see these as options. Every field is atomic: set it from
// any thread, and the engine reads it when it next needs the value (a wait already under way keeps its
// length). The HTTP client's own time-outs (connecting, and a request without data) are in
// core/sockets/UTL_http_timing.h; the network reader stage connects with that record's connect time-out.
struct ins_timing
{
    // The most transfers that the network reader keeps in flight to one download server, each over a
    // connection kept alive for the next (or as streams of one HTTP/2 connection); from 1 to
    // INS_MAX_TRANSFERS_PER_SERVER (a run clamps other values). 0 or less: the installer setting
    // "_transfers_per_server" (core/types/UTL_settings.h), read when a run starts.
    std::atomic<int> transfers_per_server{0};

    // Milliseconds that a pipeline stage's penalty box parks a worker for each second of penalty that
    // its `process` returned. 1000 gives real seconds.
    std::atomic<int> penalty_box_ms_per_second{1000};

    // Milliseconds without data after which the network reader stage aborts a transfer.
    std::atomic<int> stall_timeout_ms{60000};

    // Threads of a checksum pass that read files from disk at once (at least 1 is used). Several reads in
    // flight keep a disk busy that one reader, waiting for each file in turn, leaves mostly idle.
    std::atomic<int> checksum_readers{16};

    // Worker threads of the disk writer stage; 0 or less: one per processor, at most 8 (a run copies the
    // value when it starts, core/engine/ins_run.h).
    std::atomic<int> writer_threads{0};

    // Bytes above which an install run does not hold a file whole in memory: a payload that the manifest
    // sizes above this is received into a file, and a file above this is unpacked straight into its
    // temporary file on the disk (core/engine/ins_streamed.h). A run copies it when it starts.
    std::atomic<uint64_t> stream_threshold_bytes{INS_STREAM_THRESHOLD_DEFAULT};
};

// The one timing record of the process.
extern ins_timing g_ins_timing;

// Puts every field of g_ins_timing, and of the HTTP client's g_http_timing, back to its default.
void ins_timing_reset();
