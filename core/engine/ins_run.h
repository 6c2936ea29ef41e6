#pragma once

#include "core/engine/ins_budget.h"
#include "core/engine/ins_buffer_pool.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_timing.h"

#include <atomic>
#include <cstdint>
#include <string>

// The record of one install or checksum run. The driver makes it when the run starts and hands it to
// the constructor of every stage of the run; the stages' worker threads read their settings and use their
// byte budgets from it, never from the process's globals, so a global that the wizard or the engine tool
// changes while a run is under way reaches only the next run, and two runs never share a value. The
// driver's own record of a run (its queues and stages, ins_driver.cpp and ins_checksum_driver.cpp) is
// built on this one.

// Reports a download server's failure to usage analytics: `kind` names the failure, `message` says which
// server failed and why, `name`, `source` and `line` say where it was seen (`name` and `source` are
// literals). Called on the network reader's worker thread (or whichever thread runs a reader's process()),
// so it must be safe on any thread and must not block: the wizard's report queues its work on the
// main-thread run loop (__thread_safe_send_analytics_exception, app/Installer-f/analytics_recorder.h).
using ins_failure_report = void (*)(const std::string& kind, const std::string& message, const char* name,
                                    const char* source, int line);

// Sets the report that the runs started from now on are given (ins_run_settings::report_failure); null, as
// at start, reports nothing. The installer's analytics recorder sets it when it is made; the headless
// engine leaves it null. Main thread.
void ins_set_failure_report(ins_failure_report report);

// What a run works with, copied once when the run starts: the installation folder its caller gives and
// the process's settings.
struct ins_run_settings
{
    std::string dest_dir;              // the installation folder, ending in "/"
    int penalty_box_ms_per_second = 0; // g_ins_timing (core/installer/ins_timing.h)
    int stall_timeout_ms = 0;          // g_ins_timing
    int connect_timeout_ms = 0;        // g_http_timing (core/sockets/UTL_http_timing.h)
    int checksum_readers = 1;          // g_ins_timing
    int writer_threads = 1;            // g_ins_timing, or its default for 0: at least 1, at most 64
    int transfers_per_server = 1;      // g_ins_timing or "_transfers_per_server", clamped to
                                       // 1..INS_MAX_TRANSFERS_PER_SERVER
    std::string cdn_host;              // ins_cdn_host()
    uint64_t stream_threshold = INS_STREAM_THRESHOLD_DEFAULT; // g_ins_timing
    ins_failure_report report_failure = nullptr;              // ins_set_failure_report; null: no report
    // A PEM file of the CA certificates that the network readers trust over HTTPS in place of libcurl's
    // own. No setting fills it (empty: libcurl's own); a test fills it to trust a server it started.
    std::string ca_file;
};

// The settings of a run into the installation folder `dest_dir` (ending in "/"), the rest as the engine's
// globals hold them now. Main thread (the globals are written there).
ins_run_settings ins_run_settings_from_globals(const std::string& dest_dir);

// The CDN endpoint's host (or host:port): the setting "_cdn_host", "cdn.nimbrel.example" when unset.
std::string ins_cdn_host();

// Threads: `settings` never changes once made; the budgets may be used from any thread. The record
// outlives every stage made with it.
class ins_run
{
public:
    explicit ins_run(const ins_run_settings& run_settings);
    ins_run(const ins_run&) = delete;
    ins_run& operator=(const ins_run&) = delete;

    const ins_run_settings settings;

    // The byte budgets between the stages (core/engine/ins_budget.h), each empty when the run
    // starts. Payloads read (ins_encoded_file::data): acquired by the network and disc readers, released by
    // the decompressor.
    ins_byte_budget payload_budget{INS_BYTE_BUDGET_DEFAULT};
    // Unpacked files (ins_decoded_file entries' data): acquired by the decompressor, released by the disk
    // writer.
    ins_byte_budget unpacked_budget{INS_BYTE_BUDGET_DEFAULT};
    // File contents read for a checksum (ins_checksum_data::data, counted by the capacity of its buffer):
    // acquired by the checksum reader before it reads a file, released by the checksum calculator.
    ins_byte_budget checksum_budget{INS_CHECKSUM_BUDGET};
    // The checksum pass's read buffers (core/engine/ins_buffer_pool.h): taken by the checksum reader,
    // given back by the checksum calculator, emptied when the calculator goes.
    ins_buffer_pool checksum_buffers;
    // Payloads received into a file and files unpacked straight to disk (above settings.stream_threshold)
    // hold no bytes in memory and count 0 in these budgets.

    // Set (to 1) by the driver when the run is cancelled; work that may take long, a file unpacked
    // straight to disk, stops when it sees it.
    std::atomic<int32_t> cancelled{0};
};

// ---- The tear-down of a driver's record ----
// A driver's record derives from ins_run and offers with_stages(action), which calls `action` with its
// stage groups in pipeline order (core/installer/UTL_fifo_processor.h). One thread at a time: the caller's
// (the main thread), or the run's engine thread once every ticket of an install run is answered.

// Stops the stages of `record` once every result still due has been taken: the `due` results from
// `results` (`early` first, a result already taken but not counted), each handed to `dispose`, then the
// groups halted and joined in pipeline order (UTL_fifo_drain_and_stop). Blocks until then.
template <typename Record, typename Results, typename Result, typename Dispose>
void ins_run_stop_stages(Record& record, Results& results, Result*& early, int32_t due, Dispose dispose)
{
    record.with_stages([&results, &early, due, &dispose](auto&... groups)
                       { UTL_fifo_drain_and_stop(results, early, due, dispose, groups...); });
}

// Halts and joins the stages of `record` that the driver has not stopped, in pipeline order; for the
// record's destructor, before it destroys them.
template <typename Record> void ins_run_halt_stages(Record& record)
{
    record.with_stages([](auto&... groups) { (UTL_fifo_halt_and_join_group(groups), ...); });
}
