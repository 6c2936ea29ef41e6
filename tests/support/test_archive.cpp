/*
 * Builds zip and 7z archives for tests from lists of test_archive_member. Zip archives normally go
 * through minizip in raw mode: each member's data is deflated here and handed over already packed,
 * then closed with a size and CRC that are either claimed or computed, so forged values reach the
 * headers unchanged. When any member is marked zip64, the whole archive is instead laid out byte
 * by byte: local headers and data first, the central directory gathered alongside, then the zip64
 * end record, its locator and the classic end record. 7z archives go through libarchive's writer.
 * Failures are reported to GoogleTest and also returned.
 */
#include "tests/support/test_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>

// A folder carries no data, so it is marked stored; mtime and the zip-only fields keep their
// defaults.
test_archive_member test_folder_member(const std::string& name)
{
    test_archive_member member;
    member.name = name;
    member.mode = S_IFDIR | 0755;
    member.stored = true;
    return member;
}

// zlib takes at most 4 GiB - 1 per call.
static const size_t ZLIB_CHUNK = size_t{1} << 30;

// Raw deflate, with negative window bits so there is no zlib header or trailer, as zip method 8
// expects. Input is fed in pieces of at most ZLIB_CHUNK because avail_in is a uInt. The last piece
// is flagged Z_FINISH, and an empty string finishes on the first pass. The inner loop drains
// output 64 KiB at a time until deflate leaves room in the buffer, which means nothing more is
// pending for this input.
static std::string deflate_raw(const std::string& bytes)
{
    z_stream stream = {};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    std::string out;
    char buffer[65536];
    size_t at = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH)
    {
        // For a 3 GiB string the passes take 1 GiB each, and only the third sets Z_FINISH, which
        // ends the outer loop.
        const size_t count = std::min(bytes.size() - at, ZLIB_CHUNK);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        stream.avail_in = static_cast<uInt>(count);
        at += count;
        flush = at == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        do
        {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// crc32(0, nullptr, 0) yields the initial value, which an empty string returns unchanged; longer
// input is fed in ZLIB_CHUNK pieces because the length parameter is a uInt.
static uLong crc_of(const std::string& bytes)
{
    uLong crc = crc32(0, nullptr, 0);
    for (size_t at = 0; at < bytes.size(); at += ZLIB_CHUNK)
    {
        const size_t count = std::min(bytes.size() - at, ZLIB_CHUNK);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(count));
    }
    return crc;
}

// Uses local time; tm_mon stays 0-based and tm_year becomes the full year, the form minizip's
// tm_zip holds.
static tm_zip zip_date_of(time_t when)
{
    tm local{};
    localtime_r(&when, &local);
    tm_zip date{};
    date.tm_sec = static_cast<uInt>(local.tm_sec);
    date.tm_min = static_cast<uInt>(local.tm_min);
    date.tm_hour = static_cast<uInt>(local.tm_hour);
    date.tm_mday = static_cast<uInt>(local.tm_mday);
    date.tm_mon = static_cast<uInt>(local.tm_mon);
    date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return date;
}

// The 1 after the compression level opens the member raw, so minizip stores the given bytes
// without compressing or measuring them. The data is therefore deflated here first, and
// zipCloseFileInZipRaw64 supplies the uncompressed size and CRC written to the headers, which is
// what lets claimed_size and claimed_crc forge them. External attributes hold the mode in the
// upper 16 bits and dos_attributes in the lower.
static bool add_zip_member(zipFile zip, const test_archive_member& member)
{
    zip_fileinfo info{};
    info.tmz_date = zip_date_of(member.mtime);
    info.external_fa = static_cast<uLong>(member.mode) << 16 | member.dos_attributes;
    const int method = member.stored ? 0 : Z_DEFLATED;
    // Upper byte 3 marks Unix and lower byte 20 is version 2.0, so mode 0100644 gives 0x0314;
    // without a mode the field stays 0.
    const uLong made_by = member.mode != 0 ? (3u << 8 | 20) : 0; // Unix; MS-DOS when there is no mode
    // 0xFFFFFFFF is itself the zip64 marker in a 32-bit field, so a size equal to it already needs
    // zip64; the test uses the uncompressed size.
    const int zip64 = member.data.size() >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip4_64(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, made_by, 0, zip64) != ZIP_OK)
        return false;
    const std::string packed = member.stored ? member.data : deflate_raw(member.data);
    bool ok = true;
    // Written in ZLIB_CHUNK pieces because the length is an unsigned; the loop stops at the first
    // failed write, but the member is still closed below.
    for (size_t at = 0; ok && at < packed.size(); at += ZLIB_CHUNK)
    {
        const size_t count = std::min(packed.size() - at, ZLIB_CHUNK);
        ok = zipWriteInFileInZip(zip, packed.data() + at, static_cast<unsigned>(count)) == ZIP_OK;
    }
    // A claimed value of 0 or more replaces the true one; without a claim the CRC is computed over
    // the uncompressed data.
    const ZPOS64_T size = member.claimed_size >= 0 ? static_cast<ZPOS64_T>(member.claimed_size)
                                                   : static_cast<ZPOS64_T>(member.data.size());
    const uLong crc = member.claimed_crc >= 0 ? static_cast<uLong>(member.claimed_crc) : crc_of(member.data);
    // Closing runs even after a failed write, and the result needs both steps to succeed.
    return zipCloseFileInZipRaw64(zip, size, crc) == ZIP_OK && ok;
}

