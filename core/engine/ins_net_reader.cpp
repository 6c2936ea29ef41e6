#include "core/engine/ins_net_reader.h"

#include "core/engine/ins_stage_common.h"
#include "core/engine/ins_streamed.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

static const char* const s_server_failure_kind = "Download server failure";
// A server whose last pause ended longer ago than this starts counting its failures afresh.
static const float s_error_memory_seconds = 300.0f;
// Failures after which a server's pause is the longest it gets (10 + 60 x 5 s): the sixth in a row without
// an answer gives the server up.
static const int s_longest_pause_after = 5;
// How long the worker sleeps at most while it has transfers in flight: with room for another transfer it
// looks at the request queue this often, and while paused it looks for the end of the pause this often.
static const int s_queue_look_ms = 5;
static const int s_pause_look_ms = 10;
static const int s_longest_sleep_ms = 1000;

// One transfer slot of the reader: an easy handle kept for all the slot's transfers, and the transfer in
// flight on it, if any. The request and the encoded file are owned while the transfer runs.
struct ins_url_reader::transfer
{
    CURL* easy = nullptr;
    ins_req_file* request = nullptr;
    ins_encoded_file* encoded = nullptr;
    std::string address;
    UTL_http_body_sink body;    // takes the payload
    UTL_http_stall_check stall; // a sign of life: the transfer's start or its last data
    int64_t started_us = 0;
    uint32_t pauses_at_start = 0;

    static size_t write_cb(char* data, size_t size, size_t count, void* slot);
};

size_t ins_url_reader::transfer::write_cb(char* data, size_t size, size_t count, void* slot)
{
    transfer& self = *static_cast<transfer*>(slot);
    const size_t bytes = size * count;
    const size_t taken = self.body.receive_from(self.easy, data, bytes);
    if (taken == bytes)
        self.stall.note_data(UTL_monotonic_us());
    return taken;
}

// Microseconds the worker spent waiting for input (pauses included) and for room downstream; the rest of
// its time is work.
struct ins_url_reader::worker_times
{
    int64_t wait_in = 0;
    int64_t wait_out = 0;
};

long ins_server_rota::take()
{
    size_t index = m_next.load();
    do
    {
        if (index >= m_base_urls.size())
            return -1;
    } while (!m_next.compare_exchange_weak(index, index + 1));
    return static_cast<long>(index);
}

ins_url_reader::ins_url_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_encoded_file*>* out, const std::string& base)
    : UTL_fifo_processor(1, in, out, nullptr, "Net Read", run.settings.penalty_box_ms_per_second), m_run(run),
      base_url(base), m_multi(curl_multi_init()), m_window(run.settings.transfers_per_server)
{
    const int slots = std::max(run.settings.transfers_per_server, 1);
    for (int i = 0; i < slots; ++i)
        m_slots.push_back(std::make_unique<transfer>());
    if (m_multi != nullptr)
    {
        // Every slot's connection stays open for the next transfer, and no more connections are opened
        // to the server than there are slots. A server that speaks HTTP/2 carries them all as streams of
        // one connection (each handle waits for it rather than opening its own, prepare_handle).
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, static_cast<long>(slots));
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(slots));
        curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        curl_multi_setopt(m_multi, CURLMOPT_MAX_CONCURRENT_STREAMS, static_cast<long>(slots));
    }
}

ins_url_reader::ins_url_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_encoded_file*>* out, ins_server_rota& rota)
    : ins_url_reader(run, in, out, rota, rota.take())
{
}

ins_url_reader::ins_url_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_encoded_file*>* out, ins_server_rota& rota, long first)
    : ins_url_reader(run, in, out, rota.base_url(static_cast<size_t>(first)))
{
    m_rota = &rota;
    m_server_index.store(first);
}

ins_url_reader::~ins_url_reader()
{
    cancel();
    join_workers();
    release_handles();
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
    printf("Net Read peak: %d transfers in flight to %s\n", m_peak_in_flight.load(), get_base_url().c_str());
}

