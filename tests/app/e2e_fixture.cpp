/*
 * Helpers for end-to-end tests of the nimbrel-engine binary. They make repeatable file contents,
 * snapshot two directory trees and compare them, and start the engine as a child, either directly
 * or inside a fresh PID namespace under a chosen process id. They then wait on it with a timeout
 * and pull results out of its output, the installer log, web-server access logs and a
 * FaultServer's request list. engine_exec builds every string before fork so that the child only
 * makes async-signal-safe calls. E2eTest::SetUp checks that the binary exists before prepare runs,
 * and make_release and engine then drive test_mkrelease and the engine from the fixture's
 * directories.
 */
#include "tests/app/e2e_fixture.h"

#include "tests/support/server_process.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// The process environment, copied into the engine's environment except for the entries engine_exec
// overrides.
extern char** environ;

namespace fs = std::filesystem;

// Payload listings skip any path that ends in "/directory.txt.zip".
static const char* const MANIFEST_NAME = "directory.txt";

std::string e2e_random_bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // The same seed always gives the same bytes; seed 0 starts the state at 1 rather than 0,
    // because a xorshift state of 0 stays 0 forever.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& c : bytes)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Each byte is bits 24 to 31 of the state after one xorshift step.
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

std::string e2e_text_bytes(size_t size, unsigned seed)
{
    static const char* const WORDS[] = {"runway ",   "heading ", "flaps ", "throttle ", "\n",
                                        "altitude ", "vector ",  "tower ", "cleared ",  "approach "};
    std::string text;
    unsigned x = seed;
    while (text.size() < size)
    {
        // A linear congruential step; bits 16 and up, taken modulo 10, pick one of the ten words,
        // so a seed always yields the same text.
        x = x * 1103515245u + 12345u;
        text += WORDS[(x >> 16) % 10];
    }
    // The text is cut to exactly `size` bytes, so the last word may be partial; size 0 gives an
    // empty string.
    text.resize(size);
    return text;
}

std::map<std::string, e2e_entry> e2e_read_tree(const std::string& root)
{
    std::map<std::string, e2e_entry> tree;
    std::error_code ec;
    // An error while iterating ends the walk quietly and keeps the entries read so far; directory
    // symlinks are listed but not followed.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string path = it->path().string();
        struct stat st;
        // lstat, not stat, so a symlink is recorded as a link and not as its target; entries that
        // vanish in the meantime are skipped.
        if (lstat(path.c_str(), &st) != 0)
            continue;
        e2e_entry entry;
        // Permission bits together with setuid, setgid and sticky; file type bits are dropped.
        entry.mode = st.st_mode & 07777;
        entry.mtime = st.st_mtime;
        if (S_ISLNK(st.st_mode))
        {
            entry.type = 'l';
            entry.contents = fs::read_symlink(path).string();
        }
        else if (S_ISDIR(st.st_mode))
            entry.type = 'd';
        else
        {
            entry.type = 'f';
            entry.contents = test_read_file(path);
        }
        // Keys are the paths with the `root` prefix cut off, so root "/t" and file "/t/a/b" give
        // "/a/b"; a root that ends in '/' gives keys without a leading slash.
        tree[path.substr(root.size())] = entry;
    }
    return tree;
}

void e2e_expect_same_tree(const std::string& source, const std::string& copy, mode_t umask,
                          const std::vector<std::string>& plain)
{
    // Directories are skipped in both directions, so empty directories and directory modes are not
    // compared.
    const std::map<std::string, e2e_entry> want = e2e_read_tree(source);
    const std::map<std::string, e2e_entry> have = e2e_read_tree(copy);
    for (const auto& [rel, w] : want)
    {
        if (w.type == 'd')
            continue;
        SCOPED_TRACE(rel);
        const auto found = have.find(rel);
        if (found == have.end())
        {
            ADD_FAILURE() << "missing from the copy";
            continue;
        }
        const e2e_entry& h = found->second;
        EXPECT_EQ(h.type, w.type);
        EXPECT_EQ(h.contents.size(), w.contents.size());
        // EXPECT_TRUE reports only "contents differ" instead of printing both contents.
        EXPECT_TRUE(h.contents == w.contents) << "contents differ";
        if (w.type != 'f')
            continue;
        // Files listed in `plain` must have the default mode with no mtime check; with umask 022
        // that is 0644. Other files keep the source mode minus the umask, so 0777 becomes 0755,
        // and they keep its mtime.
        if (std::find(plain.begin(), plain.end(), rel) != plain.end())
        {
            EXPECT_EQ(h.mode, 0666u & ~umask);
            continue;
        }
        EXPECT_EQ(h.mode, w.mode & ~umask);
        EXPECT_EQ(h.mtime, w.mtime);
    }
    for (const auto& [rel, h] : have)
        if (h.type != 'd' && !want.count(rel))
            ADD_FAILURE() << "the copy holds " << rel << ", which the source lacks";
}

