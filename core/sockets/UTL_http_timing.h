#pragma once

#include <atomic>

// The HTTP client's time-outs, kept in one place so that tests (and the install driver) can shorten them.
// Users never see these as options. Every field is atomic: set it from any thread, and a transfer reads it
// when it starts (a transfer already under way keeps its values).
struct http_timing
{
    // Milliseconds an HTTP transfer may take to connect before it fails.
    std::atomic<int> connect_timeout_ms{60000};

    // Milliseconds without data after which a request of the HTTP client (core/sockets/UTL_http.h)
    // aborts; a transfer aborts only once more than this has passed.
    std::atomic<int> http_stall_timeout_ms{30000};
};

// The one HTTP timing record of the process.
extern http_timing g_http_timing;

// Puts every field of g_http_timing back to its default.
void http_timing_reset();
