// labels: unit
// The descriptor helpers: the guard, the write loop over short and interrupted writes, and a target
// replaced whole or not at all through a temporary file in its folder.
#include "core/files/FILE_fd.h"

#include "tests/support/test_support.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace
{

err_code_t errno_code(int value)
{
    return err_make(ERR_CAT_ERRNO, value);
}

// Every name in the folder, hidden ones (a temporary file) included.
std::vector<std::string> all_names(const std::string& folder)
{
    std::vector<std::string> names;
    test_folder_names(folder, names, true);
    return names;
}

bool is_open(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

// Bytes that differ from their neighbours, so that a lost or repeated piece shows.
std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Lowers the file size limit for the scope, so that a write past it is cut short and the next one fails
// with EFBIG (the signal that would end the program is ignored meanwhile).
class file_size_limit
{
public:
    explicit file_size_limit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_old_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_old_handler);
    }

private:
    rlimit m_old;
    sighandler_t m_old_handler;
};

} // namespace

TEST(FileErrnoOrEio, AFailureNeverReadsAsSuccess)
{
    const struct
    {
        int value;
        err_code_t expected;
    } cases[] = {{0, errno_code(EIO)}, {ENOSPC, errno_code(ENOSPC)}, {EACCES, errno_code(EACCES)}};
    for (const auto& one : cases)
    {
        errno = one.value;
        EXPECT_EQ(FILE_errno_or_eio(), one.expected) << one.value;
    }
}

TEST(FileDescriptorGuard, ClosesOnceWhereverTheDescriptorEnds)
{
    const int first = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int second = open("/dev/null", O_RDONLY | O_CLOEXEC);
    {
        FILE_fd a(first);
        FILE_fd b(std::move(a));
        EXPECT_EQ(a.get(), -1);
        EXPECT_EQ(b.get(), first);
        FILE_fd c(second);
        c = std::move(b); // closes what c held
        EXPECT_FALSE(is_open(second));
        EXPECT_TRUE(is_open(first));
    }
    EXPECT_FALSE(is_open(first));

    const int kept = open("/dev/null", O_RDONLY | O_CLOEXEC);
    {
        FILE_fd guard(kept);
        EXPECT_EQ(guard.release(), kept);
    }
    EXPECT_TRUE(is_open(kept));
    FILE_fd reported(kept);
    EXPECT_EQ(reported.close(), 0);
    EXPECT_FALSE(is_open(kept));
    EXPECT_EQ(reported.close(), 0) << "nothing held, nothing to report";
    FILE_fd stale(kept); // closed behind the guard's back
    EXPECT_EQ(stale.close(), errno_code(EBADF));
}