void ins_url_reader::cancel()
{
    int32_t expected = 0;
    cancelled.compare_exchange_strong(expected, 1);
    // A worker waiting for room in the payload budget gives up waiting once it sees the flag.
    m_run.payload_budget.wake_waiters();
    if (m_multi != nullptr)
        curl_multi_wakeup(m_multi);
    // The pause ends here and now; a worker waiting out the pause with nothing in flight is woken. A worker
    // that is just claiming the box sees the flag and leaves it at once.
    int32_t parked = 1;
    if (in_penalty_box.compare_exchange_strong(parked, 0))
        UTL_semaphore_inc(penalty_sem);
}

void ins_url_reader::cleanup()
{
    release_handles();
}

void ins_url_reader::release_handles()
{
    for (std::unique_ptr<transfer>& slot : m_slots)
    {
        if (slot->easy == nullptr)
            continue;
        if (m_multi != nullptr)
            curl_multi_remove_handle(m_multi, slot->easy);
        curl_easy_cleanup(slot->easy);
        slot->easy = nullptr;
    }
}

// ---- One request ------------------------------------------------------------------------------------

float ins_url_reader::process(ins_req_file* const& request, ins_encoded_file*& out)
{
    finished result{begin(request), 0};
    std::vector<finished> done;
    while (result.encoded == nullptr)
    {
        curl_multi_poll(m_multi, nullptr, 0, poll_timeout_ms(false), nullptr);
        run_transfers(done);
        if (!done.empty())
            result = done.front();
    }
    m_run.payload_budget.acquire(result.encoded->data.size(), &cancelled);
    out = result.encoded;
    return result.penalty;
}

// The whole address: a request url that is itself an address keeps its scheme and host, any other is a
// path below the server. Blanks of the server's own base become "%20" like those of the path.
std::string ins_url_reader::request_address(const std::string& url) const
{
    std::string address = UTL_request_url(get_base_url(), url);
    for (size_t at = address.find(' '); at != std::string::npos; at = address.find(' ', at))
        address.replace(at, 1, "%20");
    return address;
}

// A payload's file that cannot be made or written fails as the disk writer fails: its subject is where the
// request's (first) file goes.
std::string ins_url_reader::payload_file_subject(const std::vector<int32_t>& rows) const
{
    const file_version_struct* version = rows.empty() ? nullptr : ins_row(rows.front());
    return m_run.settings.dest_dir + (version != nullptr ? version->path : std::string());
}

// Starts the request's transfer in a free slot and answers null; or answers the request's result at once
// when no transfer is to be made (an error it carried, a cancelled run, a handle that cannot be made).
// Needs a free slot. Takes the request.
ins_encoded_file* ins_url_reader::begin(ins_req_file* request)
{
    std::unique_ptr<ins_req_file> owned(request);
    // Takes the request's rows and a copy of its error: a request that failed earlier passes on as it is.
    std::unique_ptr<ins_encoded_file> encoded(new ins_encoded_file(*request));
    if (encoded->err.code != 0)
        return encoded.release();
    try
    {
        transfer& slot = *free_slot();
        slot.address = request_address(request->url);
        if (cancelled.load() != 0)
        {
            INS_ERR_SET(encoded->err, INS_ERR_CANCELLED, slot.address, INS_ERR_NET_READER);
            return encoded.release();
        }
        // A payload too large to hold in memory goes into a file.
        const uint64_t limit = ins_payload_limit(encoded->rows, request->payload_kb);
        const err_code_t no_file =
            limit > m_run.settings.stream_threshold ? ins_open_payload_file(m_run, encoded->file) : 0;
        if (no_file != 0)
        {
            INS_ERR_SET(encoded->err, no_file, payload_file_subject(encoded->rows), INS_ERR_WRITER);
            return encoded.release();
        }
        if (!start_transfer(slot, *encoded, limit))
        {
            INS_ERR_SET(encoded->err, err_make(ERR_CAT_CURL, CURLE_FAILED_INIT), slot.address,
                        INS_ERR_NET_READER);
            return encoded.release();
        }
        slot.request = owned.release();
        slot.encoded = encoded.release();
        return nullptr;
    }
    catch (...)
    {
        ins_release_bytes(encoded->data);
        encoded->file.reset();
        encoded->url.clear();
        ins_err_from_exception(encoded->err, request_address(request->url), INS_ERR_NET_READER, __FILE__,
                               __LINE__);
        return encoded.release();
    }
}

