#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Process and port helpers shared by the test servers (nginx_server.h, fault_server.h). All of them may
// be called from any thread of a test program; none of them throws.

// The source tree's root folder without a trailing "/": $NIM_SOURCE_DIR when CTest runs the test,
// else the folder the test program was built from.
std::string test_source_dir();

// The Python interpreter that runs the tools under tools/: $NIM_PYTHON when set, else the interpreter
// found when the build was configured (not a version manager's wrapper, which adds seconds to every start),
// else /usr/bin/python3, else "python3" from the PATH.
std::string test_python();

// Starts `argv[0]` (a path, or a name looked up in PATH) with the given arguments. Its standard output
// goes to `stdout_fd` when that is 0 or more, else to `output_path`; its standard error goes to
// `output_path` (appended). Returns the child's id, or -1 with `*error` set.
pid_t test_spawn(const std::vector<std::string>& argv, int stdout_fd, const std::string& output_path,
                 std::string* error);

// Runs `argv` (as test_spawn) to its end, its standard output and error together into *output when that
// is given. The exit status; -1 when it could not be started or did not exit normally.
int test_run_program(const std::vector<std::string>& argv, std::string* output = nullptr);

// True while the child has not ended. Once it has ended this reaps it and returns false; the id is then
// gone and must not be passed to test_stop_process.
bool test_process_running(pid_t pid);

// Asks the child to end (SIGTERM), waits up to `grace_ms` for it, then kills it (SIGKILL) and reaps it.
// Blocks the calling thread meanwhile.
void test_stop_process(pid_t pid, int grace_ms);

// A TCP port on 127.0.0.1 that nothing listened on a moment ago; 0 when none could be found. Another
// process may take it before the caller binds it, so starters retry on "address in use".
int test_pick_free_port();

// True when a TCP connection to 127.0.0.1:`port` is accepted.
bool test_port_answers(int port);
