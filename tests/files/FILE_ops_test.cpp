// labels: unit
#include "core/files/FILE_ops.h"

#include "core/files/FILE_list.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Error codes as the operations return them; the tests compare these values directly.
static const err_code_t k_enoent = 0x40000002;
static const err_code_t k_eexist = 0x40000011;
static const err_code_t k_enotempty = 0x40000027;
static const err_code_t k_eio = 0x40000005;
static const err_code_t k_eisdir = 0x40000015;

// umask sets a new mask and returns the old one, so the old mask is put straight back after
// reading it.
static mode_t current_umask()
{
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Permission bits including setuid, setgid and sticky, or 0 when stat fails.
static mode_t mode_of(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Byte i is i*7 plus one more for every 4093 bytes, so the pattern does not simply repeat every
// 256 bytes and a block written at the wrong offset shows up.
static std::string pattern_bytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4093);
    return bytes;
}

// Every entry of a folder, hidden ones included.
static std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    opensave_getitems(folder, file_type_everything, names, kinds, "");
    return names;
}

// A private application folder; relative paths of the operations land there.
class FILE_ops_app : public testing::Test
{
protected:
    // The global app_path is switched to the private folder here and put back in TearDown; m_app
    // is a member, so the folder exists before SetUp and outlives TearDown.
    void SetUp() override
    {
        m_saved_app_path = app_path;
        app_path = m_app;
    }
    void TearDown() override { app_path = m_saved_app_path; }

    std::string at(const std::string& relative) const { return app_path + relative; }
    void make_dir(const std::string& relative)
    {
        ASSERT_EQ(mkdir(at(relative).c_str(), 0755), 0) << relative;
    }
    void make_file(const std::string& relative, const std::string& bytes = "x")
    {
        ASSERT_TRUE(test_write_file(at(relative), bytes)) << relative;
    }

private:
    const test_temp_dir m_app{"app"};
    std::string m_saved_app_path;
};

