// labels: unit
#include "core/files/FILE_compress.h"

#include "core/files/FILE_fd.h"
#include "core/files/FILE_list.h"
#include "core/files/UTL_md5.h"
#include "core/ui/hl_init.h"
#include "tests/files/xmap_test_support.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_support.h"

#include <archive_entry.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// The error codes the tests expect, kept as named constants so that each assertion says which
// failure it means. The trailing comments give the category and number of each value.
static const err_code_t k_zip_open = 0x50004E21;       // zip category, 20001
static const err_code_t k_zip_short_read = 0x50004E22; // zip category, 20002
static const err_code_t k_zip_short_write = 0x50004E24;
static const err_code_t k_zip_bad_file = 0x5FFFFF99; // zip category, -103
static const err_code_t k_zip_crc = 0x5FFFFF97;      // zip category, -105
static const err_code_t k_zlib_data = 0x5FFFFFFD;    // zip category, -3
static const err_code_t k_zip_create = 0x70004E23;   // own category, 20003
static const err_code_t k_zip_method = 0x70004E31;   // own category, 20017
static const err_code_t k_zip_encrypted = 0x70004E32; // own category, 20018
static const err_code_t k_file_unreadable = 0x70004E26;
static const err_code_t k_7z_crc = 0x60000003;
static const err_code_t k_7z_archive = 0x60000006;
static const err_code_t k_enoent = 0x40000002;
static const err_code_t k_enospc = 0x4000001C;

// umask can only be read by setting it, so this sets a temporary 022 and at once puts the old mask
// back, returning it. Tests use it to predict the mode an unpacked file ends up with.
static mode_t current_umask()
{
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// The zeroed stat is returned as it stands when lstat fails, so a missing path reads as size 0 and
// mode 0. lstat does not follow links, so a link is described as itself.
static struct stat lstat_of(const std::string& path)
{
    struct stat info = {};
    lstat(path.c_str(), &info);
    return info;
}

// lstat is used, so a dangling link still counts as existing. This matters where a test checks
// that no link was made.
static bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Lists every item of the folder through opensave_getitems, whatever its type, and drops the
// kinds. Callers compare the result with exact vectors, so any extra item fails the test.
static std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    opensave_getitems(folder, file_type_everything, names, kinds, "");
    return names;
}

// The bytes cycle through "abcdefgh", and each block of 1000 is shifted up by 0, 1 or 2. For
// example, byte 1003 is 'd' + 1 = 'e'. The text deflates well yet is not uniform, so a misplaced
// block shows up as a mismatch.
static std::string pattern_bytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>("abcdefgh"[i % 8] + (i / 1000) % 3);
    return bytes;
}

// 3 June 2014, 10:15:30 local time: the date of every member the tests write.
static time_t member_time()
{
    // tm_isdst = -1 lets mktime decide whether daylight time applies to these local fields. tm_mon
    // 5 is June because months count from 0, and tm_year counts from 1900.
    struct tm date = {};
    date.tm_sec = 30;
    date.tm_min = 15;
    date.tm_hour = 10;
    date.tm_mday = 3;
    date.tm_mon = 5;
    date.tm_year = 2014 - 1900;
    date.tm_isdst = -1;
    return mktime(&date);
}

// Only `stored` records the method: 0 makes a stored member, and any other value, including the
// Z_DEFLATED default, makes it deflated. The fixed date lets tests compare file times exactly.
static test_archive_member file_member(const std::string& name, const std::string& bytes,
                                       int method = Z_DEFLATED)
{
    test_archive_member member;
    member.name = name;
    member.data = bytes;
    member.stored = method == 0;
    member.mtime = member_time();
    return member;
}

// Folder members get the same fixed date as file members, so every member of a test archive shares
// one instant.
static test_archive_member folder_member(const std::string& name)
{
    test_archive_member member = test_folder_member(name);
    member.mtime = member_time();
    return member;
}

// Unpacks an archive held in a string through mem_to_file, passing out_name and flag through
// unchanged. The result is the error code, 0 on success.
static err_code_t unpack_bytes(const std::string& archive, const std::string& out_dir,
                               std::string* out_name = nullptr, int flag = 0)
{
    return mem_to_file(archive.data(), archive.size(), out_dir, out_name, flag);
}

// ---------------------------------------------------------------------------------------------------
// The in-memory file

