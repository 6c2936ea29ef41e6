#include "core/sockets/UTL_http.h"

#include "core/files/FILE_compress.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/xmap.h"
#include "core/sockets/UTL_http_timing.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_clock.h"
#include "core/types/UTL_mutex.h"
#include "core/types/UTL_string.h"
#include "core/types/hl_constants.h"
#include "core/types/hl_globals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

static UTL_mutex s_proxy_host_lock;
static std::string s_proxy_host NIM_GUARDED_BY(s_proxy_host_lock);

// The libcurl results that report a network failure.
static const int s_bad_net_results[] = {
    CURLE_COULDNT_RESOLVE_PROXY, CURLE_COULDNT_RESOLVE_HOST, CURLE_COULDNT_CONNECT, CURLE_PARTIAL_FILE,
    CURLE_OPERATION_TIMEDOUT,    CURLE_GOT_NOTHING,          CURLE_SEND_ERROR,      CURLE_RECV_ERROR};

static const int s_max_redirects = 10;

std::string UTL_http_user_agent()
{
    return std::string(installer_title) + (stg[1298] != 0 ? "-beta-" : "-final-") + mnw.platform_tag;
}

// ---- Construction and polling ---------------------------------------------------------------------------

UTL_http_get_file::UTL_http_get_file(const std::string& url, const std::string& destination, bool unzip,
                                     const std::string& cert, UTL_http_subscriber* subscriber,
                                     size_t max_body)
    : m_destination(destination), m_cert(cert), m_unzip(unzip), m_max_body(max_body), m_subscriber(subscriber)
{
    if (!m_destination.empty())
        set_path_to_full(m_destination);
    start(url);
}

UTL_http_get_file::UTL_http_get_file(const std::string& url, const std::string* post_body,
                                     const std::string& cert, UTL_http_subscriber* subscriber,
                                     const std::string& content_type, size_t max_body)
    : m_cert(cert), m_content_type(content_type), m_max_body(max_body), m_subscriber(subscriber)
{
    if (post_body)
        m_post_body = *post_body;
    start(url);
}

void UTL_http_get_file::start(const std::string& url)
{
    m_url = url;
    UTL_http_encode_url(m_url);
    UTL_semaphore_create(&m_done, 0);
    unsigned long unused = 0;
    UTL_thread_create(thread_proc, this, &m_thread, &m_thread_id, &unused);
}

UTL_http_get_file::~UTL_http_get_file()
{
    int running = 0;
    m_cancel.compare_exchange_strong(running, 1);
    UTL_thread_join(&m_thread, &m_thread_id);
    UTL_semaphore_destroy(m_done);
}

bool UTL_http_get_file::block_until_done(int ms)
{
    if (!UTL_semaphore_dec(m_done, ms))
        return false;
    UTL_semaphore_inc(m_done);
    return true;
}

void UTL_http_get_file::swap_data(std::vector<char>& v)
{
    m_response.swap(v);
}

void UTL_http_get_file::notify_subscriber_on_completion()
{
    if (m_subscriber)
        m_subscriber->request_complete();
}

// ---- The request thread ---------------------------------------------------------------------------------

void* UTL_http_get_file::thread_proc(void* arg)
{
    static_cast<UTL_http_get_file*>(arg)->run();
    return nullptr;
}

void UTL_http_get_file::run()
{
    // Durations are measured on the monotonic clock so that a change of the wall clock can neither abort
    // a transfer nor distort its rate.
    m_stall.start(UTL_monotonic_us(),
                  static_cast<int64_t>(g_http_timing.http_stall_timeout_ms.load()) * 1000);

    // The certificate is read before anything else, so that a request that cannot run has ended (and
    // nobody waits for it in vain) before the alert may end this thread.
    std::string cert_copy;
    if (!m_cert.empty() && !copy_cert(&cert_copy))
        return;

    m_curl = curl_easy_init();
    curl_slist* headers = nullptr;
    set_options(m_curl, &headers);
    if (!cert_copy.empty())
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, cert_copy.c_str());

    m_body.begin(m_response, m_max_body);
    const int64_t start = UTL_monotonic_us();
    const CURLcode result = curl_easy_perform(m_curl);
    const int64_t elapsed = UTL_monotonic_us() - start;
    m_body.end();
    if (elapsed != 0)
        m_dl_rate.store(1000000.0f * static_cast<float>(m_response.size()) / static_cast<float>(elapsed),
                        std::memory_order_relaxed);

    const err_code_t error = classify(result);
    int running = 0;
    m_error = error;
    m_state.compare_exchange_strong(running, error == 0 ? 1 : 2);

    if (!cert_copy.empty())
        unlink(cert_copy.c_str());
    curl_slist_free_all(headers);
    curl_easy_cleanup(m_curl);
    m_curl = nullptr;
    UTL_semaphore_inc(m_done);
    notify_subscriber_on_completion();
}

