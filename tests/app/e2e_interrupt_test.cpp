// labels: net tsan
// nimbrel-engine killed (SIGKILL) while it downloads a payload that the fault server sends one byte at a
// time, or while it unpacks a large file straight to disk: no final path holds a truncated file, and the
// next update completes the copy, fetching only the payloads of the files that are missing. Stopped
// there by a request to end, it takes its temporary files along; killed, it leaves them, and the next
// run removes them (its own temporaries only, never a user's file of a like name).
#include "tests/app/e2e_fixture.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string SLOW = "/demo-1/Resources/data/big.bin.zip";

class E2eInterrupt : public E2eTest
{
protected:
    void prepare() override
    {
        // Manifest order puts the top-level files before the slow one and the text files after it.
        test_put_file(m_tree, "README.txt", "Nimbrel demo\n");
        test_put_file(m_tree, "Nimbrel-x86_64", e2e_random_bytes(100000, 1), 0755);
        test_put_file(m_tree, "Resources/data/big.bin", e2e_random_bytes(1000000, 2));
        for (int i = 0; i < 8; ++i)
            test_put_file(m_tree, "Resources/text/" + std::to_string(i) + ".txt", e2e_text_bytes(5000, i));
    }
};

TEST_F(E2eInterrupt, KilledInstallLeavesNoTruncatedFileAndUpdateFetchesOnlyWhatIsMissing)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    ASSERT_TRUE(server.set_rule(SLOW, {"/drip/20" + SLOW}));

    const test_temp_dir killed("killed");
    const std::string dest = killed + "copy/";
    const std::string out_path = killed + "output.txt";
    const pid_t pid = e2e_start_engine({"install", "--lookup=" + host(server.port()), "--dest=" + dest},
                                       {m_home, 022, std::string()}, out_path);
    ASSERT_GT(pid, 0);
    // Wait until the slow payload is on its way, then let some of its bytes go out.
    test_eventually([&] { return e2e_fault_hits(server, SLOW) > 0; }, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(e2e_fault_hits(server, SLOW), 1u) << test_read_file(out_path);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(e2e_wait_engine(pid, 10), -1);

    // Every file at a final path is whole; the file that was on its way is not there at all.
    const auto source = e2e_read_tree(m_tree);
    std::vector<std::string> missing;
    for (const auto& [rel, entry] : source)
    {
        if (entry.type != 'f')
            continue;
        if (!fs::exists(dest + rel))
            missing.push_back("/demo-1/" + rel + ".zip");
        else
            EXPECT_TRUE(test_read_file(dest + rel) == entry.contents) << rel << " is not whole";
    }
    EXPECT_FALSE(fs::exists(dest + "Resources/data/big.bin"));
    ASSERT_FALSE(missing.empty());
    ASSERT_TRUE(fs::exists(dest + "README.txt")) << "nothing was installed before the kill";

    ASSERT_TRUE(server.set_rule(SLOW, {}));
    const size_t before = server.requests().size();
    const e2e_run update =
        engine({"update", "--lookup=" + host(server.port()), "--dest=" + dest, "--release=demo"});
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_EQ(e2e_result_line(update.output), "Result: complete");
    std::vector<std::string> fetched;
    const std::vector<FaultRequest> requests = server.requests();
    for (size_t i = before; i < requests.size(); ++i)
        fetched.push_back(requests[i].target);
    EXPECT_EQ(e2e_sorted(e2e_payload_requests(fetched, "/demo-1/")), e2e_sorted(missing));
    e2e_expect_same_tree(m_tree, dest, 022);
}

// Each request to end (SIGTERM, SIGINT, SIGHUP) that reaches the engine in the middle of a run removes its
// private temporary folder, and the engine still ends by that signal, as its caller expects.
TEST_F(E2eInterrupt, EndRequestsRemoveThePrivateTemporaryFolderAndEndByTheSignal)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    ASSERT_TRUE(server.set_rule(SLOW, {"/drip/20" + SLOW}));
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    // The engine keeps a signal ignored that it was started with ignored, as under nohup.
    struct sigaction defaults = {}, saved[3];
    defaults.sa_handler = SIG_DFL;
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &defaults, &saved[i]);
    for (const int signal_number : signals)
    {
        const test_temp_dir run("signal");
        const std::string tmpdir = run + "tmp/";
        fs::create_directories(tmpdir);
        const std::string out_path = run + "output.txt";
        const size_t hits = e2e_fault_hits(server, SLOW);
        const pid_t pid =
            e2e_start_engine({"install", "--lookup=" + host(server.port()), "--dest=" + run + "copy/"},
                             {m_home, 022, tmpdir}, out_path);
        ASSERT_GT(pid, 0);
        std::vector<std::string> names;
        const bool busy = test_eventually(
            [&] {
                return e2e_fault_hits(server, SLOW) > hits && test_folder_names(tmpdir, names) &&
                       !names.empty();
            });
        EXPECT_TRUE(busy) << strsignal(signal_number) << ": " << test_read_file(out_path);
        ASSERT_EQ(kill(pid, signal_number), 0);
        int status = 0;
        const bool ended = test_eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(ended) << strsignal(signal_number);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << strsignal(signal_number) << ": status " << status;
        ASSERT_TRUE(test_folder_names(tmpdir, names, true));
        EXPECT_EQ(names, std::vector<std::string>{}) << strsignal(signal_number);
    }
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &saved[i], nullptr);
}

