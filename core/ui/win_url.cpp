#include "core/ui/win_url.h"

#include "core/files/FILE_launch.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_mutex.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static UTL_mutex s_opener_lock;
static std::function<void(const std::string&)> s_opener NIM_GUARDED_BY(s_opener_lock);

void WIN_set_url_opener(std::function<void(const std::string&)> opener)
{
    UTL_lock_guard lock(s_opener_lock);
    s_opener = std::move(opener);
}

// The desktop's opener found on the PATH, looked up here so that the forked child only executes it.
static std::string find_opener()
{
    const char* search = getenv("PATH");
    std::string folders = search ? search : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size())
    {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(begin, end - begin);
        candidate += candidate.empty() ? "xdg-open" : "/xdg-open";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return std::string();
}

// Runs in the forked child of a possibly multi-threaded parent: only fork, close, execv and _exit. The
// grandchild runs the opener; the child ends at once, so the opener is never left a zombie of ours.
[[noreturn]] static void start_detached(const char* opener, const char* url)
{
    const pid_t grandchild = fork();
    if (grandchild == 0)
    {
        char* const argv[] = {const_cast<char*>(opener), const_cast<char*>(url), nullptr};
        FILE_close_inherited_descriptors(-1);
        execv(opener, argv);
        _exit(127);
    }
    // A failed fork hands its error number up as the exit status.
    _exit(grandchild < 0 ? (errno > 0 && errno < 256 ? errno : 1) : 0);
}

// The opener could not be started: the log line, and the line on standard output that users and support
// scripts look for.
static void report_not_started(const char* url, int error, const char* why)
{
    nimbrel_log_write(2, "SYS", "Cannot open %s: %s", url, why);
    std::printf("Open URL %s failed: %d\n", url, error);
    std::fflush(stdout);
}

static void open_on_desktop(const char* url)
{
    const std::string opener = find_opener();
    if (opener.empty())
    {
        report_not_started(url, ENOENT, "no xdg-open on the PATH");
        return;
    }
    const pid_t child = fork();
    if (child == 0)
        start_detached(opener.c_str(), url);
    if (child < 0)
    {
        report_not_started(url, errno, "no process for the browser");
        return;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        report_not_started(url, errno, "no process for the browser");
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report_not_started(url, WIFEXITED(status) ? WEXITSTATUS(status) : EINTR, "no process for the browser");
}

void WIN_open_url(const char* url)
{
    std::function<void(const std::string&)> opener;
    {
        UTL_lock_guard lock(s_opener_lock);
        opener = s_opener;
    }
    if (opener)
        opener(url ? url : "");
    else if (url != nullptr)
        open_on_desktop(url);
}
