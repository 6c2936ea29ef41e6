#pragma once

#include "app/Installer-f/analytics_event_data.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_runloop.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

// The analytics recorders on top of the client: events fired from event data with optional timing
// records, the consent gate with the machine's processor, graphics and memory classes and A/B-test
// groups, and the installer's recorder with its one event, "Ended Download".
//
// Consent: every hit of a recorder, the session start and "Ended Download" included, leaves only while
// the usage-data setting (stg slot 1299) is on at the moment it is queued and again when it is sent.
// The user's choice on the licence step is kept as the "_send_analytics" preference
// (core/types/UTL_analytics_consent.h) and applied at the next start.
//
// Main thread only, like the client.

// The slot of `stg` that holds the usage-data setting: non-zero while the user allows usage data.
static const int STG_SEND_ANALYTICS = 1299;

// How long the shutdown waits for the hit in flight before networking stops.
static const int ANALYTICS_EXIT_WAIT_MS = 2000;

// Events and their timing records, over a client class (the installer's: google_analytics_desktop_ins).
template <class client> class analytics_recorder : public client
{
public:
    analytics_recorder(const std::string& tracking_id, bool debug) : client(tracking_id, debug) {}

    // The client's start_session, then the session counts as started.
    void start_session(const std::string& name, const std::string& version) override
    {
        client::start_session(name, version);
        m_session_started = true;
    }

    // Sends `name` as an event with the values of `data`. With `timed` it opens a timing record and returns
    // its id (0, 1, 2, ...); otherwise it returns all bits set.
    uint64_t _fire_event(const std::string& name, const event_data& data, bool timed)
    {
        this->log_event(name, data.to_map(), timed);
        if (!timed)
            return ~uint64_t(0);
        const uint64_t id = m_next_timed_id++;
        m_timed_names[id] = name;
        m_timed_starts[id] = static_cast<int64_t>(clock());
        return id;
    }

    bool session_started() const { return m_session_started; }

protected:
    // For a subclass that starts the client's session itself.
    void mark_session_started() { m_session_started = true; }

private:
    std::map<uint64_t, std::string> m_timed_names;
    std::map<uint64_t, int64_t> m_timed_starts; // clock() when fired
    uint64_t m_next_timed_id = 0;
    bool m_session_started = false;
};

// The consent gate, the system classes and the A/B tests.
class desktop_analytics_recorder : public analytics_recorder<google_analytics_desktop_ins>
{
public:
    // The tracking id is the "_analytics_tid" setting; debug output is off. Sends nothing.
    desktop_analytics_recorder();

    // Starts the session only while user_allows_sending_analytics(); otherwise nothing happens.
    void start_session(const std::string& name, const std::string& version) override;
    // The gate of every hit: user_allows_sending_analytics().
    bool sending_allowed() const override { return user_allows_sending_analytics(); }

    virtual void viewed_screen(int screen) = 0;
    virtual bool user_allows_sending_analytics() const = 0;

    // A session was started here and the user allows usage data now.
    bool can_send_analytics_now() const;
    // log_crash(description) when can_send_analytics_now(); otherwise nothing.
    void booted_after_crash(const std::string& description);

    // Stores the group of a test, replacing an earlier one.
    void log_user_in_ab_test(std::string test_name, int group);
    // rand() % group_count; 0 for a count of 0 or less. The client id is random, so no group is tied to
    // a machine.
    static int get_group_for_ab_test(int group_count);

    // Stores the processor text of `mnw`, the driver's renderer text, the memory class of `mnw` and the
    // A/B tests ("<name>, Group <n>" joined by ";", in name order) in `data`.
    void set_generic_system_parameters(event_data* data) const;

private:
    bool m_session_started_here = false;
    std::map<std::string, int> m_ab_tests;
};

// The 48-bit value of a hardware-address text: exactly six hexadecimal numbers separated by colons, each
// shifted into place (40, 32, ... 0 bits) and or-ed, not masked to 8 bits; 0 for any other text.
uint64_t mac_address_string_to_int(const std::string& text);

// The installer's recorder.
class ins_analytics_recorder : public desktop_analytics_recorder
{
public:
    // Also sets the engine's report of server failures (ins_set_failure_report,
    // core/engine/ins_run.h) to __thread_safe_send_analytics_exception, so that the runs
    // started from now on report to whichever recorder `g_analytics` then holds.
    ins_analytics_recorder();

    // Writes a notice to standard output; reports nothing.
    void viewed_screen(int screen) override;
    // True while stg slot 1299 is not 0.
    bool user_allows_sending_analytics() const override;

    // The "Ended Download" event of one install run: the system classes, the bucketed statistics, the data
    // source and edition of `info`, whether the run completed, its fatal errors and the install type.
    // Sent only while the user allows usage data.
    void finished_download(const dl_stats& stats, const sim_info_struct& info, bool complete,
                           int fatal_error_count, ins_install_type install_type);
};

// The installer's recorder; null until ins_analytics_startup. Main thread.
extern ins_analytics_recorder* g_analytics;

// Program start, after the wizard (whose licence step switches the usage-data setting on) is built:
// a choice saved in the preferences replaces the setting, so an opt-out holds from the start; the recorder
// is created in `g_analytics` (replacing an earlier one: tests call this again to act out the next start,
// after draining the run loop); the session starts when the setting is on; and the shutdown of networking
// first gives the hit in flight ANALYTICS_EXIT_WAIT_MS (ins_analytics_exit_wait). Main thread.
void ins_analytics_startup();

// The licence step's usage-data box, called in every frame after the box is drawn with the setting's
// value before this frame's click: when the user changed it, the choice is kept for the preferences;
// switched on, the session starts; switched off, the hits not yet sent are dropped. Main thread.
void ins_analytics_usage_box(int before);

// Waits at most ANALYTICS_EXIT_WAIT_MS for the hit in flight, if any; the shutdown runs it before
// networking stops. Main thread.
void ins_analytics_exit_wait();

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