TEST_F(FILE_ops_app, ExistenceTestsTellFilesFoldersAndLinks)
{
    make_dir("Resources");
    make_file("file.txt");
    ASSERT_EQ(symlink(at("Resources").c_str(), at("folder link").c_str()), 0);
    ASSERT_EQ(symlink("file.txt", at("file link").c_str()), 0);
    ASSERT_EQ(symlink("missing", at("dangling").c_str()), 0);
    // The lower-case and upper-case spellings show names are matched regardless of case; the links
    // show file_exists and dir_exists follow a link while is_sim_link reports the link itself,
    // even a dangling one.
    const struct
    {
        const char* path;
        bool file;
        bool dir;
        bool link;
    } cases[] = {
        {"Resources", false, true, false},  {"Resources/", false, true, false},
        {"resources/", false, true, false}, {"file.txt", true, false, false},
        {"FILE.TXT", true, false, false},   {"folder link", false, true, true},
        {"file link", true, false, true},   {"dangling", false, false, true},
        {"missing", false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(file_exists(c.path), c.file) << c.path;
        EXPECT_EQ(dir_exists(c.path), c.dir) << c.path;
        EXPECT_EQ(is_sim_link(c.path, nullptr), c.link) << c.path;
    }
    std::string target;
    EXPECT_TRUE(is_sim_link("file link", &target));
    EXPECT_EQ(target, "file.txt");
    const std::string long_target(600, 'q');
    ASSERT_EQ(symlink(long_target.c_str(), at("long link").c_str()), 0);
    EXPECT_TRUE(is_sim_link("long link", &target));
    // A 600-character target comes back cut to its first 499 characters.
    EXPECT_EQ(target, long_target.substr(0, 499));
}

TEST_F(FILE_ops_app, CopyKeepsBytesAndPermissionsAtBufferEdges)
{
    // Sizes at 0 and 1, one byte either side of 1048576, and its double.
    const size_t sizes[] = {0, 1, 1048575, 1048576, 1048577, 2097152};
    for (size_t size : sizes)
    {
        const std::string bytes = pattern_bytes(size);
        make_file("source", bytes);
        ASSERT_EQ(chmod(at("source").c_str(), 0751), 0);
        ASSERT_EQ(copy_file("source", "copy"), 0) << size;
        EXPECT_EQ(test_read_file(at("copy")), bytes) << size;
        // The mode is copied as set, 0751, not reduced by the umask.
        EXPECT_EQ(mode_of(at("copy")), 0751u) << size;
    }
    // Only the two files remain after six copies, so no temporary file is left behind.
    EXPECT_EQ(entries(app_path), (std::vector<std::string>{"copy", "source"})) << "no temporary file is left";
}

TEST_F(FILE_ops_app, CopyReplacesWholeOrNotAtAll)
{
    make_file("source", "new contents");
    make_file("target", "old");
    ASSERT_EQ(copy_file("source", "target"), 0);
    EXPECT_EQ(test_read_file(at("target")), "new contents");

    // Copying a file onto itself must not truncate it.
    ASSERT_EQ(copy_file("source", "source"), 0);
    EXPECT_EQ(test_read_file(at("source")), "new contents");

    // A missing source or destination folder is ENOENT whatever the reason; nothing is created.
    EXPECT_EQ(copy_file("missing", "target"), k_enoent);
    EXPECT_EQ(test_read_file(at("target")), "new contents");
    // A missing destination folder also gives the missing-entry code, and the listing shows
    // nothing was created.
    EXPECT_EQ(copy_file("source", "no folder/target"), k_enoent);
    EXPECT_EQ(entries(app_path), (std::vector<std::string>{"source", "target"}));

    // A source that cannot be read (a folder) fails and leaves the old destination in place.
    make_dir("folder");
    EXPECT_NE(copy_file("folder", "target"), 0);
    EXPECT_EQ(test_read_file(at("target")), "new contents");
    EXPECT_EQ(entries(app_path), (std::vector<std::string>{"folder", "source", "target"}));
}

TEST_F(FILE_ops_app, RecursiveCopyRebuildsTheTree)
{
    make_dir("src");
    make_dir("src/sub");
    make_dir("src/sub/deeper");
    make_dir("src/empty");
    make_file("src/.hidden", "h");
    make_file("src/sub/a.txt", "a");
    make_file("src/sub/deeper/b.bin", pattern_bytes(5000));
    // Hidden files and an empty folder are copied too; the 5000-byte pattern checks contents two
    // levels down.
    ASSERT_EQ(copy_file_recursive("src", "dst"), 0);
    EXPECT_EQ(entries(at("dst/")), (std::vector<std::string>{".hidden", "empty", "sub"}));
    EXPECT_EQ(test_read_file(at("dst/.hidden")), "h");
    EXPECT_EQ(test_read_file(at("dst/sub/a.txt")), "a");
    EXPECT_EQ(test_read_file(at("dst/sub/deeper/b.bin")), pattern_bytes(5000));
    EXPECT_TRUE(dir_exists("dst/empty"));

    // Copying again over the existing tree is fine; a plain file copies as a file.
    EXPECT_EQ(copy_file_recursive("src", "dst"), 0);
    EXPECT_EQ(copy_file_recursive("src/sub/a.txt", "single.txt"), 0);
    EXPECT_EQ(test_read_file(at("single.txt")), "a");
    // A destination whose parent folders are missing is not created, and the missing-entry code
    // comes back.
    EXPECT_EQ(copy_file_recursive("src", "no/such/place"), k_enoent);
}

TEST_F(FILE_ops_app, WholeFileWriteCreatesWithModeAndReplacesAtomically)
{
    const std::string text = "line one\nline two\n";
    ASSERT_EQ(FILE_buffer_to_disk_uncached("new.txt", std::vector<char>(text.begin(), text.end())), 0);
    EXPECT_EQ(test_read_file(at("new.txt")), text);
    // A new file gets 0660 less the umask, for example 0640 under a umask of 022.
    EXPECT_EQ(mode_of(at("new.txt")), 0660u & ~current_umask());

    // A rewritten file keeps its permission bits, as a truncating rewrite would.
    ASSERT_EQ(chmod(at("new.txt").c_str(), 0755), 0);
    const std::string big = pattern_bytes(3 * 1048576 + 11);
    // Over 3 MiB plus 11 bytes; the 0755 set by hand must survive the replacement.
    ASSERT_EQ(FILE_buffer_to_disk_uncached("new.txt", std::vector<char>(big.begin(), big.end())), 0);
    EXPECT_EQ(test_read_file(at("new.txt")), big);
    EXPECT_EQ(mode_of(at("new.txt")), 0755u);

    ASSERT_EQ(FILE_buffer_to_disk_uncached("empty", {}), 0);
    EXPECT_EQ(test_read_file(at("empty")), "");
    // Only the two files remain, so any temporary file used while writing is gone.
    EXPECT_EQ(entries(app_path), (std::vector<std::string>{"empty", "new.txt"}));
}

TEST_F(FILE_ops_app, FailedWholeFileWriteLeavesTheOldFile)
{
    EXPECT_EQ(FILE_buffer_to_disk_uncached("no folder/x.txt", {'a'}), k_enoent);
    make_dir("taken");
    make_file("taken/inside", "keep");
    // A folder at the destination name gives the is-a-folder code, and what it holds is untouched.
    EXPECT_EQ(FILE_buffer_to_disk_uncached("taken", {'a'}), k_eisdir);
    EXPECT_EQ(test_read_file(at("taken/inside")), "keep");
    EXPECT_EQ(entries(app_path), (std::vector<std::string>{"taken"})) << "the temporary file is removed";
}

TEST_F(FILE_ops_app, WholeFileReadReportsAndReleases)
{
    const std::string bytes = pattern_bytes(1048576 * 3 + 5);
    make_file("data.bin", bytes);
    make_file("zero.bin", "");
    std::vector<char> buffer(100, 'z');
    // The 100 'z' bytes are replaced, not appended to.
    ASSERT_EQ(FILE_disk_to_buffer_uncached("data.bin", buffer), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);

    ASSERT_EQ(FILE_disk_to_buffer_uncached("zero.bin", buffer), 0);
    EXPECT_TRUE(buffer.empty());

    buffer.assign(64, 'z');
    const size_t capacity = buffer.capacity();
    // A missing file empties the buffer but keeps its capacity, whereas a folder, which fails at
    // reading, empties it and frees the memory.
    EXPECT_EQ(FILE_disk_to_buffer_uncached("missing.bin", buffer), k_enoent);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.capacity(), capacity) << "an open failure keeps the capacity";

    make_dir("folder");
    buffer.assign(64, 'z');
    EXPECT_EQ(FILE_disk_to_buffer_uncached("folder", buffer), k_eisdir);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.capacity(), 0u) << "a failed read releases the memory";
}

