/*
 * Builds version-1 measurement-protocol hits for usage analytics and sends them one at a time.
 * Each public log method passes its inputs to schedule_post_request. That method prefixes the
 * shared boilerplate, including a client id that is read or made once per client and then cached,
 * and hands the hit to queue_hit. attempt_post_request_send starts a POST for the front of
 * m_pending only while no request is in flight. request_complete runs on the request's thread and
 * queues the client on the run loop. do_runloop_work then pops the front hit, clears the request
 * and starts the next one. sending_allowed is asked before a hit is built and before each send.
 */
#include "app/Installer-f/analytics.h"

#include "core/files/FILE_guarded.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_error.h"
#include "core/files/UTL_lang.h"
#include "core/types/UTL_settings.h"
#include "core/types/UTL_string.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "external/WIN/WIN_monitor.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

// Static and shared by every client; each constructor overwrites it, so the last client
// constructed decides whether payloads and errors are printed.
bool google_analytics_desktop::s_debug = false;

static const char* const CLIENT_ID_FILE = "analytics_client_id.txt";
// 32 hex digits plus 4 dashes.
static const size_t CLIENT_ID_LENGTH = 36; // 8-4-4-4-12 hex digits

static const char* or_empty(const char* text)
{
    // Keeps stl_printf's %s from ever receiving a null pointer.
    return text != nullptr ? text : "";
}

static bool form_safe(unsigned char c)
{
    // Bytes accepted here pass through unchanged; any other byte is percent-encoded, so "&"
    // becomes "%26" and cannot split a pair.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c)
    {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
        return true;
    default:
        return false;
    }
}

std::string analytics_form_encode(const std::string& value)
{
    return UTL_percent_encode(value, form_safe);
}

std::string analytics_exception_text(const std::string& kind, const std::string& message,
                                     const char* function, const char* file, int line)
{
    std::string text = kind + ": " + stl_printf("%s (%s:%d)", or_empty(function), or_empty(file), line);
    if (!message.empty())
        text += " --- " + message;
    return text;
}

// ---- Client id ---------------------------------------------------------------------------------------

static bool is_client_id(const std::string& text)
{
    // The length check comes first, so every index tested below is in range.
    if (text.size() != CLIENT_ID_LENGTH)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        const bool hex_digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // Dashes are required at 8, 13, 18 and 23, and hex digits everywhere else. Upper-case hex
        // is rejected, so only the lower-case form that make_client_id writes is accepted.
        if (dash_place ? c != '-' : !hex_digit)
            return false;
    }
    return true;
}

