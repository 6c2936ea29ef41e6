#pragma once

#include "core/files/FILE_fd.h"
#include "core/files/UTL_error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <minizip/unzip.h>

// The records that travel through the install and checksum pipelines. Each is a heap object that
// belongs to exactly one holder at a time: the stage that reads one from its input queue frees it within
// the same `process` call, after moving what it keeps into its output record; a record written to a
// queue belongs to whoever reads it. The drivers free the final results. A record is never shared
// between threads; none of them holds a lock.
//
// Files are named by their row: an index into `sim_info.files` (core/installer/UTL_installer_data.h).
//
// Every record carries an `ins_err`, so that a failure anywhere reaches the driver inside the same item:
// a stage never stops on a failure, it records it in its output and passes the item on.

// The step that recorded an error (`ins_err::kind`).
enum ins_err_kind : int32_t
{
    INS_ERR_DISC_READER = 0,
    INS_ERR_NET_READER = 1,
    INS_ERR_DECOMPRESSOR = 2, // archive or signature
    INS_ERR_WRITER = 3        // disk writer or checksum file reader
};

// Category 4, errno 125 (ECANCELED): an item that a cancelled reader passed on without reading it.
static const err_code_t INS_ERR_CANCELLED = 0x4000007D;

// One failure. A new record has code 0 and an empty subject; the other fields mean something only
// while code is not 0.
struct ins_err
{
    err_code_t code = 0;
    std::string subject; // the address or disc path read, the target path written, or "<path>-<signature>"
    int32_t kind = 0;    // ins_err_kind
    const char* source_file = nullptr; // a literal: the records are freed long after the code ran
    int32_t line = 0;

    bool failed() const { return code != 0; }

    // Fills every field at once, so that no stale subject or location survives from an earlier error.
    void set(err_code_t new_code, const std::string& new_subject, int32_t new_kind, const char* file,
             int32_t at_line);
};

// Records the failure with the caller's source location.
#define INS_ERR_SET(err, code, subject, kind) (err).set((code), (subject), (kind), __FILE__, __LINE__)

// An install request; made by the install driver, consumed and freed by a reader stage.
struct ins_req_file
{
    std::vector<int32_t> rows; // one row per payload, or every row of a folder archive
    std::string url;           // a path below the server's base address, a whole "http..." address, or a
                               // full path on the disc
    ins_err err;               // made with code 0 by the driver
    // The manifest's download size in kilobytes of the whole payload, when it holds more than the rows
    // asked for: a folder archive holds every file of its folder, also those the run does not fetch
    // (files for other systems, files already in place). 0: the rows' own sizes are the payload's.
    double payload_kb = 0;
};

// One payload as read; made by a reader, consumed and freed by the decompressor.
struct ins_encoded_file
{
    std::vector<int32_t> rows;
    std::vector<char> data; // the zip archive, or the file itself for payload kind 0; empty after a failure
    // A payload too large to hold in memory is in this file instead (`data` then stays empty): a file that
    // the network reader received it into, or the payload file on the disc; read by position, never
    // written. Holds none after a failure.
    FILE_fd file;
    uint64_t file_size = 0; // the payload's byte count in `file`
    std::string url;        // what was read; set only when the read succeeded
    ins_err err;            // the reader's error, or the request's own error passed on

    ins_encoded_file() = default;
    // Takes the request's rows (the request's vector is left empty) and a copy of its error; the
    // reader then fills in the payload or its own error.
    explicit ins_encoded_file(ins_req_file& request);
};

// A file that the decompressor wrote straight to a new temporary file in its target folder (a file too
// large to hold in memory), with its permission bits and time already set; the disk writer renames it over
// the target. Freeing the record before that removes the temporary.
struct ins_written_file
{
    FILE_fd folder;                         // the target's folder, reached below the installation folder
    std::unique_ptr<FILE_replacement> file; // the temporary in `folder`, for the target's name
    std::string signature;                  // the MD5 signature text of the bytes written
};

