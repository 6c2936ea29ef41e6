// labels: unit
// Guarded reads and writes of small files against what may be planted at their place: the code of each
// refusal, the size cap at its edge, and that nothing is ever read or written through a link.
#include "core/files/FILE_guarded.h"

#include "tests/support/test_support.h"
#include "tests/support/test_watchdog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace
{

// The size limit given to FILE_read_regular; plant makes files of exactly CAP and CAP + 1 bytes to
// test both sides of it.
const size_t CAP = 100;

// What plant puts at the tested path before the guarded read and open.
enum planted_kind
{
    PLANT_NOTHING,
    PLANT_FILE_AT_CAP,
    PLANT_FILE_BEYOND_CAP,
    PLANT_FOLDER,
    PLANT_FIFO,
    PLANT_SYMLINK,
    PLANT_HARD_LINK
};

struct guarded_case
{
    const char* label;
    planted_kind kind;
    int read_errno;  // 0: read whole
    int write_errno; // with the refuse policy; 0: opened
};

// Per kind, the expected codes: a hard link is a regular file and reads whole, yet the refuse
// policy rejects it for writing with ELOOP; a file beyond the cap is refused for reading but still
// opens for writing.
const guarded_case s_cases[] = {
    {"nothing", PLANT_NOTHING, ENOENT, 0},
    {"file_at_cap", PLANT_FILE_AT_CAP, 0, 0},
    {"file_beyond_cap", PLANT_FILE_BEYOND_CAP, EFBIG, 0},
    {"folder", PLANT_FOLDER, EINVAL, EINVAL},
    {"fifo", PLANT_FIFO, EINVAL, EINVAL},
    {"symlink", PLANT_SYMLINK, ELOOP, ELOOP},
    {"hard_link", PLANT_HARD_LINK, 0, ELOOP},
};

// ASSERT in a void helper returns from the helper only, so a failed step here lets the calling
// loop go on, and its own checks then fail.
void plant(planted_kind kind, const std::string& path, const std::string& victim)
{
    switch (kind)
    {
    case PLANT_NOTHING:
        break;
    case PLANT_FILE_AT_CAP:
    case PLANT_FILE_BEYOND_CAP:
        // The bool adds one byte: 100 bytes for PLANT_FILE_AT_CAP, 101 for PLANT_FILE_BEYOND_CAP.
        ASSERT_TRUE(test_write_file(path, std::string(CAP + (kind == PLANT_FILE_BEYOND_CAP), 'x')));
        break;
    case PLANT_FOLDER:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        break;
    case PLANT_FIFO:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case PLANT_SYMLINK:
        ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
        break;
    case PLANT_HARD_LINK:
        ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);
        break;
    }
}

} // namespace

TEST(Guarded, EachPlantedKindIsReadOrRefusedWithItsCode)
{
    for (const guarded_case& c : s_cases)
    {
        SCOPED_TRACE(c.label);
        const test_temp_dir dir("guarded");
        const std::string path = dir + "file.txt";
        const std::string victim = dir + "victim.txt";
        ASSERT_TRUE(test_write_file(victim, "victim"));
        plant(c.kind, path, victim);

        // Non-empty at first, so the check below proves that a refused read clears text instead of
        // leaving it.
        std::string text = "stale";
        err_code_t read_code = 0, write_code = 0;
        FILE_fd file;
        // A plain open of the FIFO would wait for a writer, so both calls run under test_must_end.
        test_must_end("a guarded read and open",
                      [&]
                      {
                          read_code = FILE_read_regular(path, CAP, text);
                          write_code = FILE_open_for_write(path, O_WRONLY, 0600, false,
                                                           FILE_link_policy::refuse, file);
                      });
        EXPECT_EQ(read_code, c.read_errno == 0 ? 0 : err_make(ERR_CAT_ERRNO, c.read_errno));
        // A refused read must leave text empty; a successful one must match the bytes on disk.
        EXPECT_EQ(text, c.read_errno == 0 ? test_read_file(path) : std::string());
        EXPECT_EQ(write_code, c.write_errno == 0 ? 0 : err_make(ERR_CAT_ERRNO, c.write_errno));
        EXPECT_EQ(file.get() >= 0, c.write_errno == 0);
        // The victim keeps its bytes in every case, so neither call wrote through the symlink or
        // the hard link.
        EXPECT_EQ(test_read_file(victim), "victim");
    }
}

// The replacing policy removes the link alone and makes a file of its own; the link's target is untouched.
TEST(Guarded, ReplacingALinkLeavesItsTargetAlone)
{
    const test_temp_dir dir("guarded");
    const std::string path = dir + "file.txt";
    const std::string victim = dir + "victim.txt";
    ASSERT_TRUE(test_write_file(victim, "victim"));
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    FILE_fd file;
    // With the replace policy the symlink at path is removed and a new regular file is made there;
    // lstat below shows path is no longer a link.
    ASSERT_EQ(FILE_open_for_write(path, O_WRONLY, 0600, true, FILE_link_policy::replace, file), 0);
    ASSERT_EQ(FILE_write_all(file.get(), "new", 3), 0);
    ASSERT_EQ(file.close(), 0);
    EXPECT_EQ(test_read_file(victim), "victim");
    EXPECT_EQ(test_read_file(path), "new");
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}