ins_url_reader::transfer* ins_url_reader::free_slot()
{
    for (std::unique_ptr<transfer>& slot : m_slots)
        if (slot->encoded == nullptr)
            return slot.get();
    return nullptr;
}

bool ins_url_reader::start_transfer(transfer& slot, ins_encoded_file& encoded, uint64_t limit)
{
    if (m_multi == nullptr || !prepare_handle(slot))
        return false;
    const int64_t now = UTL_monotonic_us();
    if (encoded.file.get() >= 0)
        slot.body.begin_file(encoded.file.get(), limit);
    else
        slot.body.begin(encoded.data, limit);
    slot.stall.start(now, static_cast<int64_t>(m_run.settings.stall_timeout_ms) * 1000);
    slot.started_us = now;
    slot.pauses_at_start = m_pauses;
    if (curl_multi_add_handle(m_multi, slot.easy) == CURLM_OK)
        return true;
    slot.body.end();
    return false;
}

bool ins_url_reader::prepare_handle(transfer& slot)
{
    if (slot.easy == nullptr)
        slot.easy = curl_easy_init();
    if (slot.easy == nullptr)
        return false;
    CURL* curl = slot.easy;
    curl_easy_setopt(curl, CURLOPT_URL, slot.address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    UTL_http_set_transfer_policy(curl);
    // The run's own time-out, copied when the run started, replaces the one the policy read.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_run.settings.connect_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &transfer::write_cb);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &slot);
    curl_easy_setopt(curl, CURLOPT_PRIVATE, &slot);
    // HTTP/2 only where TLS negotiates it, so a plain HTTP server sees HTTP/1.1 requests as before. Over
    // TLS a transfer waits for a connection that may carry it as a stream rather than opening one more.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(curl, CURLOPT_PIPEWAIT, slot.address.rfind("https://", 0) == 0 ? 1L : 0L);
    if (!m_run.settings.ca_file.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_run.settings.ca_file.c_str());
    return true;
}

// Lets libcurl move every transfer on, then ends those that are done, silent for too long or cancelled;
// appends their results to `done` in the order they ended.
void ins_url_reader::run_transfers(std::vector<finished>& done)
{
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message does not outlive the removal of its handle.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        transfer* slot = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &slot);
        if (slot != nullptr && slot->encoded != nullptr)
            done.push_back(finish(*slot, result));
    }
    const int64_t now = UTL_monotonic_us();
    for (std::unique_ptr<transfer>& slot : m_slots)
    {
        if (slot->encoded == nullptr)
            continue;
        if (cancelled.load() != 0)
            done.push_back(finish(*slot, CURLE_ABORTED_BY_CALLBACK));
        else if (slot->stall.stalled(now))
            done.push_back(finish(*slot, CURLE_OPERATION_TIMEDOUT));
    }
}

// Ends the slot's transfer with libcurl's `result`: statistics, outcome and penalty. The slot is free
// again, its handle kept for the next transfer.
ins_url_reader::finished ins_url_reader::finish(transfer& slot, CURLcode result)
{
    const double answer_seconds = answer_time(slot);
    curl_multi_remove_handle(m_multi, slot.easy);
    slot.body.end();
    const std::unique_ptr<ins_req_file> request(slot.request);
    finished out{slot.encoded, 0};
    slot.request = nullptr;
    slot.encoded = nullptr;
    count_transfer(slot, slot.body.received());
    try
    {
        set_outcome(result, slot, *out.encoded);
        if (gives_up_now(out.encoded->err.code, slot.pauses_at_start) && move_on(out.encoded->err.code))
        {
            m_earned.store(m_window.allowed());
            return out;
        }
        out.penalty = penalty_after(out.encoded->err.code, slot.pauses_at_start);
    }
    catch (...)
    {
        ins_release_bytes(out.encoded->data);
        out.encoded->file.reset();
        out.encoded->url.clear();
        ins_err_from_exception(out.encoded->err, slot.address, INS_ERR_NET_READER, __FILE__, __LINE__);
    }
    if (UTL_http_is_error_bad_net(out.encoded->err.code))
    {
        m_window.failed();
        if (out.penalty > 0)
            ++m_failures_in_a_row;
    }
    else if (out.encoded->err.code != INS_ERR_CANCELLED)
    {
        m_window.answered(answer_seconds);
        // An answer to a request sent before the latest pause tells nothing of the server since.
        if (slot.pauses_at_start == m_pauses)
            m_failures_in_a_row = 0;
    }
    m_earned.store(m_window.allowed());
    m_given_up.store(m_failures_in_a_row > s_longest_pause_after);
    return out;
}

