/*
 * Sets up the installer's run: MACIBM_init installs the shell hooks, reads the command line, opens
 * the log and writes its header, the machine's CPU and memory lines and the launch options. It
 * then brings up threads, networking, the HTTP layer, statistics, remote commands and the
 * profiler, and loads a translation table. CPU lines in the cpuinfo format are cut to a model name
 * and a MHz figure, which set_mnw_cpu turns into the one-line summary in `mnw.cpu_text`. Each
 * write to `xer` here takes the log lock.
 */
#include "core/ui/hl_startup.h"

#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/xmap.h"
#include "core/sockets/PCSBSocket.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/THREAD_layer.h"

#include "core/files/UTL_cmdline.h"
#include "core/memory/UTL_memory.h"
#include "core/memory/UTL_stat.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/hl_constants.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_prefs.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

static const char* const s_log_name = "Nimbrel Installer Log.txt";

// Without HOME the name alone is used, so the log lands in the current folder.
static std::string choose_log_path()
{
    const char* home = getenv("HOME");
    std::string path = home ? std::string(home) + "/" + s_log_name : std::string(s_log_name);
    // A --log_path option replaces the home-folder path outright; the change goes to standard
    // output because the log file is opened only after this returns.
    if (cmdline.has_option("--log_path"))
    {
        path = cmdline.get_option("--log_path");
        printf("Log path changed to: %s\n", path.c_str());
    }
    return path;
}

static void open_log_file(const std::string& path)
{
    xer.open(path, std::ios::out | std::ios::trunc);
    // The run goes on without a log file: the fail state left by the failed open is cleared.
    if (!xer.is_open())
        xer.clear();
    // Floating-point values are written in fixed notation by every later write to the log.
    xer.setf(std::ios::fixed, std::ios::floatfield);
}

static void write_log_header()
{
    const time_t now = time(nullptr);
    UTL_log_lock locker;
    // __DATE__ and __TIME__ are adjacent literals, joined at compile time into one build stamp.
    xer << "Installer log.txt for " << installer_title << " compiled on " << __DATE__ " " __TIME__ << "\n";
    // asctime's text ends in a newline, so this line is followed by a blank line.
    xer << "Installer "
        << "started on " << asctime(localtime(&now)) << "\n";
    xer << "This log file is generated automatically by Corvane Research applications and contains "
           "diagnostics "
           "about your graphics hardware, installation, and any error conditions.\n";
    xer << "If you need to contact tech support or file a bug, please send us this file. NOTE: this file is "
           "rewritten every time you start ANY of your Nimbrel-System applications.\n\n";
    xer.flush();
}

static void write_option_list()
{
    // std::map keeps its keys ordered, so the options are logged sorted by name.
    std::map<std::string, std::string> options;
    cmdline.get_options(options);
    if (options.empty())
        return;
    const std::string dashes(67, '-');
    UTL_log_lock locker;
    xer << dashes << "\nApplication was launched with the following command line options...\n";
    for (const auto& option : options)
    {
        xer << "\t'" << option.first;
        // An option with a value is logged as 'key'='value', the value passed through
        // pref_option_for_log so that a proxy's credentials are masked.
        if (!option.second.empty())
            xer << "'='" << pref_option_for_log(option.first, option.second);
        xer << "'\n";
    }
    xer << dashes << "\n\n";
    xer.flush();
}

// Gives the text after the first colon with surrounding whitespace trimmed, or an empty string
// when there is no colon or nothing after it; "cpu MHz\t\t: 2400.000\n" gives "2400.000".
std::string get_value_from_linux_cpuinfo(std::string line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return std::string();
    static const char* const s_white = " \t\r\n\v\f";
    const size_t first = line.find_first_not_of(s_white, colon + 1);
    if (first == std::string::npos)
        return std::string();
    const size_t last = line.find_last_not_of(s_white);
    return line.substr(first, last - first + 1);
}

// Digits accumulate as a decimal number, those after a "." counted as decimals; "+" and "-" set the sign;
// anything else is skipped.
static double cpuinfo_number(const std::string& value)
{
    // "2400.500" builds number 2400500 with scale 1000, giving 2400.5; a sign anywhere in the text
    // counts, the last one winning.
    double number = 0;
    double scale = 1;
    bool decimals = false;
    bool negative = false;
    for (const char c : value)
    {
        if (c >= '0' && c <= '9')
        {
            number = number * 10 + (c - '0');
            if (decimals)
                scale *= 10;
        }
        else if (c == '.')
            decimals = true;
        else if (c == '+' || c == '-')
            negative = c == '-';
    }
    return (negative ? -number : number) / scale;
}

