#pragma once

#include <string>
#include <vector>

// Usage analytics, as far as the install engine needs it: the recorder that other code reports to.
// This layer records each hit in memory and sends nothing; the full client (collection endpoint, session,
// custom dimensions, consent) replaces it without changing these calls.
//
// Threads: main thread only, like the full client. Code on other threads reaches it through the
// main-thread run loop (see __thread_safe_send_analytics_exception, app/Installer-f/ins_net_reader.h).

// One queued hit.
struct analytics_hit
{
    std::string hit_type;    // "exception"
    std::string description; // the exception text
    bool fatal = false;
};

class google_analytics_desktop
{
public:
    // Stores the tracking id; the queue starts empty and nothing is sent.
    google_analytics_desktop(const std::string& tracking_id, bool debug);

    // Queues an exception hit whose description is `kind`, ": ", then "<name> (<source>:<line>)" and, when
    // `message` is not empty, " --- " and the message. Null texts count as empty.
    void log_runtime_exception(const std::string& kind, const std::string& message, const char* name,
                               const char* source, int line, bool fatal);

    // Every hit queued so far, oldest first.
    const std::vector<analytics_hit>& queued_hits() const { return m_queue; }

    const std::string& tracking_id() const { return m_tracking_id; }

private:
    std::string m_tracking_id;
    bool m_debug;
    std::vector<analytics_hit> m_queue;
};

// The installer's recorder; null when none was created. Every user checks it for null first. Set and
// read on the main thread only.
extern google_analytics_desktop* g_analytics;

// The exception text of log_runtime_exception.
std::string analytics_exception_text(const std::string& kind, const std::string& message, const char* name,
                                     const char* source, int line);
