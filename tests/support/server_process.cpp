/*
 * Process and socket helpers for the test servers. test_spawn starts a program with posix_spawnp,
 * stdin from /dev/null, stderr appended to a file, and stdout sent either to a given descriptor or
 * to that same file. test_run_program builds on it to wait for the exit and collect the output.
 * test_process_running and test_stop_process check and reap children through waitpid.
 * test_pick_free_port and test_port_answers probe the loopback interface.
 */
#include "tests/support/server_process.h"

#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

std::string test_source_dir()
{
    // An empty variable counts as unset.
    const char* from_env = getenv("NIM_SOURCE_DIR");
    if (from_env && *from_env)
        return from_env;
    return NIM_SOURCE_DIR_DEFAULT;
}

std::string test_python()
{
    const char* from_env = getenv("NIM_PYTHON");
    if (from_env && *from_env)
        return from_env;
    // The order is NIM_PYTHON, then the built-in default if it is executable, then
    // /usr/bin/python3, then a PATH lookup of python3.
    if (access(NIM_PYTHON_DEFAULT, X_OK) == 0)
        return NIM_PYTHON_DEFAULT;
    if (access("/usr/bin/python3", X_OK) == 0)
        return "/usr/bin/python3";
    return "python3";
}

static sockaddr_in loopback_address(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

pid_t test_spawn(const std::vector<std::string>& argv, int stdout_fd, const std::string& output_path,
                 std::string* error)
{
    // The pointers point into argv's strings, which live until the spawn call returns.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child runs these actions in order, so stderr is open before stdout may be duplicated
    // from it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);

    pid_t pid = -1;
    // posix_spawnp returns its error number instead of setting errno, hence strerror(result).
    const int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
    {
        *error = "cannot start " + argv[0] + ": " + strerror(result);
        return -1;
    }
    return pid;
}

int test_run_program(const std::vector<std::string>& argv, std::string* output)
{
    // The output is read before `folder` goes out of scope.
    const test_temp_dir folder("run");
    const std::string out_path = folder + "output.txt";
    std::string error;
    const pid_t pid = test_spawn(argv, -1, out_path, &error);
    if (pid < 0)
    {
        if (output)
            *output = error;
        return -1;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (output)
        *output = test_read_file(out_path);
    // A child killed by a signal also gives -1, the same as a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool test_process_running(pid_t pid)
{
    int status = 0;
    // This returns 0 while the child runs. Once the child has ended this call reaps it, so later
    // calls get -1 and also report "not running".
    const pid_t result = waitpid(pid, &status, WNOHANG);
    return result == 0;
}

void test_stop_process(pid_t pid, int grace_ms)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const bool ended = test_eventually(
        [pid]
        {
            int status = 0;
            const pid_t result = waitpid(pid, &status, WNOHANG);
            // ECHILD counts as ended, because the child may already have been reaped, for example
            // by test_process_running.
            return result == pid || (result < 0 && errno == ECHILD);
        },
        grace_ms);
    if (ended)
        return;
    // After the grace period, SIGKILL is sent and the wait blocks until the child is reaped.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

int test_pick_free_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Port 0 lets the kernel choose. Closing the socket leaves the port free but not reserved, and
    // 0 is returned on any failure.
    sockaddr_in address = loopback_address(0);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool test_port_answers(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = loopback_address(port);
    // The connect blocks; a refused or failed connection returns false.
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answered;
}
