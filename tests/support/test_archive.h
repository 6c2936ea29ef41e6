#pragma once

#include "tests/support/test_support.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Zip and 7z archives written by the tests, in memory or to a file: members with Unix modes (links
// included), dates, folders and, for zip, stored or deflated data and forged sizes and checksums. Test
// thread; a failure is reported through GoogleTest as well as by the result.

// One member of an archive.
struct test_archive_member
{
    std::string name;               // as stored; a folder's name ends in "/"
    std::string data;               // contents, or a link's target
    uint32_t mode = S_IFREG | 0644; // st_mode: zip keeps it in the upper half of the external attributes
    uint32_t dos_attributes = 0;    // zip: the lower half of the external attributes
    time_t mtime = TEST_FILE_TIME;  // stored as the local date
    bool stored = false;            // the data is not compressed (7z: only when every member is stored)
    int64_t claimed_size = -1;      // zip: the size the archive announces; -1 for the true one
    int64_t claimed_crc = -1;       // zip: the CRC the archive announces; -1 for the true one
    bool zip64 = false;             // zip: both sizes and the local header's offset are given in the zip64
                                    // extra field whatever their size (the 32-bit fields read 0xFFFFFFFF)
};

// A folder member "name" (ending in "/") with mode 0755.
test_archive_member test_folder_member(const std::string& name);

// A zip archive of the members in their order. Each member is written raw, so that every field the
// archive announces is exactly the member's; the zip64 extensions are used for a member of 4 GiB or
// more and for members marked zip64 (the archive then also ends in the zip64 end records). Members with a
// mode are marked as made on Unix. False when the archive cannot be written.
bool test_write_zip(const std::string& path, const std::vector<test_archive_member>& members);
// The same archive as bytes; empty on failure.
std::string test_make_zip(const std::vector<test_archive_member>& members);

// A 7z archive of the members in their order, compressed as a whole unless every member is marked stored;
// a link's data is its target. The zip-only fields are ignored. False when the archive cannot be written.
bool test_write_7z(const std::string& path, const std::vector<test_archive_member>& members);
// The same archive as bytes; empty on failure.
std::string test_make_7z(const std::vector<test_archive_member>& members);