// The temporary files of `leaf` in `folder` (".<leaf>.tmp-..."); none when the folder is not there yet.
std::vector<std::string> temporaries_of(const std::string& folder, const std::string& leaf)
{
    std::vector<std::string> names;
    std::vector<std::string> found;
    if (!test_folder_names(folder, names, true))
        return found;
    for (const std::string& name : names)
        if (name.rfind("." + leaf + ".tmp-", 0) == 0)
            found.push_back(name);
    return found;
}

// Stops the started engine `engine` (SIGSTOP) while a temporary file of huge.txt in `dest` that is not in
// `old` exists and its final path does not: the engine is then in the middle of that file. False, with
// the engine killed and `waited` (the engine, or the process that ends with it) waited for, when the file
// was finished before it could be caught.
bool stop_engine_while_streaming(pid_t engine, pid_t waited, const std::string& dest,
                                 const std::vector<std::string>& old = {})
{
    const std::string folder = dest + "Resources/data/";
    const auto is_new = [&](const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            if (std::find(old.begin(), old.end(), name) == old.end())
                return true;
        return false;
    };
    for (int polls = 0; engine > 0 && polls < 200000; ++polls)
    {
        if (is_new(temporaries_of(folder, "huge.txt")))
        {
            kill(engine, SIGSTOP);
            if (!std::filesystem::exists(folder + "huge.txt") && is_new(temporaries_of(folder, "huge.txt")))
                return true;
            break;
        }
        if (std::filesystem::exists(folder + "huge.txt") || waitpid(waited, nullptr, WNOHANG) == waited)
            break;
        usleep(100);
    }
    kill(engine, SIGKILL);
    waitpid(waited, nullptr, 0);
    return false;
}

// Starts an install into `dest` and stops the engine while it writes huge.txt (stop_engine_while_streaming).
bool stop_while_streaming(const std::vector<std::string>& args, const std::string& home,
                          const std::string& dest, const std::string& out_path, pid_t& pid)
{
    pid = e2e_start_engine(args, {home, 022, std::string()}, out_path);
    EXPECT_GT(pid, 0);
    return stop_engine_while_streaming(pid, pid, dest);
}

TEST_F(E2eInterrupt, KilledWhileALargeFileIsUnpackedLeavesNothingAtItsPath)
{
    // 32 MiB of text: a small payload that takes a while to unpack, hash and write.
    test_put_file(m_tree, "Resources/data/huge.txt", e2e_text_bytes(32u << 20, 7));
    NginxServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    const std::string threshold = "--stream_bytes=65536";

    const test_temp_dir killed("killed");
    std::string dest;
    pid_t pid = -1;
    bool caught = false;
    // The file may be finished before the test gets to look: another try then, in a fresh folder.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt)
    {
        dest = killed + "copy" + std::to_string(attempt) + "/";
        caught =
            stop_while_streaming({"install", "--lookup=" + host(server.port()), "--dest=" + dest, threshold},
                                 m_home, dest, killed + "output.txt", pid);
    }
    ASSERT_TRUE(caught) << "the large file was never caught while it was being written";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(e2e_wait_engine(pid, 10), -1);

    // Nothing at the file's final path, and every file that is at its path is whole. The temporaries of
    // the killed process (that of huge.txt, and of any other file on its way) are the only other trace.
    const std::string folder = dest + "Resources/data/";
    EXPECT_FALSE(fs::exists(folder + "huge.txt"));
    EXPECT_EQ(temporaries_of(folder, "huge.txt").size(), 1u);
    const auto source = e2e_read_tree(m_tree);
    for (const auto& [rel, entry] : e2e_read_tree(dest))
    {
        const auto found = source.find(rel);
        if (entry.type == 'd')
            continue;
        if (found == source.end())
        {
            EXPECT_NE(rel.find(".tmp-" + std::to_string(pid) + "-"), std::string::npos) << rel;
            fs::remove(dest + rel);
        }
        else if (entry.type == 'f')
        {
            EXPECT_TRUE(entry.contents == found->second.contents) << rel << " is not whole";
        }
    }

    const e2e_run update =
        engine({"update", "--lookup=" + host(server.port()), "--dest=" + dest, "--release=demo", threshold});
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_EQ(e2e_result_line(update.output), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, 022);
}

