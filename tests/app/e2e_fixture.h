#pragma once

#include "tests/support/fault_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Shared pieces of the end-to-end tests: a source tree, releases made from it by tools/mkrelease (see
// tests/support/test_release.h), the headless engine (build/bin/nimbrel-engine) run as a child process,
// and comparisons of installed trees and of the servers' request logs. Everything lives under the test
// home; servers are started by the tests themselves on 127.0.0.1. Test thread only; failures are
// reported through GoogleTest.

// `size` bytes that do not compress (a seeded generator).
std::string e2e_random_bytes(size_t size, unsigned seed);
// `size` bytes of text that compresses well.
std::string e2e_text_bytes(size_t size, unsigned seed);

// One entry of a tree as the comparisons see it.
struct e2e_entry
{
    char type = '?';      // 'f' file, 'l' link, 'd' folder
    std::string contents; // file bytes or link target
    mode_t mode = 0;      // permission bits
    time_t mtime = 0;
};

// Every entry below `root` (ending in "/"), by path relative to it; empty when root does not exist.
std::map<std::string, e2e_entry> e2e_read_tree(const std::string& root);

// The installed copy holds every file and link of the source with the same bytes; each file's
// permission bits are the source's less `umask` and its time the source's. Files listed in `plain`
// travel as themselves, so they carry the mode of a new file (0666 less the umask) and the time they were
// written. The copy holds no file or link the source lacks.
void e2e_expect_same_tree(const std::string& source, const std::string& copy, mode_t umask,
                          const std::vector<std::string>& plain = {});

// The result of one engine run.
struct e2e_run
{
    int status = -1;    // exit status; -1 when it did not exit normally (killed, timed out)
    std::string output; // standard output and standard error together
};

// Where and how the engine runs: HOME (its log "Nimbrel Installer Log.txt" and the registry land
// there), the umask of the process, when not empty its TMPDIR (else the test's own), when above 0 the
// largest file it may write (RLIMIT_FSIZE: a write past it ends the engine with SIGXFSZ) and, when above
// 0, the most files it may hold open (RLIMIT_NOFILE).
struct e2e_engine_env
{
    std::string home;
    mode_t umask = 022;
    std::string tmpdir;
    uint64_t max_file_bytes = 0;
    uint64_t max_open_files = 0;
};

// Starts the engine with `args`, its output going to `output_path`. The child's id, or -1.
pid_t e2e_start_engine(const std::vector<std::string>& args, const e2e_engine_env& env,
                       const std::string& output_path);
// Starts the engine as e2e_start_engine does, but in a process-number namespace of its own with its own
// /proc (and a mount namespace for that; it needs root), where its id is `number` (2 or more): the number
// in the names of its temporaries then names another process here, or none, as for a run in a container.
// `engine` gets its id here, to signal it. The result is the id of the process to wait for
// (e2e_wait_engine), which ends with the engine's exit status (125 when it could not start or was
// killed); -1 with errno (EPERM: no new namespace or no choice of id) when it could not start.
pid_t e2e_start_engine_in_namespace(const std::vector<std::string>& args, const e2e_engine_env& env,
                                    const std::string& output_path, pid_t number, pid_t& engine);
// Waits up to `timeout_s` for a started engine; on time-out it is killed and the status is -1.
int e2e_wait_engine(pid_t pid, int timeout_s);
// Runs the engine to its end (at most `timeout_s`).
e2e_run e2e_engine(const std::vector<std::string>& args, const e2e_engine_env& env, int timeout_s = 90);

// The last "Result: ..." line of an engine's output, without its line end; empty when there is none.
std::string e2e_result_line(const std::string& output);

// "%XX" escapes decoded.
std::string e2e_percent_decode(const std::string& text);

// Paths (decoded, query dropped) of the GET requests in an nginx access log, in order.
std::vector<std::string> e2e_nginx_paths(const std::string& access_log);

// The payloads of a release folder under a web root, as request paths "/" + release_dir + "/...":
// every file but the manifest.
std::vector<std::string> e2e_payload_paths(const std::string& webroot, const std::string& release_dir);

// The entries of `paths` that begin with `prefix` (e.g. "/demo-1/"), minus the manifest: the payload
// requests of one release.
std::vector<std::string> e2e_payload_requests(const std::vector<std::string>& paths,
                                              const std::string& prefix);

// How often the fault server was asked for `path` (the raw request target).
size_t e2e_fault_hits(const FaultServer& server, const std::string& path);

// Sorted copy.
std::vector<std::string> e2e_sorted(std::vector<std::string> items);

// Base of the end-to-end tests: a fresh source tree folder, web root and engine home per test, removed
// after it.
class E2eTest : public testing::Test
{
protected:
    // Fails the test when the engine is not built; then runs the suite's `prepare`.
    void SetUp() override;
    // A suite's own set-up, once the engine is known to be built: the source tree's files, its servers.
    virtual void prepare() {}

    // mkrelease of m_tree into m_web as release `number` in folder `release_dir`, with the given servers
    // ("127.0.0.1:<port>" each, path "/") and extra arguments; asserts that it succeeded.
    void make_release(const std::string& release_dir, int number, const std::vector<std::string>& hosts,
                      const std::vector<std::string>& extra = {});

    // The engine with HOME m_home and the given umask.
    e2e_run engine(const std::vector<std::string>& args, mode_t umask = 022);

    // The engine's log of its last run.
    std::string engine_log() const;

    static std::string host(int port) { return "127.0.0.1:" + std::to_string(port); }

    test_temp_dir m_tree{"tree"}; // source tree
    test_temp_dir m_web{"web"};   // web root of the servers
    test_temp_dir m_home{"home"}; // HOME of the engine runs
};
