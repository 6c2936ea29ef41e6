#pragma once

#include "core/engine/ins_run.h"
#include "core/engine/ins_transfer_window.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"
#include "core/sockets/UTL_http_body.h"
#include "core/types/UTL_mutex.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The first stage of a network install: a reader for each of the first download servers of the list (the
// next ones taken as servers give up, see "Moving on" below), each with one worker thread, all reading the
// same request queue. For each ins_req_file it downloads one payload over HTTP into memory and
// passes an ins_encoded_file on to the decompressor; each failure is also reported to usage analytics,
// through the run's report_failure (core/engine/ins_run.h).
//
// Transfers in flight: the worker keeps up to the run's transfers_per_server transfers to its server going at
// once, through one libcurl multi handle whose connections stay open and serve the following transfers; a
// server that offers HTTP/2 over TLS gets them as streams of one connection. It takes a ticket from the
// queue only when a transfer can start at once, so a server holds back no ticket that another could fetch.
// A server earns its transfers as its rate rises and gives them back when it falls, from one at the start
// up to the setting (ins_transfer_window.h: each answer's time from request to first byte decides); a
// network failure takes it back to one until it answers again. So a server that fails from the start never
// has more than one request open.
//
// Penalty box: a transfer that fails with a network error parks the whole server for a time that grows with
// its recent failures: none of its transfers starts until the pause ends, while the other servers go on (the
// transfers already in flight run to their end). The failure's result is passed on after the server is
// parked, so the driver sees the pause when it reads the result. A failure of a transfer that began before
// the server's latest pause belongs to the outage that caused the pause: its result goes back like any other,
// but it neither counts as a further error of the server nor parks it again.
//
// A server that has failed at every step of its penalties (six failures in a row, each followed by its
// pause, and no answer to a request sent since the first) has given up: it cannot be expected to serve. It
// goes on as before (the longest pause between its attempts; an answer makes it count afresh), but the
// driver ends the run with a failure once every server of the run has given up, rather than retry for
// ever.
//
// A body that ends before the length its server announced (the connection closed under it, as when the
// server restarts or goes down) is such a network failure, with libcurl's CURLE_PARTIAL_FILE: nothing is
// known of the file, so it is fetched again after the server's pause or by another server. A complete
// body that turns out damaged stays a bad download.
//
// Moving on: a reader of a network run serves one server of the list at a time. When its server gives up
// and the run's rota (ins_server_rota, below) still has a server that no reader has tried, the reader
// moves on to it instead of giving up: the failure that made the server give up earns no pause, the
// failures, pauses and rate samples start afresh for the new server, and transfers still in flight to
// the old one count for nothing. Only a reader that finds no server left gives up.
//
// A server's certificate is checked against libcurl's CA certificates, or against the run's ca_file when a
// test gives one (core/engine/ins_run.h).
//
// Limits: a transfer fails when it cannot connect within the run's connect_timeout_ms or receives
// nothing for more than its stall_timeout_ms (core/engine/ins_run.h); time in which the worker
// waited to pass a result on does not count as silence. Redirects are followed, at most 10 and only to http
// and https. A body is refused as soon as it grows past the length the server announced, or past the
// manifest's download size of the whole payload with a margin (ins_payload_limit): that of the request's
// rows, or the request's payload_kb when it says more (a folder archive, which brings the files of its folder
// that the request does not ask for too); memory is reserved up front only within those limits. A refused body of
// an answer with status 200 makes the request a bad download (0x70004E30), which the driver repeats within
// its limits; a body that memory cannot hold fails with ENOMEM (0x4000000C). The payload's bytes are then
// counted against the run's payload budget, so the payloads in memory stay within the budget plus those of
// the transfers in flight. A payload whose limit is above the run's stream threshold is received into an
// unnamed file in the installation folder instead (ins_encoded_file::file, ins_streamed.h) and counts 0
// there; a file that cannot be made or written fails as the disk writer fails: its errno code (ENOSPC,
// 0x4000001C, for a full disk), kind 3, the target path of the request's first row as subject.
//
// Threads: the worker runs the transfers, libcurl's callbacks and cleanup(); process() runs one request on
// the calling thread, and only while the worker waits on an empty queue. start(), cancel(),
// get_dl_rate_now(), get_rate_stats() and is_in_penalty_box_now() belong to the main thread; the statistics
// they read are guarded by a lock. The destructor belongs to the owner, after it has halted and drained the
// stage.
// The servers of a network run, in the order of the list, and which of them the run's readers have
// taken: the first readers take the first servers when they are made, and a reader whose server gives up
// takes the next one no reader has tried (see "Moving on" above). So a run with at most a few readers
// reaches every server of a list of thousands, one after another, with the threads and connections of
// those few. Made by the driver before the readers and outlives them. Any thread.
class ins_server_rota
{
public:
    explicit ins_server_rota(std::vector<std::string> base_urls) : m_base_urls(std::move(base_urls)) {}

    // Takes the next server no reader has tried: its index in the list, or -1 when every server has been
    // taken.
    long take();

    size_t size() const { return m_base_urls.size(); }
    const std::string& base_url(size_t index) const { return m_base_urls.at(index); }

private:
    const std::vector<std::string> m_base_urls;
    std::atomic<size_t> m_next{0};
};

