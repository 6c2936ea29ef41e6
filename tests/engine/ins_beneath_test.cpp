// labels: unit
// The one walk below the installation folder that the folder preparation, the deletions and the disk
// writer share: it reaches folders below the root and refuses every symbolic link on the way.
#include "core/engine/ins_beneath.h"

#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

err_code_t errno_code(int value)
{
    return err_make(ERR_CAT_ERRNO, value);
}

struct split_case
{
    const char* relative;
    bool valid;
    std::vector<std::string> parts;
    bool names_folder;
};

const split_case s_split_cases[] = {
    {"a", true, {"a"}, false},        {"a/b c/d.txt", true, {"a", "b c", "d.txt"}, false},
    {"a/b/", true, {"a", "b"}, true}, {"..a/b..", true, {"..a", "b.."}, false},
    {"", false, {}, false},           {"/etc/passwd", false, {}, false},
    {"a//b", false, {}, false},       {"a/../b", false, {}, false},
    {"..", false, {}, false},         {"./a", false, {}, false},
    {"a/.", false, {}, false},        {"//", false, {}, false},
};

} // namespace

TEST(BeneathSplit, KeepsOnlyPathsThatStayBelowTheRoot)
{
    for (const split_case& one : s_split_cases)
    {
        beneath_path path;
        EXPECT_EQ(beneath_split(one.relative, path), one.valid) << one.relative;
        if (!one.valid)
            continue;
        EXPECT_EQ(path.parts, one.parts) << one.relative;
        EXPECT_EQ(path.names_folder, one.names_folder) << one.relative;
    }
}

namespace
{

// An installation folder reached through a link (the user's choice may pass through links), with a real
// folder, a file, and links below it: one leading outside, one to a folder inside, one dangling.
class beneath_walk_test : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string base = m_base;
        m_outside = base + "outside/";
        m_real_root = base + "install/";
        m_root = base + "chosen";
        fs::create_directories(m_outside);
        fs::create_directories(m_real_root + "real/inner");
        ASSERT_TRUE(test_write_file(m_real_root + "file.txt", "x"));
        ASSERT_EQ(symlink(m_real_root.c_str(), m_root.c_str()), 0);
        ASSERT_EQ(symlink(m_outside.c_str(), (m_real_root + "to_outside").c_str()), 0);
        ASSERT_EQ(symlink("inner", (m_real_root + "real/to_inner").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (m_real_root + "dangling").c_str()), 0);
    }

    // Walks the folders of `relative` (all its components when it names a folder, else all but the last).
    err_code_t walk(const std::string& relative, bool create, FILE_fd& folder) const
    {
        beneath_path path;
        EXPECT_TRUE(beneath_split(relative, path)) << relative;
        const size_t count = path.names_folder ? path.parts.size() : path.parts.size() - 1;
        return beneath_walk(m_root, path, count, create, folder);
    }

    // True when `fd` is the folder at `path`.
    static bool is_folder_at(int fd, const std::string& path)
    {
        struct stat opened;
        struct stat named;
        return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && S_ISDIR(opened.st_mode) &&
               opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    bool outside_is_empty() const { return fs::is_empty(m_outside); }

    const test_temp_dir m_base{"walk"};
    std::string m_outside;
    std::string m_real_root;
    std::string m_root;
};

const err_code_t k_linked_folder = err_make(ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER);

struct walk_case
{
    const char* label;
    const char* relative;
    bool create;
    err_code_t expected;
    const char* reached; // below the real root, for a walk that succeeds
    const char* linked;  // the link that a failure names (beneath_linked_folder)
};

const walk_case s_walk_cases[] = {
    {"file_in_the_root", "file.txt", false, 0, "", ""},
    {"file_in_a_folder", "real/inner/new.txt", false, 0, "real/inner", ""},
    {"folder_itself", "real/inner/", false, 0, "real/inner", ""},
    {"missing_folder", "missing/deeper/x.txt", false, errno_code(ENOENT), nullptr, ""},
    {"missing_folder_made", "missing/deeper/x.txt", true, 0, "missing/deeper", ""},
    {"link_leading_outside", "to_outside/x.txt", false, k_linked_folder, nullptr, "to_outside"},
    {"link_leading_outside_with_create", "to_outside/new/", true, k_linked_folder, nullptr, "to_outside"},
    {"link_to_a_folder_inside", "real/to_inner/x.txt", false, k_linked_folder, nullptr, "real/to_inner"},
    {"dangling_link_with_create", "dangling/new/x.txt", true, k_linked_folder, nullptr, "dangling"},
    {"file_on_the_way", "file.txt/x.txt", true, errno_code(ENOTDIR), nullptr, ""},
};

class beneath_walk_case : public beneath_walk_test, public testing::WithParamInterface<walk_case>
{
};

} // namespace

TEST_P(beneath_walk_case, ReachesFoldersBelowTheRootAndNeverFollowsALink)
{
    const walk_case& one = GetParam();
    FILE_fd folder(open("/dev/null", O_RDONLY | O_CLOEXEC)); // a failed walk must leave it holding none
    EXPECT_EQ(walk(one.relative, one.create, folder), one.expected);
    if (one.reached != nullptr)
    {
        EXPECT_TRUE(is_folder_at(folder.get(), m_real_root + one.reached)) << "fd " << folder.get();
    }
    else
    {
        EXPECT_EQ(folder.get(), -1);
    }
    EXPECT_EQ(beneath_linked_folder(m_root + "/", one.relative), one.linked);
    EXPECT_TRUE(outside_is_empty());
    EXPECT_FALSE(fs::exists(m_real_root + "nowhere")) << "a dangling link's target is never made";
}

INSTANTIATE_TEST_SUITE_P(cases, beneath_walk_case, testing::ValuesIn(s_walk_cases),
                         [](const testing::TestParamInfo<walk_case>& param) { return param.param.label; });

TEST_F(beneath_walk_test, RefusesAMissingRootAndComponentsThatDidNotComeFromTheSplit)
{
    FILE_fd folder;
    beneath_path climbing;
    climbing.parts = {"real", "..", "..", "outside"};
    EXPECT_EQ(beneath_walk(m_root, climbing, 4, true, folder), errno_code(EINVAL));
    EXPECT_EQ(folder.get(), -1);

    beneath_path plain;
    ASSERT_TRUE(beneath_split("real/x", plain));
    EXPECT_EQ(beneath_walk(m_real_root + "missing/", plain, 1, true, folder), errno_code(ENOENT));
    EXPECT_FALSE(fs::exists(m_real_root + "missing"));
    EXPECT_EQ(beneath_walk(m_root, plain, 0, false, folder), 0);
    EXPECT_TRUE(is_folder_at(folder.get(), m_real_root));
}
