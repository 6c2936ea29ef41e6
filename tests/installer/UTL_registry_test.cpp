// labels: unit
// The registry of installed copies in the per-user folder of the test's private home.
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_registry.h"
#include "tests/installer/installer_test_support.h"
#include "tests/support/test_watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class registry : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string prefs;
        get_OS_abs_path(os_dir_prefs, prefs);
        ASSERT_FALSE(prefs.empty());
        m_registry = prefs + "nim-brel_install_10.txt";
        remove(m_registry.c_str());
        rmdir(m_registry.c_str());
    }
    void TearDown() override
    {
        remove(m_registry.c_str());
        rmdir(m_registry.c_str());
    }

    std::vector<std::string> located()
    {
        std::vector<std::string> paths{"stale entry"};
        UTL_locate_all_nim_brels(paths);
        return paths;
    }

    std::string m_registry;
};

TEST_F(registry, RegisteringTwiceKeepsOneLine)
{
    const test_temp_dir copy("copy");
    UTL_register_nimbrel(copy);
    UTL_register_nimbrel(copy);
    EXPECT_EQ(test_read_file(m_registry), copy + "\n");
    EXPECT_EQ(located(), std::vector<std::string>{copy});
}

// A folder read back always ends in "/", however its line was written; the same folder with and
// without its "/" is one entry.
TEST_F(registry, FoldersReadBackWithTheirTrailingSlash)
{
    const test_temp_dir copy("copy");
    const std::string bare = copy.path().substr(0, copy.path().size() - 1);
    UTL_register_nimbrel(bare);
    UTL_register_nimbrel(copy);
    UTL_register_nimbrel(bare);
    EXPECT_EQ(test_read_file(m_registry), bare + "\n");
    EXPECT_EQ(located(), std::vector<std::string>{copy.path()});

    const test_temp_dir other("other");
    const std::string other_bare = other.path().substr(0, other.path().size() - 1);
    ASSERT_TRUE(test_write_file(m_registry, copy + "\n" + other_bare));
    EXPECT_EQ(located(), (std::vector<std::string>{copy.path(), other.path()}));
}

TEST_F(registry, DeletedFoldersAreSkippedButKept)
{
    const test_temp_dir kept("kept");
    const test_temp_dir gone("gone");
    UTL_register_nimbrel(gone);
    UTL_register_nimbrel(kept);
    ASSERT_EQ(rmdir(gone.path().c_str()), 0);
    EXPECT_EQ(located(), std::vector<std::string>{kept});
    EXPECT_EQ(test_read_file(m_registry), gone + "\n" + kept + "\n");
}

// A hand-edited registry: CR LF line ends, a folder named twice, empty lines, and a line that names a
// file rather than a folder.
TEST_F(registry, ReadsHandEditedFiles)
{
    const test_temp_dir a("a");
    const test_temp_dir b("b");
    const test_temp_dir plain("plain");
    const std::string file = plain + "file.txt";
    ASSERT_TRUE(test_write_file(file, "x"));
    ASSERT_TRUE(test_write_file(m_registry, a + "\r\n\r\n" + file + "\r\n" + b + "\r\n" + a + "\r\n\n"));
    EXPECT_EQ(located(), (std::vector<std::string>{a, b, a}));

    // The carriage return ends the line, so the folder counts as registered already.
    UTL_register_nimbrel(b);
    EXPECT_EQ(test_read_file(m_registry), a + "\r\n\r\n" + file + "\r\n" + b + "\r\n" + a + "\r\n\n");
}

// A control character would split the line, or name a folder no line can hold: such a path is refused
// and the file keeps only the lines it had.
TEST_F(registry, PathsWithControlCharactersAreNeverWritten)
{
    const test_temp_dir kept_folder{"kept"};
    const std::string kept = kept_folder;
    UTL_register_nimbrel(kept);
    const test_temp_dir unrelated_folder{"unrelated"};
    const std::string unrelated = unrelated_folder;
    for (const std::string& path : {kept + "x\n" + unrelated, kept + "\r", unrelated + "\t", kept + "\x7f"})
    {
        SCOPED_TRACE(path);
        xer_capture log;
        UTL_register_nimbrel(path);
        EXPECT_NE(log.text().find("control character"), std::string::npos) << log.text();
        EXPECT_EQ(test_read_file(m_registry), kept + "\n");
    }
    EXPECT_EQ(located(), std::vector<std::string>{kept});
}

// A folder whose path is longer than any fixed line buffer reads back whole, so registering it again
// finds it rather than appending it on every run.
TEST_F(registry, LongPathsReadBackWhole)
{
    const test_temp_dir deep_folder{"deep"};
    std::string deep = deep_folder;
    while (deep.size() < 3000)
    {
        deep += std::string(200, 'd') + "/";
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
    }
    const test_temp_dir other_folder{"other"};
    const std::string other = other_folder;
    for (int run = 0; run < 3; ++run)
    {
        UTL_register_nimbrel(deep);
        UTL_register_nimbrel(other);
    }
    EXPECT_EQ(test_read_file(m_registry), deep + "\n" + other + "\n");
    EXPECT_EQ(located(), (std::vector<std::string>{deep, other}));
}

