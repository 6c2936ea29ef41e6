/*
 * Connects the analytics client to the installer. A single global recorder is made at startup.
 * Consent lives in stg[STG_SEND_ANALYTICS] and is mirrored to the stored choice. Download
 * statistics become an "Ended Download" event, and failure reports from any thread reach the
 * client through the run loop. A socket shutdown hook lets exit wait a bounded time for the hit in
 * flight.
 */
#include "app/Installer-f/analytics_recorder.h"

#include "core/engine/ins_run.h"
#include "core/OGL/OGL_context.h"
#include "core/sockets/PCSBSocket.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/UTL_settings.h"
#include "core/types/UTL_string.h"
#include "core/types/hl_constants.h"
#include "core/types/hl_globals.h"

#include <cstdio>
#include <cstdlib>

// Null until ins_analytics_startup; ins_analytics_usage_box dereferences it unchecked, so startup
// must come first.
ins_analytics_recorder* g_analytics = nullptr;

// ---- desktop_analytics_recorder ----------------------------------------------------------------------

desktop_analytics_recorder::desktop_analytics_recorder()
    : analytics_recorder<google_analytics_desktop_ins>(UTL_setting_text("_analytics_tid"), false)
{
}

void desktop_analytics_recorder::start_session(const std::string& name, const std::string& version)
{
    // Without consent no session starts and m_session_started_here stays false, so
    // booted_after_crash sends nothing.
    if (!user_allows_sending_analytics())
        return;
    google_analytics_desktop::start_session(name, version);
    mark_session_started();
    m_session_started_here = true;
}

bool desktop_analytics_recorder::can_send_analytics_now() const
{
    // Both a session started by this recorder and current consent are required.
    return m_session_started_here && user_allows_sending_analytics();
}

void desktop_analytics_recorder::booted_after_crash(const std::string& description)
{
    if (can_send_analytics_now())
        log_crash(description);
}

void desktop_analytics_recorder::log_user_in_ab_test(std::string test_name, int group)
{
    // Logging the same test again overwrites its group.
    m_ab_tests[test_name] = group;
}

int desktop_analytics_recorder::get_group_for_ab_test(int group_count)
{
    // The guard avoids a modulo by zero; otherwise the result lies in 0 to group_count-1.
    if (group_count <= 0)
        return 0;
    return rand() % group_count;
}

void desktop_analytics_recorder::set_generic_system_parameters(event_data* data) const
{
    data->set_cpu_name(mnw.cpu_text);
    data->set_gpu_name(glExt.renderer);
    data->set_ram_class(mnw.ram_class);
    std::string tests;
    for (const auto& test : m_ab_tests)
    {
        if (!tests.empty())
            tests += ";";
        // Example: entries in map order give "A, Group 1;B, Group 0".
        tests += stl_printf("%s, Group %d", test.first.c_str(), test.second);
    }
    data->set_ab_tests(tests);
}

// Reads one hexadecimal number at `at`; false when there is none. Values are not limited to a byte.
static bool read_hex_number(const std::string& text, size_t& at, uint64_t& value)
{
    const size_t start = at;
    value = 0;
    // At most 12 digits are read.
    while (at < text.size() && isxdigit(static_cast<unsigned char>(text[at])) && at - start < 12)
    {
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(text[at])));
        value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++at;
    }
    // A 13th hex digit that follows makes the read fail, so numbers that are too long are rejected
    // rather than split.
    return at > start && (at == text.size() || !isxdigit(static_cast<unsigned char>(text[at])));
}

uint64_t mac_address_string_to_int(const std::string& text)
{
    uint64_t result = 0;
    size_t at = 0;
    for (int part = 0; part < 6; ++part)
    {
        if (part > 0)
        {
            if (at >= text.size() || text[at] != ':')
                return 0;
            ++at;
        }
        uint64_t value = 0;
        if (!read_hex_number(text, at, value))
            return 0;
        // Part 0 lands at bits 40-47 and part 5 at bits 0-7. Example: "00:1a:2b:3c:4d:5e" gives
        // 0x001A2B3C4D5E.
        result |= value << (40 - 8 * part);
    }
    // Trailing text yields 0, the same value every failure returns.
    return at == text.size() ? result : 0;
}