void UTL_http_set_transfer_policy(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(s_max_redirects));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(g_http_timing.connect_timeout_ms.load()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    std::string proxy;
    UTL_get_proxy_host(proxy);
    // An empty proxy leaves the handle's earlier setting in force.
    if (!proxy.empty())
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
}

void UTL_http_get_file::set_options(CURL* curl, curl_slist** headers)
{
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    UTL_http_set_transfer_policy(curl);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_cb);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_cb);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const std::string agent = UTL_http_user_agent();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());

    if (!m_post_body.empty())
    {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_post_body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_post_body.c_str());
        *headers = curl_slist_append(nullptr, ("Content-Type: " + m_content_type).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, *headers);
    }
}

// Copies the certificate file into a file of its own in the private temporary folder, because libcurl
// reads certificates only from disk and the file may be built in. `temp_path` receives the copy's path,
// or stays empty when no file could be made (libcurl's default certificates then apply). A copy that
// could not be written completely is still used, so that verification fails rather than falls back.
// False when the certificate cannot be read: the request has then ended, failed, and the assertion
// alert has been raised.
bool UTL_http_get_file::copy_cert(std::string* temp_path)
{
    xmap_class cert(m_cert);
    if (!cert.start)
    {
        finish(err_make(ERR_CAT_OWN, ERR_OWN_FILE_OPEN_READ));
        __MACIBM_alert(
            0,
            "rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!",
            "cert.exists()", "thread_proc", "Please report this to Corvane Research.", alert_mode_assert,
            "source_code/core/sockets/UTL_http", __LINE__);
        return false;
    }
    std::string folder;
    get_OS_abs_path(os_dir_temp, folder);
    std::string pattern = folder + "ca_cert_XXXXXX";
    err_code_t error = 0;
    FILE_fd file(folder.empty() ? -1 : mkostemp(&pattern[0], O_CLOEXEC));
    const bool made = file.get() >= 0;
    if (!made)
        error = folder.empty() ? err_make(ERR_CAT_ERRNO, ENOENT) : FILE_errno_or_eio();
    else
        error = FILE_write_all(file.get(), cert.start, static_cast<size_t>(cert.end - cert.start));
    const err_code_t closed = file.close();
    if (error == 0)
        error = closed;
    if (error != 0)
        nimbrel_log_write(3, "NET", "Writing auth cert to disk returned: %d/%d for path %s\n",
                          err_category(error), err_value(error), made ? pattern.c_str() : "<NULL>");
    if (made)
        *temp_path = pattern;
    return true;
}

err_code_t UTL_http_get_file::classify(CURLcode result)
{
    if (result != CURLE_OK)
    {
        // A stall and a cancel both abort through the progress callback; both count as a time-out. A
        // refused body aborts through the write callback, which says why.
        err_code_t error =
            err_make(ERR_CAT_CURL, result == CURLE_ABORTED_BY_CALLBACK ? CURLE_OPERATION_TIMEDOUT : result);
        if (m_body.refusal() == UTL_HTTP_BODY_TOO_LARGE)
            error = err_make(ERR_CAT_CURL, CURLE_FILESIZE_EXCEEDED);
        else if (m_body.refusal() == UTL_HTTP_BODY_NO_MEMORY)
            error = err_make(ERR_CAT_ERRNO, ENOMEM);
        if (err_category(error) == ERR_CAT_CURL)
            nimbrel_log_write(3, "NET", "Download failed with error: %d for URL %s", err_value(error),
                              m_url.c_str());
        else
            nimbrel_log_write(3, "NET", "Download failed: %s for URL %s", error_str(error).c_str(),
                              m_url.c_str());
        return error;
    }
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
    {
        // An answer without a status is a failure too: its code is the HTTP category with value 0.
        nimbrel_log_write(3, "NET", "Download failed with http error: %ld for URL %s", status, m_url.c_str());
        return err_make(ERR_CAT_HTTP, static_cast<int32_t>(status));
    }
    return m_destination.empty() ? 0 : store_body();
}

