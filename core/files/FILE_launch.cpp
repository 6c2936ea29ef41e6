#include "core/files/FILE_launch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

// Where close_range(2) is missing, the descriptors are closed one by one up to this many.
static const rlim_t s_close_loop_limit = 1u << 16;

static void close_from(unsigned first, unsigned last)
{
    if (first > last || close_range(first, last, 0) == 0)
        return;
    rlimit limit{};
    rlim_t end = s_close_loop_limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < end)
        end = limit.rlim_cur;
    for (rlim_t fd = first; fd <= last && fd < end; ++fd)
        close(static_cast<int>(fd));
}

void FILE_close_inherited_descriptors(int keep)
{
    if (keep < STDERR_FILENO + 1)
    {
        close_from(STDERR_FILENO + 1, UINT_MAX);
        return;
    }
    close_from(STDERR_FILENO + 1, static_cast<unsigned>(keep) - 1);
    close_from(static_cast<unsigned>(keep) + 1, UINT_MAX);
}

// Runs in the forked child of a possibly multi-threaded parent: only calls that are safe there, and
// _exit, so that the parent's buffered output and open log stream are not written a second time. The
// write end of `report` closes on a successful exec; a failed one (or a folder that cannot be entered)
// sends its errno through it first.
[[noreturn]] static void exec_child(const char* path, const char* folder, char* const* argv, int report)
{
    FILE_close_inherited_descriptors(report);
    if (folder == nullptr || chdir(folder) == 0)
        execv(path, argv);
    const int err = errno;
    ssize_t written = write(report, &err, sizeof(err));
    char message[64];
    const int length = snprintf(message, sizeof(message), "Execv error: %d\n", err);
    if (length > 0)
        written = write(STDOUT_FILENO, message, static_cast<size_t>(length));
    (void)written;
    _exit(err);
}

// The errno a child sent through `report` before it ended, or 0 when its exec succeeded (the pipe closed
// without data).
static int exec_result(int report)
{
    int err = 0;
    ssize_t got;
    do
        got = read(report, &err, sizeof(err));
    while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof(err)) ? err : 0;
}

// The folder holding `path` ("/" for a program at the root), or empty when `path` names no folder.
static std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// `path` made absolute, since the child leaves the current folder before it executes it.
static std::string absolute_path(const char* path)
{
    if (path[0] == '/')
        return path;
    char here[PATH_MAX];
    if (getcwd(here, sizeof(here)) == nullptr)
        return path;
    return std::string(here) + "/" + path;
}

bool WIN_launch_app(const char* path, char* const* args)
{
    const std::string program = absolute_path(path);
    const std::string folder = folder_of(program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (char* const* arg = args; arg && *arg; ++arg)
        argv.push_back(*arg);
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        printf("Fork fail: %d\n", errno);
        return false;
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        exec_child(program.c_str(), folder.empty() ? nullptr : folder.c_str(), argv.data(), report[1]);
    const int fork_error = errno;
    close(report[1]);
    if (child < 0)
    {
        close(report[0]);
        printf("Fork fail: %d\n", fork_error);
        return false;
    }
    const int exec_error = exec_result(report[0]);
    close(report[0]);
    if (exec_error != 0)
    {
        // The child has ended (or is ending) with the error: reap it so that it leaves no zombie.
        waitpid(child, nullptr, 0);
        return false;
    }
    printf("Launched PID: %d\n", static_cast<int>(child));
    return true;
}