// From the request sent to the answer's first byte: the server's and the link's share of the transfer,
// whatever the size of the body, the wait for a connection or the connecting. A transfer that received
// nothing counts its whole time.
double ins_url_reader::answer_time(const transfer& slot) const
{
    curl_off_t sent_us = 0;
    curl_off_t first_byte_us = 0;
    curl_easy_getinfo(slot.easy, CURLINFO_PRETRANSFER_TIME_T, &sent_us);
    curl_easy_getinfo(slot.easy, CURLINFO_STARTTRANSFER_TIME_T, &first_byte_us);
    if (first_byte_us > 0 && first_byte_us >= sent_us)
        return static_cast<double>(first_byte_us - sent_us) / 1e6;
    return static_cast<double>(UTL_monotonic_us() - slot.started_us) / 1e6;
}

// Failed transfers count too: their time and the bytes received before the failure. Time counts once
// however many transfers shared it: a transfer adds the time since it began or since the server's previous
// transfer ended, whichever is later. Transfers that end close together are summed into one sample until
// their time reaches that of the latest transfer, so that a sample's rate is the server's, not that of
// a few microseconds (a sample still open when the run ends is left out). One transfer at a time makes one
// sample each.
void ins_url_reader::count_transfer(const transfer& slot, uint64_t bytes)
{
    const int64_t now = UTL_monotonic_us();
    m_sample_us += now - std::max(slot.started_us, m_last_end_us);
    m_sample_bytes += bytes;
    m_last_end_us = now;
    if (m_sample_us < now - slot.started_us)
        return;
    record_transfer(static_cast<double>(m_sample_us) / 1000000.0, m_sample_bytes);
    m_sample_us = 0;
    m_sample_bytes = 0;
}

static long response_status(CURL* curl)
{
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

void ins_url_reader::set_outcome(CURLcode result, transfer& slot, ins_encoded_file& encoded)
{
    const std::string& address = slot.address;
    const bool refused = slot.body.refusal() == UTL_HTTP_BODY_TOO_LARGE;
    const bool answered = result == CURLE_OK || (result == CURLE_WRITE_ERROR && refused);
    const long status = answered ? response_status(slot.easy) : 0;
    if (answered && status == 200 && !refused)
    {
        encoded.url = address;
        encoded.file_size = encoded.file.get() >= 0 ? slot.body.received() : 0;
        return;
    }
    ins_release_bytes(encoded.data);
    encoded.file.reset();
    if (answered && status == 200)
        INS_ERR_SET(encoded.err, err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD), address,
                    INS_ERR_NET_READER);
    else if (answered && status != 0)
        INS_ERR_SET(encoded.err, err_make(ERR_CAT_HTTP, static_cast<int32_t>(status)), address,
                    INS_ERR_NET_READER);
    else if (answered)
    {
        // No status at all: no error code, so the empty payload reaches the decompressor as a bad download.
        encoded.err.subject = address;
        encoded.err.kind = INS_ERR_NET_READER;
    }
    else if (result == CURLE_ABORTED_BY_CALLBACK)
        INS_ERR_SET(encoded.err, INS_ERR_CANCELLED, address, INS_ERR_NET_READER);
    else if (result == CURLE_WRITE_ERROR && slot.body.refusal() == UTL_HTTP_BODY_NO_MEMORY)
        INS_ERR_SET(encoded.err, err_make(ERR_CAT_ERRNO, ENOMEM), address, INS_ERR_NET_READER);
    else if (result == CURLE_WRITE_ERROR && slot.body.refusal() == UTL_HTTP_BODY_WRITE_FAILED)
        INS_ERR_SET(encoded.err, slot.body.write_error(), payload_file_subject(encoded.rows), INS_ERR_WRITER);
    else
    {
        // A body that ended before the length its server announced (the connection closed under it, as a
        // server restarting or going down closes every connection) is such a network failure too, paused
        // and fetched again like a reset, not a damaged download: nothing is known of the file, and a short
        // outage is waited out instead of using up the bad downloads a run may have.
        if (result == CURLE_PARTIAL_FILE)
            printf("  (will retry, tries = %d\n", 0);
        INS_ERR_SET(encoded.err, err_make(ERR_CAT_CURL, result), address, INS_ERR_NET_READER);
    }
}

