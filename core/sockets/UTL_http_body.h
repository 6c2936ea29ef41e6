#pragma once

#include "core/files/UTL_error.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The receiving side that every HTTP transfer of the program shares: a sink that takes a response body
// into memory within its limits, and a stall check that ends a transfer which receives nothing for too
// long. The HTTP client (UTL_http.h) and the install engine's network reader use both from libcurl's write
// and progress callbacks. An object serves one transfer at a time and belongs to the thread that runs it.

// Why a sink refused a body.
enum UTL_http_body_refusal
{
    UTL_HTTP_BODY_TAKEN = 0,   // nothing refused
    UTL_HTTP_BODY_TOO_LARGE,   // the body grew past the sink's limit or the length the server announced
    UTL_HTTP_BODY_NO_MEMORY,   // memory could not hold the body
    UTL_HTTP_BODY_WRITE_FAILED // the file could not take the body (write_error() says why)
};

// Takes a body into a vector that the caller owns, or into an open file. The limit holds whatever the
// server says; a length that the server announces lowers it for that body, so a body is refused as soon as
// it grows past either, before its bytes are stored. Memory for an announced length is reserved at once,
// and only when the length is within the limit, so a large body is not copied again and again as it
// arrives and a hostile announcement reserves nothing.
class UTL_http_body_sink
{
public:
    // Starts a body: empties `target` (keeping its memory) and takes bytes into it until end(), at most
    // `limit` of them. `target` is not owned and must outlive the body. Clears an earlier refusal.
    void begin(std::vector<char>& target, uint64_t limit);

    // Starts a body that is written to the file open at `fd` (not owned; written at its position, which
    // should be its start) instead of memory, at most `limit` bytes. Clears an earlier refusal.
    void begin_file(int fd, uint64_t limit);

    // The write callback's work: appends the `bytes` bytes at `data`. `announced` is the body's length as
    // the server announced it, -1 when unknown. Returns `bytes` when they were taken; 0 when they were not
    // (libcurl then aborts the transfer): outside begin() and end(), and when refused, refusal() then
    // saying why. The target keeps what was taken before a refusal. Never throws.
    size_t receive(const char* data, size_t bytes, int64_t announced);

    // receive() with the length that libcurl reports for the transfer in progress on `curl`.
    size_t receive_from(CURL* curl, const char* data, size_t bytes);

    // Ends the body: the target is let go, and receive() takes nothing more.
    void end()
    {
        m_target = nullptr;
        m_fd = -1;
    }

    UTL_http_body_refusal refusal() const { return m_refusal; }
    // The errno-category code of the failed write of a refusal UTL_HTTP_BODY_WRITE_FAILED; 0 otherwise.
    err_code_t write_error() const { return m_write_error; }
    // The bytes taken since the body began.
    uint64_t received() const { return m_received; }

private:
    size_t append(const char* data, size_t bytes, int64_t announced);

    std::vector<char>* m_target = nullptr;
    int m_fd = -1;
    uint64_t m_limit = 0;
    uint64_t m_received = 0;
    UTL_http_body_refusal m_refusal = UTL_HTTP_BODY_TAKEN;
    err_code_t m_write_error = 0;
};

// Watches a transfer for signs of life. Times are microseconds on the monotonic clock
// (UTL_monotonic_us, core/types/UTL_clock.h), passed in by the caller.
class UTL_http_stall_check
{
public:
    // Starts watching at `now_us`, which counts as a sign of life; `timeout_us` is the longest silence
    // allowed.
    void start(int64_t now_us, int64_t timeout_us);

    // A sign of life (data arrived) at `now_us`.
    void note_data(int64_t now_us) { m_last_data_us = now_us; }

    // Time the caller spent away from the transfer (it could not take data then): `us` microseconds that
    // do not count as silence.
    void excuse(int64_t us) { m_last_data_us += us; }

    // True when more than the time-out has passed at `now_us` since the last sign of life: the transfer
    // should be aborted.
    bool stalled(int64_t now_us) const { return now_us - m_last_data_us > m_timeout_us; }

    // The first moment at which stalled() turns true, unless a sign of life comes first.
    int64_t deadline_us() const { return m_last_data_us + m_timeout_us + 1; }

private:
    int64_t m_last_data_us = 0;
    int64_t m_timeout_us = 0;
};
