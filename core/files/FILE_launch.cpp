#include "core/files/FILE_launch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

// Runs in the forked child of a possibly multi-threaded parent: only calls that are safe there, and
// _exit, so that the parent's buffered output and open log stream are not written a second time. The
// write end of `report` closes on a successful exec; a failed one sends its errno through it first.
[[noreturn]] static void exec_child(const char* path, char* const* argv, int report)
{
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

bool WIN_launch_app(const char* path, char* const* args)
{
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
        exec_child(path, argv.data(), report[1]);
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
