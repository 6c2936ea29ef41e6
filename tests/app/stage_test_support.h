#pragma once

// Helpers of the pipeline stage tests: process set-up, manifest rows, queues, and archives built in memory.

#include "core/files/UTL_md5.h"
#include "core/installer/UTL_fifo.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_records.h"
#include "core/installer/ins_timing.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_runloop.h"
#include "tests/support/test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// libcurl, the HTTP layer, the log and the main-thread run loop, once per test program. Each test file
// registers it with testing::AddGlobalTestEnvironment.
class stage_environment : public testing::Environment
{
public:
    void SetUp() override
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_http_init();
        nimbrel_log_start();
        UTL_runloop_init();
    }
    void TearDown() override
    {
        UTL_runloop_drain();
        UTL_runloop_shutdown();
        nimbrel_log_stop();
        curl_global_cleanup();
    }
};

// The longest a test waits for an item that should come.
static const int STAGE_WAIT_MS = 20000;

inline std::vector<char> bytes_of(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

inline std::string text_of(const std::vector<char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Appends a row to sim_info and returns its index.
inline int32_t add_row(const std::string& path, int32_t kind, const std::string& contents,
                       float download_kb = 0, float installed_kb = -1)
{
    file_history_struct file;
    file_version_struct version;
    version.path = path;
    version.payload_kind = kind;
    version.sig_want = md5_it(contents);
    version.download_size = download_kb;
    version.installed_size = installed_kb >= 0 ? installed_kb : static_cast<float>(contents.size()) / 1000.0f;
    file.versions.push_back(version);
    sim_info.files.push_back(file);
    return static_cast<int32_t>(sim_info.files.size() - 1);
}

// Takes the next item of a queue, waiting up to STAGE_WAIT_MS; null (and a failure) when none came.
template <typename T> T* take(UTL_atomic_fifo<T*>& queue, int timeout_ms = STAGE_WAIT_MS)
{
    T* item = nullptr;
    EXPECT_TRUE(queue.read(item, timeout_ms)) << "no item arrived";
    return item;
}

inline tm_unz unz_date_of(int year, int month0, int day, int hour, int minute, int second)
{
    tm_unz date{};
    date.tm_year = static_cast<uInt>(year);
    date.tm_mon = static_cast<uInt>(month0);
    date.tm_mday = static_cast<uInt>(day);
    date.tm_hour = static_cast<uInt>(hour);
    date.tm_min = static_cast<uInt>(minute);
    date.tm_sec = static_cast<uInt>(second);
    return date;
}

// The instant a local date stands for.
inline time_t local_instant(int year, int month0, int day, int hour, int minute, int second)
{
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month0;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return mktime(&local);
}

struct archive_member
{
    std::string name;
    std::string data; // contents, or a link's target
    uint32_t mode = 0100644;
    time_t mtime = local_instant(2014, 2, 5, 10, 20, 30);
    bool stored = false; // zip: no compression
};

inline std::string read_back(const std::string& path)
{
    const std::string bytes = test_read_file(path);
    remove(path.c_str());
    return bytes;
}

// A zip archive of the members, with their modes in the upper 16 bits of the external attributes.
inline std::string make_zip(const std::vector<archive_member>& members)
{
    const std::string path = test_make_temp_dir("zip") + "payload.zip";
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const archive_member& member : members)
    {
        zip_fileinfo info{};
        tm local{};
        localtime_r(&member.mtime, &local);
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
        info.external_fa = static_cast<uLong>(member.mode) << 16;
        const int method = member.stored ? 0 : Z_DEFLATED;
        EXPECT_EQ(zipOpenNewFileInZip(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      method, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, member.data.data(), static_cast<unsigned>(member.data.size())),
                  ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    return read_back(path);
}

// A 7z archive of the members; a member whose mode marks a link stores its data as the link's target.
inline std::string make_7z(const std::vector<archive_member>& members)
{
    const std::string path = test_make_temp_dir("7z") + "payload.7z";
    archive* writer = archive_write_new();
    archive_write_set_format_7zip(writer);
    EXPECT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const archive_member& member : members)
    {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.c_str());
        archive_entry_set_mode(entry, member.mode);
        archive_entry_set_mtime(entry, member.mtime, 0);
        const bool link = (member.mode & 0170000) == 0120000;
        if (link)
            archive_entry_set_symlink(entry, member.data.c_str());
        archive_entry_set_size(entry, link ? 0 : static_cast<la_int64_t>(member.data.size()));
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK);
        if (!link && !member.data.empty())
        {
            EXPECT_EQ(archive_write_data(writer, member.data.data(), member.data.size()),
                      static_cast<la_ssize_t>(member.data.size()));
        }
        archive_entry_free(entry);
    }
    EXPECT_EQ(archive_write_close(writer), ARCHIVE_OK);
    archive_write_free(writer);
    return read_back(path);
}

// A text of `count` bytes that deflates well but is not one repeated byte.
inline std::string sample_text(size_t count, char seed = 'a')
{
    std::string text(count, ' ');
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>(seed + (i * 7 + i / 13) % 23);
    return text;
}