// One file to write, inside an ins_decoded_file. A value: copies are deep, but for `written`, which copies
// share.
struct one_decoded_file
{
    int32_t row = 0;
    std::vector<char> data; // contents, or a symbolic link's target text; empty after a failure
    tm_unz date{};          // tm_mon 0-11, tm_year the full year (2014, not 114)
    uint16_t mode = 0;      // file type bits (0xA000 for a link) and permission bits
    ins_err err;            // this file's own error (a signature mismatch)
    // Set when the contents went straight to disk instead of into `data` (which then stays empty); null
    // after a failure.
    std::shared_ptr<ins_written_file> written;
};

// The unpacked contents of one payload; made by the decompressor, consumed and freed by the disk writer.
struct ins_decoded_file
{
    std::vector<int32_t> rows;
    std::vector<one_decoded_file> files; // archive order
    ins_err err; // the encoded file's error, or the error met while opening or reading the archive

    ins_decoded_file() = default;
    // Copies the encoded file's rows and error; `files` starts empty.
    explicit ins_decoded_file(const ins_encoded_file& encoded);
};

struct one_file_result
{
    int32_t row = 0;
    ins_err err; // the entry's own error, or the error of writing it
};

// The outcome of one request; made by the disk writer, consumed and freed by the install driver.
struct ins_file_result
{
    std::vector<one_file_result> results; // one per entry of the decoded file, same order
    ins_err err;
    std::vector<int32_t> rows; // every row the request asked for, whether or not an entry came back

    ins_file_result() = default;
    // Copies the decoded file's error and rows; `results` starts empty.
    explicit ins_file_result(const ins_decoded_file& decoded);
};

// One file to check; made by the checksum driver, consumed and freed by the checksum reader.
struct ins_checksum_req
{
    int32_t row = 0;
    int32_t exists_only = 0; // 1: only test that the file exists; 0: read it for its signature
};

// Memory of `bytes` bytes for ins_uninit_allocator, freed only by ins_bytes_free with the same count.
// A large block is mapped on its own and offered to the system for huge pages, so that filling a
// multi-megabyte buffer the first time costs a few page faults rather than one per small page. Throws
// std::bad_alloc when there is no memory. Any thread.
void* ins_bytes_allocate(size_t bytes);
void ins_bytes_free(void* block, size_t bytes);

// The memory that ins_bytes_allocate really sets aside for `bytes`: a large block is rounded up to whole
// huge pages. A buffer that reserves this much uses all of its block.
size_t ins_bytes_block_size(size_t bytes);

// An allocator whose elements start uninitialised when a vector grows (resize without a value): for
// bytes that a reader overwrites at once, so that growing a buffer costs no zero-filling.
template <typename T> struct ins_uninit_allocator
{
    using value_type = T;

    ins_uninit_allocator() = default;
    template <typename U> ins_uninit_allocator(const ins_uninit_allocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(ins_bytes_allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { ins_bytes_free(block, count * sizeof(T)); }

    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Args> void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const ins_uninit_allocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const ins_uninit_allocator<U>&) const noexcept { return false; }
};

// Bytes read from disk: resize() leaves new bytes uninitialised.
using ins_bytes = std::vector<char, ins_uninit_allocator<char>>;

// Made by the checksum reader, consumed and freed by the checksum calculator.
struct ins_checksum_data
{
    int32_t row = 0;
    int32_t exists_only = 0;
    int32_t present = 0; // 1 when found (and read, unless exists_only); 0 when missing
    ins_bytes data;      // contents or link target; empty when exists_only, missing or failed
    std::string sig;     // the MD5 text of a file hashed as it was read (a large file); empty otherwise
    ins_err err;

    ins_checksum_data() = default;
    // Copies the request's row and exists_only; nothing is present yet.
    explicit ins_checksum_data(const ins_checksum_req& request);
};

// Made by the checksum calculator, consumed and freed by the checksum driver.
struct ins_checksum_result
{
    int32_t row = 0;
    ins_err err;

    ins_checksum_result() = default;
    // Copies the data's row and error.
    explicit ins_checksum_result(const ins_checksum_data& data);
};

// Logs what was received when an archive could not be unpacked, at level 3 with tag "INS":
// "<url>: Original DL blob size: <size>", then, for a non-empty payload, "Raw file checksum: <md5>".
// Any thread.
void log_raw_zip_err(const std::string& url, const std::vector<char>& data);

// log_raw_zip_err of a payload in memory or in a file (ins_encoded_file::file, read by position).
void log_raw_payload_err(const std::string& url, const ins_encoded_file& encoded);