static void remove_all(std::string& text, const std::string& part)
{
    // The search resumes at the erase point, so text that closes up around a removed part is
    // searched again.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

void set_mnw_cpu(std::string model, int mhz)
{
    // The '@' and the character before it (the space in "X(R) Y(TM) Z @ 2.80GHz") are cut with
    // everything after, so the model loses its rated clock and becomes "X Y Z".
    const size_t at = model.find('@');
    if (at != std::string::npos)
        model.erase(at == 0 ? 0 : at - 1);
    remove_all(model, "(R)");
    remove_all(model, "(TM)");
    // The clock is given as a 400 MHz band: 2800 gives band 7, printed "2.8-3.2"; a missing MHz
    // line (0) gives "0.0-0.4".
    const int band = mhz / 400;
    char speed[64];
    snprintf(speed, sizeof(speed), "%0.1f-%0.1f", band * 400 / 1000.0, (band * 400 + 400) / 1000.0);
    snprintf(mnw.cpu_text, sizeof(mnw.cpu_text), "%s - Speed: %s GHz - Cores: %d", model.c_str(), speed,
             UTL_count_processors());
}

static bool begins_with(const std::string& line, const char* start)
{
    return line.compare(0, strlen(start), start) == 0;
}

// Lines of `path` that begin with one of `starts`, each copied to the log with its line end; false when the
// file cannot be opened.
static bool log_lines(const char* path, std::initializer_list<const char*> starts,
                      std::vector<std::string>& lines)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return false;
    char buffer[512];
    // A line longer than the buffer arrives in pieces, and each later piece is matched as a line
    // of its own.
    while (fgets(buffer, sizeof(buffer), file) != nullptr)
    {
        const std::string line = buffer;
        for (const char* start : starts)
            if (begins_with(line, start))
                lines.push_back(line);
    }
    fclose(file);
    // The file is closed before the lock is taken, and all matching lines go to the log together.
    UTL_log_lock locker;
    for (const std::string& line : lines)
        xer << line;
    return true;
}

void MACIBM_read_machine_info(const char* cpuinfo_path, const char* meminfo_path)
{
    std::vector<std::string> lines;
    // Each processor has its own block, so the last model name and MHz lines read decide the
    // summary.
    if (log_lines(cpuinfo_path, {"processor", "model name", "cpu MHz"}, lines))
    {
        std::string model = "Unknown";
        int mhz = 0;
        for (const std::string& line : lines)
        {
            if (begins_with(line, "model name"))
                model = get_value_from_linux_cpuinfo(line);
            else if (begins_with(line, "cpu MHz"))
                mhz = static_cast<int>(cpuinfo_number(get_value_from_linux_cpuinfo(line)));
        }
        set_mnw_cpu(model, mhz);
    }
    else
    {
        UTL_log_lock locker;
        xer << "Unable to read CPU information.\n";
    }
    // log_lines appends, so the CPU lines are dropped before the memory file is read; MemTotal is
    // only logged.
    lines.clear();
    if (!log_lines(meminfo_path, {"MemTotal"}, lines))
    {
        UTL_log_lock locker;
        xer << "Unable to read mem information.\n";
    }
}

void MACIBM_init(int argc, const char* const* argv)
{
    // Installed first, so the layers below have the shell's hooks for the rest of start-up.
    MACIBM_install_shell_hooks();
    cmdline.init_unix(argc, argv);
    // A crash-reporter run skips starting the log, the reserve and opening the file, yet the
    // header and machine lines are still written to `xer`.
    const bool crash_reporter = IsSimACrashReporter();
    if (!crash_reporter)
    {
        nimbrel_log_start();
        UTL_init_reserve_fund();
    }
    const std::string log_path = choose_log_path();
    if (!crash_reporter)
        open_log_file(log_path);
    xmap_class::set_granularity(mnw.page_size);
    write_log_header();
    MACIBM_read_machine_info("/proc/cpuinfo", "/proc/meminfo");
    write_option_list();
    THREAD_init();
    // The record starts at 0 (English); the default may be -1, no language known.
    mnw.lang = UTL_get_default_language();
    THREAD_make_workers();
    PCSBSocket::StartupNetworking();
    curl_global_init(CURL_GLOBAL_ALL);
    UTL_http_init();
    UTL_stat::init_stats();
    UTL_remote_cmd::init_remote_cmds();
    UTL_profiler_init();
    // Until the language chooser exists, a run with no known language shows English.
    UTL_translate_load(mnw.lang < 0 ? 0 : mnw.lang);
}
