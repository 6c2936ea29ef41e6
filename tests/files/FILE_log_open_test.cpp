// labels: unit
// Opening the log file where something was planted at its place: the log is made anew there or goes to
// its fall-back file, and whatever a link pointed at stays as it was.
#include "core/files/FILE_log_open.h"

#include "core/types/UTL_log_file.h"
#include "tests/support/test_support.h"
#include "tests/support/test_watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The kinds of entry placed at the log's path before the log is opened.
enum planted_kind
{
    PLANTED_SYMLINK,
    PLANTED_DANGLING_SYMLINK,
    PLANTED_HARD_LINK,
    PLANTED_FIFO
};

struct planted_log
{
    const char* label;
    planted_kind kind;
    bool made_anew; // the log ends up as a regular file of its own at its place
};

// A FIFO is the one case not replaced in place: the log goes to the fall-back file instead.
const planted_log s_planted[] = {
    {"symlink", PLANTED_SYMLINK, true},
    {"dangling_symlink", PLANTED_DANGLING_SYMLINK, true},
    {"hard_link", PLANTED_HARD_LINK, true},
    {"fifo", PLANTED_FIFO, false},
};

// Puts the planted entry at path: a hard link shares the victim's contents, a symlink only points
// at it, and the dangling link points at a victim that was never written.
void plant(const planted_log& c, const std::string& path, const std::string& victim)
{
    switch (c.kind)
    {
    case PLANTED_SYMLINK:
    case PLANTED_DANGLING_SYMLINK:
        ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
        break;
    case PLANTED_HARD_LINK:
        ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);
        break;
    case PLANTED_FIFO:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    }
}

// Returns the full path of the single entry in folder, or an empty string when there are none or
// several.
std::string only_file_in(const std::string& folder)
{
    std::vector<std::string> names;
    test_folder_names(folder, names, true);
    return names.size() == 1 ? folder + names[0] : std::string();
}

} // namespace

TEST(LogOpen, WhatIsPlantedAtTheLogsPlaceIsNeverWrittenThrough)
{
    const char* old_tmpdir = getenv("TMPDIR");
    const std::string kept_tmpdir = old_tmpdir ? old_tmpdir : "";
    for (const planted_log& c : s_planted)
    {
        SCOPED_TRACE(c.label);
        const test_temp_dir home("log_home");
        const test_temp_dir elsewhere("log_elsewhere");
        const test_temp_dir fallback("log_fallback");
        // TMPDIR points at a fresh folder for each case, so a fall-back log lands where
        // only_file_in can find it.
        setenv("TMPDIR", fallback.path().c_str(), 1);
        const std::string path = home + "Nimbrel Installer Log.txt";
        const std::string victim = elsewhere + "precious.txt";
        if (c.kind != PLANTED_DANGLING_SYMLINK)
        {
            ASSERT_TRUE(test_write_file(victim, "precious text\n"));
        }
        plant(c, path, victim);

        testing::internal::CaptureStderr();
        // The open runs under test_must_end; in the FIFO case a plain open for writing would wait
        // for a reader.
        test_must_end("opening the log", [&] { FILE_open_log(path); });
        const std::string warning = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(xer.is_open());
        xer << "the new log\n";
        // The shared stream is closed and its error flags cleared so the next case can open it
        // again.
        xer.close();
        xer.clear();

        if (c.kind == PLANTED_DANGLING_SYMLINK)
            EXPECT_NE(access(victim.c_str(), F_OK), 0) << "nothing is made at a link's target";
        else
            EXPECT_EQ(test_read_file(victim), "precious text\n");
        struct stat info;
        // lstat does not follow links, so a regular file here means the planted link or FIFO was
        // replaced by a file of its own.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_EQ(S_ISREG(info.st_mode), c.made_anew);
        const std::string log_file = c.made_anew ? path : only_file_in(fallback);
        EXPECT_EQ(test_read_file(log_file), "the new log\n") << warning;
        // A warning is printed only when the log had to go to the fall-back file.
        EXPECT_EQ(warning.empty(), c.made_anew) << warning;
    }
    // TMPDIR is put back exactly, and unset if it was not set before.
    if (old_tmpdir)
        setenv("TMPDIR", kept_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