class ins_url_reader : public UTL_fifo_processor<ins_req_file*, ins_encoded_file*>
{
public:
    // Count, mean and sum of squared deviations (Welford) of the rates of the samples (record_transfer) in
    // KB/s.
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
    // A reader of a network run: it starts on the next server of `rota` (which must have one left: see
    // ins_server_rota::take) and moves on along it (see above). `rota` outlives the stage.
    ins_url_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in_fifo,
                   UTL_atomic_fifo<ins_encoded_file*>* out_fifo, ins_server_rota& rota);
    // Cancels, then halts and joins the worker (see UTL_fifo_processor). Virtual, unlike the other
    // stages' destructors, because tests derive from the reader.
    virtual ~ins_url_reader();

    // Main thread. Every transfer in progress ends at once with 0x4000007D and no penalty; a pause ends at
    // once (the box is free when cancel returns); every request that reaches the stage afterwards comes back
    // with 0x4000007D without a transfer.
    void cancel();

    // The current download rate of the server in KB/s: the mean of the rates between the last (up to 20)
    // samples; 0 before any transfer.
    float get_dl_rate_now() const;
    rate_stats get_rate_stats() const;

    // The address of the server the reader serves now. Any thread.
    std::string get_base_url() const;
    // The index in the rota's list of the server the reader serves now; -1 for a reader without a rota.
    // Any thread.
    long server_index() const { return m_server_index.load(); }

    // The most transfers the server has had in flight at once so far. Any thread.
    int peak_in_flight() const { return m_peak_in_flight.load(); }
    // The transfers the server has earned so far (see above): how many may be in flight now. Any thread.
    int transfers_earned() const { return m_earned.load(); }
    // True while the server has given up (see above); set before the result of the failure that made it
    // give up is passed on. Any thread.
    bool has_given_up() const { return m_given_up.load(); }

    // Adds one sample of `seconds` and `bytes` to the statistics. The worker calls it after every transfer
    // whatever its outcome, or, with several in flight, after a few that ended close together: the rates are
    // those of the server, not of one connection.
    void record_transfer(double seconds, uint64_t bytes);

protected:
    // One request from start to finish on the calling thread, as a stage of one transfer at a time would
    // run it: returns its penalty without pausing. The worker loop runs the same steps for several at once.
    float process(ins_req_file* const& request, ins_encoded_file*& out) override;
    worker_entry_fn worker_entry() override { return &transfer_loop_cb; }
    void cleanup() override;

private:
    static const int SAMPLE_COUNT = 20;

    struct transfer;
    struct finished
    {
        ins_encoded_file* encoded;
        float penalty;
    };
    struct worker_times;

    ins_url_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in_fifo,
                   UTL_atomic_fifo<ins_encoded_file*>* out_fifo, ins_server_rota& rota, long first);
    static void* transfer_loop_cb(void* stage);
    void transfer_loop();
    ins_encoded_file* begin(ins_req_file* request);
    // Starts the transfer of `encoded`'s payload, whose body may bring at most `limit` bytes.
    bool start_transfer(transfer& slot, ins_encoded_file& encoded, uint64_t limit);
    transfer* free_slot();
    std::string request_address(const std::string& url) const;
    bool prepare_handle(transfer& slot);
    void run_transfers(std::vector<finished>& done);
    finished finish(transfer& slot, CURLcode result);
    double answer_time(const transfer& slot) const;
    void count_transfer(const transfer& slot, uint64_t bytes);
    void set_outcome(CURLcode result, transfer& slot, ins_encoded_file& encoded);
    float penalty_after(err_code_t code, uint32_t pauses_at_start);
    int poll_timeout_ms(bool may_start_more) const;
    void take_requests(bool& halt_read, int& in_flight, worker_times& times);
    void pass_on(const finished& result, worker_times& times);
    void start_pause(float penalty);
    bool paused() const { return in_penalty_box.load() == 1; }
    void end_pause_if_due(int wait_ms);
    void release_handles();
    void report_server_failure(const std::string& reason);
    bool gives_up_now(err_code_t code, uint32_t pauses_at_start) const;
    bool move_on(err_code_t code);
    std::string payload_file_subject(const std::vector<int32_t>& rows) const;

    ins_run& m_run;
    std::atomic<int32_t> cancelled{0};
    std::atomic<int> m_peak_in_flight{0};
    std::atomic<int> m_earned{1}; // m_window.allowed(), as the worker last set it
    std::atomic<bool> m_given_up{false};
    ins_server_rota* m_rota = nullptr;
    std::atomic<long> m_server_index{-1};
    // The address of the server served now: the worker changes it when it moves on.
    mutable UTL_mutex m_base_url_lock;
    std::string base_url NIM_GUARDED_BY(m_base_url_lock);
    // Made with the stage and released with it, so that cancel() can wake the worker at any time.
    CURLM* m_multi = nullptr;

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
    std::vector<std::unique_ptr<transfer>> m_slots; // one per transfer that may be in flight
    ins_transfer_window m_window;                   // transfers the server has earned (see above)
    uint32_t m_pauses = 0;      // pauses the server has earned so far; a transfer notes it as it starts
    int64_t m_pause_end_us = 0; // monotonic end of the pause in progress
    int64_t m_last_end_us = 0;  // monotonic end of the latest transfer
    int64_t m_sample_us = 0;    // the statistics sample being summed (count_transfer)
    uint64_t m_sample_bytes = 0;
    int32_t error_count = 0;
    float penalty_end = -1;
    int32_t m_failures_in_a_row = 0; // failures that earned a pause since the server last answered
};