TEST_F(FILE_ops_app, DeleteRemovesFilesAndEmptyFolders)
{
    // An empty path is reported as missing.
    EXPECT_EQ(delete_file(""), k_enoent);
    make_dir("Output");
    make_dir("Output/x");
    make_dir("Output/full");
    make_file("Output/full/f");
    make_file("plain.txt");
    // A trailing slash names a folder; only an empty one is removed, a full one gives the
    // not-empty code.
    EXPECT_EQ(delete_file("Output/x/"), 0);
    EXPECT_FALSE(dir_exists("Output/x"));
    EXPECT_EQ(delete_file("Output/full/"), k_enotempty);
    EXPECT_EQ(delete_file("plain.txt"), 0);
    EXPECT_FALSE(file_exists("plain.txt"));
    EXPECT_EQ(delete_file("plain.txt"), k_enoent);
    EXPECT_EQ(delete_file("output/full/F"), 0) << "letter case is corrected";
}

TEST_F(FILE_ops_app, RecursiveDeleteStaysInsideTheTree)
{
    make_dir("outside");
    make_file("outside/precious", "keep");
    make_dir("tree");
    make_dir("tree/a");
    make_dir("tree/a/b");
    make_file("tree/.hidden");
    make_file("tree/a/b/c");
    // One link points at a folder outside the tree and one at a file there; the delete must remove
    // the links without touching what they point at.
    ASSERT_EQ(symlink(at("outside").c_str(), at("tree/a/link to outside").c_str()), 0);
    ASSERT_EQ(symlink(at("outside/precious").c_str(), at("tree/file link").c_str()), 0);
    EXPECT_EQ(recursive_delete_folder("tree/"), 0);
    EXPECT_FALSE(dir_exists("tree"));
    EXPECT_EQ(test_read_file(at("outside/precious")), "keep");
    // Once the tree is gone, a second delete reports the missing-entry code.
    EXPECT_EQ(recursive_delete_folder("tree/"), k_enoent);
}

