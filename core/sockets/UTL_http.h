#pragma once

#include "core/files/UTL_error.h"
#include "core/sockets/UTL_http_body.h"
#include "core/thread/UTL_thread.h"

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The HTTP client: one request is one UTL_http_get_file object, which runs the whole transfer through
// libcurl on a thread of its own. The creator polls it (is_done, get_progress, ...) or is told through a
// UTL_http_subscriber, takes the result and deletes it; deleting a running request cancels it.
//
// Start-up calls curl_global_init(CURL_GLOBAL_ALL) and then UTL_http_init() once, before the first
// request or proxy call.
//
// Every request sets the user agent, follows at most 10 redirects and only to http and https, and gives
// up when it cannot connect within g_http_timing.connect_timeout_ms or when more than
// g_http_timing.http_stall_timeout_ms pass without data (core/sockets/UTL_http_timing.h). A body is held in
// memory and never grows past the request's `max_body` bytes, nor past the length the server announced.
//
// A request succeeds only with HTTP status 200 (after redirects) and, with a destination, once the body is
// on disk. Its error otherwise: a libcurl-category code of the transfer's result (28 for a stall or a
// cancel, 47 after too many redirects, 1 for a redirect to another scheme, 63 for a body over the limit);
// an HTTP-category code of the status (value 0 for an answer without one); errno ENOMEM when the body
// found no memory; or the code of the failed disk write or unpacking. Nothing is retried here.

// Told when a request ends. Called on the request's thread, after the request's state, error and data
// are final, possibly while the request's destructor waits for that thread: an implementation records
// the completion or hands it to the main thread, and never deletes the request from inside the call.
// Not owned by the request; it must outlive it.
class UTL_http_subscriber
{
public:
    virtual void request_complete() = 0;

protected:
    ~UTL_http_subscriber() = default;
};

// The largest body a request keeps unless its creator allows a different size.
static const size_t UTL_HTTP_DEFAULT_MAX_BODY = 64u * 1024u * 1024u;

// The user agent of every request: "Nimbrel Demo Installer 3.34r1", "-beta-" when betas are wanted
// (stg[1298] non-zero) else "-final-", then the platform tag of `mnw` ("LIN_64bit").
std::string UTL_http_user_agent();

class UTL_http_get_file
{
public:
    // GET of `url` (spaces become "%20", see UTL_http_encode_url). With an empty `destination` the body
    // stays in memory (swap_data). Otherwise `destination` is made full with set_path_to_full and the body
    // is written there (unzip false), or unpacked as a zip archive into destination's folder (unzip true;
    // get_file then names the archive's first member). `cert`, when not empty, is the path of a PEM file of
    // CA certificates (a "RESOURCE:" built-in file too); it must be readable, else the request thread
    // raises an assertion alert. A body larger than `max_body` bytes fails the request.
    // The request starts at once; the constructor does not wait for it.
    UTL_http_get_file(const std::string& url, const std::string& destination, bool unzip,
                      const std::string& cert, UTL_http_subscriber* subscriber,
                      size_t max_body = UTL_HTTP_DEFAULT_MAX_BODY);

    // A request whose body stays in memory. A non-null, non-empty `post_body` makes it a POST of that body
    // with the header "Content-Type: " + `content_type`; otherwise it is a GET.
    UTL_http_get_file(const std::string& url, const std::string* post_body, const std::string& cert,
                      UTL_http_subscriber* subscriber, const std::string& content_type = "application/json",
                      size_t max_body = UTL_HTTP_DEFAULT_MAX_BODY);

    // Cancels a running transfer (it ends failed, libcurl code 28, and the subscriber is still called),
    // waits until the request thread has ended, then frees everything. Blocks for at most about a second
    // beyond the end of a running libcurl call.
    ~UTL_http_get_file();

    UTL_http_get_file(const UTL_http_get_file&) = delete;
    UTL_http_get_file& operator=(const UTL_http_get_file&) = delete;

