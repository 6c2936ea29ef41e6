/*
 * Downloads each request's payload on one worker with a reused libcurl handle. The payload goes
 * into memory or, when the rows' size limit exceeds the stream threshold, into a payload file, and
 * an ins_encoded_file is passed on. Every failure becomes an error in that file. A network error
 * makes process() return a pause in seconds that grows with the server's recent failures, and the
 * failure is reported to analytics through the run loop. The cancelled flag is set by cancel() or
 * the destructor and read by fetch(), the progress callback and the payload budget's wait.
 */
#include "app/Installer-f/ins_net_reader.h"

#include "app/Installer-f/analytics.h"
#include "app/Installer-f/ins_stage_common.h"
#include "app/Installer-f/ins_streamed.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_clock.h"
#include "core/thread/qtim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

static const char* const s_server_failure_kind = "Download server failure";
// A server whose last pause ended longer ago than this starts counting its failures afresh.
static const float s_error_memory_seconds = 300.0f;

ins_url_reader::ins_url_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_encoded_file*>* out, const std::string& base)
    : UTL_fifo_processor(1, in, out, nullptr, "Net Read", run.settings.penalty_box_ms_per_second), m_run(run),
      base_url(base)
{
}

ins_url_reader::~ins_url_reader()
{
    // Only a 0 flag becomes 1. Setting it before the join lets a transfer in flight abort through
    // on_progress and lets a budget wait give up, so the join can finish.
    int32_t expected = 0;
    cancelled.compare_exchange_strong(expected, 1);
    join_workers();
}

void ins_url_reader::cancel()
{
    int32_t expected = 0;
    cancelled.compare_exchange_strong(expected, 1);
    abort_penalty_box();
    // A worker waiting for room in the payload budget gives up waiting once it sees the flag.
    m_run.payload_budget.wake_waiters();
}

void ins_url_reader::cleanup()
{
    // The handle outlives single requests because prepare_handle reuses it. It is nulled so a
    // later prepare_handle makes a new one.
    if (curl != nullptr)
        curl_easy_cleanup(curl);
    curl = nullptr;
}

float ins_url_reader::process(ins_req_file* const& request, ins_encoded_file*& out)
{
    std::unique_ptr<ins_req_file> owned(request);
    // Takes the request's rows and a copy of its error: a request that failed earlier passes on as it is.
    out = new ins_encoded_file(*request);
    float penalty = 0;
    try
    {
        penalty = fetch(*request, *out);
    }
    catch (...)
    {
        // Nothing partial goes on: the bytes, payload file and url are dropped, and the error
        // names the request's full address.
        ins_release_bytes(out->data);
        out->file.reset();
        out->url.clear();
        ins_err_from_exception(out->err, request_address(request->url), INS_ERR_NET_READER, __FILE__,
                               __LINE__);
    }
    // The request is freed before the budget wait. A payload written to a file had its data
    // emptied in fetch, so only in-memory bytes count against the budget; the wait gives up once
    // cancelled is set.
    owned.reset();
    m_run.payload_budget.acquire(out->data.size(), &cancelled);
    return penalty;
}

// The whole address: a request url that is itself an address keeps its scheme and host, any other is a
// path below the server. Blanks of the server's own base become "%20" like those of the path.
std::string ins_url_reader::request_address(const std::string& url) const
{
    std::string address = UTL_request_url(base_url, url);
    // Searching again from the replaced spot is enough, since "%20" holds no blank: "a b c"
    // becomes "a%20b%20c".
    for (size_t at = address.find(' '); at != std::string::npos; at = address.find(' ', at))
        address.replace(at, 1, "%20");
    return address;
}

static uint64_t body_limit_of(const std::vector<int32_t>& rows)
{
    // Sums the positive download_size of each row that has a manifest entry; unknown rows and
    // sizes of 0 or less add nothing.
    double kilobytes = 0;
    for (int32_t row : rows)
    {
        const file_version_struct* version = ins_row(row);
        if (version != nullptr && version->download_size > 0)
            kilobytes += version->download_size;
    }
    return ins_size_limit(kilobytes);
}