// ---- What a stopped install leaves in the copy -----------------------------------------------------

// Every entry below `root` (ending in "/") that holds ".tmp-<pid>-" in its name: the temporaries of
// that process.
std::vector<std::string> temporaries_of_process(const std::string& root, pid_t pid)
{
    std::vector<std::string> found;
    std::error_code ec;
    const std::string mark = ".tmp-" + std::to_string(pid) + "-";
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(mark) != std::string::npos)
            found.push_back(it->path().string().substr(root.size()));
    return found;
}

struct stop_case
{
    const char* name;
    int signal_number;
    const char* next; // the command of the next run: "update" or "checksum"
};

void PrintTo(const stop_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eStopped : public E2eInterrupt, public testing::WithParamInterface<stop_case>
{
};

TEST_P(E2eStopped, NoTemporaryOutlivesTheNextRunAndAUsersFileIsKept)
{
    const stop_case& c = GetParam();
    test_put_file(m_tree, "Resources/data/huge.txt", e2e_text_bytes(32u << 20, 7));
    NginxServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    const std::string threshold = "--stream_bytes=65536";

    const test_temp_dir stopped("stopped");
    std::string dest;
    pid_t pid = -1;
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt)
    {
        dest = stopped + "copy" + std::to_string(attempt) + "/";
        caught =
            stop_while_streaming({"install", "--lookup=" + host(server.port()), "--dest=" + dest, threshold},
                                 m_home, dest, stopped + "output.txt", pid);
    }
    ASSERT_TRUE(caught) << "the large file was never caught while it was being written";
    ASSERT_EQ(kill(pid, c.signal_number), 0);
    kill(pid, SIGCONT); // a stopped process takes the signal once it goes on
    EXPECT_EQ(e2e_wait_engine(pid, 10), -1);
    if (c.signal_number == SIGKILL)
        ASSERT_FALSE(temporaries_of_process(dest, pid).empty()) << "a killed process cannot clean up";
    else
        EXPECT_EQ(temporaries_of_process(dest, pid), std::vector<std::string>{}) << "left on the way out";

    // Leftovers of another run that was killed, and a user's files that only look like them.
    const pid_t ended = test_ended_process_id();
    ASSERT_GT(ended, 0);
    const std::string dead = std::to_string(ended);
    const std::vector<std::string> leftovers = {
        ".README.txt.tmp-" + dead + "-3", "Resources/text/.0.txt.tmp-" + dead + "-4", ".payload-Ab3dE9"};
    test_put_file(dest, leftovers[0], "half a readme");
    // A link is made under a temporary name too.
    ASSERT_EQ(symlink("0.txt", (dest + leftovers[1]).c_str()), 0);
    test_put_file(dest, leftovers[2], "a payload's bytes");
    const std::vector<std::string> users = {
        "Resources/data/.huge.txt.tmp-backup",
        "Resources/data/huge.txt.tmp-" + dead + "-0",
        "Resources/data/.huge.txt.tmp-" + dead + "-0.bak",
        "Resources/data/.huge.txt.tmp-" + dead,
        "Resources/data/.huge.txt.tmp-0" + dead + "-0",
        "Resources/data/.huge.txt.tmp-" + std::to_string(getpid()) + "-0", // a process that still runs
        "Resources/data/.old.tmp-" + dead + "-1/kept.txt",                 // in a folder of that name
        ".payload-Ab3dE",
        "Resources/text/.payload-Ab3dE9", // the payload's name is made in the installation folder only
    };
    for (const std::string& rel : users)
        test_put_file(dest, rel, "the user's " + rel);

    const bool update = std::string(c.next) == "update";
    const e2e_run next = engine(
        update ? std::vector<std::string>{"update", "--lookup=" + host(server.port()), "--dest=" + dest,
                                          "--release=demo", threshold}
               : std::vector<std::string>{"checksum", "--manifest=" + m_web + "demo-1/directory.txt.zip",
                                          "--dest=" + dest});
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(temporaries_of_process(dest, pid), std::vector<std::string>{});
    for (const std::string& rel : leftovers)
    {
        struct stat st;
        EXPECT_NE(lstat((dest + rel).c_str(), &st), 0) << rel << " was left";
    }
    for (const std::string& rel : users)
    {
        EXPECT_EQ(test_read_file(dest + rel), "the user's " + rel) << rel;
        fs::remove(dest + rel);
    }
    if (!update)
        return;
    EXPECT_EQ(e2e_result_line(next.output), "Result: complete");
    fs::remove(dest + "Resources/data/.old.tmp-" + dead + "-1");
    e2e_expect_same_tree(m_tree, dest, 022);
}