// A hand-edited file whose last line lacks its line break: the new line does not join it.
TEST_F(registry, AppendsAfterALastLineWithoutLineBreak)
{
    const test_temp_dir a_folder{"a"};
    const std::string a = a_folder;
    const test_temp_dir b_folder{"b"};
    const std::string b = b_folder;
    ASSERT_TRUE(test_write_file(m_registry, a));
    UTL_register_nimbrel(b);
    UTL_register_nimbrel(b);
    EXPECT_EQ(test_read_file(m_registry), a + "\n" + b + "\n");
    EXPECT_EQ(located(), (std::vector<std::string>{a, b}));
}

TEST_F(registry, MissingRegistryFindsNothing)
{
    EXPECT_TRUE(located().empty());
}

TEST_F(registry, UnwritableRegistryOnlyWarns)
{
    ASSERT_EQ(mkdir(m_registry.c_str(), 0755), 0); // a folder in the registry's place cannot be appended to
    xer_capture log;
    const test_temp_dir copy("copy");
    UTL_register_nimbrel(copy);
    EXPECT_EQ(log.text(), "WARNING: I could not write to the file " + m_registry +
                              " to register this copy of Nimbrel for the Nimbrel updater.\n");
    EXPECT_TRUE(located().empty());
}

TEST_F(registry, NoHomeFolderOnlyWarns)
{
    const test_temp_dir copy("copy");
    UTL_register_nimbrel(copy);
    const std::string home = getenv("HOME");
    unsetenv("HOME");
    xer_capture log;
    const test_temp_dir other("other");
    UTL_register_nimbrel(other);
    const std::vector<std::string> found = located();
    const std::string text = log.text();
    setenv("HOME", home.c_str(), 1);

    EXPECT_TRUE(found.empty());
    EXPECT_EQ(text,
              "WARNING: I was unable to register this copy of Nimbrel; the Nimbrel updater may not be able "
              "to find and update Nimbrel!  (I could not locate the user's preferences folder.)\n"
              "WARNING: registration of this nimbrel-system folder failed!\n");
    EXPECT_EQ(test_read_file(m_registry), copy + "\n");
}

// What may be found at the registry's place in a home folder that others could reach. None of it is read
// or written through, none of it makes a call wait, and none of its folders is listed.
struct planted_registry
{
    const char* label;
    bool is_link;   // a symbolic link to the victim (else a hard link, when there is a victim)
    bool to_zero;   // a link to a device that never ends
    bool fifo;      // a named pipe that nobody writes
    bool oversized; // a regular file far larger than any real list of copies
    bool unread;    // lists nothing (a second hard link is a regular file and is read)
};

static const planted_registry s_planted[] = {
    {"fifo", false, false, true, false, true},
    {"link_to_dev_zero", true, true, false, false, true},
    {"link_to_a_list", true, false, false, false, true},
    {"hard_link_to_a_list", false, false, false, false, false},
    {"oversized", false, false, false, true, true},
};

TEST_F(registry, PlantedFilesAreNeitherFollowedNorWaitedOn)
{
    for (const planted_registry& c : s_planted)
    {
        SCOPED_TRACE(c.label);
        const test_temp_dir copy("copy");
        const test_temp_dir elsewhere("elsewhere");
        const std::string victim = elsewhere + "victim.txt";
        const std::string victim_text = copy + "\n";
        ASSERT_TRUE(test_write_file(victim, victim_text));
        if (c.fifo)
            ASSERT_EQ(mkfifo(m_registry.c_str(), 0600), 0);
        else if (c.oversized)
        {
            ASSERT_TRUE(test_write_file(m_registry, victim_text));
            ASSERT_EQ(truncate(m_registry.c_str(), 8 << 20), 0);
        }
        else if (c.is_link)
            ASSERT_EQ(symlink(c.to_zero ? "/dev/zero" : victim.c_str(), m_registry.c_str()), 0);
        else
            ASSERT_EQ(link(victim.c_str(), m_registry.c_str()), 0);

        std::vector<std::string> found{"stale entry"};
        test_must_end("reading and appending to a planted registry",
                      [&]
                      {
                          UTL_locate_all_nim_brels(found);
                          UTL_register_nimbrel(copy);
                      });
        if (c.unread)
        {
            EXPECT_TRUE(found.empty()) << found.front();
        }
        EXPECT_EQ(test_read_file(victim), victim_text);
        struct stat info;
        ASSERT_EQ(lstat(m_registry.c_str(), &info), 0);
        EXPECT_EQ(S_ISFIFO(info.st_mode), c.fifo);
        EXPECT_EQ(S_ISLNK(info.st_mode), c.is_link);
        ASSERT_EQ(unlink(m_registry.c_str()), 0);
    }
}
