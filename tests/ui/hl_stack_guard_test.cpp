// labels: unit
// A child process that overruns a local buffer ends through the shell's smashed-stack handler: its message
// on standard output and an abnormal end (SIGABRT), instead of returning through the damaged frame.
#include "core/ui/hl_stack_guard.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{
volatile int g_overrun = 64;

// Writes past the end of its own buffer, over the guard value below the return address. Kept out of the
// address sanitizer's reach, which would otherwise stop the write before the guard is checked.
__attribute__((noinline, no_sanitize("address"))) int smash_own_stack()
{
    char buffer[16];
    volatile char* p = buffer;
    for (int i = 0; i < 16 + g_overrun; ++i)
        p[i] = 'x';
    return p[3];
}

struct child_result
{
    std::string out;
    int status = 0;
};

child_result run_child(int (*body)())
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        _exit(body() == 'x' ? 0 : 3);
    }
    close(pipe_ends[1]);
    child_result result;
    char chunk[256];
    ssize_t got;
    while ((got = read(pipe_ends[0], chunk, sizeof chunk)) > 0)
        result.out.append(chunk, static_cast<size_t>(got));
    close(pipe_ends[0]);
    waitpid(child, &result.status, 0);
    return result;
}
} // namespace

TEST(StackGuard, AnOverrunLocalBufferEndsTheProcessWithTheMessage)
{
    const child_result result = run_child(smash_own_stack);
    EXPECT_EQ(result.out, "Nimbrel has encountered internal memory corruption.  Bailing out...\n");
    ASSERT_TRUE(WIFSIGNALED(result.status)) << "exit status " << WEXITSTATUS(result.status);
    EXPECT_EQ(WTERMSIG(result.status), SIGABRT);
}
