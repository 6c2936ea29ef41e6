#pragma once

#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_runloop.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>

// The usage-analytics client: hits of version 1 of the measurement protocol, each a text of
// "key=value" pairs joined by "&", POSTed one at a time to "http://" + the collection host + "/collect".
// The client queues the hits it builds and sends the queue strictly in order, one request in flight; the
// end of a request comes back to the main thread through the run loop, where the hit is dropped
// (delivered or not) and the next one leaves. Nothing is retried and no hit is written to disk.
//
// Consent: before a hit is built and before each request starts, the client asks sending_allowed(); while
// it says no, new hits are not built and every queued hit that has not left yet is dropped.
//
// Every value of a hit is form-encoded (analytics_form_encode) and the body is sent as
// "application/x-www-form-urlencoded", with the installer's user agent (UTL_http_user_agent).
//
// Threads: every operation runs on the main thread, except request_complete, which the request's thread
// calls; the completion flag is the one value shared between them. The client must outlive a completion
// waiting in the run loop (UTL_runloop_drain before destroying a client whose request has ended); a
// request still running when the client is destroyed is stopped and never queues the client.

// The named values a hit carries: "Screen" (the screen in view) and the custom-dimension names.
typedef std::map<std::string, std::string> analytics_params;

// Form encoding of one value: every byte but the letters, the digits and - . _ ~ ! ' ( ) * becomes "%"
// and two upper-case hex digits, so a space is "%20" and "&", "=", "+" and "%" can never end or add a
// pair.
std::string analytics_form_encode(const std::string& value);

// The text of an exception hit: `kind`, ": ", then "<function> (<file>:<line>)" and, when `message` is not
// empty, " --- " and the message. Null texts count as empty.
std::string analytics_exception_text(const std::string& kind, const std::string& message,
                                     const char* function, const char* file, int line);

// The client id: a random id (a version-4 UUID text) made the first time it is asked for and kept in the
// per-user folder (os_dir_prefs) in "analytics_client_id.txt", mode 0600; later calls read it back. A
// file that does not hold such an id is replaced; so is anything other than a regular file of at most 4 KB
// (a link, a FIFO, a device), which is neither followed nor waited on (a warning line in the log). Without a per-user folder the id is made afresh for the
// run. Main thread.
std::string analytics_client_id();

// The value under `key`, or an empty text when the key is absent.
std::string get_string_at(const analytics_params* map, const std::string& key);

// The size of the default screen: width, "x", height, in pixels (0x0 when unknown).
std::string get_monitor_res();

class google_analytics_desktop : public UTL_runloop_task, public UTL_http_subscriber
{
public:
    // Stores the tracking id and sets s_debug; nothing is queued or sent.
    google_analytics_desktop(const std::string& tracking_id, bool debug);
    // Stops the request in flight (waiting for its thread) and drops the queue unsent.
    ~google_analytics_desktop() override;
    google_analytics_desktop(const google_analytics_desktop&) = delete;
    google_analytics_desktop& operator=(const google_analytics_desktop&) = delete;

    void do_runloop_work() override;
    const char* get_runloop_name() override;

    // Stores the application name and version, then queues the session-start hit.
    virtual void start_session(const std::string& name, const std::string& version);

    // Request thread: hands the completion to the main thread, queuing the client on the run loop once.
    void request_complete() override;

    // Appends the custom dimensions of `params` to `payload`.
    virtual void append_custom_dimensions_to_url(const analytics_params& params,
                                                 std::string& payload) const = 0;

    // True while hits may be queued and sent. The client itself always allows; a recorder asks the user's
    // setting.
    virtual bool sending_allowed() const { return true; }

    // The hits of the protocol; each builds one hit and queues it (schedule_post_request). `timed` is not
    // read.
    void log_event(const std::string& name, const analytics_params& params, bool timed);
    void view_screen(const analytics_params& params);
    void end_timed_event(const std::string& name, const analytics_params& params, int milliseconds);
    void log_crash(const std::string& description);
    void log_runtime_exception(const std::string& kind, const std::string& message, const char* function,
                               const char* file, int line, bool fatal);

    void schedule_post_request(const std::string& hit_type, const std::string& category,
                               const analytics_params& params, const std::string& label,
                               const std::string& action, int value);
    void schedule_session_start_request();
    // Starts the POST of the front hit unless a request is in flight or the queue is empty; when sending is
    // not allowed the queue is dropped instead.
    void attempt_post_request_send();

    // The common start of every hit: "v=1", tid, cid, an, av, vp (the windowed size of `wins`), ul (the
    // language of `mnw`) and sr, each value form-encoded.
    std::string get_payload_boilerplate() const;
    std::string get_parameter_if_applicable(const analytics_params* map, const std::string& key) const;

    // Drops every queued hit that has not left yet; the one in flight, if any, goes on.
    void drop_pending_hits();

    // Waits at most `ms` milliseconds for the request in flight to end; true when none is left running.
    // For the shutdown, before networking stops.
    bool wait_for_request_in_flight(int ms);

    // Ends the client at the program's end, before the run loop stops: a completion from now on queues
    // nothing, and the request in flight is cancelled and its thread joined (blocks until the cancel is
    // seen). Hits still queued are never sent. Main thread.
    void shut_down();

    // The queued hits, oldest first; while a request is in flight the front one is on its way.
    const std::list<std::string>& pending_hits() const { return m_pending; }
    bool request_in_flight() const { return m_request != nullptr; }

    static bool s_debug;

protected:
    // Puts a finished hit at the back of the queue and sends it when nothing is in flight. A test double
    // records the hit here instead.
    virtual void queue_hit(const std::string& hit);

private:
    std::string m_tracking_id;
    std::string m_app_name;
    std::string m_app_version;
    std::atomic<int> m_completion{0};
    std::list<std::string> m_pending;
    std::unique_ptr<UTL_http_get_file> m_request;
    std::atomic<bool> m_closing{false}; // set by the destructor: a late completion queues nothing
    mutable std::string m_client_id;    // read from the per-user folder on first use
};
