#include "core/files/FILE_log_open.h"

#include "core/files/FILE_app_path.h"
#include "core/files/FILE_guarded.h"
#include "core/files/UTL_cmdline.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/memory/UTL_stat.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_constants.h"
#include "core/types/hl_globals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

static const char* const s_log_name = "Nimbrel Installer Log.txt";

// Without HOME the name alone is used, so the log lands in the current folder.
std::string FILE_log_path()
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

// Points `xer` at the file open on `fd` through the descriptor itself, never through its name again, so
// that nothing put at the name in the meantime is written to. The descriptor is closed either way.
static bool open_log_on(FILE_fd fd)
{
    xer.open("/proc/self/fd/" + std::to_string(fd.get()), std::ios::out | std::ios::trunc);
    if (xer.is_open())
        return true;
    xer.clear();
    return false;
}

// A log that cannot be opened where it was asked for goes to a new file of its own in the temporary
// folder ($TMPDIR, else "/tmp"), which outlives the run, so that its diagnostics are not lost; the user is
// told where.
static std::string open_fallback_log()
{
    const char* tmpdir = getenv("TMPDIR");
    std::string path = tmpdir && *tmpdir ? tmpdir : "/tmp";
    if (path.back() != '/')
        path += '/';
    path += "Nimbrel Installer Log-XXXXXX.txt";
    FILE_fd fd(mkostemps(path.data(), 4, O_CLOEXEC));
    return fd.get() >= 0 && open_log_on(std::move(fd)) ? path : std::string();
}

// The log is rewritten at every start, so a link planted at its place is replaced rather than written
// through: its target, which may be any file of the user's, stays as it was.
void FILE_open_log(const std::string& path)
{
    FILE_fd fd;
    const bool opened = FILE_open_for_write(path, O_WRONLY, 0666, true, FILE_link_policy::replace, fd) == 0 &&
                        open_log_on(std::move(fd));
    if (!opened)
    {
        const std::string fallback = open_fallback_log();
        fprintf(stderr, "WARNING: could not open the log file \"%s\"; the log goes to \"%s\".\n",
                path.c_str(), fallback.empty() ? "nowhere" : fallback.c_str());
        fflush(stderr);
    }
    xer.setf(std::ios::fixed, std::ios::floatfield);
}

bool FILE_start_log(int argc, const char* const* argv)
{
    cmdline.init_unix(argc, argv);
    const bool crash_reporter = IsSimACrashReporter();
    std::string exe;
    MACIBM_set_app_path(&exe, app_path_exe);
    case_sensitive = 1;
    app_path.clear();
    if (!crash_reporter)
    {
        nimbrel_log_start();
        UTL_init_allocator();
        UTL_init_reserve_fund();
    }
    mnw.page_size = static_cast<int>(sysconf(_SC_PAGESIZE));
    xmap_class::set_granularity(mnw.page_size);
    const std::string log_path = FILE_log_path();
    if (!crash_reporter)
        FILE_open_log(log_path);
    return crash_reporter;
}

void FILE_write_log_header()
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
