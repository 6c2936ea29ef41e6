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

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

static const char* const s_log_name = "Nimbrel Installer Log.txt";

// Without HOME the name alone is used, so the log lands in the current folder.
static std::string choose_log_path()
{
    const char* home = getenv("HOME");
    std::string path = home ? std::string(home) + "/" + s_log_name : std::string(s_log_name);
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
    if (!xer.is_open())
        xer.clear();
    xer.setf(std::ios::fixed, std::ios::floatfield);
}

static void write_log_header()
{
    const time_t now = time(nullptr);
    UTL_log_lock locker;
    xer << "Installer log.txt for " << installer_title << " compiled on " << __DATE__ " " __TIME__ << "\n";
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
        if (!option.second.empty())
            xer << "'='" << option.second;
        xer << "'\n";
    }
    xer << dashes << "\n\n";
    xer.flush();
}

void MACIBM_init(int argc, const char* const* argv)
{
    MACIBM_install_shell_hooks();
    cmdline.init_unix(argc, argv);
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
    write_option_list();
    THREAD_init();
    if (mnw.lang < 0)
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