TEST(zip_mem_file, ReadsSeeksAndTellsWithinItsBytes)
{
    const std::string bytes = "0123456789";
    zip_mem_file file(bytes.data(), bytes.size());
    // The zip_mem_file object serves as minizip's function table. Its opaque pointer is the object
    // itself seen as a zip_source, and opening returns that same object as the stream, whatever
    // name is given.
    const zlib_filefunc64_def& table = file;
    ASSERT_EQ(table.opaque, static_cast<zip_source*>(&file));
    void* stream = table.zopen64_file(table.opaque, "ignored", 0);
    ASSERT_EQ(stream, &file);

    char buffer[16] = {};
    EXPECT_EQ(table.zread_file(table.opaque, stream, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(table.ztell64_file(table.opaque, stream), 4u);

    struct seek_case
    {
        ZPOS64_T offset;
        int origin;
        ZPOS64_T expected_position;
    };
    // Positions traced from 4: SET 7 gives 7, and CUR +2 gives 9. END with -3 cast to unsigned
    // lands on 10 - 3 = 7. Origin 9 is unknown and keeps 7, and END 0 gives the size, 10. Every
    // seek, the unknown one included, returns 0.
    const seek_case seeks[] = {
        {7, ZLIB_FILEFUNC_SEEK_SET, 7},
        {2, ZLIB_FILEFUNC_SEEK_CUR, 9},
        {static_cast<ZPOS64_T>(-3), ZLIB_FILEFUNC_SEEK_END, 7},
        {0, 9, 7}, // an unknown origin leaves the position alone
        {0, ZLIB_FILEFUNC_SEEK_END, 10},
    };
    for (const seek_case& one : seeks)
    {
        EXPECT_EQ(table.zseek64_file(table.opaque, stream, one.offset, one.origin), 0);
        EXPECT_EQ(table.ztell64_file(table.opaque, stream), one.expected_position) << one.origin;
    }

    // From position 8 only 2 of the 10 bytes remain, so a 16-byte read gives 2 and the next gives
    // 0. A seek 100 bytes past the end is accepted, and reads there give 0. Writes report 0 bytes,
    // while close and error both report 0.
    table.zseek64_file(table.opaque, stream, 8, ZLIB_FILEFUNC_SEEK_SET);
    EXPECT_EQ(table.zread_file(table.opaque, stream, buffer, sizeof buffer), 2u) << "cut at the end";
    EXPECT_EQ(table.zread_file(table.opaque, stream, buffer, sizeof buffer), 0u);
    table.zseek64_file(table.opaque, stream, 100, ZLIB_FILEFUNC_SEEK_END);
    EXPECT_EQ(table.zread_file(table.opaque, stream, buffer, sizeof buffer), 0u) << "past the end";
    EXPECT_EQ(table.zwrite_file(table.opaque, stream, buffer, 4), 0u);
    EXPECT_EQ(table.zclose_file(table.opaque, stream), 0);
    EXPECT_EQ(table.zerror_file(table.opaque, stream), 0);
}

// ---------------------------------------------------------------------------------------------------
// Reading members

// Opens an archive held in memory, moves to its first member and reads it both ways: in place, and
// through minizip's reads with the archive's size as the limit. Both must agree.
static err_code_t read_first_member(const std::string& archive, std::string& content)
{
    // The name passed to unzOpen2_64 is empty, since the memory source's open ignores it.
    zip_mem_file memory(archive.data(), archive.size());
    unzFile handle = unzOpen2_64("", &memory);
    if (handle == nullptr)
        return k_zip_open;
    zip_member member;
    unzGoToFirstFile(handle);
    EXPECT_EQ(zip_current_member(handle, member), 0);
    std::vector<char> in_place;
    std::vector<char> copied;
    // The first read hands over the memory source, so the member's bytes are reached in place. The
    // second only gives the archive's length as a limit, so the bytes come through minizip's
    // reads. Both must give the same error and bytes, and a failed read must leave the buffer
    // empty.
    const err_code_t err = zip_read_current_member(handle, member, memory, in_place);
    const err_code_t err_copied = zip_read_current_member(handle, member, archive.size(), copied);
    unzClose(handle);
    EXPECT_EQ(err, err_copied);
    EXPECT_EQ(in_place, copied);
    if (err != 0)
    {
        EXPECT_TRUE(in_place.empty());
    }
    content.assign(in_place.begin(), in_place.end());
    return err;
}

// A method of 0 means stored, and Z_DEFLATED means deflated. The label names the test instance.
struct member_case
{
    const char* label;
    size_t size;
    int method;
};

class zip_member_read : public testing::TestWithParam<member_case>
{
};

TEST_P(zip_member_read, GivesTheMemberBytes)
{
    const std::string bytes = pattern_bytes(GetParam().size);
    std::string content;
    EXPECT_EQ(read_first_member(test_make_zip({file_member("m.bin", bytes, GetParam().method)}), content), 0);
    EXPECT_EQ(content, bytes);
}

// Sizes of 0, 37 and 300000 bytes, each stored and deflated, so an empty deflate stream and a
// large one are both read. The lambda turns each label into the instance name.
INSTANTIATE_TEST_SUITE_P(zip_member_read, zip_member_read,
                         testing::Values(member_case{"empty_stored", 0, 0},
                                         member_case{"empty_deflated", 0, Z_DEFLATED},
                                         member_case{"small_stored", 37, 0},
                                         member_case{"small_deflated", 37, Z_DEFLATED},
                                         member_case{"large_stored", 300000, 0},
                                         member_case{"large_deflated", 300000, Z_DEFLATED}),
                         [](const testing::TestParamInfo<member_case>& param) { return param.param.label; });

// Members whose header claims a size or a checksum the bytes do not have, and the error each must end in.
struct forged_case
{
    const char* label;
    int method;
    long long claimed_size;
    long long claimed_crc;
    err_code_t expected;
};
// A wrong checksum gives k_zip_crc under either method. A claimed size of 2^40, or 5001 for 5000
// stored bytes, gives k_zip_bad_file. A deflate stream that ends before a claimed 6000 bytes is a
// short read. One that runs past a claimed 4000 is a zlib data error. Cases use -1 in the field
// they leave alone.
const forged_case k_forged_cases[] = {
    {"crc stored", 0, -1, 12345, k_zip_crc},
    {"crc deflated", Z_DEFLATED, -1, 12345, k_zip_crc},
    {"huge deflated", Z_DEFLATED, 1LL << 40, -1, k_zip_bad_file},
    {"larger than stored bytes", 0, 5001, -1, k_zip_bad_file},
    {"deflate stream shorter than announced", Z_DEFLATED, 6000, -1, k_zip_short_read},
    {"deflate stream longer than announced", Z_DEFLATED, 4000, -1, k_zlib_data},
};

// The 5000 pattern bytes as a member "m.bin" whose header claims what `forged` says.
static test_archive_member forged_member(const forged_case& forged)
{
    // Every forged member carries the same 5000 pattern bytes. The claimed sizes are therefore one
    // byte over, about 1000 bytes under or over, or far beyond the truth.
    test_archive_member member = file_member("m.bin", pattern_bytes(5000), forged.method);
    member.claimed_size = forged.claimed_size;
    member.claimed_crc = forged.claimed_crc;
    return member;
}

// A forged header must end in a clean error, and a size that could never be real is refused before any
// buffer of that size is allocated (it would otherwise fail as out of memory, not as a bad archive).
TEST(zip_member_read, ForgedMembersAreRefused)
{
    // Each case builds its own one-member archive, and the label names the case in a failure
    // message.
    for (const forged_case& one : k_forged_cases)
    {
        std::string content;
        EXPECT_EQ(read_first_member(test_make_zip({forged_member(one)}), content), one.expected) << one.label;
    }
}

TEST(zip_member_read, CorruptDeflateDataIsAZlibDataError)
{
    std::string archive = test_make_zip({file_member("m.bin", pattern_bytes(5000))});
    // The deflated bytes follow the 30-byte local header and the 5-byte name; block type 3 is invalid.
    archive[30 + 5] = static_cast<char>(0xFF);
    std::string content;
    // read_first_member also checks that both read paths give k_zlib_data and leave no bytes
    // behind.
    EXPECT_EQ(read_first_member(archive, content), k_zlib_data);
}

// ---------------------------------------------------------------------------------------------------
// zip64 members and streamed reads

// Collects what a streamed read hands over; with `fail_with` set, refuses the second piece with it.
class collecting_sink final : public zip_member_sink
{
public:
    // A fail_with of 0 means the sink accepts every piece.
    explicit collecting_sink(err_code_t fail_with = 0) : m_fail_with(fail_with) {}

    // The first piece is always taken. Once pieces is above 0, a nonzero fail_with is returned
    // before counting, so a refusing sink ends with pieces == 1 and only the first piece in
    // collected.
    err_code_t take(const char* bytes, size_t count) override
    {
        if (m_fail_with != 0 && pieces > 0)
            return m_fail_with;
        ++pieces;
        collected.append(bytes, count);
        return 0;
    }

    // collected holds the accepted bytes in the order they came; pieces counts the accepted calls.
    std::string collected;
    int pieces = 0;

private:
    err_code_t m_fail_with;
};

// The first member of `archive` read every way: whole and streamed, with the archive in memory and in a
// file read by position. All four must agree on the result and, on success, on the bytes; gives that
// result, the bytes and the member as described.
static err_code_t read_every_way(const std::string& archive, std::string& content, zip_member& described)
{
    // The archive is also written to a temporary file and opened read-only, so the fd source reads
    // it by position while the memory source reads the string. FILE_fd holds the descriptor for
    // the whole function.
    const test_temp_dir folder("zip_ways");
    EXPECT_TRUE(test_write_file(folder + "archive.zip", archive));
    const FILE_fd fd(open((folder + "archive.zip").c_str(), O_RDONLY | O_CLOEXEC));
    zip_mem_file memory(archive.data(), archive.size());
    // zip_fd_file is given the archive's size along with the descriptor.
    zip_fd_file file(fd.get(), archive.size());
    std::vector<err_code_t> results;
    std::vector<std::string> contents;
    // Each source gets a whole read and then a streamed read on the same handle and member.
    // Results are ordered memory-whole, memory-streamed, fd-whole, fd-streamed. The second
    // zip_current_member call overwrites `described`, so the caller sees the fd source's
    // description.
    for (zip_source* source : {static_cast<zip_source*>(&memory), static_cast<zip_source*>(&file)})
    {
        unzFile handle = unzOpen2_64("", source);
        if (handle == nullptr)
            return k_zip_open;
        unzGoToFirstFile(handle);
        EXPECT_EQ(zip_current_member(handle, described), 0);
        std::vector<char> whole;
        results.push_back(zip_read_current_member(handle, described, *source, whole));
        contents.emplace_back(whole.begin(), whole.end());
        collecting_sink sink;
        results.push_back(zip_stream_current_member(handle, described, *source, sink));
        contents.push_back(sink.collected);
        unzClose(handle);
    }
    // Every result is compared with the first. Bytes are compared only when the first succeeded,
    // because failed reads need not agree on output. EXPECT_TRUE of == keeps multi-megabyte
    // strings out of failure messages.
    for (size_t i = 1; i < results.size(); ++i)
    {
        EXPECT_EQ(results[i], results[0]) << "way " << i;
        if (results[0] == 0)
        {
            EXPECT_TRUE(contents[i] == contents[0]) << "way " << i;
        }
    }
    // The memory whole read stands for all four ways, since the checks above require them to
    // agree.
    content = contents[0];
    return results[0];
}

// zip64 asks the archive writer to put the member's sizes and offset in the zip64 extra field.
struct zip64_case
{
    const char* label;
    size_t size;
    int method;
    bool zip64;
};

class zip_every_way : public testing::TestWithParam<zip64_case>
{
};

// A member whose sizes and offset only the zip64 extra field gives (minizip reports 0xFFFFFFFF for
// them) reads like any other, whole or streamed; 3 MiB crosses several streamed pieces.
TEST_P(zip_every_way, GivesTheMemberBytes)
{
    // header_offset must be 0 because the only member starts the archive. header_in_zip64 must
    // match how the member was written.
    const zip64_case& c = GetParam();
    test_archive_member member = file_member("m.bin", pattern_bytes(c.size), c.method);
    member.zip64 = c.zip64;
    std::string content;
    zip_member described;
    EXPECT_EQ(read_every_way(test_make_zip({member}), content, described), 0);
    EXPECT_TRUE(content == member.data);
    EXPECT_EQ(described.name, "m.bin");
    EXPECT_EQ(described.info.uncompressed_size, c.size);
    EXPECT_EQ(described.header_in_zip64, c.zip64);
    EXPECT_EQ(described.header_offset, 0u);
}

// 3u << 20 is 3 MiB, 3145728 bytes, stored or deflated, with and without zip64; the plain cases
// give the baseline.
INSTANTIATE_TEST_SUITE_P(zip_every_way, zip_every_way,
                         testing::Values(zip64_case{"empty_stored", 0, 0, false},
                                         zip64_case{"large_deflated", 3u << 20, Z_DEFLATED, false},
                                         zip64_case{"zip64_empty_deflated", 0, Z_DEFLATED, true},
                                         zip64_case{"zip64_small_stored", 37, 0, true},
                                         zip64_case{"zip64_large_stored", 3u << 20, 0, true},
                                         zip64_case{"zip64_large_deflated", 3u << 20, Z_DEFLATED, true}),
                         [](const testing::TestParamInfo<zip64_case>& param) { return param.param.label; });

// The checks of the whole read hold for streamed reads and for zip64 members alike.
TEST(zip_every_way, ForgedAndCorruptMembersAreRefusedAlike)
{
    const std::string bytes = pattern_bytes(5000);
    // Every forged case and the corrupted deflate stream are run once as plain members and once as
    // zip64 members.
    for (const bool zip64 : {false, true})
    {
        for (const forged_case& one : k_forged_cases)
        {
            test_archive_member member = forged_member(one);
            member.zip64 = zip64;
            std::string content;
            zip_member described;
            EXPECT_EQ(read_every_way(test_make_zip({member}), content, described), one.expected)
                << one.label << (zip64 ? ", zip64" : "");
        }
        // The member is deflated by default, so the patched byte is the first deflate byte. It
        // sits at 35 for a plain member and at 55 when the 20-byte zip64 extra field follows the
        // name.
        test_archive_member member = file_member("m.bin", bytes);
        member.zip64 = zip64;
        std::string archive = test_make_zip({member});
        // Block type 3 is invalid: the deflated bytes follow the local header, its name and its extra field.
        archive[30 + 5 + (zip64 ? 20 : 0)] = static_cast<char>(0xFF);
        std::string content;
        zip_member described;
        EXPECT_EQ(read_every_way(archive, content, described), k_zlib_data) << (zip64 ? "zip64" : "");
    }
}

// Intact members packed in a way this reader does not unpack are refused by what they are, read whole or
// streamed, never read as damaged data.
TEST(zip_every_way, MembersPackedAnotherWayAreRefusedByName)
{
    // Fixture archives, each holding an intact a.txt. bzip2 and lzma members are refused as an
    // unknown method, and the encrypted one as encrypted.
    const struct
    {
        const char* file;
        err_code_t expected;
    } cases[] = {
        {"bzip2_member.zip", k_zip_method},
        {"lzma_member.zip", k_zip_method},
        {"encrypted_member.zip", k_zip_encrypted},
    };
    for (const auto& one : cases)
    {
        const std::string archive = test_read_file(fixture_dir("zip") + one.file);
        ASSERT_FALSE(archive.empty()) << one.file;
        std::string content;
        zip_member described;
        EXPECT_EQ(read_every_way(archive, content, described), one.expected) << one.file;
        // The member is still described with its name before it is refused, so the refusal comes
        // when its bytes are read, not when it is described.
        EXPECT_EQ(described.name, "a.txt") << one.file;
    }
}

TEST(zip_every_way, ASinkThatRefusesEndsTheReadWithItsCode)
{
    // 3 MiB of deflated data makes the stream hand over more than one piece. The sink refuses the
    // second piece with k_enospc, and the read must end with exactly that code after one accepted
    // piece.
    const std::string archive = test_make_zip({file_member("m.bin", pattern_bytes(3u << 20))});
    zip_mem_file memory(archive.data(), archive.size());
    unzFile handle = unzOpen2_64("", &memory);
    ASSERT_NE(handle, nullptr);
    unzGoToFirstFile(handle);
    zip_member described;
    ASSERT_EQ(zip_current_member(handle, described), 0);
    collecting_sink sink(k_enospc);
    EXPECT_EQ(zip_stream_current_member(handle, described, memory, sink), k_enospc);
    EXPECT_EQ(sink.pieces, 1);
    unzClose(handle);
}

// ---------------------------------------------------------------------------------------------------
// Unpacking into a folder

class zip_unpack : public testing::Test
{
protected:
    // app_path is global. Each test points it at its own fresh folder, and TearDown restores the
    // saved value so later tests see the original.
    void SetUp() override
    {
        m_saved_app_path = app_path;
        app_path = m_app;
    }
    void TearDown() override { app_path = m_saved_app_path; }

    // m_out is a fresh output folder, protected so the derived fixtures zip_pack and p7z share it.
    // Paths are built as m_out + name.
    const test_temp_dir m_out{"out"};

private:
    const test_temp_dir m_app{"app"};
    std::string m_saved_app_path;
};

TEST_F(zip_unpack, WritesFilesAndFoldersInArchiveOrder)
{
    const std::string big = pattern_bytes(200000);
    const std::string archive = test_make_zip({folder_member("sub/"), file_member("sub/a.txt", "alpha", 0),
                                               file_member("b.bin", big), file_member("empty.txt", "")});
    // b.bin already exists with other contents, to show that unpacking replaces an existing file
    // entirely rather than keeping its tail.
    ASSERT_TRUE(test_write_file(m_out + "b.bin", "old contents that must go"));
    std::string first;
    // first receives the name of the first member in archive order, here the folder "sub/". The
    // folder is created before sub/a.txt is written into it.
    EXPECT_EQ(unpack_bytes(archive, m_out, &first), 0);
    EXPECT_EQ(first, "sub/");
    EXPECT_EQ(test_read_file(m_out + "sub/a.txt"), "alpha");
    EXPECT_EQ(test_read_file(m_out + "b.bin"), big);
    // An empty member still creates a file, of size 0.
    EXPECT_TRUE(exists(m_out + "empty.txt"));
    EXPECT_EQ(lstat_of(m_out + "empty.txt").st_size, 0);
}

TEST_F(zip_unpack, Zip64MembersUnpackLikeOthers)
{
    // 70000 deflated bytes put the second member's local header well past the first member's data,
    // so its offset has to be read correctly.
    test_archive_member first = file_member("a.bin", pattern_bytes(70000));
    test_archive_member second = file_member("b.txt", "bravo", 0);
    first.zip64 = second.zip64 = true; // the second one's local header lies past the first's bytes
    EXPECT_EQ(unpack_bytes(test_make_zip({first, second}), m_out), 0);
    EXPECT_TRUE(test_read_file(m_out + "a.bin") == first.data);
    EXPECT_EQ(test_read_file(m_out + "b.txt"), "bravo");
}

TEST_F(zip_unpack, MacMetadataIsSkipped)
{
    const std::string archive =
        test_make_zip({folder_member("__MACOSX/"), file_member("__MACOSX/._a.txt", "resource fork"),
                       file_member("a.txt", "data")});
    std::string first;
    EXPECT_EQ(unpack_bytes(archive, m_out, &first), 0);
    // The __MACOSX folder and everything under it are skipped, so the output holds only a.txt.
    EXPECT_EQ(entries(m_out), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(first, "__MACOSX/") << "the first entry is reported even when it is skipped";
}

TEST_F(zip_unpack, FlagWritesTheFirstMemberUnderTheGivenName)
{
    // With flag 1, the first member is written under the name passed in *out_name. *out_name is
    // then replaced by the member's own name, directory.txt.
    const std::string archive = test_make_zip({file_member("directory.txt", "manifest")});
    std::string name = "renamed.txt";
    EXPECT_EQ(unpack_bytes(archive, m_out, &name, 1), 0);
    EXPECT_EQ(test_read_file(m_out + "renamed.txt"), "manifest");
    EXPECT_FALSE(exists(m_out + "directory.txt"));
    EXPECT_EQ(name, "directory.txt");
}

// Unix attributes give the mode (through the umask) and the archive's date; without them the file keeps
// the default mode and the time it was written.
TEST_F(zip_unpack, ModesAndDatesFollowTheAttributes)
{
    // A umask of 027 makes each expected mode the archive mode minus 027: 0644 becomes 0640, 0755
    // becomes 0750, 0444 becomes 0440 and 0777 becomes 0750. The old mask is put back before any
    // ASSERT can leave the test early.
    const mode_t saved_mask = umask(027);
    struct mode_case
    {
        const char* name;
        uLong attributes;
        mode_t expected_mode;
        bool archive_date;
    };
    // Attributes hold the Unix mode in the upper 16 bits and DOS bits in the lower 16, and are
    // split again just below. none.txt has neither and dos.txt only DOS bits; both get the default
    // 0640.
    const mode_case cases[] = {
        {"plain.txt", static_cast<uLong>(S_IFREG | 0644) << 16, 0640, true},
        {"tool", static_cast<uLong>(S_IFREG | 0755) << 16, 0750, true},
        {"readonly.txt", static_cast<uLong>(S_IFREG | 0444) << 16, 0440, true},
        {"all.txt", static_cast<uLong>(S_IFREG | 0777) << 16, 0750, true},
        {"none.txt", 0, 0640, false},
        {"dos.txt", 0x20, 0640, true}, // DOS attributes only: default mode, archive date
    };
    std::vector<test_archive_member> members;
    for (const mode_case& one : cases)
    {
        test_archive_member member = file_member(one.name, "x");
        member.mode = static_cast<uint32_t>(one.attributes >> 16);
        member.dos_attributes = static_cast<uint32_t>(one.attributes & 0xFFFF);
        members.push_back(member);
    }
    // before is taken ahead of unpacking. A file without the archive date must have an mtime no
    // earlier than before - 1, which allows one second of clock granularity.
    const time_t before = time(nullptr);
    const err_code_t err = unpack_bytes(test_make_zip(members), m_out);
    umask(saved_mask);
    ASSERT_EQ(err, 0);

    const time_t archive_time = member_time();
    for (const mode_case& one : cases)
    {
        const struct stat info = lstat_of(m_out + one.name);
        EXPECT_EQ(info.st_mode & 07777, one.expected_mode) << one.name;
        if (one.archive_date)
        {
            // Both the modification and the access time are set to the archive's date.
            EXPECT_EQ(info.st_mtime, archive_time) << one.name;
            EXPECT_EQ(info.st_atime, archive_time) << one.name;
        }
        else
            EXPECT_GE(info.st_mtime, before - 1) << one.name;
    }
}

// Names that would leave the folder, and links, are refused; what came before stays, nothing is made
// outside the folder and no link is ever created.
TEST_F(zip_unpack, UnsafeMembersAreRefused)
{
    // A stored member whose mode marks it as a link, with a target text that climbs out of the
    // folder.
    test_archive_member link = file_member("link", "../../outside", 0);
    link.mode = S_IFLNK | 0777;
    const test_archive_member unsafe[] = {
        file_member("../evil.txt", "x"),  file_member("sub/../../evil.txt", "x"),
        file_member("/evil.txt", "x"),    file_member("..\\evil.txt", "x"),
        folder_member("../evil_folder/"), link};
    // Each unsafe member sits in its own parent folder, between a safe member and a later one.
    // After the refusal, out holds only before.txt, since after.txt is never reached, and parent
    // holds only out, so nothing escaped.
    for (const test_archive_member& member : unsafe)
    {
        const test_temp_dir parent("unsafe");
        const std::string out = parent + "out/";
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        const std::string archive =
            test_make_zip({file_member("before.txt", "kept"), member, file_member("after.txt", "never")});
        EXPECT_EQ(unpack_bytes(archive, out), k_zip_bad_file) << member.name;
        EXPECT_EQ(entries(out), std::vector<std::string>{"before.txt"}) << member.name;
        EXPECT_EQ(entries(parent), std::vector<std::string>{"out"}) << member.name;
    }
}

TEST_F(zip_unpack, ACorruptMemberStopsTheUnpacking)
{
    test_archive_member corrupt = file_member("b.txt", pattern_bytes(3000));
    // A wrong checksum on b.txt stops the unpacking. a.txt, written first, stays. Neither a
    // partial b.txt nor c.txt is left.
    corrupt.claimed_crc = 1;
    const std::string archive =
        test_make_zip({file_member("a.txt", "first"), corrupt, file_member("c.txt", "third")});
    EXPECT_EQ(unpack_bytes(archive, m_out), k_zip_crc);
    EXPECT_EQ(entries(m_out), std::vector<std::string>{"a.txt"});
}

TEST_F(zip_unpack, AMissingFolderFailsWithTheErrnoOfTheOpen)
{
    const std::string archive = test_make_zip({file_member("a.txt", "first")});
    // The output folder does not exist, so the open of the first file fails and its errno comes
    // back as k_enoent.
    EXPECT_EQ(unpack_bytes(archive, m_out + "missing/"), k_enoent);
}

// The log lines of an archive that cannot be opened, in memory mode: the path is empty.
TEST_F(zip_unpack, ABufferThatIsNoArchiveIsLogged)
{
    xer_capture log;
    const std::string garbage = "not a zip archive";
    EXPECT_EQ(unpack_bytes(garbage, m_out), k_zip_open);
    const std::string text = log.text();
    // The error is logged in decimal: 1342197281 is k_zip_open, 0x50004E21. The file name and size
    // are empty and 0 because the data came from memory.
    EXPECT_NE(text.find("OK I am about to report that I could not open a zip file for extraction!\n"
                        "That incoming file is \n"
                        "In c-form, it is \n"
                        "The size is 0\n"
                        "Zip to file failed with error err = 1342197281. file = "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(". zip_file=, out_dir=" + m_out + ".\n"), std::string::npos) << text;
    // A null buffer of size 0 also fails to open as an archive.
    EXPECT_EQ(mem_to_file(nullptr, 0, m_out, nullptr, 0), k_zip_open);
}

TEST_F(zip_unpack, ArchivesOnDiskUnpackTheSameWay)
{
    // A bare archive name is looked up under app_path, which is why the fixture points app_path at
    // its own folder and writes the archive there.
    ASSERT_TRUE(test_write_file(app_path + "directory.txt.zip",
                                test_make_zip({file_member("directory.txt", pattern_bytes(10000))})));
    std::string name;
    EXPECT_EQ(zip_to_file("directory.txt.zip", m_out, &name, 0), 0);
    EXPECT_EQ(name, "directory.txt");
    EXPECT_EQ(test_read_file(m_out + "directory.txt"), pattern_bytes(10000));
    // A missing archive on disk gives k_zip_open, not an errno code.
    EXPECT_EQ(zip_to_file("missing.zip", m_out, nullptr, 0), k_zip_open);
}

// Every archive of the fixture folder, malformed or packed in a way the reader does not unpack, fails
// cleanly with its code, in memory and from disk, and leaves nothing outside the target folder.
TEST_F(zip_unpack, MalformedFixturesFailCleanly)
{
    // written names the one member unpacked before the failure. Only too_many_entries.zip writes
    // one.
    struct fixture_case
    {
        const char* file;
        err_code_t expected;
        const char* written = nullptr; // the member written before the failure, if any
    };
    const fixture_case cases[] = {
        {"empty.zip", k_zip_open},
        {"garbage.zip", k_zip_open},
        {"truncated.zip", k_zip_open},
        {"no_central_end.zip", k_zip_open},
        {"bad_crc_stored.zip", k_zip_crc},
        {"bad_crc_deflated.zip", k_zip_crc},
        {"bad_deflate.zip", k_zlib_data},
        {"huge_size_deflated.zip", k_zip_bad_file},
        {"huge_size_stored.zip", k_zip_bad_file},
        {"short_member.zip", k_zip_short_read},
        {"too_many_entries.zip", k_zip_bad_file, "a.txt"},
        {"dot_dot.zip", k_zip_bad_file},
        {"dot_dot_inside.zip", k_zip_bad_file},
        {"absolute.zip", k_zip_bad_file},
        {"backslash.zip", k_zip_bad_file},
        {"symlink.zip", k_zip_bad_file},
        {"bzip2_member.zip", k_zip_method},
        {"lzma_member.zip", k_zip_method},
        {"encrypted_member.zip", k_zip_encrypted},
    };
    for (const fixture_case& one : cases)
    {
        const std::string path = fixture_dir("zip") + one.file;
        const std::string bytes = test_read_file(path);
        // Only empty.zip may be empty on disk; any other empty read means the fixture is missing.
        ASSERT_TRUE(!bytes.empty() || std::string(one.file) == "empty.zip") << one.file;
        // Each fixture runs twice, from memory and from disk, each time in a fresh parent folder,
        // so the listings are exact.
        for (int from_disk = 0; from_disk < 2; ++from_disk)
        {
            const test_temp_dir parent("fixture");
            const std::string out = parent + "out/";
            ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
            const err_code_t err = from_disk ? zip_to_file(path, out, nullptr, 0) : unpack_bytes(bytes, out);
            EXPECT_EQ(err, one.expected) << one.file << (from_disk ? " from disk" : " in memory");
            const std::vector<std::string> expected_entries =
                one.written ? std::vector<std::string>{one.written} : std::vector<std::string>{};
            EXPECT_EQ(entries(out), expected_entries) << one.file;
            EXPECT_EQ(entries(parent), std::vector<std::string>{"out"}) << one.file;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Packing files

struct read_member
{
    std::string name;
    std::string bytes;
    unz_file_info64 info;
};

// Opens the archive by path with minizip's own file functions and walks every member, reading each
// with a 1 GiB limit. If the open fails, the list stays empty, so the callers' size checks fail
// instead of indexing past the end.
static std::vector<read_member> read_archive(const std::string& path)
{
    std::vector<read_member> members;
    unzFile handle = unzOpen(path.c_str());
    if (handle == nullptr)
        return members;
    for (int more = unzGoToFirstFile(handle); more == UNZ_OK; more = unzGoToNextFile(handle))
    {
        read_member member;
        zip_member described;
        EXPECT_EQ(zip_current_member(handle, described), 0);
        member.name = described.name;
        member.info = described.info;
        std::vector<char> bytes;
        EXPECT_EQ(zip_read_current_member(handle, described, 1u << 30, bytes), 0) << member.name;
        member.bytes.assign(bytes.begin(), bytes.end());
        members.push_back(member);
    }
    unzClose(handle);
    return members;
}

class zip_pack : public zip_unpack
{
};

TEST_F(zip_pack, FilesAndLinksArePackedByTheirNames)
{
    const test_temp_dir src("src");
    ASSERT_TRUE(test_write_file(src + "data.bin", pattern_bytes(70000)));
    // Mode 0751 is not a usual default, so its presence in external_fa and after unpacking shows
    // the mode was carried over.
    ASSERT_EQ(chmod((src + "data.bin").c_str(), 0751), 0);
    ASSERT_EQ(symlink("data.bin", (src + "link").c_str()), 0);
    ASSERT_EQ(mkdir((src + "folder").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(src + "folder/inner.txt", "inner"));

    const std::string zip_path = m_out + "packed.zip";
    // Files are packed under their base names: folder/inner.txt becomes inner.txt.
    EXPECT_EQ(file_to_zip(std::vector<std::string>{src + "data.bin", src + "link", src + "folder/inner.txt"},
                          zip_path),
              0);
    const std::vector<read_member> members = read_archive(zip_path);
    ASSERT_EQ(members.size(), 3u);

    // The packed date is local time with a full year, so it is checked against localtime_r of the
    // file's mtime plus 1900.
    const struct stat data_info = lstat_of(src + "data.bin");
    struct tm local;
    localtime_r(&data_info.st_mtime, &local);
    EXPECT_EQ(members[0].name, "data.bin");
    EXPECT_EQ(members[0].bytes, pattern_bytes(70000));
    EXPECT_EQ(members[0].info.compression_method, static_cast<uLong>(Z_DEFLATED));
    // The upper 16 bits of external_fa hold the file's st_mode.
    EXPECT_EQ(members[0].info.external_fa, static_cast<uLong>(data_info.st_mode) << 16);
    EXPECT_EQ(members[0].info.tmu_date.tm_year, static_cast<uInt>(local.tm_year + 1900));
    EXPECT_EQ(members[0].info.tmu_date.tm_min, static_cast<uInt>(local.tm_min));

    EXPECT_EQ(members[1].name, "link");
    // The link is packed as a stored member whose bytes are its target text, not the data it
    // points to.
    EXPECT_EQ(members[1].bytes, "data.bin");
    EXPECT_EQ(members[1].info.compression_method, 0u);
    EXPECT_EQ(members[1].info.external_fa, 0xA1ED0000u);

    EXPECT_EQ(members[2].name, "inner.txt");
    EXPECT_EQ(members[2].bytes, "inner");

    // Unpacking the same archive into a folder refuses the link after writing the file before it.
    const test_temp_dir out("repacked");
    EXPECT_EQ(zip_to_file(zip_path, out, nullptr, 0), k_zip_bad_file);
    EXPECT_EQ(entries(out), std::vector<std::string>{"data.bin"});
    // The unpacked data.bin keeps 0751 minus the current umask.
    EXPECT_EQ(lstat_of(out + "data.bin").st_mode & 0777, 0751u & ~current_umask());
}

TEST_F(zip_pack, OneFileIsPackedByItsName)
{
    const test_temp_dir src("one");
    ASSERT_TRUE(test_write_file(src + "directory.txt", "I\n1000 version\n"));
    const std::string zip_path = m_out + "directory.txt.zip";
    EXPECT_EQ(file_to_zip(src + "directory.txt", zip_path), 0);
    const std::vector<read_member> members = read_archive(zip_path);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "directory.txt");
    EXPECT_EQ(members[0].bytes, "I\n1000 version\n");
    // The single-file overload also stores the file's mode in the upper 16 bits.
    EXPECT_EQ(members[0].info.external_fa >> 16, static_cast<uLong>(lstat_of(src + "directory.txt").st_mode));
}

TEST_F(zip_pack, AnArchiveThatCannotBeCreatedIsAnError)
{
    const test_temp_dir src("cannot");
    ASSERT_TRUE(test_write_file(src + "a.txt", "a"));
    // The archive's own folder does not exist, so creating the archive fails with k_zip_create.
    EXPECT_EQ(file_to_zip(std::vector<std::string>{src + "a.txt"}, m_out + "missing/x.zip"), k_zip_create);
}

TEST_F(zip_pack, AMissingSourceIsAnAssertion)
{
    const std::string missing = m_out + "missing.txt";
    // A missing source trips an assertion that ends the process with code 1. alerts_to_stderr runs
    // inside the child so the message reaches stderr, where the escaped regex matches it. Both the
    // list and the single-file overloads are checked.
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            file_to_zip(std::vector<std::string>{missing}, m_out + "x.zip");
        },
        testing::ExitedWithCode(1), "!srcFile.exists\\(\\)\\|\\|\\|\\|source_code/core/files/FILE_compress:");
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            file_to_zip(missing, m_out + "y.zip");
        },
        testing::ExitedWithCode(1), "!srcFile.exists\\(\\)");
}

// ---------------------------------------------------------------------------------------------------
// 7z archives

class p7z : public zip_unpack
{
protected:
    // Archives are written into the shared output folder.
    std::string archive_path(const char* name) const { return m_out + name; }
};

TEST_F(p7z, OneFileUnpacksIntoMemory)
{
    const char* sizes_label[] = {"empty", "small", "large"};
    const size_t sizes[] = {0, 100, 3000000};
    // Sizes of 0, 100 and 3000000 bytes, each written as a one-file archive.
    for (int i = 0; i < 3; ++i)
    {
        const std::string path = archive_path("one.7z");
        ASSERT_TRUE(test_write_7z(path, {{"file.bin", pattern_bytes(sizes[i])}}));
        char* begin = nullptr;
        char* end = nullptr;
        EXPECT_EQ(p7z_to_mem(path, begin, end), 0) << sizes_label[i];
        ASSERT_NE(begin, nullptr) << sizes_label[i];
        EXPECT_EQ(std::string(begin, end), pattern_bytes(sizes[i])) << sizes_label[i];
        // The caller owns the buffer p7z_to_mem returns and releases it with free.
        free(begin);
    }
}

TEST_F(p7z, OnlyOneFileArchivesUnpackIntoMemory)
{
    struct failure_case
    {
        const char* label;
        std::string bytes_or_empty; // written as is when not empty
        std::vector<test_archive_member> entries;
        err_code_t expected;
    };
    const failure_case cases[] = {
        {"two files", "", {{"a", "1"}, {"b", "2"}}, k_zip_open},
        {"only a folder", "", {{"dir", "", AE_IFDIR | 0644}}, k_zip_open},
        {"no 7z archive", "PK\x03\x04 this is not 7z", {}, k_zip_open},
    };
    for (const failure_case& one : cases)
    {
        const std::string path = archive_path("fail.7z");
        if (one.bytes_or_empty.empty())
            ASSERT_TRUE(test_write_7z(path, one.entries));
        else
            ASSERT_TRUE(test_write_file(path, one.bytes_or_empty));
        // begin and end start at a non-null value to show a failure resets both to nullptr rather
        // than leaving them as they were.
        char* begin = reinterpret_cast<char*>(1);
        char* end = reinterpret_cast<char*>(1);
        EXPECT_EQ(p7z_to_mem(path, begin, end), one.expected) << one.label;
        EXPECT_EQ(begin, nullptr) << one.label;
        EXPECT_EQ(end, nullptr) << one.label;
    }
    char* begin = nullptr;
    char* end = nullptr;
    // A missing file reports the errno of the open, not k_zip_open.
    EXPECT_EQ(p7z_to_mem(archive_path("missing.7z"), begin, end), k_enoent);
}

TEST_F(p7z, ACorruptFileIsA7zCrcError)
{
    const std::string path = archive_path("corrupt.7z");
    const std::string content = "stored bytes that will be damaged on disk";
    // The member is stored, so its text appears literally in the file and can be found. Flipping
    // bit 0x20 of its fourth byte breaks the checksum without changing the size.
    test_archive_member stored{"a.txt", content};
    stored.stored = true;
    ASSERT_TRUE(test_write_7z(path, {stored}));
    std::string bytes = test_read_file(path);
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] ^= 0x20;
    ASSERT_TRUE(test_write_file(path, bytes));
    char* begin = nullptr;
    char* end = nullptr;
    EXPECT_EQ(p7z_to_mem(path, begin, end), k_7z_crc);
    EXPECT_EQ(begin, nullptr);
    const test_temp_dir out("corrupt");
    // Unpacking into a folder reports the same k_7z_crc as unpacking into memory.
    EXPECT_EQ(p7z_to_file(path, out, nullptr, 0), k_7z_crc);
}

TEST_F(p7z, EveryFileUnpacksIntoTheFolder)
{
    const std::string path = archive_path("many.7z");
    ASSERT_TRUE(test_write_7z(path, {{"sub", "", AE_IFDIR | 0644},
                                     {"a.txt", "alpha"},
                                     {"b.bin", pattern_bytes(200000)},
                                     {"sub/c", "c"}}));
    const test_temp_dir out("many");
    // sub must exist beforehand because folder entries are not created. last receives the full
    // path of the last file written.
    ASSERT_EQ(mkdir((out + "sub").c_str(), 0755), 0) << "folders are not created";
    std::string last;
    EXPECT_EQ(p7z_to_file(path, out, &last, 0), 0);
    EXPECT_EQ(test_read_file(out + "a.txt"), "alpha");
    EXPECT_EQ(test_read_file(out + "b.bin"), pattern_bytes(200000));
    EXPECT_EQ(test_read_file(out + "sub/c"), "c");
    EXPECT_EQ(last, out + "sub/c");

    const test_temp_dir renamed("renamed");
    ASSERT_TRUE(test_write_7z(path, {{"payload.bin", "one file"}}));
    std::string name = "chosen.bin";
    // With flag 1, the one file is written under the given name, and *out_name becomes its full
    // path.
    EXPECT_EQ(p7z_to_file(path, renamed, &name, 1), 0);
    EXPECT_EQ(test_read_file(renamed + "chosen.bin"), "one file");
    EXPECT_EQ(name, renamed + "chosen.bin");
}

TEST_F(p7z, FolderUnpackingRefusesUnsafeEntries)
{
    // A climbing name, an absolute name, a backslash and a link. Each is placed between a safe
    // entry and a later one.
    const test_archive_member unsafe[] = {{"../evil.txt", "x"},
                                          {"/evil.txt", "x"},
                                          {"a\\evil.txt", "x"},
                                          {"link", "../outside", AE_IFLNK | 0644}};
    for (const test_archive_member& entry : unsafe)
    {
        const test_temp_dir parent("unsafe7z");
        const std::string out = parent + "out/";
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        const std::string path = parent + "a.7z";
        ASSERT_TRUE(test_write_7z(path, {{"before.txt", "kept"}, entry, {"after.txt", "never"}}));
        EXPECT_EQ(p7z_to_file(path, out, nullptr, 0), k_7z_archive) << entry.name;
        EXPECT_EQ(entries(out), std::vector<std::string>{"before.txt"}) << entry.name;
        // parent holds out and a.7z, two items, so nothing was written beside them.
        EXPECT_EQ(entries(parent).size(), 2u) << entry.name;
    }
}

TEST_F(p7z, OpenFailuresAndShortWrites)
{
    const test_temp_dir out("fail7z");
    EXPECT_EQ(p7z_to_file(archive_path("missing.7z"), out, nullptr, 0), k_enoent);
    ASSERT_TRUE(test_write_file(archive_path("garbage.7z"), "garbage"));
    EXPECT_EQ(p7z_to_file(archive_path("garbage.7z"), out, nullptr, 0), k_zip_open);
    const std::string path = archive_path("ok.7z");
    ASSERT_TRUE(test_write_7z(path, {{"a.txt", "alpha"}}));
    EXPECT_EQ(p7z_to_file(path, out + "missing/", nullptr, 0), k_enoent);
    // Writes to /dev/full fail with ENOSPC. With flag 1 and the name "full" in "/dev/", the one
    // file is written there.
    if (access("/dev/full", W_OK) == 0)
    {
        // A small file fails when the stream is closed, a large one already while it is written.
        std::string name = "full";
        EXPECT_EQ(p7z_to_file(path, "/dev/", &name, 1), k_enospc);
        ASSERT_TRUE(test_write_7z(path, {{"large.bin", pattern_bytes(300000)}}));
        name = "full";
        EXPECT_EQ(p7z_to_file(path, "/dev/", &name, 1), k_zip_short_write);
    }
}

TEST(p7z_stream, ReadsAndSeeksTheStdioFile)
{
    const test_temp_dir folder("stream");
    const std::string path = folder + "s.bin";
    ASSERT_TRUE(test_write_file(path, "0123456789"));
    // p7z_file_stream wraps a FILE*. count starts at 99 to show each read overwrites it with the
    // number of bytes read. A null count is accepted.
    p7z_file_stream stream{fopen(path.c_str(), "rb")};
    ASSERT_NE(stream.file, nullptr);
    char buffer[16];
    size_t count = 99;
    EXPECT_EQ(SzFileReadImp(&stream, buffer, 4, &count), 0);
    EXPECT_EQ(std::string(buffer, count), "0123");
    EXPECT_EQ(SzFileReadImp(&stream, buffer, 0, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SzFileSeekImp(&stream, 8), 0);
    EXPECT_EQ(SzFileReadImp(&stream, buffer, sizeof buffer, nullptr), 0);
    EXPECT_EQ(SzFileSeekImp(&stream, 7), 0);
    // From position 7 only "789" remains, so a 16-byte read gives three bytes.
    EXPECT_EQ(SzFileReadImp(&stream, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(std::string(buffer, count), "789");
    // A position of 2^63 cannot be reached, and the seek returns an error code instead of 0.
    EXPECT_EQ(SzFileSeekImp(&stream, 1ULL << 63), 0x4005);
    fclose(stream.file);

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    p7z_file_stream piped{fdopen(pipe_ends[0], "rb")};
    // A pipe cannot seek, so the same error code comes back.
    EXPECT_EQ(SzFileSeekImp(&piped, 2), 0x4005) << "a pipe cannot seek";
    fclose(piped.file);
    close(pipe_ends[1]);
}

// ---------------------------------------------------------------------------------------------------
// File signature

TEST(calc_file_md5, SignsTheFileBytes)
{
    const test_temp_dir folder("md5");
    struct md5_case
    {
        std::string bytes;
        const char* signature;
    };
    // Known MD5 digests of the empty text and a common pangram, given as lowercase hex.
    const md5_case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const md5_case& one : cases)
    {
        ASSERT_TRUE(test_write_file(folder + "f", one.bytes));
        std::string out;
        EXPECT_EQ(calc_file_md5(folder + "f", out), 0);
        EXPECT_EQ(out, one.signature);
    }
    const std::string large = pattern_bytes(3000000);
    ASSERT_TRUE(test_write_file(folder + "large", large));
    std::string out;
    EXPECT_EQ(calc_file_md5(folder + "large", out), 0);
    // A 3 MB file must sign the same as md5_it on the same bytes held in memory.
    EXPECT_EQ(out, md5_it(large));

    out = "unchanged";
    // A missing file gives k_file_unreadable and leaves the output string untouched.
    EXPECT_EQ(calc_file_md5(folder + "missing", out), k_file_unreadable);
    EXPECT_EQ(out, "unchanged");
}
