#pragma once

#include "core/files/UTL_error.h"

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// Zip archives held in memory, unpacking archives into a folder, packing files into a zip, the 7z helpers
// and the MD5 signature of a file.
//
// Threads: every routine is self-contained (it opens, works and closes within the call) and may run on
// any thread. The only state kept is the calling thread's last failure location, which feeds log lines.
// Everything here blocks on the disk when it touches files. Log lines go straight into the log file
// stream under the log lock (core/files/xmap.h, xmap_xer_write).
//
// Member names that would leave the target folder are refused whatever the archive says: a name with a
// ".." component, a leading "/" or a backslash. Unpacking into a folder never creates symbolic links, and
// permission bits from an archive pass through the process umask.

// The archive bytes that minizip reads, through its 64-bit file functions: bytes held in memory
// (zip_mem_file) or a file read by position (zip_fd_file). The record starts with minizip's function
// table, so its address goes to unzOpen2_64 as the table; opaque points back at the record. The bytes and
// the descriptor are not owned: they, and the record itself, must outlive every use of an archive opened
// over it. One record serves one archive handle on one thread at a time (the read position is not
// guarded); read_at keeps no state.
struct zip_source : zlib_filefunc64_def
{
    const char* data;  // the archive bytes in memory; null for a file
    int fd;            // the file's descriptor; -1 for bytes in memory
    uint64_t size;     // byte count of the archive
    uint64_t position; // read position, 0 at first

    zip_source(const zip_source&) = delete; // opaque must keep pointing at the record itself
    zip_source& operator=(const zip_source&) = delete;

    // Copies the `count` bytes at `offset` into `out`; false when the archive ends before them or the file
    // cannot be read.
    bool read_at(uint64_t offset, void* out, size_t count) const;