// The penalty that a transfer's error earns the server. `pauses_at_start` is the number of pauses the server
// had earned when the transfer began: a transfer that began before the latest one earns nothing more.
float ins_url_reader::penalty_after(err_code_t code, uint32_t pauses_at_start)
{
    if (!UTL_http_is_error_bad_net(code) || pauses_at_start != m_pauses)
        return 0;
    int32_t earlier = error_count;
    const float now = xtim.elapsed.load();
    if (earlier > 0 && now - penalty_end > s_error_memory_seconds)
    {
        nimbrel_log_write(1, "INS", "Server %s had its last error %f seconds ago; resetting error counter.\n",
                          get_base_url().c_str(), static_cast<double>(now - penalty_end));
        earlier = 0;
    }
    error_count = earlier + 1;
    ++m_pauses;
    const float penalty = static_cast<float>(10.0 + 60.0 * std::min(earlier, s_longest_pause_after));
    penalty_end = now + penalty;
    const std::string reason = error_str(code);
    nimbrel_log_write(3, "INS",
                      "Server %s hit error %s and will time out for %f seconds.  Error count is now %d.\n",
                      get_base_url().c_str(), reason.c_str(), static_cast<double>(penalty), error_count);
    report_server_failure(reason);
    return penalty;
}

void ins_url_reader::report_server_failure(const std::string& reason)
{
    if (m_run.settings.report_failure != nullptr)
        m_run.settings.report_failure(s_server_failure_kind, get_base_url() + ": " + reason,
                                      "ins_url_reader::process", __FILE__, __LINE__);
}

// True when a transfer's error makes its server give up: a network failure that would earn the server the
// pause after its longest one, with no answer since the first of them.
bool ins_url_reader::gives_up_now(err_code_t code, uint32_t pauses_at_start) const
{
    return UTL_http_is_error_bad_net(code) && pauses_at_start == m_pauses &&
           m_failures_in_a_row >= s_longest_pause_after;
}

// The server has given up on its failure `code`: the reader takes the next server of the rota that no
// reader has tried and starts afresh with it. False, with nothing changed, when there is none (or no rota).
bool ins_url_reader::move_on(err_code_t code)
{
    const long next = m_rota != nullptr ? m_rota->take() : -1;
    if (next < 0)
        return false;
    const std::string reason = error_str(code);
    const std::string given_up = get_base_url();
    nimbrel_log_write(
        3, "INS",
        "Server %s hit error %s after %d failures in a row and is given up; its reader moves on "
        "to server %s.\n",
        given_up.c_str(), reason.c_str(), m_failures_in_a_row, m_rota->base_url(next).c_str());
    report_server_failure(reason);
    {
        UTL_lock_guard guard(m_base_url_lock);
        base_url = m_rota->base_url(static_cast<size_t>(next));
    }
    m_server_index.store(next);
    // What the old server's transfers still in flight bring tells nothing of the new one.
    ++m_pauses;
    error_count = 0;
    penalty_end = -1;
    m_failures_in_a_row = 0;
    m_window = ins_transfer_window(m_run.settings.transfers_per_server);
    UTL_lock_guard guard(m_stats_lock);
    for (std::pair<float, float>& sample : samples)
        sample = {0, 0};
    sample_count = 1;
    total_kb = 0;
    total_seconds = 0;
    return true;
}

std::string ins_url_reader::get_base_url() const
{
    UTL_lock_guard guard(m_base_url_lock);
    return base_url;
}

