/*
 * Reads and writes the installer's preference files, one key and value per line under a versioned
 * text header. A scan_class in mode 0 reads a whole file into a map, and each lookup takes a
 * `--pref:` command-line option before the file; in mode 1 it gathers lines in memory and its
 * destructor writes and commits them to a replacement file. IO_set opens a scan for one file type
 * and runs the same key list in either mode, so one list decides both what is read and what is
 * written. Screen-resolution values the program does not use are kept in a static record between a
 * read and a later write.
 */
#include "core/ui/hl_prefs.h"

#include "core/OGL/OGL_window_set.h"
#include "core/files/FILE_header.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_cmdline.h"
#include "core/files/xmap.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_reno.h"
#include "core/types/hl_wins.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

pref_class pref;

static const int PREF_VERSIONS[] = {10, 0};
// The file is read only when the header check returns this version, and the writer stamps the same
// one.
static const int PREF_VERSION = 10;
static const char* const PREFERENCES_FOLDER = "Output/preferences/";
// The betas-wanted slot of the settings array.
static const int STG_GET_BETA = 1298;
// The windowed size outside these bounds is reset to 1024 x 768.
static const int MIN_WINDOW_SIDE = 600, MAX_WINDOW_SIDE = 9999;

// ---- Reading ----

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static bool is_line_end(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// One line from `at`: the key runs to the first blank or line end, the value from the next non-blank to the
// line end (trailing blanks kept). Leaves `at` on the line end.
void scan_class::parse_line(const char*& at, const char* end)
{
    while (at < end && is_blank(*at))
        ++at;
    const char* key_start = at;
    while (at < end && !is_blank(*at) && !is_line_end(*at))
        ++at;
    const std::string key(key_start, at);
    // UNSAFE and AUTO_UPDATE lines, and lines with an empty key, are skipped whole and never
    // stored.
    if (key == "UNSAFE" || key == "AUTO_UPDATE" || key.empty())
    {
        while (at < end && !is_line_end(*at))
            ++at;
        return;
    }
    while (at < end && is_blank(*at))
        ++at;
    const char* value_start = at;
    while (at < end && !is_line_end(*at))
        ++at;
    // "_lang 3" stores "3" under "_lang"; a repeated key keeps its last value, and a key with
    // nothing after it stores an empty value.
    m_keys[key] = std::string(value_start, at);
}

void scan_class::read_file(const std::string& path)
{
    xmap_class reader(path);
    // A missing or unmappable file leaves the map empty, so every lookup falls back to the command
    // line or misses.
    if (reader.start == nullptr)
        return;
    std::string rest;
    // Unless the header check returns version 10, nothing of the file is read.
    if (reader.check_file(HEADER_TYPE_TEXT, PREF_VERSIONS, nullptr, &rest) != PREF_VERSION)
        return;
    // The rest of the version line is read like any other line.
    const char* rest_at = rest.data();
    parse_line(rest_at, rest.data() + rest.size());
    const char* at = reader.cursor;
    while (at < reader.end)
    {
        // Leading blanks and empty lines are skipped here; parse_line stops on a line end, which
        // this loop then steps over.
        while (at < reader.end && (is_blank(*at) || is_line_end(*at)))
            ++at;
        if (at < reader.end)
            parse_line(at, reader.end);
    }
}

// ---- Writing ----

static bool has_control_character(const std::string& value)
{
    // A newline in a value would start a new key when read back, so any byte below 0x20, tab
    // included, or 0x7f refuses the value.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

scan_class::scan_class(const std::string& path, int mode, int mark_unsafe) : m_mode(mode)
{
    // Mode 0 reads `path`, mode 1 opens a replacement for writing; any other mode does neither,
    // and lookups then see only the command line.
    if (mode == 0)
    {
        read_file(path);
        return;
    }
    if (mode != 1)
        return;
    m_path = path;
    set_path_to_full(m_path);
    m_file = std::make_unique<FILE_replacement>(AT_FDCWD, m_path);
    // Made exclusively with its final mode: nothing planted at its name is written through, and nothing
    // is readable before the mode is the user's alone.
    m_open = ouf_create_replacement(*m_file, m_path, 0600);
    if (!m_open)
        return;
    m_out.setf(std::ios::fixed, std::ios::floatfield);
    // The header carries version 10, the one read_file accepts.
    m_out << ouf_text_header(PREF_VERSION, OUF_NO_COPYRIGHT);
    if (mark_unsafe)
        m_out << "UNSAFE\n";
}

scan_class::~scan_class()
{
    // Nothing reaches the file until the scan is destroyed; the write's result goes to commit, and
    // a nonzero result is logged.
    if (m_mode != 1 || !m_open)
        return;
    const std::string text = m_out.str();
    if (m_file->commit(FILE_write_all(m_file->fd(), text.data(), text.size())) != 0)
        nimbrel_log_write(1, "SYS", "Could not save the preferences in %s.", m_path.c_str());
}

// Mode 1 writes "key value" and returns 0. Otherwise `value` is not used: returns 1 with `result`
// from `--pref:key` on the command line if given, else from the file, and 0 with `result`
// untouched when neither has the key.
int scan_class::fetch_or_get(const std::string& value, std::string& result, const std::string& key)
{
    if (m_mode == 1)
    {
        if (has_control_character(value))
            nimbrel_log_write(1, "SYS", "Preference %s not saved: its value holds a control character.",
                              key.c_str());
        else if (m_open)
            m_out << key << ' ' << value << '\n';
        return 0;
    }
    const std::string option = "--pref:" + key;
    if (cmdline.has_option(option))
    {
        result = cmdline.get_option(option);
        return 1;
    }
    const auto found = m_keys.find(key);
    if (found == m_keys.end())
        return 0;
    result = found->second;
    return 1;
}

bool scan_class::int_io(int* value, const std::string& key)
{
    // Returns true only when a value was read; writing always returns false.
    if (m_mode == 1)
    {
        char text[500];
        std::snprintf(text, sizeof text, "%d", *value);
        std::string written = text;
        fetch_or_get(written, written, key);
        return false;
    }
    std::string text;
    if (!fetch_or_get(text, text, key))
        return false;
    *value = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    return true;
}

// ---- The files ----

// The values of the screen-resolution file that the program only carries, kept between calls.
namespace
{
struct screen_res_values
{
    int x_res_wind_pln, y_res_wind_pln, x_res_full_pln, y_res_full_pln, full_pln, hz_pln;
    int x_res_wind_wrl, y_res_wind_wrl, x_res_full_wrl, y_res_full_wrl, full_wrl, hz_wrl;
    int x_res_wind_all, y_res_wind_all, x_res_full_all, y_res_full_all, full_all, hz_all;
};
} // namespace

// Zero until a file is read; a key missing from a later read leaves what the last read or write
// put here.
static screen_res_values s_kept{};

static void copy_window_state_out()
{
    // Writing stores the live window sizes as the ALL values, and reading copies them back into
    // `wins`.
    s_kept.x_res_wind_all = wins.x_res_wind;
    s_kept.y_res_wind_all = wins.y_res_wind;
    s_kept.x_res_full_all = wins.x_res_full;
    s_kept.y_res_full_all = wins.y_res_full;
    s_kept.hz_all = wins.hz_full;
    s_kept.full_all = wins.is_full;
}

static void copy_window_state_in()
{
    wins.x_res_wind = s_kept.x_res_wind_all;
    wins.y_res_wind = s_kept.y_res_wind_all;
    wins.x_res_full = s_kept.x_res_full_all;
    wins.y_res_full = s_kept.y_res_full_all;
    wins.hz_full = s_kept.hz_all;
    wins.is_full = s_kept.full_all;
}

static void screen_res_keys(scan_class& scan, int mode)
{
    if (mode == 1)
    {
        copy_window_state_out();
        // Set before the list is written, so the saved file records `_prefs_found` as 1.
        mnw.prefs_found = 1;
    }
    const struct
    {
        const char* key;
        int* value;
    } sizes[] = {
        {"_x_res_wind_PLN", &s_kept.x_res_wind_pln},
        {"_y_res_wind_PLN", &s_kept.y_res_wind_pln},
        {"_x_res_full_PLN", &s_kept.x_res_full_pln},
        {"_y_res_full_PLN", &s_kept.y_res_full_pln},
        {"_x_res_wind_WRL", &s_kept.x_res_wind_wrl},
        {"_y_res_wind_WRL", &s_kept.y_res_wind_wrl},
        {"_x_res_full_WRL", &s_kept.x_res_full_wrl},
        {"_y_res_full_WRL", &s_kept.y_res_full_wrl},
        {"_x_res_wind_ALL", &s_kept.x_res_wind_all},
        {"_y_res_wind_ALL", &s_kept.y_res_wind_all},
        {"_x_res_full_ALL", &s_kept.x_res_full_all},
        {"_y_res_full_ALL", &s_kept.y_res_full_all},
        {"_is_full_PLN", &s_kept.full_pln},
        {"_hz_full_PLN", &s_kept.hz_pln},
        {"_is_full_WRL", &s_kept.full_wrl},
        {"_hz_full_WRL", &s_kept.hz_wrl},
        {"_is_full_ALL", &s_kept.full_all},
        {"_hz_full_ALL", &s_kept.hz_all},
        {"_use_vsync1", &reno.use_vsync},
        {"_alias_req", &reno.alias_req},
        {"_lang", &mnw.lang},
        {"_keylist_up", &mnw.keylist_up},
        {"_prefs_found", &mnw.prefs_found},
        {"_dump_untran_strings", &mnw.dump_untran_strings},
    };
    for (const auto& entry : sizes)
    {
        scan.int_io(entry.value, entry.key);
        // The ALL values are copied into `wins` once `_hz_full_ALL`, the last of them in the list,
        // is read; a file lacking `_x_res_wind_ALL` on the first read copies 0, which the bound
        // check below turns into 1024.
        if (entry.value == &s_kept.hz_all && mode == 0)
            copy_window_state_in();
    }
    // A stored second monitor never survives: the value written says whether two windows are open.
    cons.want_second = cons.get_num_cons() == 2 ? 1 : 0;
    scan.int_io(&cons.want_second, "_sec_mon_inuse");
    cons.want_second = 0;
    // Each side is checked alone: 500 wide is below 600 and becomes 1024, while the height is kept
    // if in range.
    if (wins.x_res_wind < MIN_WINDOW_SIDE || wins.x_res_wind > MAX_WINDOW_SIDE)
        wins.x_res_wind = 1024;
    if (wins.y_res_wind < MIN_WINDOW_SIDE || wins.y_res_wind > MAX_WINDOW_SIDE)
        wins.y_res_wind = 768;
}

static void message_key(scan_class& scan, int mode, std::string& text, const char* key)
{
    // An empty message is not written, so reading the file back leaves the string as it was.
    if (mode == 0 || !text.empty())
        scan.fetch_or_get(text, text, key);
}

static void installer_keys(scan_class& scan, int mode)
{
    message_key(scan, mode, mnw.message_1, "_message_1");
    message_key(scan, mode, mnw.message_2, "_message_2");
    message_key(scan, mode, mnw.message_3, "_message_3");
    message_key(scan, mode, mnw.message_4, "_message_4");
    scan.int_io(&stg[STG_GET_BETA], "_get_beta");
    std::string proxy;
    UTL_get_proxy_host(proxy);
    // A missing proxy key leaves the current host in `proxy`, so setting it afterwards changes
    // nothing; an empty host is not written.
    if (mode == 0 || !proxy.empty())
        scan.fetch_or_get(proxy, proxy, "_proxy_host");
    UTL_set_proxy_host(proxy);
    // The usage-data choice: written only once the user made one.
    int choice = UTL_analytics_choice();
    if (mode == 0 || choice != UTL_ANALYTICS_NO_CHOICE)
    {
        // The choice is applied only when it was actually read, so a missing key keeps the current
        // choice.
        if (scan.int_io(&choice, "_send_analytics") && mode == 0)
            UTL_set_analytics_choice(choice);
    }
}

void pref_class::get_path_for_main_settings(std::string& path)
{
    // Only the main settings go through get_OS_abs_path with `os_dir_prefs`; the other files sit
    // under `app_path`.
    path = app_path + PREFERENCES_FOLDER;
    get_OS_abs_path(os_dir_prefs, path);
    path += "Nimbrel Installer.prf";
}

static std::string path_of(pref_type_t type)
{
    switch (type)
    {
    case pref_screen_res:
        return app_path + PREFERENCES_FOLDER + "Nimbrel Screen Res.prf";
    case pref_installer:
    {
        std::string path;
        pref.get_path_for_main_settings(path);
        return path;
    }
    case pref_calibration:
        return app_path + PREFERENCES_FOLDER + "Nimbrel Calibration.prf";
    case pref_folder:
        break;
    }
    // pref_folder gives the folder itself, ending in a slash.
    return app_path + PREFERENCES_FOLDER;
}

void pref_class::IO_set(pref_type_t type, int mode, bool mark_unsafe, bool)
{
    // Only the screen-resolution file can carry the UNSAFE mark, the constructor writes it only in
    // mode 1, and a run with alerts off never marks it.
    const bool unsafe = type == pref_screen_res && (mode == 0 || mark_unsafe) && !UTL_cmdline::no_alerts();
    scan_class scan(path_of(type), mode, unsafe ? 1 : 0);
    if (type == pref_screen_res)
        screen_res_keys(scan, mode);
    else if (type == pref_installer)
        installer_keys(scan, mode);
}

void pref_class::save_prefs()
{
    // Only the installer file is written; its type never takes the UNSAFE mark.
    IO_set(pref_installer, 1, true, false);
}

int pref_class::IO_sta(sta_type_t, int, std::string)
{
    return 0;
}

// The credentials of a proxy given as [scheme://][user[:password]@]host[:port].
std::string pref_option_for_log(const std::string& key, const std::string& value)
{
    if (key != "--pref:_proxy_host")
        return value;
    const size_t at = value.rfind('@');
    if (at == std::string::npos)
        return value;
    const size_t scheme = value.find("://");
    const size_t user = scheme == std::string::npos || scheme > at ? 0 : scheme + 3;
    return value.substr(0, user) + "***" + value.substr(at);
}