TEST_F(FILE_ops_app, MakeFolderAndRename)
{
    make_dir("a");
    EXPECT_EQ(make_folder("a/b/"), 0);
    // A new folder gets 0755 less the umask; a trailing slash on the path is accepted.
    EXPECT_EQ(mode_of(at("a/b")), 0755u & ~current_umask());
    // An existing folder is an error with or without the trailing slash.
    EXPECT_EQ(make_folder("a/b"), k_eexist);
    EXPECT_EQ(make_folder("a/b/"), k_eexist);
    EXPECT_EQ(make_folder("a/c"), 0);
    EXPECT_EQ(make_folder("missing/parent/"), k_enoent);

    make_file("a/old name");
    // rename_file takes the folder, then the old and new names inside it.
    EXPECT_EQ(rename_file("a/", "old name", "new name"), 0);
    EXPECT_TRUE(file_exists("a/new name"));
    EXPECT_FALSE(file_exists("a/old name"));
    EXPECT_EQ(rename_file("a/", "old name", "other"), k_enoent);
}

TEST_F(FILE_ops_app, MakeExecutableReplacesAllPermissionBits)
{
    make_file("tool");
    // Setuid plus 0600 becomes exactly 0755: every permission bit is replaced and the setuid bit
    // cleared.
    ASSERT_EQ(chmod(at("tool").c_str(), 04600), 0);
    EXPECT_EQ(make_file_executable("tool"), 0);
    EXPECT_EQ(mode_of(at("tool")), 0755u);
    EXPECT_EQ(make_file_executable("missing"), k_enoent);
}