// How long the worker may sleep in libcurl's poll: until libcurl's own next deadline, the first moment a
// transfer counts as stalled or the end of a pause, and never so long that a new request or a wake-up of
// the penalty box waits.
int ins_url_reader::poll_timeout_ms(bool may_start_more) const
{
    long curl_ms = -1;
    curl_multi_timeout(m_multi, &curl_ms);
    int64_t limit_us = static_cast<int64_t>(s_longest_sleep_ms) * 1000;
    if (curl_ms >= 0)
        limit_us = std::min<int64_t>(limit_us, static_cast<int64_t>(curl_ms) * 1000);
    if (may_start_more)
        limit_us = std::min<int64_t>(limit_us, s_queue_look_ms * 1000);
    const int64_t now = UTL_monotonic_us();
    for (const std::unique_ptr<transfer>& slot : m_slots)
        if (slot->encoded != nullptr)
            limit_us = std::min(limit_us, slot->stall.deadline_us() - now);
    if (paused())
        limit_us = std::min<int64_t>({limit_us, m_pause_end_us - now, s_pause_look_ms * 1000});
    return static_cast<int>(std::max<int64_t>((limit_us + 999) / 1000, 0));
}

// ---- The worker loop --------------------------------------------------------------------------------

void* ins_url_reader::transfer_loop_cb(void* stage)
{
    static_cast<ins_url_reader*>(static_cast<UTL_fifo_processor*>(stage))->transfer_loop();
    return nullptr;
}

// The stage's worker: keeps the transfers in flight that the server may have, passes each result on as
// its transfer ends, and waits for requests only when nothing is in flight.
void ins_url_reader::transfer_loop()
{
    const int64_t t_start = UTL_monotonic_us();
    worker_times times;
    bool halt_read = false;
    // Counted here, not in the stage: until the worker has read a request it touches nothing that
    // process() on another thread uses.
    int in_flight = 0;
    std::vector<finished> done;
    for (;;)
    {
        take_requests(halt_read, in_flight, times);
        if (in_flight == 0 && halt_read)
            break;
        if (in_flight == 0)
        {
            // Only a pause leaves the worker idle here: it waits the pause out, then takes requests again.
            const int64_t t0 = UTL_monotonic_us();
            end_pause_if_due(-1);
            times.wait_in += UTL_monotonic_us() - t0;
            continue;
        }
        const bool may_start_more = !halt_read && !paused() && in_flight < m_window.allowed();
        curl_multi_poll(m_multi, nullptr, 0, poll_timeout_ms(may_start_more), nullptr);
        run_transfers(done);
        in_flight -= static_cast<int>(done.size());
        for (const finished& result : done)
            pass_on(result, times);
        done.clear();
        end_pause_if_due(0);
    }
    // No request is read after the halt item, so a pause still on has nothing left to hold back.
    UTL_fifo_penalty_release(in_penalty_box);
    const int64_t total = UTL_monotonic_us() - t_start;
    ms_wait_input += static_cast<int32_t>(times.wait_in / 1000);
    ms_wait_output += static_cast<int32_t>(times.wait_out / 1000);
    ms_work += static_cast<int32_t>((total - times.wait_in - times.wait_out) / 1000);
    cleanup();
}

// Starts transfers from the queue while the server may have more in flight: waits for a request only when
// nothing is in flight. Requests that need no transfer are answered at once. Sets `halt_read` on the halt
// item.
void ins_url_reader::take_requests(bool& halt_read, int& in_flight, worker_times& times)
{
    while (!halt_read && !paused() && (in_flight == 0 || in_flight < m_window.allowed()))
    {
        const bool idle = in_flight == 0;
        ins_req_file* request = nullptr;
        const int64_t t0 = UTL_monotonic_us();
        const bool got = in_fifo->read(request, idle ? -1 : 0);
        if (idle)
            times.wait_in += UTL_monotonic_us() - t0;
        if (!got)
            return;
        if (request == halt_item)
        {
            halt_read = true;
            return;
        }
        if (ins_encoded_file* at_once = begin(request))
            pass_on(finished{at_once, 0}, times);
        else if (++in_flight > m_peak_in_flight.load())
            m_peak_in_flight.store(in_flight);
    }
}

