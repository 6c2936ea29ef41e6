// labels: unit
// Reading a file, or a link's stored text, into memory that the caller provides.
#include "core/files/FILE_ops.h"

#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Expected codes, compared as whole err_code_t values against what FILE_disk_to_memory_uncached
// returns.
const err_code_t k_enoent = 0x40000002;
const err_code_t k_enomem = 0x4000000C;
const err_code_t k_eisdir = 0x40000015;

// The memory handed to a read: a few bytes more than asked for, all '#', so that a byte written past the
// length shows. Records every length asked for.
struct memory_source
{
    // Replaced on every reservation, so it holds only the last requested length plus 16 guard
    // bytes.
    std::vector<char> memory;
    // Every length passed to the reserve callback, in call order: a successful read must leave
    // exactly one entry and a failed one none.
    std::vector<size_t> asked;

    // The callback captures this, so the memory_source must outlive every call of it; each call
    // reallocates memory, so a pointer handed out by an earlier call no longer points into it.
    FILE_reserve_fn reserve()
    {
        return [this](size_t length)
        {
            asked.push_back(length);
            memory.assign(length + 16, '#');
            return memory.data();
        };
    }
    // The first asked.back() bytes of the last reservation, or an empty string when nothing was
    // ever reserved.
    std::string bytes() const
    {
        return asked.empty() ? std::string() : std::string(memory.data(), asked.back());
    }
    // True only if a reservation happened, memory still has exactly 16 extra bytes, and all of
    // them are still '#': after a 3-byte request, bytes 3 to 18 must be untouched.
    bool untouched_past_the_end() const
    {
        return !asked.empty() && memory.size() == asked.back() + 16 &&
               std::string(memory.data() + asked.back(), 16) == std::string(16, '#');
    }
};

// i*13 alone would repeat every 256 bytes; the i/4093 term shifts the pattern by one every 4093
// bytes, so a block read from the wrong offset does not match by chance.
std::string pattern_bytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 4093);
    return bytes;
}

// The count includes the dot entries and the descriptor opendir itself holds, but only the
// difference of two counts is used, so these extras cancel; an unreadable folder gives 0.
size_t open_descriptors()
{
    size_t count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir != nullptr && readdir(dir) != nullptr)
        ++count;
    if (dir != nullptr)
        closedir(dir);
    return count;
}

// A private application folder holding one of everything; relative paths land there.
class FILE_disk_to_memory : public testing::Test
{
protected:
    // app_path is switched first because every file below is created under it, and the links are
    // relative so they resolve inside the same folder.
    void SetUp() override
    {
        m_saved_app_path = app_path;
        app_path = m_app;
        ASSERT_TRUE(test_write_file(app_path + "data.bin", pattern_bytes(100000)));
        ASSERT_TRUE(test_write_file(app_path + "empty.txt", ""));
        ASSERT_EQ(mkdir((app_path + "folder").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((app_path + "Mixed").c_str(), 0755), 0);
        ASSERT_TRUE(test_write_file(app_path + "Mixed/Case.txt", "letters"));
        // symlink stores its first argument as text; the dangling link names nothing that exists,
        // which the read must not care about since it returns the text.
        ASSERT_EQ(symlink("data.bin", (app_path + "link").c_str()), 0);
        ASSERT_EQ(symlink("nowhere/at/all", (app_path + "dangling").c_str()), 0);
        ASSERT_EQ(symlink("folder", (app_path + "folder-link").c_str()), 0);
    }
    void TearDown() override { app_path = m_saved_app_path; }

private:
    const test_temp_dir m_app{"app"};
    std::string m_saved_app_path;
};

TEST_F(FILE_disk_to_memory, ReadsFilesAndLinkTextsIntoTheGivenMemory)
{
    struct read_case
    {
        const char* path;
        std::string bytes;
        bool is_link;
    };
    const read_case cases[] = {
        {"data.bin", pattern_bytes(100000), false},
        {"empty.txt", "", false},
        {"link", "data.bin", true}, // the link's own text, never the file it names
        {"dangling", "nowhere/at/all", true},
        {"folder-link", "folder", true},
        {"mixed/CASE.TXT", "letters", false}, // letter case is corrected when the exact path is missing
    };
    for (const read_case& c : cases)
    {
        SCOPED_TRACE(c.path);
        memory_source source;
        // Starts as the opposite of the expected answer, so the check after the call proves the
        // function set it rather than left it alone.
        bool is_link = !c.is_link;
        ASSERT_EQ(FILE_disk_to_memory_uncached(c.path, source.reserve(), is_link), 0);
        EXPECT_EQ(is_link, c.is_link);
        ASSERT_EQ(source.asked, std::vector<size_t>{c.bytes.size()}) << "one reservation of the exact length";
        EXPECT_EQ(source.bytes(), c.bytes);
        // A read that wrote past the length it asked for would overwrite the guard bytes.
        EXPECT_TRUE(source.untouched_past_the_end());
    }
}

TEST_F(FILE_disk_to_memory, FailuresReserveNothing)
{
    struct failure_case
    {
        const char* path;
        err_code_t code;
    };
    const failure_case cases[] = {
        {"missing.bin", k_enoent},
        {"nowhere/missing.bin", k_enoent},
        {"folder", k_eisdir},
    };
    for (const failure_case& c : cases)
    {
        SCOPED_TRACE(c.path);
        memory_source source;
        // Starts true so that the check below proves a failure clears it.
        bool is_link = true;
        EXPECT_EQ(FILE_disk_to_memory_uncached(c.path, source.reserve(), is_link), c.code);
        EXPECT_FALSE(is_link);
        EXPECT_TRUE(source.asked.empty());
    }
}

TEST_F(FILE_disk_to_memory, NoMemoryIsENOMEMAndAThrowLeavesNoFileOpen)
{
    bool is_link = false;
    // A reserve that yields no memory: content that needs bytes fails with k_enomem, while an
    // empty file never needs the memory and still succeeds.
    const FILE_reserve_fn none = [](size_t) -> char* { return nullptr; };
    EXPECT_EQ(FILE_disk_to_memory_uncached("data.bin", none, is_link), k_enomem);
    EXPECT_EQ(FILE_disk_to_memory_uncached("link", none, is_link), k_enomem);
    EXPECT_EQ(FILE_disk_to_memory_uncached("empty.txt", none, is_link), 0) << "nothing to hold";

    // Counted after the calls above, so only the throwing read is measured; a descriptor left open
    // when the exception leaves the read would raise the count.
    const size_t before = open_descriptors();
    const FILE_reserve_fn throwing = [](size_t) -> char* { throw std::runtime_error("no buffer"); };
    EXPECT_THROW(FILE_disk_to_memory_uncached("data.bin", throwing, is_link), std::runtime_error);
    EXPECT_EQ(open_descriptors(), before);
}

} // namespace