static std::string engine_path()
{
    const char* dir = std::getenv("NIM_BINARY_DIR");
    // NIM_BINARY_DIR, or the current directory when it is unset.
    return std::string(dir ? dir : ".") + "/bin/nimbrel-engine";
}

namespace
{
// The engine's command line and environment, made before fork: only async-signal-safe calls follow it.
struct engine_exec
{
    // Keeps a reference to `with`, so the caller's e2e_engine_env must outlive this object.
    engine_exec(const std::vector<std::string>& args, const e2e_engine_env& with) : env(with)
    {
        arg_text.push_back(engine_path());
        arg_text.insert(arg_text.end(), args.begin(), args.end());
        for (std::string& arg : arg_text)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // HOME is always replaced and TMPDIR only when env.tmpdir is set; every other inherited
        // entry is passed through unchanged.
        env_text.push_back("HOME=" + env.home);
        if (!env.tmpdir.empty())
            env_text.push_back("TMPDIR=" + env.tmpdir);
        for (char** entry = environ; *entry; ++entry)
            if (strncmp(*entry, "HOME=", 5) != 0 &&
                (env.tmpdir.empty() || strncmp(*entry, "TMPDIR=", 7) != 0))
                env_text.emplace_back(*entry);
        for (std::string& entry : env_text)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    // In the child: becomes the engine, its output going to `output`. Never returns.
    [[noreturn]] void run(int output) const
    {
        // The copies made by dup2 do not carry O_CLOEXEC, so stdout and stderr both reach `output`
        // after execve.
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        umask(env.umask);
        if (env.max_file_bytes > 0)
        {
            // Setting the soft and hard limits to the same value keeps the engine from raising
            // them.
            const rlimit file_size{env.max_file_bytes, env.max_file_bytes};
            setrlimit(RLIMIT_FSIZE, &file_size);
        }
        if (env.max_open_files > 0)
        {
            const rlimit open_files{env.max_open_files, env.max_open_files};
            setrlimit(RLIMIT_NOFILE, &open_files);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve fails.
        _exit(127);
    }

    const e2e_engine_env& env;
    std::vector<std::string> arg_text, env_text;
    std::vector<char*> argv, envp;
};
} // namespace

pid_t e2e_start_engine(const std::vector<std::string>& args, const e2e_engine_env& env,
                       const std::string& output_path)
{
    const engine_exec exec(args, env);
    // Returns -1 if the output file cannot be opened, and otherwise returns fork's result, which
    // is -1 if fork failed.
    const int fd = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0)
        exec.run(fd);
    // The child holds its own copy of the descriptor, so the parent's copy is closed.
    close(fd);
    return pid;
}

// A child made with the id `number` in the namespace that the caller's children are made in (clone3's
// set_tid, which needs the privilege to choose ids there), as fork would make it; its id here, 0 in the
// child, or -1 with errno.
static pid_t fork_as(pid_t number)
{
    struct
    {
        uint64_t flags, pidfd, child_tid, parent_tid, exit_signal, stack, stack_size, tls, set_tid,
            set_tid_size;
    } args = {};
    // SIGCHLD on exit lets the parent reap this child with waitpid, as it would a forked one.
    args.exit_signal = SIGCHLD;
    // One id, applied in the innermost PID namespace of the new child.
    args.set_tid = reinterpret_cast<uintptr_t>(&number);
    args.set_tid_size = 1;
    return static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof(args)));
}