// A payload's file that cannot be made or written fails as the disk writer fails: its subject is where the
// request's (first) file goes.
std::string ins_url_reader::payload_file_subject(const std::vector<int32_t>& rows) const
{
    const file_version_struct* version = rows.empty() ? nullptr : ins_row(rows.front());
    return m_run.settings.dest_dir + (version != nullptr ? version->path : std::string());
}

float ins_url_reader::fetch(ins_req_file& request, ins_encoded_file& encoded)
{
    // A request that arrived with an error is passed on untouched.
    if (encoded.err.code != 0)
        return 0;
    const std::string address = request_address(request.url);
    // A cancelled run fails each request without touching the network.
    if (cancelled.load() != 0)
    {
        INS_ERR_SET(encoded.err, INS_ERR_CANCELLED, address, INS_ERR_NET_READER);
        return 0;
    }
    // Timing starts before the handle is prepared, so setup counts in the recorded time.
    const int64_t t0 = UTL_monotonic_us();
    encoded.data.clear();
    if (!prepare_handle(address))
    {
        INS_ERR_SET(encoded.err, err_make(ERR_CAT_CURL, CURLE_FAILED_INIT), address, INS_ERR_NET_READER);
        return 0;
    }
    // The limit decides both memory or file and the body's size cap in transfer().
    const uint64_t limit = body_limit_of(encoded.rows);
    // A payload too large to hold in memory goes into a file.
    const err_code_t no_file =
        limit > m_run.settings.stream_threshold ? ins_open_payload_file(m_run, encoded.file) : 0;
    if (no_file != 0)
    {
        INS_ERR_SET(encoded.err, no_file, payload_file_subject(encoded.rows), INS_ERR_WRITER);
        return 0;
    }
    const CURLcode result = transfer(encoded, limit);
    // Failed transfers count too: their time and the bytes received before the failure.
    record_transfer(static_cast<double>(UTL_monotonic_us() - t0) / 1000000.0, m_body.received());
    // The penalty follows the final error code, so success or a non-network error costs no pause.
    set_outcome(result, address, encoded);
    return penalty_after(encoded.err.code);
}

bool ins_url_reader::prepare_handle(const std::string& address)
{
    if (curl == nullptr)
        curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // Only http and https addresses are accepted.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    UTL_http_set_transfer_policy(curl);
    // The run's own time-out, copied when the run started, replaces the one the policy read.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_run.settings.connect_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ins_url_reader::write_cb);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ins_url_reader::progress_cb);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // libcurl has progress callbacks off by default. Turning them on lets on_progress abort a
    // stalled or cancelled transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    return true;
}

CURLcode ins_url_reader::transfer(ins_encoded_file& encoded, uint64_t body_limit)
{
    stalled = 0;
    // A payload-file descriptor of 0 or more streams the body there; otherwise it goes to
    // encoded.data. Either way it is capped at body_limit.
    if (encoded.file.get() >= 0)
        m_body.begin_file(encoded.file.get(), body_limit);
    else
        m_body.begin(encoded.data, body_limit);
    // The stall timeout is turned from milliseconds to microseconds in 64 bits: 30000 ms gives
    // 30,000,000.
    m_stall.start(UTL_monotonic_us(), static_cast<int64_t>(m_run.settings.stall_timeout_ms) * 1000);
    CURLcode result = curl_easy_perform(curl);
    m_body.end();
    // An abort caused by the stall check is reported as a time-out, so set_outcome does not take
    // it for a cancel.
    if (result == CURLE_ABORTED_BY_CALLBACK && stalled != 0)
        result = CURLE_OPERATION_TIMEDOUT;
    return result;
}