static std::string make_client_id()
{
    unsigned char bytes[16] = {};
    size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop keeps filling from `got` until
    // all 16 are set; a call that returns 0 or less adds nothing and is tried again.
    while (got < sizeof(bytes))
    {
        const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    // Byte 6 is printed at characters 14-15 of the text, so character 14 is always '4'.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Byte 8 is printed at characters 19-20, and its top bits 10 make character 19 one of 8, 9, a
    // or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant 1
    std::string id;
    for (int i = 0; i < 16; ++i)
    {
        // Dashes before bytes 4, 6, 8 and 10 split the 16 bytes as 4-2-2-2-6, which gives the
        // 8-4-4-4-12 digit groups.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += stl_printf("%02x", bytes[i]);
    }
    return id;
}

// A kept id is one line; anything longer is no id of ours and is not read in whole.
static const size_t CLIENT_ID_FILE_CAP = 4096;

static std::string read_client_id(const std::string& path)
{
    std::string text;
    FILE_read_regular(path, CLIENT_ID_FILE_CAP, text);
    // When there is no newline, find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('\n'));
    // Any text that is not shaped like an id yields empty, which makes the caller make and write a
    // new one.
    return is_client_id(text) ? text : std::string();
}

// Written to a private temporary file in the same folder and renamed over the old one, so a reader never
// sees half an id.
static void write_client_id(const std::string& folder, const std::string& id)
{
    std::string temp = folder + ".analytics_id_XXXXXX";
    // mkostemp rewrites the six X's in place, which is why the call passes &temp[0], and it
    // creates the file exclusively.
    const int fd = mkostemp(&temp[0], O_CLOEXEC); // mode 0600
    if (fd < 0)
        return;
    const std::string line = id + "\n";
    // A short write counts as a failure.
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = close(fd) == 0;
    // On any failure the temporary file is removed and the old file is left as it was; the caller
    // still uses the new id for this run.
    if (!written || !closed || rename(temp.c_str(), (folder + CLIENT_ID_FILE).c_str()) != 0)
        unlink(temp.c_str());
}

std::string analytics_client_id()
{
    std::string folder;
    get_OS_abs_path(os_dir_prefs, folder);
    // With no folder, nothing is read or written, so every run gets a different id.
    if (folder.empty())
        return make_client_id();
    // Reading before making keeps the id stable across runs once a write has succeeded.
    const std::string kept = read_client_id(folder + CLIENT_ID_FILE);
    if (!kept.empty())
        return kept;
    const std::string id = make_client_id();
    write_client_id(folder, id);
    return id;
}

// ---- Helpers -----------------------------------------------------------------------------------------

std::string get_string_at(const analytics_params* map, const std::string& key)
{
    const auto found = map->find(key);
    // An absent key and a key with an empty value both give empty, so callers treat them alike.
    return found == map->end() ? std::string() : found->second;
}

std::string get_monitor_res()
{
    int width = 0, height = 0;
    // Only width and height are asked for; both start at 0, so "0x0" is printed when the call sets
    // neither.
    UTL_get_monitor_res(0, nullptr, nullptr, &width, &height, nullptr, nullptr);
    return stl_printf("%dx%d", width, height);
}

// ---- The client --------------------------------------------------------------------------------------

google_analytics_desktop::google_analytics_desktop(const std::string& tracking_id, bool debug)
    : m_tracking_id(tracking_id)
{
    // Affects every client, not only this one.
    s_debug = debug;
}

google_analytics_desktop::~google_analytics_desktop()
{
    // Goes through shut_down so that a completion arriving during destruction does not queue a
    // destroyed client.
    shut_down();
}

void google_analytics_desktop::shut_down()
{
    // The flag is set before the request is reset, so a request_complete racing on the request
    // thread sees it and queues nothing.
    m_closing.store(true);
    m_request.reset();
}

const char* google_analytics_desktop::get_runloop_name()
{
    return "google_analytics_desktop";
}

void google_analytics_desktop::start_session(const std::string& name, const std::string& version)
{
    m_app_name = name;
    m_app_version = version;
    schedule_session_start_request();
}

std::string google_analytics_desktop::get_payload_boilerplate() const
{
    // m_client_id is mutable so that this const method can fill it; the file is touched on the
    // first hit only.
    if (m_client_id.empty())
        m_client_id = analytics_client_id();
    // Example start: "v=1&tid=...&cid=...&an=...&av=...&vp=1024x768&ul=en&sr=1920x1080".
    return "v=1&tid=" + analytics_form_encode(m_tracking_id) + "&cid=" + analytics_form_encode(m_client_id) +
           "&an=" + analytics_form_encode(m_app_name) + "&av=" + analytics_form_encode(m_app_version) +
           stl_printf("&vp=%dx%d", wins.x_res_wind, wins.y_res_wind) +
           "&ul=" + analytics_form_encode(UTL_get_iso_639_language_code(mnw.lang)) +
           "&sr=" + analytics_form_encode(get_monitor_res());
}

std::string google_analytics_desktop::get_parameter_if_applicable(const analytics_params* map,
                                                                  const std::string& key) const
{
    return get_string_at(map, key);
}

void google_analytics_desktop::log_event(const std::string& name, const analytics_params& params, bool)
{
    // A non-empty "Screen" parameter turns the event into a screenview hit.
    const bool screen = !get_parameter_if_applicable(&params, "Screen").empty();
    schedule_post_request(screen ? "screenview" : "event", name, params, name, "", 0);
}

void google_analytics_desktop::view_screen(const analytics_params& params)
{
    schedule_post_request("screenview", "Screen View", params, "Screen View", "", 0);
}

void google_analytics_desktop::end_timed_event(const std::string& name, const analytics_params& params,
                                               int milliseconds)
{
    schedule_post_request("timing", name, params, "Timing", "", milliseconds);
}

void google_analytics_desktop::log_crash(const std::string& description)
{
    // The label "true" makes the hit fatal, sent as exf=1.
    schedule_post_request("exception", description, analytics_params(), "true", "", 0);
}

void google_analytics_desktop::log_runtime_exception(const std::string& kind, const std::string& message,
                                                     const char* function, const char* file, int line,
                                                     bool fatal)
{
    // Fatality travels as the label text "true" or "false", which schedule_post_request turns into
    // exf.
    schedule_post_request("exception", analytics_exception_text(kind, message, function, file, line),
                          analytics_params(), fatal ? "true" : "false", "", 0);
}

void google_analytics_desktop::schedule_post_request(const std::string& hit_type, const std::string& category,
                                                     const analytics_params& params, const std::string& label,
                                                     const std::string& action, int value)
{
    if (!sending_allowed())
    {
        // Queued hits go, but the one in flight, if any, is kept.
        drop_pending_hits();
        return;
    }
    const std::string cat = analytics_form_encode(category);
    // An empty action becomes the fixed "app_action", which needs no encoding.
    const std::string act = action.empty() ? "app_action" : analytics_form_encode(action);
    // An empty label falls back to the category.
    const std::string lab = analytics_form_encode(label.empty() ? category : label);
    std::string text = get_payload_boilerplate() + "&t=" + analytics_form_encode(hit_type) + "&ea=" + act +
                       "&ec=" + cat + "&el=" + lab;
    std::string screen = get_parameter_if_applicable(&params, "Screen");
    if (!screen.empty())
    {
        screen = analytics_form_encode(screen);
        text += "&cd=" + screen;
    }
    if (hit_type == "exception")
        text += "&exd=" + cat + "&exf=" + (label == "true" ? "1" : "0");
    if (value > 0)
        text += "&utc=" + cat + "&utv=" + screen + "&utl=" + lab + stl_printf("&utt=%d", value);
    // The subclass appends the "&cdN=" pairs last.
    append_custom_dimensions_to_url(params, text);
    if (s_debug)
    {
        printf("Sending request with payload:\n%s\n\n", text.c_str());
        printf("\n");
    }
    queue_hit(text);
}

void google_analytics_desktop::schedule_session_start_request()
{
    if (!sending_allowed())
    {
        drop_pending_hits();
        return;
    }
    // A fixed session-start event, marked non-interaction by ni=1; its own values have no reserved
    // characters, so they are not encoded.
    queue_hit(get_payload_boilerplate() + "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session");
}

void google_analytics_desktop::queue_hit(const std::string& hit)
{
    m_pending.push_back(hit);
    // Returns at once when a request is already running; the hit then waits its turn.
    attempt_post_request_send();
}

void google_analytics_desktop::drop_pending_hits()
{
    if (m_request != nullptr)
        m_pending.erase(std::next(m_pending.begin()), m_pending.end());
    else
        m_pending.clear();
}

void google_analytics_desktop::attempt_post_request_send()
{
    // This keeps the one-request-at-a-time rule.
    if (m_request != nullptr || m_pending.empty())
        return;
    if (!sending_allowed())
    {
        // Nothing is in flight at this point, so the whole queue can go.
        m_pending.clear();
        return;
    }
    const std::string url = "http://" + UTL_setting_text("_analytics_host") + "/collect";
    // The request gets a pointer to the front string. std::list elements do not move when others
    // are added or erased, and the front stays until do_runloop_work pops it.
    m_request = std::make_unique<UTL_http_get_file>(url, &m_pending.front(), "", this,
                                                    "application/x-www-form-urlencoded");
}

void google_analytics_desktop::request_complete()
{
    // After shut_down, completions queue nothing.
    if (m_closing.load())
        return;
    int idle = 0;
    // Only a 0-to-1 change queues the client, so a completion queues it at most once;
    // do_runloop_work puts the flag back to 0.
    if (m_completion.compare_exchange_strong(idle, 1))
        UTL_runloop_queue(this);
}

void google_analytics_desktop::do_runloop_work()
{
    // Nothing to finish, for example after shut_down reset the request.
    if (m_request == nullptr)
        return;
    // Errors are only printed; the hit is dropped either way and never retried.
    if (!m_request->is_ok() && s_debug)
    {
        const err_code_t error = m_request->get_error();
        if (UTL_http_is_error_bad_net(error))
            printf("Bad network connection; try reconnecting your computer to the Internet.");
        else
            printf("Error sending network request: %s", error_str(error).c_str());
        printf("\n");
    }
    if (s_debug)
    {
        printf("Completed request with payload: %s\n", m_pending.front().c_str());
        printf("\n");
    }
    m_pending.pop_front();
    m_request.reset();
    // The flag is cleared before the next send starts, so that request's completion can queue the
    // client again.
    m_completion.store(0);
    attempt_post_request_send();
}

bool google_analytics_desktop::wait_for_request_in_flight(int ms)
{
    // True when there is no request; otherwise whatever block_until_done reports.
    return m_request == nullptr || m_request->block_until_done(ms);
}