    // Polling: lock-free reads, any thread.
    bool is_done() const { return m_state.load() != 0; }
    bool is_ok() const { return m_state.load() == 1; }
    // 0, or why the request failed; meaningful once is_done().
    err_code_t get_error() const { return m_error; }
    // -1 until the server's announced size is known (for the whole transfer when it announces none),
    // then the percent received.
    float get_progress() const { return static_cast<float>(m_progress.load(std::memory_order_relaxed)); }
    // Bytes per second over the whole transfer once it has ended; 0 before.
    float get_dl_rate() const { return m_dl_rate.load(std::memory_order_relaxed); }
    // Always false: callers classify failures with UTL_http_is_error_bad_net(get_error()).
    bool is_net_fail() const { return false; }

    // Waits until the request has ended: -1 without limit, 0 polls, else at most `ms` milliseconds. True
    // once it has ended (then every later call is true at once too), false on time-out.
    bool block_until_done(int ms);

    // Exchanges the response body with `v` without copying. For requests without destination, once
    // is_done(). After an unzip download the buffer holds the zip bytes.
    void swap_data(std::vector<char>& v);

    // After an unzip download: the name of the archive's first member (the destination's own file name when
    // the archive could not be read). Empty otherwise. Once is_done().
    std::string get_file() const { return m_file_name; }

    // Calls the subscriber's request_complete() when there is one. The request thread calls it at the end.
    void notify_subscriber_on_completion();

    // The request thread and libcurl's callbacks; `arg` and `object` are the request.
    static void* thread_proc(void* arg);
    static int progress_cb(void* object, curl_off_t total, curl_off_t received, curl_off_t upload_total,
                           curl_off_t upload_received);
    static size_t write_cb(void* data, size_t size, size_t count, void* object);

private:
    void start(const std::string& url);
    void run();
    void set_options(CURL* curl, curl_slist** headers);
    bool copy_cert(std::string* temp_path);
    err_code_t classify(CURLcode result);
    err_code_t store_body();
    void finish(err_code_t error);
    int on_progress(curl_off_t total, curl_off_t received);
    size_t on_write(const char* data, size_t bytes);

    std::atomic<int> m_progress{-1};
    std::atomic<int> m_state{0};  // 0 running, 1 succeeded, 2 failed; changed once, by the request thread
    std::atomic<int> m_cancel{0}; // set by the destructor
    err_code_t m_error = 0;       // written before m_state changes
    unsigned long m_thread = 0;
    unsigned long m_thread_id = 0;
    UTL_semaphore* m_done = nullptr; // one unit once the request has ended
    std::vector<char> m_response;
    std::string m_destination; // empty: the body stays in memory
    std::string m_file_name;
    std::string m_url;
    std::string m_cert;
    bool m_unzip = false;
    std::string m_post_body; // empty: GET
    std::string m_content_type;
    size_t m_max_body;
    // Request thread only from here on.
    CURL* m_curl = nullptr;
    UTL_http_body_sink m_body; // fills m_response
    double m_last_progress_bytes = 0;
    UTL_http_stall_check m_stall; // a sign of life: bytes received or taken
    std::atomic<float> m_dl_rate{0};
    UTL_http_subscriber* m_subscriber;
};

// Must be called once, after curl_global_init and before any other call of this file or any request.
// Main thread.
void UTL_http_init();

// Sets what every transfer of the program shares on an easy handle: redirects followed (http and https
// only, at most 10), the connect time-out of the HTTP timing record, no signals, and the proxy setting.
// Any thread; the handle must not be in a transfer.
void UTL_http_set_transfer_policy(CURL* curl);

// The proxy every request started afterwards uses, in libcurl's syntax (host, optionally ":" and port);
// empty for none. Any thread; a request copies it once when it starts.
void UTL_get_proxy_host(std::string& out);
void UTL_set_proxy_host(const std::string& host);

// Makes an address safe to hand to libcurl, in place: every byte that may not stand in an address as it
// is (a space, a control character, a byte above 127, and " < > \ ^ ` { | }) becomes "%" and two
// upper-case hex digits, so a space becomes "%20". "%" and the reserved characters are left alone, so an
// address built from encoded paths keeps its meaning.
void UTL_http_encode_url(std::string& url);

// True when a failure was the network's, so that trying again later may work: libcurl results 5, 6, 7,
// 18, 28 (stall and cancel included), 52, 55 and 56, and an answer without an HTTP status (HTTP category,
// value 0). False for 0 and for everything else.
bool UTL_http_is_error_bad_net(err_code_t e);
