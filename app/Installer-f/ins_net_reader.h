#pragma once

#include "app/Installer-f/ins_run.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"
#include "core/sockets/UTL_http_body.h"
#include "core/types/UTL_mutex.h"
#include "core/thread/UTL_runloop.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The first stage of a network install: one reader per download server, each with one worker thread, all
// reading the same request queue. For each ins_req_file it downloads one payload over HTTP into memory and
// passes an ins_encoded_file on to the decompressor. A server that fails with a network error parks its
// worker in the stage's penalty box for a time that grows with its recent failures, while the other
// servers go on; each failure is also reported to usage analytics.
//
// The reader keeps one libcurl easy handle for all its transfers, so the connection to its server stays
// open between requests. The handle is made, used and released on the worker thread.
//
// Limits: a transfer fails when it cannot connect within the run's connect_timeout_ms or receives
// nothing for more than its stall_timeout_ms (app/Installer-f/ins_run.h). Redirects are followed, at
// most 10 and only to http and https. A body is refused as soon as it grows past the length
// the server announced, or past the manifest's download size of the request's rows with a margin
// (ins_size_limit); memory is reserved up front only within those limits. A refused body of an answer
// with status 200 makes the request a bad download (0x70004E30), which the driver repeats within its
// limits; a body that memory cannot hold fails with ENOMEM (0x4000000C). The payload's bytes are then counted
// against the run's payload budget. A payload whose limit is above the run's stream threshold is received
// into an unnamed file in the installation folder instead (ins_encoded_file::file, ins_streamed.h) and
// counts 0 there; a file that cannot be made or written fails as the disk writer fails: its errno code
// (ENOSPC, 0x4000001C, for a full disk), kind 3, the target path of the request's first row as subject.
//
// Threads: the worker runs process(), both libcurl callbacks and cleanup(). start(), cancel(),
// get_dl_rate_now(), get_rate_stats() and is_in_penalty_box_now() belong to the main thread; the
// statistics they read are guarded by a lock. The destructor belongs to the owner, after it has halted and
// drained the stage.
class ins_url_reader : public UTL_fifo_processor<ins_req_file*, ins_encoded_file*>
{
public:
    // Count, mean and sum of squared deviations (Welford) of the per-transfer rates in KB/s.
    struct rate_stats
    {
        float n = 0;
        float mean = 0;
        float m2 = 0;
    };

    // `base_url` is the server's base address ("http://" + host + path); request paths are appended to it.
    // `run` outlives the stage. The worker starts with start() (UTL_fifo_processor.h).
    ins_url_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in_fifo,
                   UTL_atomic_fifo<ins_encoded_file*>* out_fifo, const std::string& base_url);
    // Cancels, then halts and joins the worker (see UTL_fifo_processor). Virtual, unlike the other
    // stages' destructors, because tests derive from the reader.
    virtual ~ins_url_reader();

    // Main thread. A transfer in progress ends at libcurl's next progress call with 0x4000007D and no
    // penalty; a parked worker wakes at once; every request that reaches the stage afterwards comes back
    // with 0x4000007D without a transfer.
    void cancel();

    // The current download rate in KB/s: the mean of the rates between the last (up to 20) samples; 0
    // before any transfer.
    float get_dl_rate_now() const;
    rate_stats get_rate_stats() const;

    const std::string& get_base_url() const { return base_url; }

    // Adds one transfer of `seconds` and `bytes` to the statistics. The worker calls it after every
    // transfer, whatever its outcome.
    void record_transfer(double seconds, uint64_t bytes);

    // libcurl's callbacks; `reader` is the stage.
    static size_t write_cb(char* data, size_t size, size_t count, void* reader);
    static int progress_cb(void* reader, curl_off_t download_total, curl_off_t download_now,
                           curl_off_t upload_total, curl_off_t upload_now);

protected:
    float process(ins_req_file* const& request, ins_encoded_file*& out) override;
    void cleanup() override;

private:
    static const int SAMPLE_COUNT = 20;

    float fetch(ins_req_file& request, ins_encoded_file& encoded);
    std::string request_address(const std::string& url) const;
    bool prepare_handle(const std::string& address);
    CURLcode transfer(ins_encoded_file& encoded, uint64_t body_limit);
    void set_outcome(CURLcode result, const std::string& address, ins_encoded_file& encoded);
    std::string payload_file_subject(const std::vector<int32_t>& rows) const;
    float penalty_after(err_code_t code);
    size_t on_write(const char* data, size_t bytes);
    int on_progress();

    ins_run& m_run;
    std::atomic<int32_t> cancelled{0};
    std::string base_url;
    CURL* curl = nullptr;

    // The statistics, written by the worker and read by the main thread.
    mutable UTL_mutex m_stats_lock;
    // The (seconds, kilobytes) totals after each transfer.
    std::pair<float, float> samples[SAMPLE_COUNT] NIM_GUARDED_BY(m_stats_lock) = {};
    int32_t sample_count NIM_GUARDED_BY(m_stats_lock) = 1; // counts the initial (0, 0) in slot 0
    float rate_n NIM_GUARDED_BY(m_stats_lock) = 0;
    float rate_mean NIM_GUARDED_BY(m_stats_lock) = 0;
    float rate_m2 NIM_GUARDED_BY(m_stats_lock) = 0;
    float total_kb NIM_GUARDED_BY(m_stats_lock) = 0;
    float total_seconds NIM_GUARDED_BY(m_stats_lock) = 0;

    // Worker thread only.
    UTL_http_body_sink m_body;    // takes the payload of the transfer in progress
    UTL_http_stall_check m_stall; // a sign of life: the transfer's start or its last data
    int32_t stalled = 0;
    int32_t error_count = 0;
    float penalty_end = -1;
};

// Reports a server failure to usage analytics from any thread: the report is queued on the main-thread
// run loop (which must be running, core/thread/UTL_runloop.h), where it calls
// g_analytics->log_runtime_exception(kind, message, name, source, line, false) when g_analytics is not
// null. The strings are copied; `name` and `source` are kept as pointers and must live until the report
// has run (literals).
void __thread_safe_send_analytics_exception(const std::string& kind, const std::string& message,
                                            const char* name, const char* source, int line);

// The run-loop task behind __thread_safe_send_analytics_exception; it deletes itself when it has run.
class send_analytics_exception_helper : public UTL_runloop_task
{
public:
    send_analytics_exception_helper(const std::string& kind, const std::string& message, const char* name,
                                    const char* source, int line);
    void do_runloop_work() override;
    const char* get_runloop_name() override;

private:
    std::string m_kind;
    std::string m_message;
    const char* m_name;
    const char* m_source;
    int32_t m_line;
};
