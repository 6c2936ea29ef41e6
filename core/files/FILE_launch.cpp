#include "core/files/FILE_launch.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

// Runs in the forked child of a possibly multi-threaded parent: only calls that are safe there, and
// _exit, so that the parent's buffered output and open log stream are not written a second time.
[[noreturn]] static void exec_child(const char* path, char* const* argv)
{
    execv(path, argv);
    const int err = errno;
    char message[64];
    const int length = snprintf(message, sizeof(message), "Execv error: %d\n", err);
    if (length > 0)
    {
        const ssize_t written = write(STDOUT_FILENO, message, static_cast<size_t>(length));
        (void)written;
    }
    _exit(err);
}

bool WIN_launch_app(const char* path, char* const* args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (char* const* arg = args; arg && *arg; ++arg)
        argv.push_back(*arg);
    argv.push_back(nullptr);

    fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        exec_child(path, argv.data());
    if (child < 0)
    {
        printf("Fork fail: %d\n", errno);
        return false;
    }
    printf("Launched PID: %d\n", static_cast<int>(child));
    return true;
}