    // Returns opaque; the name and mode are ignored.
    static voidpf open_file_func(voidpf opaque, const void* name, int mode);
    // Copies min(len, size - position) bytes and advances by that count; 0 at or past the end (and for a
    // file that cannot be read).
    static uLong read_file_func(voidpf opaque, voidpf stream, void* buf, uLong len);
    // Writes nothing: 0.
    static uLong write_file_func(voidpf opaque, voidpf stream, const void* buf, uLong len);
    static ZPOS64_T tell_file_func(voidpf opaque, voidpf stream);
    // Origin 0: position = offset; 1: position += offset; 2: position = size + offset; others leave it.
    // Always 0; a later read past the end gives 0 bytes.
    static long seek_file_func(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int close_file_func(voidpf opaque, voidpf stream);
    static int error_file_func(voidpf opaque, voidpf stream);

protected:
    zip_source(const char* in_data, int in_fd, uint64_t in_size);
};

// An archive held in memory.
struct zip_mem_file : zip_source
{
    zip_mem_file(const void* in_data, uint64_t in_size);
};

// An archive in an open file of `in_size` bytes, read with pread (the descriptor's position is not used).
struct zip_fd_file : zip_source
{
    zip_fd_file(int in_fd, uint64_t in_size);
};

// One member as the archive's central directory describes it, through minizip's 64-bit interface. The
// minizip of this system leaves a field that the zip64 extra field carries at 0xFFFFFFFF, so such fields
// are completed here from that extra field: both sizes, and the offset of the member's local header.
struct zip_member
{
    unz_file_info64 info{};
    std::string name;
    bool header_in_zip64 = false; // the local header's offset came from the zip64 extra field
    uint64_t header_offset = 0;   // that offset (minizip cannot seek there itself)
};

// Reads the current member of `archive` into `out`. Returns 0, or the zip-category code of minizip's
// result.
err_code_t zip_current_member(unzFile archive, zip_member& out);

// Reads the current member of `archive` (described by `member`) whole into `out`, resized to the member's
// uncompressed size, and checks its CRC. The member is opened and closed here. Only stored and deflated
// members without encryption are unpacked; they are read by position from `source` (so zip64 members of
// any size), deflated bytes inflated where they lie when the archive is in memory. A member whose
// compressed size exceeds the archive, or whose uncompressed size exceeds what its compressed bytes could
// inflate to, is refused before anything is allocated. Returns 0; own-category 20018 for an encrypted
// member and 20017 for one packed with another method (bzip2, LZMA ...), before any of its bytes is read;
// a zip-category code of minizip's (or zlib's) result, such as -105 for a CRC mismatch or -3 for corrupt
// deflated data; zip-category 20002 when the member holds fewer bytes than announced; zip-category -103
// (bad zip file) for a refused size; errno-category ENOMEM when the buffer cannot be had. On failure `out`
// is emptied and its memory released.
err_code_t zip_read_current_member(unzFile archive, const zip_member& member, const zip_source& source,
                                   std::vector<char>& out);

// The same for an archive that minizip opened itself (unzOpen64 of a path), `archive_size` bytes long:
// every byte comes through minizip's reads, and a member whose local header only the zip64 extra field
// locates cannot be read (bad zip file).
err_code_t zip_read_current_member(unzFile archive, const zip_member& member, uint64_t archive_size,
                                   std::vector<char>& out);

// Whether `code` is a refusal of a member that is packed in a way this reader does not unpack (encrypted,
// or another method): the archive may well be intact, and reading it again gives the same refusal.
bool zip_member_unsupported(err_code_t code);

// Where zip_stream_current_member puts a member's bytes, piece by piece in order (each piece at most
// 1 MiB). take returns 0 to go on, or a code that ends the read with that code.
class zip_member_sink
{
public:
    virtual err_code_t take(const char* bytes, size_t count) = 0;

protected:
    ~zip_member_sink() = default;
};

// Reads the current member like zip_read_current_member, with the same checks and results, but hands
// its bytes to `sink` as they are unpacked instead of holding them: memory stays at a few megabytes
// whatever the member's size. Bytes handed over before a failure stay handed over; the sink must drop
// them when the result is not 0. A code that the sink returned is returned as it is.
err_code_t zip_stream_current_member(unzFile archive, const zip_member& member, const zip_source& source,
                                     zip_member_sink& sink);

// The conversions between a member's date (local time, as zip keeps it) and an instant. Every conversion
// of the program between the two goes through these, which take one process-wide lock around the C
// library's time-zone state; any thread, blocking only while another thread converts.

// The instant of a member's date, read as local time: today's local time with every field replaced by the
// date's, the daylight-saving flag left to the system. -1 when the date cannot be represented.
time_t zip_date_to_time(const tm_unz& date);

// The local date of `when` as a member's date (full year, month 0 to 11).
tm_unz zip_date_of_time(time_t when);

// Unpacks the archive held in [data, data + size) into out_dir (ending in "/"), in archive order.
// Folder entries are created one level each (entries named "__MACOSX" are skipped); each file is
// written whole, replacing an existing file, with the member's permission bits (less the umask) and
// date when the member carries Unix attributes. out_name, when not null, receives the first member's
// name; flag non-zero writes the first member under out_dir + *out_name instead (for one-member
// archives; out_name required then). A refused member (see above), a link member or any failure ends the
// unpacking: members before it stay written. Returns 0, zip-category 20001 when the archive cannot be
// opened, a zip-category code of minizip's result, zip-category -103 for a refused member, own-category
// 20017 or 20018 for a member packed another way (zip_read_current_member), the code of a failed folder
// creation (not an existing folder) or an errno-category code of a failed write. Failures are logged.
err_code_t mem_to_file(const void* data, unsigned long size, const std::string& out_dir,
                       std::string* out_name, int flag);

// As mem_to_file for the archive file at zip_path (made full with set_path_to_full).
err_code_t zip_to_file(const std::string& zip_path, const std::string& out_dir, std::string* out_name,
                       int flag);

// The routine behind both: the archive is the file at *zip_path when zip_path is not null, otherwise the
// bytes [data, data + size).
err_code_t zip_to_file_common(const std::string* zip_path, const void* data, unsigned long size,
                              const std::string& out_dir, std::string* out_name, int flag);

// Creates zip_path holding each file under its file name only (the text after the last "/"), in order.
// A symbolic link is stored as a link (its target as content, stored without compression); other files
// are deflated and carry their mode and modification time. Returns 0, or own-category 20003 when the
// archive cannot be created. A source that cannot be read and any failure of minizip while writing are
// programming errors: fatal assertion alerts.
err_code_t file_to_zip(const std::vector<std::string>& files, const std::string& zip_path);

// Creates zip_path holding the one file under its file name only. Returns 0, or the zip-category code of
// a failed close of the archive (after an assertion alert). A missing source, an archive that cannot be
// created and a failing member write are fatal assertion alerts.
err_code_t file_to_zip(const std::string& file, const std::string& zip_path);

// Unpacks the single file of the 7z archive at path into a new buffer [begin, end); the caller frees
// begin with free (begin is never null on success, even for an empty file). begin and end stay null on
// failure. Returns 0; an errno-category code when the archive cannot be opened; zip-category 20001 when
// it is no 7z archive or does not hold exactly one file; a 7-Zip-category code when unpacking fails
// (1 data error, 3 CRC error, 0x7000E out of memory). The buffer grows with the data actually unpacked,
// so a size claimed by the archive is never allocated up front.
err_code_t p7z_to_mem(const std::string& path, char*& begin, char*& end);

// Unpacks every file of the 7z archive at path into out_dir (ending in "/"; no folders are created;
// folder entries are skipped). Each file goes to out_dir + its name, or to out_dir + *out_name when flag
// is set (out_name required then); *out_name, when given, receives each output path in turn. Returns 0;
// an errno-category code when the archive or an output file cannot be opened or closed; zip-category
// 20001 when it is no 7z archive; zip-category 20004 for a short write; a 7-Zip-category code when
// unpacking fails, or 6 (archive error) for a refused name or an entry that is neither file nor folder.
// Files before a failing one stay written.
err_code_t p7z_to_file(const std::string& path, const std::string& out_dir, std::string* out_name, int flag);

// The input stream of the 7z helpers: a stdio file.
struct p7z_file_stream
{
    FILE* file;
};

// Reads up to `size` bytes of the stream's file into buf (nothing when size is 0) and stores the count
// through processed when it is not null. Always 0.
int SzFileReadImp(void* stream, void* buf, size_t size, size_t* processed);

// Moves the stream's file to pos bytes from its start: 0, or 16389 (0x4005) on failure.
int SzFileSeekImp(void* stream, unsigned long long pos);

// The MD5 signature (32 lowercase hexadecimal characters) of the file's bytes into out. Returns 0, or
// own-category 20006 when the file cannot be read (out unchanged then).
err_code_t calc_file_md5(const std::string& path, std::string& out);