// ---- zip64 fields forced: the archive is laid out here, byte by byte --------------------------------

static void put_le(std::string& out, uint64_t value, int bytes)
{
    // Lowest byte first, and bytes above `bytes` are dropped: 0x04034b50 with 4 bytes appends 50
    // 4b 03 04.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// MS-DOS packing. The upper half is the date: years since 1980 in bits 9–15, month 1–12 in bits
// 5–8, day in bits 0–4. The lower half is the time, with seconds halved, so 13:45:30 gives 13<<11
// | 45<<5 | 15 = 28079.
static uint32_t dos_date_time(time_t when)
{
    tm local{};
    localtime_r(&when, &local);
    const uint32_t date =
        static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

namespace
{
// What the local header and the central record of one member share.
struct zip64_record
{
    uint16_t method = 0;
    uint32_t dos_time = 0;
    uint32_t crc = 0;
    // Bytes actually stored after the local header, while size is the announced uncompressed size,
    // which may be claimed.
    uint64_t packed = 0;
    uint64_t size = 0;
    // Offset of the member's local header from the archive start, which the central record must
    // point to.
    uint64_t offset = 0;
};
} // namespace

// The fields from "version needed" to the name length, as both headers have them.
static void put_common_fields(std::string& out, const zip64_record& record, bool zip64, size_t name_length,
                              size_t extra_length)
{
    // 45 is the zip64 level and 20 the plain one.
    put_le(out, zip64 ? 45 : 20, 2); // version needed
    put_le(out, 0, 2);               // flags
    put_le(out, record.method, 2);
    put_le(out, record.dos_time, 4);
    put_le(out, record.crc, 4);
    // With zip64 both 32-bit size fields read 0xFFFFFFFF, so the real values come from the extra
    // field.
    put_le(out, zip64 ? 0xFFFFFFFFu : record.packed, 4);
    put_le(out, zip64 ? 0xFFFFFFFFu : record.size, 4);
    put_le(out, name_length, 2);
    put_le(out, extra_length, 2);
}

// Extra field id 1, holding the uncompressed size, then the packed size, then the local header
// offset when with_offset is set; the data length is 16 or 24 to match. The local header omits the
// offset, while the central record includes it to match its 0xFFFFFFFF offset field.
static std::string zip64_field(const zip64_record& record, bool with_offset)
{
    std::string field;
    put_le(field, 0x0001, 2);
    put_le(field, with_offset ? 24 : 16, 2);
    put_le(field, record.size, 8);
    put_le(field, record.packed, 8);
    if (with_offset)
        put_le(field, record.offset, 8);
    return field;
}

// Fixed part of 46 bytes (signature, made-by, the shared fields, comment, disk, attributes and
// offset), followed by the name and the extra field.
static std::string central_record(const test_archive_member& member, const zip64_record& record)
{
    const std::string extra = member.zip64 ? zip64_field(record, true) : std::string();
    std::string out;
    put_le(out, 0x02014b50, 4);
    put_le(out, member.mode != 0 ? (3u << 8 | 45) : 45, 2); // made by: Unix, or MS-DOS without a mode
    put_common_fields(out, record, member.zip64, member.name.size(), extra.size());
    put_le(out, 0, 2); // comment length
    put_le(out, 0, 2); // disk
    put_le(out, 0, 2); // internal attributes
    put_le(out, static_cast<uint64_t>(member.mode) << 16 | member.dos_attributes, 4);
    put_le(out, member.zip64 ? 0xFFFFFFFFu : record.offset, 4);
    return out + member.name + extra;
}

// zip64_end_at is taken before anything is appended, so the locator points at the record's own
// signature.
static void put_end_records(std::string& out, size_t count, uint64_t directory_at, uint64_t directory_size)
{
    const uint64_t zip64_end_at = out.size();
    put_le(out, 0x06064b50, 4);
    // The 44 counts the bytes after this field: two versions (2+2), two disk numbers (4+4) and
    // four 8-byte values.
    put_le(out, 44, 8); // size of the rest of this record
    put_le(out, 45, 2);
    put_le(out, 45, 2);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    put_le(out, count, 8);
    put_le(out, count, 8);
    put_le(out, directory_size, 8);
    put_le(out, directory_at, 8);
    put_le(out, 0x07064b50, 4); // the locator of the record above
    put_le(out, 0, 4);
    put_le(out, zip64_end_at, 8);
    put_le(out, 1, 4);
    // The classic end record's counts and directory fields are all ones, which sends readers to
    // the zip64 values through the locator.
    put_le(out, 0x06054b50, 4);
    put_le(out, 0, 4);
    put_le(out, 0xFFFF, 2);
    put_le(out, 0xFFFF, 2);
    put_le(out, 0xFFFFFFFFu, 4);
    put_le(out, 0xFFFFFFFFu, 4);
    put_le(out, 0, 2);
}

// Each member's local header, name, extra field and packed data are appended in order while its
// central record is built into `directory`. The directory follows the last member and the end
// records point back to it. Members not marked zip64 get ordinary 32-bit fields and no extra field
// here, but the zip64 end records are still written.
static std::string zip_with_zip64_fields(const std::vector<test_archive_member>& members)
{
    std::string out;
    std::string directory;
    for (const test_archive_member& member : members)
    {
        const std::string packed = member.stored ? member.data : deflate_raw(member.data);
        zip64_record record;
        record.method = member.stored ? 0 : Z_DEFLATED;
        record.dos_time = dos_date_time(member.mtime);
        // Narrowed to 32 bits, so a claimed CRC keeps only its low half.
        record.crc =
            static_cast<uint32_t>(member.claimed_crc >= 0 ? member.claimed_crc : crc_of(member.data));
        record.packed = packed.size();
        record.size =
            member.claimed_size >= 0 ? static_cast<uint64_t>(member.claimed_size) : member.data.size();
        // Taken before the header is appended, so it is the header's own offset.
        record.offset = out.size();
        const std::string extra = member.zip64 ? zip64_field(record, false) : std::string();
        put_le(out, 0x04034b50, 4);
        put_common_fields(out, record, member.zip64, member.name.size(), extra.size());
        out += member.name + extra + packed;
        directory += central_record(member, record);
    }
    const uint64_t directory_at = out.size();
    out += directory;
    put_end_records(out, members.size(), directory_at, directory.size());
    return out;
}

bool test_write_zip(const std::string& path, const std::vector<test_archive_member>& members)
{
    // A single zip64 member sends the whole archive down the hand-built path.
    if (std::any_of(members.begin(), members.end(), [](const test_archive_member& m) { return m.zip64; }))
    {
        const bool written = test_write_file(path, zip_with_zip64_fields(members));
        EXPECT_TRUE(written) << "cannot write the zip archive " << path;
        return written;
    }
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
    {
        ADD_FAILURE() << "cannot create the zip archive " << path;
        return false;
    }
    bool ok = true;
    // Every member is attempted even after a failure, so that each failure is reported.
    for (const test_archive_member& member : members)
    {
        const bool added = add_zip_member(zip, member);
        EXPECT_TRUE(added) << "cannot add " << member.name << " to " << path;
        ok = ok && added;
    }
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    EXPECT_TRUE(closed) << "cannot close the zip archive " << path;
    return ok && closed;
}

// Writes into a temporary folder and reads the file back; an empty string means writing failed.
std::string test_make_zip(const std::vector<test_archive_member>& members)
{
    const test_temp_dir folder("zip");
    const std::string path = folder + "archive.zip";
    return test_write_zip(path, members) ? test_read_file(path) : std::string();
}

// libarchive may give no message, so a fixed text keeps the stream output valid.
static const char* error_text(archive* handle)
{
    const char* text = archive_error_string(handle);
    return text != nullptr ? text : "no details";
}

// Only regular files carry data. A link's data becomes its target with size 0, and folders also
// get size 0. The header goes first and the data after it; an empty regular file skips the data
// call. The entry is freed on every path.
static bool add_7z_entry(archive* writer, const test_archive_member& member)
{
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_mode(entry, member.mode);
    archive_entry_set_mtime(entry, member.mtime, 0);
    const bool link = S_ISLNK(member.mode);
    const bool has_data = S_ISREG(member.mode);
    if (link)
        archive_entry_set_symlink(entry, member.data.c_str());
    archive_entry_set_size(entry, has_data ? static_cast<la_int64_t>(member.data.size()) : 0);
    bool ok = archive_write_header(writer, entry) == ARCHIVE_OK;
    if (ok && has_data && !member.data.empty())
        ok = archive_write_data(writer, member.data.data(), member.data.size()) ==
             static_cast<la_ssize_t>(member.data.size());
    archive_entry_free(entry);
    return ok;
}

bool test_write_7z(const std::string& path, const std::vector<test_archive_member>& members)
{
    archive* writer = archive_write_new();
    archive_write_set_format_7zip(writer);
    // "store" is set only for a non-empty list in which every member is stored; otherwise
    // libarchive's default 7z compression applies.
    const bool stored =
        !members.empty() &&
        std::all_of(members.begin(), members.end(), [](const test_archive_member& m) { return m.stored; });
    if (stored)
        archive_write_set_format_option(writer, "7zip", "compression", "store");
    bool ok = archive_write_open_filename(writer, path.c_str()) == ARCHIVE_OK;
    EXPECT_TRUE(ok) << "cannot create the 7z archive " << path << ": " << error_text(writer);
    // The loop stops at the first failed member, but closing and freeing the writer still run.
    for (size_t i = 0; ok && i < members.size(); ++i)
    {
        ok = add_7z_entry(writer, members[i]);
        EXPECT_TRUE(ok) << "cannot add " << members[i].name << " to " << path << ": " << error_text(writer);
    }
    const bool closed = archive_write_close(writer) == ARCHIVE_OK;
    EXPECT_TRUE(closed) << "cannot close the 7z archive " << path;
    archive_write_free(writer);
    return ok && closed;
}

std::string test_make_7z(const std::vector<test_archive_member>& members)
{
    const test_temp_dir folder("7z");
    const std::string path = folder + "archive.7z";
    return test_write_7z(path, members) ? test_read_file(path) : std::string();
}