// Descriptors that fail part way or at once: the failure is reported, never a success, and what was
// written before it stays.
TEST(FileWriteAll, ReportsTheFailureAfterAShortWrite)
{
    const test_temp_dir folder_folder{"write_all"};
    const std::string folder = folder_folder;
    const std::string bytes = pattern(10000);

    const FILE_fd file(open((folder + "limited").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    {
        // The first write stops at the limit (a short write); only the next one reports EFBIG.
        const file_size_limit limit(4096);
        EXPECT_EQ(FILE_write_all(file.get(), bytes.data(), bytes.size()), errno_code(EFBIG));
    }
    EXPECT_EQ(test_read_file(folder + "limited"), bytes.substr(0, 4096));

    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    const FILE_fd no_reader(ends[1]);
    const sighandler_t old = signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(FILE_write_all(no_reader.get(), "x", 1), errno_code(EPIPE));
    signal(SIGPIPE, old);

    const FILE_fd read_only(open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(FILE_write_all(read_only.get(), "x", 1), errno_code(EBADF));
    EXPECT_EQ(FILE_write_all(-1, "x", 1), errno_code(EBADF));
    EXPECT_EQ(FILE_write_all(-1, "x", 0), 0) << "nothing to write touches nothing";
}

static void on_signal(int) {}

// A blocked write into a full pipe that a signal interrupts returns what it wrote so far, or EINTR when it
// wrote nothing: every byte still arrives, once and in order.
TEST(FileWriteAll, InterruptedWritesAreResumedUntilEveryByteIsWritten)
{
    struct sigaction action = {};
    action.sa_handler = on_signal; // no SA_RESTART: the signal cuts the write short
    struct sigaction old_action = {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const FILE_fd reader(ends[0]);
    FILE_fd writer_end(ends[1]);

    const std::string bytes = pattern(1 << 20);
    std::atomic<err_code_t> result{-1};
    std::thread writer(
        [&]
        {
            result = FILE_write_all(writer_end.get(), bytes.data(), bytes.size());
            writer_end.reset(); // the reader sees the end, also after a failure
        });
    const pthread_t writer_thread = writer.native_handle();
    std::string received;
    char buffer[1024];
    while (received.size() < bytes.size())
    {
        pthread_kill(writer_thread, SIGUSR1);
        const ssize_t got = read(reader.get(), buffer, sizeof(buffer));
        if (got <= 0)
            break;
        received.append(buffer, static_cast<size_t>(got));
    }
    writer.join();
    sigaction(SIGUSR1, &old_action, nullptr);
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(received == bytes) << "received " << received.size() << " of " << bytes.size() << " bytes";
}

// ---- Write-temp-then-rename -------------------------------------------------------------------------------

namespace
{

enum class replace_step
{
    WRITE_AND_COMMIT, // writes the new bytes and commits
    CALLER_FAILURE,   // writes, then commits the caller's own failure
    WRITE_PAST_LIMIT, // the write fails half way (file size limit)
    GIVE_UP,          // writes, then destroys the replacement without commit
    LINK_AND_COMMIT,  // makes a link whose text is the new bytes, and commits
};

struct replace_case
{
    const char* label;
    const char* old_contents; // null: no target yet
    bool target_is_folder;    // a non-empty folder stands at the target, so the rename fails
    bool through_folder_fd;   // the folder descriptor and a name, or AT_FDCWD and a full path
    replace_step step;
    err_code_t expected;
    const char* expected_contents; // what the target holds afterwards (a link's text for a link)
};

const err_code_t k_caller_failure = err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD);

const replace_case s_replace_cases[] = {
    {"new_target_by_path", nullptr, false, false, replace_step::WRITE_AND_COMMIT, 0, "new"},
    {"new_target_in_folder", nullptr, false, true, replace_step::WRITE_AND_COMMIT, 0, "new"},
    {"replaces_the_old_copy", "old", false, false, replace_step::WRITE_AND_COMMIT, 0, "new"},
    {"caller_failure_keeps_the_old_copy", "old", false, true, replace_step::CALLER_FAILURE, k_caller_failure,
     "old"},
    {"failed_write_keeps_the_old_copy", "old", false, false, replace_step::WRITE_PAST_LIMIT,
     errno_code(EFBIG), "old"},
    {"given_up_keeps_the_old_copy", "old", false, true, replace_step::GIVE_UP, 0, "old"},
    {"failed_rename_keeps_the_folder", nullptr, true, true, replace_step::WRITE_AND_COMMIT,
     errno_code(EISDIR), nullptr},
    {"link_replaces_a_file", "old", false, true, replace_step::LINK_AND_COMMIT, 0, "new"},
};

class replacement_case : public testing::TestWithParam<replace_case>
{
};

// Runs the case's step; the temporary must be in the target's folder while the replacement is open.
err_code_t run_step(const replace_case& one, FILE_replacement& replacement, const std::string& folder)
{
    const std::string bytes = one.step == replace_step::WRITE_PAST_LIMIT ? pattern(100000) : "new";
    const err_code_t created = one.step == replace_step::LINK_AND_COMMIT ? replacement.create_link(bytes)
                                                                         : replacement.create_file(0600);
    if (created != 0)
        return created;
    const std::vector<std::string> names = all_names(folder);
    EXPECT_EQ(names.size(), one.old_contents || one.target_is_folder ? 2u : 1u);
    EXPECT_TRUE(!names.empty() && names[0].rfind(".target.tmp-", 0) == 0) << testing::PrintToString(names);
    if (one.step == replace_step::LINK_AND_COMMIT)
        return replacement.commit(0);
    err_code_t written = 0;
    if (one.step == replace_step::WRITE_PAST_LIMIT)
    {
        const file_size_limit limit(4096);
        written = FILE_write_all(replacement.fd(), bytes.data(), bytes.size());
    }
    else
        written = FILE_write_all(replacement.fd(), bytes.data(), bytes.size());
    if (one.step == replace_step::GIVE_UP)
        return written;
    return replacement.commit(one.step == replace_step::CALLER_FAILURE ? k_caller_failure : written);
}

} // namespace

TEST_P(replacement_case, ReplacesTheTargetWholeOrNotAtAll)
{
    const replace_case& one = GetParam();
    const test_temp_dir folder_folder{"replace"};
    const std::string folder = folder_folder;
    const std::string target = folder + "target";
    if (one.old_contents != nullptr)
    {
        ASSERT_TRUE(test_write_file(target, one.old_contents));
    }
    if (one.target_is_folder)
    {
        ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        ASSERT_TRUE(test_write_file(target + "/inside", "x"));
    }
    struct stat before = {};
    stat(target.c_str(), &before);

    const FILE_fd folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    err_code_t result = 0;
    {
        FILE_replacement replacement(one.through_folder_fd ? folder_fd.get() : AT_FDCWD,
                                     one.through_folder_fd ? "target" : target);
        result = run_step(one, replacement, folder);
    }
    EXPECT_EQ(result, one.expected);
    EXPECT_EQ(all_names(folder), std::vector<std::string>{"target"}) << "no temporary is left behind";

    struct stat after = {};
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    if (one.target_is_folder)
    {
        EXPECT_EQ(test_read_file(target + "/inside"), "x");
        return;
    }
    if (one.step == replace_step::LINK_AND_COMMIT)
    {
        ASSERT_TRUE(S_ISLNK(after.st_mode));
        char text[16] = {};
        EXPECT_EQ(readlink(target.c_str(), text, sizeof(text) - 1), 3);
        EXPECT_STREQ(text, one.expected_contents);
        return;
    }
    EXPECT_EQ(test_read_file(target), one.expected_contents);
    // A replaced target is a new file put in place by the rename; a kept one is the very same file.
    const bool kept = one.expected != 0 || one.step == replace_step::GIVE_UP;
    if (one.old_contents != nullptr)
    {
        EXPECT_EQ(after.st_ino == before.st_ino, kept);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, replacement_case, testing::ValuesIn(s_replace_cases),
                         [](const testing::TestParamInfo<replace_case>& param) { return param.param.label; });

TEST(FileReplacement, ALongNameStillGetsATemporaryAndAMissingFolderMakesNone)
{
    const test_temp_dir folder_folder{"replace_names"};
    const std::string folder = folder_folder;
    const std::string name(255, 'n');
    FILE_replacement long_name(AT_FDCWD, folder + name);
    ASSERT_EQ(long_name.create_file(0600), 0);
    ASSERT_EQ(FILE_write_all(long_name.fd(), "x", 1), 0);
    EXPECT_EQ(long_name.commit(0), 0);
    EXPECT_EQ(test_read_file(folder + name), "x");
    EXPECT_EQ(all_names(folder), std::vector<std::string>{name});

    FILE_replacement nowhere(AT_FDCWD, folder + "missing/file");
    EXPECT_EQ(nowhere.create_file(0600), errno_code(ENOENT));
    EXPECT_EQ(nowhere.fd(), -1);
    EXPECT_EQ(nowhere.commit(0), errno_code(EINVAL)) << "nothing to commit never reads as success";
    EXPECT_EQ(all_names(folder), std::vector<std::string>{name});
}

// ---- Held temporaries ------------------------------------------------------------------------------------

namespace
{

// What a sweep of leftovers asks of a file (core/engine/ins_leftovers.cpp): true when a read lock of a
// description of its own on the file at `path` is refused, that is, when a run holds the file.
bool sweep_finds_held(const std::string& path)
{
    const FILE_fd file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    return file.get() >= 0 && fcntl(file.get(), F_OFD_SETLK, &whole) != 0 && errno == EAGAIN;
}

enum class before_hold
{
    NOTHING,             // nobody else came near the file
    SWEEP_LOCKED,        // a sweep locked the file first and is about to remove it
    SWEEP_REMOVED,       // a sweep removed the name already
    NAME_SWEPT_AND_TAKEN // the name was removed and then made again by someone else
};

struct hold_case
{
    const char* label;
    before_hold before;
    bool held;
};

const hold_case s_hold_cases[] = {
    {"nobody_else", before_hold::NOTHING, true},
    {"a_sweep_has_it_locked", before_hold::SWEEP_LOCKED, false},
    {"a_sweep_removed_it", before_hold::SWEEP_REMOVED, false},
    {"its_name_is_another_files_now", before_hold::NAME_SWEPT_AND_TAKEN, false},
};

class hold_temporary_case : public testing::TestWithParam<hold_case>
{
};

} // namespace

// The moment between a temporary's making and its hold: the writer holds it only when no sweep came first;
// otherwise it leaves the name to the sweep.
TEST_P(hold_temporary_case, HoldsOnlyAFileNoSweepHasTaken)
{
    const hold_case& one = GetParam();
    const test_temp_dir folder_folder{"hold"};
    const std::string path = std::string(folder_folder) + ".t.tmp-1-0";
    const FILE_fd folder(open(std::string(folder_folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FILE_fd made(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_GE(made.get(), 0);
    FILE_fd sweep(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(sweep.get(), F_OFD_SETLK, &whole), 0);
    if (one.before != before_hold::SWEEP_LOCKED)
        sweep.reset();
    if (one.before == before_hold::SWEEP_REMOVED || one.before == before_hold::NAME_SWEPT_AND_TAKEN)
    {
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    if (one.before == before_hold::NAME_SWEPT_AND_TAKEN)
    {
        ASSERT_TRUE(test_write_file(path, "another's"));
    }

    EXPECT_EQ(FILE_hold_temporary(folder.get(), ".t.tmp-1-0", made.get()), one.held);
    sweep.reset();
    EXPECT_EQ(sweep_finds_held(path), one.held);
}

INSTANTIATE_TEST_SUITE_P(cases, hold_temporary_case, testing::ValuesIn(s_hold_cases),
                         [](const testing::TestParamInfo<hold_case>& param) { return param.param.label; });

// A replacement holds its temporary file from its making until it ends, so that a sweep anywhere sees a live
// run; the file it leaves at the target is held by nobody.
TEST(FileReplacementHold, TheTemporaryIsHeldUntilTheReplacementEnds)
{
    const test_temp_dir folder_folder{"replace_hold"};
    const std::string folder = folder_folder;
    FILE_replacement replacement(AT_FDCWD, folder + "target");
    ASSERT_EQ(replacement.create_file(0600), 0);
    const std::vector<std::string> names = all_names(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(sweep_finds_held(folder + names[0]));
    ASSERT_EQ(FILE_write_all(replacement.fd(), "new", 3), 0);
    EXPECT_TRUE(sweep_finds_held(folder + names[0]));
    EXPECT_EQ(replacement.commit(0), 0);
    EXPECT_FALSE(sweep_finds_held(folder + "target"));
    EXPECT_EQ(test_read_file(folder + "target"), "new");
}

// A link cannot be held: one that a sweep took before its rename is made again, and the target becomes the
// link all the same.
TEST(FileReplacementHold, ALinkTakenBeforeItsRenameIsMadeAgain)
{
    const test_temp_dir folder_folder{"replace_link_taken"};
    const std::string folder = folder_folder;
    ASSERT_TRUE(test_write_file(folder + "target", "old"));
    FILE_replacement replacement(AT_FDCWD, folder + "target");
    ASSERT_EQ(replacement.create_link("new"), 0);
    for (const std::string& name : all_names(folder))
    {
        if (name != "target")
        {
            ASSERT_EQ(unlink((folder + name).c_str()), 0);
        }
    }
    EXPECT_EQ(replacement.commit(0), 0);
    char text[16] = {};
    EXPECT_EQ(readlink((folder + "target").c_str(), text, sizeof(text) - 1), 3);
    EXPECT_STREQ(text, "new");
    EXPECT_EQ(all_names(folder), std::vector<std::string>{"target"});
}

// ---- What a stopped process leaves --------------------------------------------------------------------

// Every temporary the replacement makes, a long name's included, is known by its form and gives this
// process's id; a name that only looks like one never does, so that no user's file is taken for a
// leftover.
TEST(FileReplacementName, TheTemporariesMadeAreKnownAndLookalikesAreNot)
{
    const test_temp_dir folder_folder{"replace_temp_names"};
    const std::string folder = folder_folder;
    for (const std::string& target : {std::string("a"), std::string("file-7.tmp-3-4"), std::string(255, 'n')})
    {
        SCOPED_TRACE(target.substr(0, 20));
        FILE_replacement replacement(AT_FDCWD, folder + target);
        ASSERT_EQ(replacement.create_file(0600), 0);
        const std::vector<std::string> names = all_names(folder);
        ASSERT_EQ(names.size(), 1u);
        pid_t pid = 0;
        EXPECT_TRUE(FILE_replacement_temp_pid(names[0], pid)) << names[0];
        EXPECT_EQ(pid, getpid());
    }
    EXPECT_EQ(all_names(folder), std::vector<std::string>{});

    const std::string stem_too_long = "." + std::string(201, 'n') + ".tmp-12-0";
    const char* const lookalikes[] = {
        ".a.tmp-12",           "a.tmp-12-0",    ".a.tmp-12-0.bak", ".a.tmp-backup",
        ".a.tmp-012-0",        ".a.tmp-12-00",  ".a.tmp-0-1",      ".a.tmp--1-0",
        ".a.tmp-12-",          ".a.tmp--0",     "..tmp-12-0",      ".a.tmp-12-4294967296",
        ".a.tmp-2147483648-0", ".a.tmp-12-0x1", ".a.TMP-12-0",     "",
    };
    for (const std::string name : lookalikes)
    {
        pid_t pid = 0;
        EXPECT_FALSE(FILE_replacement_temp_pid(name, pid)) << name;
    }
    pid_t pid = 0;
    EXPECT_FALSE(FILE_replacement_temp_pid(stem_too_long, pid));
    EXPECT_TRUE(FILE_replacement_temp_pid("." + std::string(200, 'n') + ".tmp-12-4294967295", pid));
    EXPECT_EQ(pid, 12);
}

// A request to end reaches the process while it replaces files: the handler's call removes every
// temporary under way, a file's and a link's, and nothing else; a temporary made after it is removed at
// once. Run in a child, which the call leaves fit only to end.
TEST(FileReplacementSignal, RemovesTheTemporariesUnderWayAndNothingElse)
{
    const test_temp_dir folder_folder{"replace_signal"};
    const std::string folder = folder_folder;
    ASSERT_TRUE(test_write_file(folder + "kept", "old"));
    ASSERT_TRUE(test_write_file(folder + ".user.tmp-1-0", "a user's"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const FILE_fd folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        FILE_replacement file(folder_fd.get(), "file");
        FILE_replacement link(AT_FDCWD, folder + "link");
        FILE_replacement done(folder_fd.get(), "done");
        bool made = file.create_file(0600) == 0 && link.create_link("kept") == 0 &&
                    done.create_file(0600) == 0 && done.commit(0) == 0 && all_names(folder).size() == 5;
        FILE_remove_replacements_in_signal();
        FILE_replacement late(folder_fd.get(), "late");
        made = made && late.create_file(0600) == errno_code(ECANCELED) && late.fd() == -1;
        _exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(all_names(folder), (std::vector<std::string>{".user.tmp-1-0", "done", "kept"}));
}