// The child that starts the engine in a namespace of its own: its first child there is that namespace's
// process 1, which must outlive the engine. Reports the engine's id in the caller's namespace (or minus
// errno) on `report`, then ends with the engine's exit status (125 when it could not start or was killed).
[[noreturn]] static void run_in_namespace(const engine_exec& exec, int output, pid_t number, int report)
{
    // The namespace's own /proc, as in a container, is mounted in a mount namespace of its own that shares
    // nothing back with the test's.
    const bool apart = unshare(CLONE_NEWPID | CLONE_NEWNS) == 0 &&
                       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // unshare does not move the caller itself, so this fork's child becomes process 1 of the new
    // namespace and just sleeps; once it ends, the kernel kills the namespace's processes and
    // allows no new ones.
    const pid_t first = apart ? fork() : -1;
    if (first == 0)
        for (;;)
            pause();
    pid_t engine = first > 0 ? fork_as(number) : -1;
    if (engine == 0)
    {
        // A fresh proc mount in the private mount namespace makes /proc show the new PID
        // namespace.
        if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            _exit(125);
        exec.run(output);
    }
    if (engine < 0)
        engine = -errno;
    const ssize_t written = write(report, &engine, sizeof(engine));
    int status = 0;
    // Waits only when the id was reported, so the caller never holds the id of an engine it was
    // not told about.
    const bool ended = engine > 0 && written == sizeof(engine) && waitpid(engine, &status, 0) == engine;
    if (first > 0)
        kill(first, SIGKILL);
    _exit(ended && WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

pid_t e2e_start_engine_in_namespace(const std::vector<std::string>& args, const e2e_engine_env& env,
                                    const std::string& output_path, pid_t number, pid_t& engine)
{
    engine = -1;
    const engine_exec exec(args, env);
    int report[2];
    // O_CLOEXEC keeps the report pipe out of the engine after execve.
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const int fd = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fd >= 0 ? fork() : -1;
    if (pid == 0)
        run_in_namespace(exec, fd, number, report[1]);
    // With the write end closed here, a child that dies before reporting gives a short read, which
    // is treated as -EIO.
    close(report[1]);
    if (fd >= 0)
        close(fd);
    pid_t reported = -EIO;
    if (pid > 0 && read(report[0], &reported, sizeof(reported)) != sizeof(reported))
        reported = -EIO;
    close(report[0]);
    // On a reported failure the child is reaped and errno takes the reported errno value; if the
    // file could not be opened or fork failed, it returns -1 with engine left at -EIO.
    if (pid > 0 && reported <= 0)
    {
        waitpid(pid, nullptr, 0);
        errno = -reported;
        return -1;
    }
    // Returns the outer child, whose exit status is the engine's, while `engine` holds the
    // engine's id in the test's namespace.
    engine = reported;
    return pid;
}

int e2e_wait_engine(pid_t pid, int timeout_s)
{
    int status = 0;
    pid_t done = 0;
    // Polls waitpid without blocking; an EINTR error keeps polling, while any other error ends the
    // wait.
    const bool ended = test_eventually(
        [&]
        {
            done = waitpid(pid, &status, WNOHANG);
            return done == pid || (done < 0 && errno != EINTR);
        },
        timeout_s * 1000);
    if (ended)
        return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ADD_FAILURE() << "the engine did not end within " << timeout_s << " s";
    // On timeout the engine is killed and reaped so that no zombie is left.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

e2e_run e2e_engine(const std::vector<std::string>& args, const e2e_engine_env& env, int timeout_s)
{
    e2e_run run;
    const test_temp_dir folder("engine");
    // The output lives in a temporary directory that is removed when `folder` goes out of scope,
    // after it has been read into run.output.
    const std::string out_path = folder + "output.txt";
    const pid_t pid = e2e_start_engine(args, env, out_path);
    if (pid < 0)
    {
        ADD_FAILURE() << "cannot start " << engine_path();
        return run;
    }
    run.status = e2e_wait_engine(pid, timeout_s);
    run.output = test_read_file(out_path);
    return run;
}

std::string e2e_result_line(const std::string& output)
{
    const size_t at = output.rfind("Result: ");
    // Only the last "Result: " is considered, and only when it starts a line; for "a\nResult:
    // ok\n" the answer is "Result: ok".
    if (at == std::string::npos || (at > 0 && output[at - 1] != '\n'))
        return "";
    // With no newline after it, npos makes substr take the rest of the output.
    return output.substr(at, output.find('\n', at) - at);
}

std::string e2e_percent_decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Only a '%' followed by two hex digits is decoded, so "%41" gives "A" while "%4" and
        // "%zz" stay as written.
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

std::vector<std::string> e2e_nginx_paths(const std::string& access_log)
{
    std::vector<std::string> paths;
    const std::string get = "\"GET ";
    // For `"GET /r/a%20b?x=1 HTTP/1.1"` this gives "/r/a b": the target ends at the next space,
    // the query is dropped and the rest is decoded; a request with no space after it ends the
    // scan.
    for (size_t at = access_log.find(get); at != std::string::npos; at = access_log.find(get, at + 1))
    {
        const size_t begin = at + get.size();
        const size_t end = access_log.find(' ', begin);
        if (end == std::string::npos)
            break;
        std::string target = access_log.substr(begin, end - begin);
        target = target.substr(0, target.find('?'));
        paths.push_back(e2e_percent_decode(target));
    }
    return paths;
}

static bool is_manifest(const std::string& path)
{
    const std::string name = std::string("/") + MANIFEST_NAME + ".zip";
    return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
}

std::vector<std::string> e2e_payload_paths(const std::string& webroot, const std::string& release_dir)
{
    std::vector<std::string> paths;
    // Plain concatenation, so `webroot` has to end in '/'; with webroot "/w/" and release_dir
    // "rel", the file "/w/rel/x" becomes "/rel/x".
    const std::string root = webroot + release_dir;
    // This iterator overload throws filesystem_error when `root` cannot be read.
    for (const auto& item : fs::recursive_directory_iterator(root))
    {
        const std::string path = "/" + release_dir + item.path().string().substr(root.size());
        if (item.is_regular_file() && !is_manifest(path))
            paths.push_back(path);
    }
    return e2e_sorted(paths);
}

std::vector<std::string> e2e_payload_requests(const std::vector<std::string>& paths,
                                              const std::string& prefix)
{
    std::vector<std::string> out;
    // Keeps the input order and any duplicates, so one path requested twice appears twice.
    for (const std::string& path : paths)
        if (path.compare(0, prefix.size(), prefix) == 0 && !is_manifest(path))
            out.push_back(path);
    return out;
}

size_t e2e_fault_hits(const FaultServer& server, const std::string& path)
{
    size_t count = 0;
    for (const FaultRequest& request : server.requests())
        count += request.target == path;
    return count;
}

std::vector<std::string> e2e_sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

void E2eTest::SetUp()
{
    // A failed ASSERT returns from SetUp, so prepare is skipped when the binary is missing.
    ASSERT_EQ(access(engine_path().c_str(), X_OK), 0) << engine_path() << " is not built";
    prepare();
}

void E2eTest::make_release(const std::string& release_dir, int number, const std::vector<std::string>& hosts,
                           const std::vector<std::string>& extra)
{
    std::vector<std::string> args{
        m_tree, "--release-dir", release_dir, "--release", std::to_string(number), "--webroot", m_web};
    for (size_t i = 0; i < hosts.size(); ++i)
        args.insert(args.end(), {"--server", hosts[i], "/", "Server " + std::to_string(i + 1)});
    args.insert(args.end(), extra.begin(), extra.end());
    std::string output;
    ASSERT_EQ(test_mkrelease(args, &output), 0) << output;
}

e2e_run E2eTest::engine(const std::vector<std::string>& args, mode_t umask)
{
    // Runs with the fixture's home, the given umask and e2e_engine's default timeout.
    return e2e_engine(args, {m_home, umask, std::string()});
}

std::string E2eTest::engine_log() const
{
    // The log is read from a fixed file name under m_home, which therefore has to end in '/'.
    return test_read_file(m_home + "Nimbrel Installer Log.txt");
}