// ---- ins_analytics_recorder --------------------------------------------------------------------------

ins_analytics_recorder::ins_analytics_recorder()
{
    // Failure reports from the engine are routed here as soon as the recorder exists.
    ins_set_failure_report(__thread_safe_send_analytics_exception);
}

void ins_analytics_recorder::viewed_screen(int screen)
{
    printf("Screen %d viewed; the installer reports no screens.\n", screen);
}

bool ins_analytics_recorder::user_allows_sending_analytics() const
{
    return stg[STG_SEND_ANALYTICS] != 0;
}

void ins_analytics_recorder::finished_download(const dl_stats& stats, const sim_info_struct& info,
                                               bool complete, int fatal_error_count,
                                               ins_install_type install_type)
{
    event_data_ins data;
    set_generic_system_parameters(&data);
    data.set_file_count(stats.file_count);
    data.set_file_chunk_count(stats.file_chunk_count);
    data.set_total_download_size_kb(stats.total_download_size_kb);
    data.set_download_time_secs(stats.download_time_secs);
    data.set_download_rate_kbps(stats.download_rate_kbps);
    data.set_download_rate_deviation_kbps(stats.download_rate_deviation_kbps);
    data.set_retry_count(stats.retry_count);
    data.set_data_source(info.data_src);
    // A product value outside 0 to 7 is reported as "Demo" by set_product_type.
    data.set_product_type(static_cast<ins_product_type>(info.product));
    data.set_download_complete(complete);
    data.set_fatal_error_count(fatal_error_count);
    data.set_install_type(install_type);
    _fire_event("Ended Download", data, false);
}

// ---- Start, consent and exit -------------------------------------------------------------------------

void ins_analytics_startup()
{
    const int choice = UTL_analytics_choice();
    // The stored choice overrides the setting only once the user has made one.
    if (choice != UTL_ANALYTICS_NO_CHOICE)
        stg[STG_SEND_ANALYTICS] = choice;
    // The recorder lives until the process ends, as the run loop may still hold it.
    delete g_analytics;
    // Calling startup again replaces the recorder.
    g_analytics = new ins_analytics_recorder();
    if (stg[STG_SEND_ANALYTICS] != 0)
        g_analytics->start_session(app_name, installer_title);
    PCSBSocket::SetShutdownHook(ins_analytics_exit_wait);
}

void ins_analytics_usage_box(int before)
{
    const int now = stg[STG_SEND_ANALYTICS];
    // Only a switch between zero and nonzero acts. For example, before 0 and now 1 stores the
    // choice and starts a session.
    if ((now != 0) == (before != 0))
        return;
    UTL_set_analytics_choice(now);
    if (now != 0)
        g_analytics->start_session(app_name, installer_title);
    else
        g_analytics->drop_pending_hits();
}

void ins_analytics_exit_wait()
{
    if (g_analytics != nullptr)
        g_analytics->wait_for_request_in_flight(ANALYTICS_EXIT_WAIT_MS);
}

// ---- The engine's server-failure report -------------------------------------------------------------

send_analytics_exception_helper::send_analytics_exception_helper(const std::string& kind,
                                                                 const std::string& message, const char* name,
                                                                 const char* source, int line)
    : m_kind(kind), m_message(message), m_name(name), m_source(source), m_line(line)
{
}

void send_analytics_exception_helper::do_runloop_work()
{
    if (g_analytics != nullptr)
        g_analytics->log_runtime_exception(m_kind, m_message, m_name, m_source, m_line, false);
    // The helper owns itself. It is allocated in __thread_safe_send_analytics_exception and freed
    // after one run, so nothing may touch it afterwards.
    delete this;
}

const char* send_analytics_exception_helper::get_runloop_name()
{
    return "async send server failure analytics beacon";
}

void __thread_safe_send_analytics_exception(const std::string& kind, const std::string& message,
                                            const char* name, const char* source, int line)
{
    // Only queues the work; the hit is built later on the thread that runs the run loop, where the
    // client's operations belong.
    UTL_runloop_queue(new send_analytics_exception_helper(kind, message, name, source, line));
}