err_code_t UTL_http_get_file::store_body()
{
    if (!m_unzip)
    {
        const err_code_t error = FILE_buffer_to_disk_uncached(m_destination, m_response);
        if (error != 0)
            nimbrel_log_write(3, "NET", "Disk error: %s for URL %s", error_str(error).c_str(), m_url.c_str());
        return error;
    }
    // The destination is full, so its folder part ends in "/" and the rest is its last component.
    std::string folder;
    get_path_with_path(folder, m_destination);
    m_file_name = m_destination.substr(folder.size());
    const err_code_t error = mem_to_file(m_response.data(), static_cast<unsigned long>(m_response.size()),
                                         folder, &m_file_name, 0);
    if (error != 0)
        nimbrel_log_write(3, "NET", "Decompression error: %s for URL %s", error_str(error).c_str(),
                          m_url.c_str());
    return error;
}

// Ends a request that never reached libcurl.
void UTL_http_get_file::finish(err_code_t error)
{
    int running = 0;
    m_error = error;
    m_state.compare_exchange_strong(running, error == 0 ? 1 : 2);
    UTL_semaphore_inc(m_done);
    notify_subscriber_on_completion();
}

// ---- libcurl's callbacks ----------------------------------------------------------------------------------

int UTL_http_get_file::progress_cb(void* object, curl_off_t total, curl_off_t received, curl_off_t,
                                   curl_off_t)
{
    return static_cast<UTL_http_get_file*>(object)->on_progress(total, received);
}

int UTL_http_get_file::on_progress(curl_off_t total, curl_off_t received)
{
    if (m_cancel.load() == 1)
        return 1;
    const int64_t now = UTL_monotonic_us();
    if (static_cast<double>(received) > m_last_progress_bytes)
    {
        m_last_progress_bytes = static_cast<double>(received);
        m_stall.note_data(now);
    }
    else if (m_stall.stalled(now))
    {
        return 1;
    }
    if (total > 0)
        m_progress.store(static_cast<int>(received * 100 / total), std::memory_order_relaxed);
    return 0;
}

size_t UTL_http_get_file::write_cb(void* data, size_t size, size_t count, void* object)
{
    return static_cast<UTL_http_get_file*>(object)->on_write(static_cast<const char*>(data), size * count);
}

// The body stays within the request's limit and the length the server announced (UTL_http_body.h).
// Returning less than `bytes` makes libcurl abort the transfer.
size_t UTL_http_get_file::on_write(const char* data, size_t bytes)
{
    const size_t taken = m_body.receive_from(m_curl, data, bytes);
    if (taken == bytes)
        m_stall.note_data(UTL_monotonic_us());
    return taken;
}

// ---- Process-wide services --------------------------------------------------------------------------------

void UTL_http_init()
{
    // Nothing to set up: the proxy host's lock is ready from program start.
}

void UTL_get_proxy_host(std::string& out)
{
    UTL_lock_guard guard(s_proxy_host_lock);
    out = s_proxy_host;
}

void UTL_set_proxy_host(const std::string& host)
{
    UTL_lock_guard guard(s_proxy_host_lock);
    s_proxy_host = host;
}

static bool must_encode_in_url(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c)
    {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

static bool kept_in_url(unsigned char c)
{
    return !must_encode_in_url(c);
}

void UTL_http_encode_url(std::string& url)
{
    url = UTL_percent_encode(url, kept_in_url);
}

bool UTL_http_is_error_bad_net(err_code_t e)
{
    if (e == err_make(ERR_CAT_HTTP, 0))
        return true;
    if (err_category(e) != ERR_CAT_CURL)
        return false;
    for (const int value : s_bad_net_results)
    {
        if (err_value(e) == value)
            return true;
    }
    return false;
}