// A minimal PE file: DOS header with "MZ" and the PE offset, then the signature and COFF header.
static std::string pe_image(uint16_t characteristics)
{
    // A 64-byte DOS header, the 4-byte signature and the 20-byte COFF header, then a 'T' so a
    // write past the header would show. Byte 60 holds 64, where the signature starts; the
    // characteristics sit 18 bytes into the COFF header, at 64 + 22, low byte first.
    std::string bytes(64 + 24 + 16, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[60] = 64;
    bytes.replace(64, 4, std::string("PE\0\0", 4));
    bytes[64 + 22] = static_cast<char>(characteristics & 0xFF);
    bytes[64 + 23] = static_cast<char>(characteristics >> 8);
    bytes[64 + 24] = 'T';
    return bytes;
}

TEST_F(FILE_ops_app, LargeAddressAwareFlagOnlyTouchesItsBit)
{
    make_file("app.exe", pe_image(0x0102));
    // 0x0102 becomes 0x0122, adding only the 0x0020 bit; a second call leaves the file as it is.
    ASSERT_EQ(make_file_large_address_aware("app.exe"), 0);
    EXPECT_EQ(test_read_file(at("app.exe")), pe_image(0x0122));
    ASSERT_EQ(make_file_large_address_aware("app.exe"), 0);
    EXPECT_EQ(test_read_file(at("app.exe")), pe_image(0x0122));

    // Refused inputs: a first byte other than 'M', a second signature byte other than 'E', a file
    // cut at 70 bytes before the characteristics at 86, and a bare two-byte header.
    std::string not_mz = pe_image(0x0102);
    not_mz[0] = 'Z';
    std::string not_pe = pe_image(0x0102);
    not_pe[65] = 'X';
    const std::string short_pe = pe_image(0x0102).substr(0, 70);
    const struct
    {
        std::string bytes;
        err_code_t code;
    } cases[] = {
        {not_mz, 0x70004E2D},
        {not_pe, 0x70004E2E},
        {short_pe, k_eio},
        {"MZ", k_eio},
    };
    for (const auto& c : cases)
    {
        make_file("bad.exe", c.bytes);
        EXPECT_EQ(make_file_large_address_aware("bad.exe"), c.code);
        EXPECT_EQ(test_read_file(at("bad.exe")), c.bytes) << "a refused file is left unchanged";
    }
    EXPECT_EQ(make_file_large_address_aware("missing.exe"), k_enoent);
}

TEST_F(FILE_ops_app, FreeSpaceOfTheFolderPart)
{
    struct statfs expected;
    ASSERT_EQ(statfs(app_path.c_str(), &expected), 0);
    uint64_t total = 0, free_bytes = 0;
    // The path names a folder not yet made, yet the figures must be those of app_path's file
    // system, and the total must match statfs exactly.
    ASSERT_EQ(get_free_space(app_path + "not yet made/", &total, &free_bytes), 0);
    EXPECT_EQ(total, static_cast<uint64_t>(expected.f_bsize) * expected.f_blocks);
    const double expected_free = static_cast<double>(expected.f_bsize) * expected.f_bfree;
    // Free space can change between the two calls, so it only has to be within 256 MiB.
    EXPECT_NEAR(static_cast<double>(free_bytes), expected_free, 256.0 * 1048576);
    // Either output pointer may be null.
    EXPECT_EQ(get_free_space("bare name", nullptr, &free_bytes), 0);
    EXPECT_EQ(get_free_space("bare name", &total, nullptr), 0);

    // A bare name reports on the application folder's file system.
    app_path = "/proc/";
    ASSERT_EQ(get_free_space("bare name", &total, nullptr), 0);
    // /proc reports no blocks, so a zero total shows the bare name was measured at app_path.
    EXPECT_EQ(total, 0u);

    total = 7;
    free_bytes = 9;
    // On failure both outputs keep their earlier values.
    EXPECT_EQ(get_free_space("/no/such/folder/x", &total, &free_bytes), k_enoent);
    EXPECT_EQ(total, 7u);
    EXPECT_EQ(free_bytes, 9u);
    // Only checks that ejecting at a missing folder returns.
    eject_dvd("/no/such/folder/");
}

// Waits up to five seconds for a file that another process writes, and returns its text.
static std::string wait_for_file(const std::string& path)
{
    if (test_eventually([&path] { return access(path.c_str(), F_OK) == 0; }, 5000))
        return test_read_file(path);
    return "(not written)";
}

// A program that records its arguments into "ran.txt" beside itself. The death tests fork without
// re-running the test, so that the child uses this test's folders.
class FILE_ops_launch : public FILE_ops_app
{
protected:
    void SetUp() override
    {
        FILE_ops_app::SetUp();
        testing::FLAGS_gtest_death_test_style = "fast";
        // The probe writes its argument count and each argument, each followed by '|', to ran.tmp
        // and then renames it to ran.txt, so a reader never sees a half-written file.
        make_file("probe.sh", "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s|' \"$#\" \"$@\" > \"$d/ran.tmp\"\n"
                              "mv \"$d/ran.tmp\" \"$d/ran.txt\"\n");
        ASSERT_EQ(chmod(at("probe.sh").c_str(), 0755), 0);
    }
    void TearDown() override
    {
        // The default style is restored before the base TearDown puts app_path back.
        testing::FLAGS_gtest_death_test_style = "threadsafe";
        FILE_ops_app::TearDown();
    }
};

TEST_F(FILE_ops_launch, LaunchAppStartsTheProgramThenShutsDown)
{
    // An empty argument passes the program nothing; any other is passed as "-path" followed by the
    // argument.
    const struct
    {
        const char* argument;
        const char* recorded;
    } cases[] = {
        {"", "0|"},
        {"/opt/sim folder/", "2|-path|/opt/sim folder/|"},
    };
    for (const auto& c : cases)
    {
        // The previous case's output is removed so the wait sees only this launch.
        unlink(at("ran.txt").c_str());
        const std::string log = at("log.txt");
        // The child opens the log, launches the probe and must exit with code 0; the log line
        // shows the trailing slash of "probe.sh/" is dropped from the program path.
        EXPECT_EXIT(
            {
                xer.open(log);
                launch_app("probe.sh/", c.argument, 0, 0);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(wait_for_file(at("ran.txt")), c.recorded);
        EXPECT_EQ(test_read_file(log), "Launching: " + at("probe.sh") + " with " + c.argument + "\n");
    }
}

TEST_F(FILE_ops_launch, LowLevelLaunchEndsTheInstallerAsAsked)
{
    const std::string probe = at("probe.sh");
    char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>("one"), nullptr};
    // The last argument picks the exit code: 0 ends with code 1 and 1 ends with code 0; either way
    // the probe gets the one argument "one".
    EXPECT_EXIT(launch_app_lowlevel(probe.c_str(), argv, 0), testing::ExitedWithCode(1), "");
    EXPECT_EQ(wait_for_file(at("ran.txt")), "1|one|");
    unlink(at("ran.txt").c_str());
    EXPECT_EXIT(launch_app_lowlevel(probe.c_str(), argv, 1), testing::ExitedWithCode(0), "");
    EXPECT_EQ(wait_for_file(at("ran.txt")), "1|one|");
}