static long response_status(CURL* curl)
{
    // Stays 0 when libcurl has no response code.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

void ins_url_reader::set_outcome(CURLcode result, const std::string& address, ins_encoded_file& encoded)
{
    const bool refused = m_body.refusal() == UTL_HTTP_BODY_TOO_LARGE;
    // A body refused as too large fails the write with CURLE_WRITE_ERROR, yet the server did
    // answer, so its status is still read.
    const bool answered = result == CURLE_OK || (result == CURLE_WRITE_ERROR && refused);
    const long status = answered ? response_status(curl) : 0;
    // Success needs status 200 and a body within the limit. file_size counts received bytes only
    // for a payload file.
    if (answered && status == 200 && !refused)
    {
        encoded.url = address;
        encoded.file_size = encoded.file.get() >= 0 ? m_body.received() : 0;
        return;
    }
    // Every other outcome drops the bytes and the payload file before the error is chosen.
    ins_release_bytes(encoded.data);
    encoded.file.reset();
    // For example, a 200 response whose body passed the limit is a corrupt download, and a 404
    // becomes the HTTP error 404.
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
    else if (result == CURLE_WRITE_ERROR && m_body.refusal() == UTL_HTTP_BODY_NO_MEMORY)
        INS_ERR_SET(encoded.err, err_make(ERR_CAT_ERRNO, ENOMEM), address, INS_ERR_NET_READER);
    else if (result == CURLE_WRITE_ERROR && m_body.refusal() == UTL_HTTP_BODY_WRITE_FAILED)
        INS_ERR_SET(encoded.err, m_body.write_error(), payload_file_subject(encoded.rows), INS_ERR_WRITER);
    else if (result == CURLE_PARTIAL_FILE)
    {
        // No error code, so the emptied payload reaches the decompressor as a bad download and is
        // retried; the subject keeps the address for its message.
        printf("  (will retry, tries = %d\n", 0);
        encoded.err.subject = address;
        encoded.err.kind = INS_ERR_NET_READER;
    }
    else
        INS_ERR_SET(encoded.err, err_make(ERR_CAT_CURL, result), address, INS_ERR_NET_READER);
}

float ins_url_reader::penalty_after(err_code_t code)
{
    // Only errors that UTL_http_is_error_bad_net accepts cost a pause; other failures return 0.
    if (!UTL_http_is_error_bad_net(code))
        return 0;
    int32_t earlier = error_count;
    const float now = xtim.elapsed.load();
    // Measured from penalty_end, the end of the last pause, not from when the last error happened.
    if (earlier > 0 && now - penalty_end > s_error_memory_seconds)
    {
        nimbrel_log_write(1, "INS", "Server %s had its last error %f seconds ago; resetting error counter.\n",
                          base_url.c_str(), static_cast<double>(now - penalty_end));
        earlier = 0;
    }
    error_count = earlier + 1;
    // The pause is 10 seconds plus 60 per earlier failure, up to five: 0 earlier gives 10, 1 gives
    // 70, and 5 or more give 310.
    const float penalty = static_cast<float>(10.0 + 60.0 * std::min(earlier, 5));
    penalty_end = now + penalty;
    const std::string reason = error_str(code);
    nimbrel_log_write(3, "INS",
                      "Server %s hit error %s and will time out for %f seconds.  Error count is now %d.\n",
                      base_url.c_str(), reason.c_str(), static_cast<double>(penalty), error_count);
    // Queued onto the run loop, since this runs on the worker thread.
    __thread_safe_send_analytics_exception(s_server_failure_kind, base_url + ": " + reason,
                                           "ins_url_reader::process", __FILE__, __LINE__);
    return penalty;
}

size_t ins_url_reader::write_cb(char* data, size_t size, size_t count, void* reader)
{
    // libcurl passes size * count bytes; giving back fewer makes it fail the transfer with
    // CURLE_WRITE_ERROR.
    return static_cast<ins_url_reader*>(reader)->on_write(data, size * count);
}

size_t ins_url_reader::on_write(const char* data, size_t bytes)
{
    const size_t taken = m_body.receive_from(curl, data, bytes);
    // Only a chunk taken whole resets the stall clock; a refused chunk is not progress.
    if (taken == bytes)
        m_stall.note_data(UTL_monotonic_us());
    return taken;
}

int ins_url_reader::progress_cb(void* reader, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<ins_url_reader*>(reader)->on_progress();
}

int ins_url_reader::on_progress()
{
    if (m_stall.stalled(UTL_monotonic_us()))
    {
        stalled = 1;
        return 1;
    }
    // Returns the cancel flag, so cancel() aborts a transfer at its next progress call.
    return cancelled.load();
}

void ins_url_reader::record_transfer(double seconds, uint64_t bytes)
{
    UTL_lock_guard guard(m_stats_lock);
    total_seconds += static_cast<float>(seconds);
    total_kb += static_cast<float>(static_cast<double>(bytes) / 1000.0);
    // The most recent sample. Adding SAMPLE_COUNT keeps the index non-negative when sample_count
    // is 0.
    const std::pair<float, float>& latest = samples[(sample_count + SAMPLE_COUNT - 1) % SAMPLE_COUNT];
    // A transfer that added no time is skipped, which also keeps the division below from dividing
    // by zero.
    if (total_seconds == latest.first)
        return;
    // The rate since the last sample, in thousands of bytes per second: going from (10 s, 500) to
    // (12 s, 700) gives 100.
    const float rate = (total_kb - latest.second) / (total_seconds - latest.first);
    rate_n += 1;
    const float deviation = rate - rate_mean;
    // Keeps a running mean and sum of squared deviations (Welford): from n 0 and mean 0, a rate of
    // 100 makes the mean 100 and adds 0 to m2.
    rate_mean += deviation / rate_n;
    rate_m2 += (rate - rate_mean) * deviation;
    // The ring holds the last SAMPLE_COUNT cumulative (seconds, thousands of bytes) points.
    samples[sample_count % SAMPLE_COUNT] = {total_seconds, total_kb};
    ++sample_count;
}

float ins_url_reader::get_dl_rate_now() const
{
    UTL_lock_guard guard(m_stats_lock);
    if (total_seconds == 0)
        return 0;
    const float overall = total_kb / total_seconds;
    // With one sample there are no intervals, so the overall average is used.
    if (sample_count <= 1)
        return overall;
    float sum = 0;
    int pairs = 0;
    // Walks the consecutive pairs among the kept samples: with sample_count 3 these are 0 to 1 and
    // 1 to 2. Once the ring has wrapped, the walk starts at the oldest kept sample.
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
    // Copied under the lock, so n, mean and m2 come from the same update.
    rate_stats stats;
    stats.n = rate_n;
    stats.mean = rate_mean;
    stats.m2 = rate_m2;
    return stats;
}

// ---- Analytics beacon ---------------------------------------------------------------------------------

send_analytics_exception_helper::send_analytics_exception_helper(const std::string& kind,
                                                                 const std::string& message, const char* name,
                                                                 const char* source, int line)
    : m_kind(kind), m_message(message), m_name(name), m_source(source), m_line(line)
{
}

void send_analytics_exception_helper::do_runloop_work()
{
    // Runs on the run loop; if there is no analytics client by then, the report is dropped.
    if (g_analytics != nullptr)
        g_analytics->log_runtime_exception(m_kind, m_message, m_name, m_source, m_line, false);
    // The helper owns itself: it must be allocated with new and is not touched after this.
    delete this;
}

const char* send_analytics_exception_helper::get_runloop_name()
{
    return "async send server failure analytics beacon";
}

void __thread_safe_send_analytics_exception(const std::string& kind, const std::string& message,
                                            const char* name, const char* source, int line)
{
    // Any thread may call this. The report is made later on the run loop, which runs the helper
    // and lets it free itself in do_runloop_work.
    UTL_runloop_queue(new send_analytics_exception_helper(kind, message, name, source, line));
}