INSTANTIATE_TEST_SUITE_P(Signals, E2eStopped,
                         testing::Values(stop_case{"TermThenUpdate", SIGTERM, "update"},
                                         stop_case{"IntThenChecksum", SIGINT, "checksum"},
                                         stop_case{"KillThenUpdate", SIGKILL, "update"},
                                         stop_case{"KillThenChecksum", SIGKILL, "checksum"}),
                         [](const testing::TestParamInfo<stop_case>& p) { return p.param.name; });

// A low number that no process has here: new processes here take higher numbers until the count wraps, so it
// stays free while the test runs.
pid_t number_of_no_process()
{
    for (pid_t number = 2; number < 100000; ++number)
        if (kill(number, 0) != 0 && errno == ESRCH)
            return number;
    return -1;
}

// A run in a container or a sandbox has its own process numbers: the number in its temporaries' names
// names no process here, or another one. Two runs there, one after the other, both as the same number:
// the first is killed while it unpacks huge.txt, the second is stopped while it does the same. A checksum
// run here then removes the first one's temporary, whose run has ended, and keeps the second one's,
// whose run holds it; that run then goes on and completes the copy.
TEST_F(E2eInterrupt, ARunOfAnotherNamespaceKeepsItsTemporaryWhileItLives)
{
    test_put_file(m_tree, "Resources/data/huge.txt", e2e_text_bytes(32u << 20, 7));
    NginxServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    const pid_t number = number_of_no_process();
    ASSERT_GT(number, 0);
    const std::vector<std::string> lookup = {"--lookup=" + host(server.port()), "--stream_bytes=65536"};

    const test_temp_dir runs("namespace");
    const std::string dest = runs + "copy/";
    const std::string folder = dest + "Resources/data/";
    const std::string out_path = runs + "output.txt";
    // Starts a run as `number` in a namespace of its own and stops it in the middle of huge.txt.
    pid_t stopped = -1, waited = -1;
    const auto start_and_stop = [&](const std::vector<std::string>& command)
    {
        std::vector<std::string> args = command;
        args.insert(args.end(), lookup.begin(), lookup.end());
        args.push_back("--dest=" + dest);
        const std::vector<std::string> old = temporaries_of(folder, "huge.txt");
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            waited =
                e2e_start_engine_in_namespace(args, {m_home, 022, std::string()}, out_path, number, stopped);
            if (waited < 0)
                return false;
            if (stop_engine_while_streaming(stopped, waited, dest, old))
                return true;
        }
        ADD_FAILURE() << "huge.txt was never caught while it was being written" << test_read_file(out_path);
        return false;
    };
    if (!start_and_stop({"install"}) && (errno == EPERM || errno == ENOSYS))
        GTEST_SKIP() << "this system makes no process-number namespace for the test: " << strerror(errno);
    ASSERT_GT(waited, 0) << strerror(errno);
    ASSERT_EQ(kill(stopped, SIGKILL), 0);
    EXPECT_EQ(e2e_wait_engine(waited, 10), 125);
    const std::vector<std::string> ended = temporaries_of(folder, "huge.txt");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended[0].find(".tmp-" + std::to_string(number) + "-"), std::string::npos) << ended[0];

    ASSERT_TRUE(start_and_stop({"update", "--release=demo"}));
    std::vector<std::string> both = temporaries_of(folder, "huge.txt");
    ASSERT_EQ(both.size(), 2u);
    const std::string live = both[0] == ended[0] ? both[1] : both[0];
    EXPECT_NE(live.find(".tmp-" + std::to_string(number) + "-"), std::string::npos) << live;

    const e2e_run checked =
        engine({"checksum", "--manifest=" + m_web + "demo-1/directory.txt.zip", "--dest=" + dest});
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(temporaries_of(folder, "huge.txt"), std::vector<std::string>{live});

    ASSERT_EQ(kill(stopped, SIGCONT), 0);
    EXPECT_EQ(e2e_wait_engine(waited, 60), 0) << test_read_file(out_path);
    EXPECT_EQ(e2e_result_line(test_read_file(out_path)), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, 022);
}

} // namespace