// Parks the server first when the result earned a penalty, then counts the payload against the budget and
// queues it. The transfers still in flight are not watched meanwhile, so the time spent here does not count
// as their silence.
void ins_url_reader::pass_on(const finished& result, worker_times& times)
{
    if (result.penalty > 0)
        start_pause(result.penalty);
    const int64_t t0 = UTL_monotonic_us();
    m_run.payload_budget.acquire(result.encoded->data.size(), &cancelled);
    out_fifo->write(result.encoded, -1);
    const int64_t waited = UTL_monotonic_us() - t0;
    times.wait_out += waited;
    for (std::unique_ptr<transfer>& slot : m_slots)
        if (slot->encoded != nullptr)
            slot->stall.excuse(waited);
}

void ins_url_reader::start_pause(float penalty)
{
    m_window.failed();
    m_earned.store(m_window.allowed());
    if (!UTL_fifo_penalty_claim(penalty_sem, in_penalty_box))
        return;
    // Tear-down or a cancel that began meanwhile would never see this pause: it ends before it starts.
    if (is_stopping() || cancelled.load() != 0)
    {
        UTL_fifo_penalty_release(in_penalty_box);
        return;
    }
    const double us = static_cast<double>(penalty) * m_run.settings.penalty_box_ms_per_second * 1000.0;
    m_pause_end_us = UTL_monotonic_us() + static_cast<int64_t>(std::min(us, 1e15));
}

// Ends the pause when its time is up or a wake-up came (abort_penalty_box); waits for either up to `wait_ms`
// (-1: until the pause ends). Nothing when the server is not paused, also when cancel() ended the pause.
void ins_url_reader::end_pause_if_due(int wait_ms)
{
    if (!paused())
        return;
    const int64_t left_us = m_pause_end_us - UTL_monotonic_us();
    if (left_us > 0)
    {
        const int64_t left_ms = (left_us + 999) / 1000;
        const int64_t wait = wait_ms < 0 ? left_ms : std::min<int64_t>(wait_ms, left_ms);
        const bool woken = UTL_semaphore_dec(penalty_sem, static_cast<int>(std::min<int64_t>(wait, INT_MAX)));
        if (!woken && UTL_monotonic_us() < m_pause_end_us)
            return;
    }
    UTL_fifo_penalty_release(in_penalty_box);
}

void ins_url_reader::record_transfer(double seconds, uint64_t bytes)
{
    UTL_lock_guard guard(m_stats_lock);
    total_seconds += static_cast<float>(seconds);
    total_kb += static_cast<float>(static_cast<double>(bytes) / 1000.0);
    const std::pair<float, float>& latest = samples[(sample_count + SAMPLE_COUNT - 1) % SAMPLE_COUNT];
    if (total_seconds == latest.first)
        return;
    const float rate = (total_kb - latest.second) / (total_seconds - latest.first);
    rate_n += 1;
    const float deviation = rate - rate_mean;
    rate_mean += deviation / rate_n;
    rate_m2 += (rate - rate_mean) * deviation;
    samples[sample_count % SAMPLE_COUNT] = {total_seconds, total_kb};
    ++sample_count;
}

float ins_url_reader::get_dl_rate_now() const
{
    UTL_lock_guard guard(m_stats_lock);
    if (total_seconds == 0)
        return 0;
    const float overall = total_kb / total_seconds;
    if (sample_count <= 1)
        return overall;
    float sum = 0;
    int pairs = 0;
    for (int i = std::max(sample_count - SAMPLE_COUNT, 0); i + 1 < sample_count; ++i)
    {
        const std::pair<float, float>& from = samples[i % SAMPLE_COUNT];
        const std::pair<float, float>& to = samples[(i + 1) % SAMPLE_COUNT];
        sum += (to.second - from.second) / (to.first - from.first);
        ++pairs;
    }
    const float average = pairs > 0 ? sum / static_cast<float>(pairs) : overall;
    return average >= 0 ? average : overall; // a not-a-number average fails the comparison too
}

ins_url_reader::rate_stats ins_url_reader::get_rate_stats() const
{
    UTL_lock_guard guard(m_stats_lock);
    rate_stats stats;
    stats.n = rate_n;
    stats.mean = rate_mean;
    stats.m2 = rate_m2;
    return stats;
}
