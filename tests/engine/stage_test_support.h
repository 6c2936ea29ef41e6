#pragma once

// Helpers of the pipeline stage tests: process set-up, manifest rows, queues and dates. Archives come from
// tests/support/test_archive.h.

#include "core/files/UTL_md5.h"
#include "core/installer/UTL_fifo.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_records.h"
#include "core/installer/ins_timing.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_runloop.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_wait.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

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

// Takes the next item of a queue, waiting up to TEST_WAIT_MS; null (and a failure) when none came.
template <typename T> T* take(UTL_atomic_fifo<T*>& queue, int timeout_ms = TEST_WAIT_MS)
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

// A text of `count` bytes that deflates well but is not one repeated byte.
inline std::string sample_text(size_t count, char seed = 'a')
{
    std::string text(count, ' ');
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>(seed + (i * 7 + i / 13) % 23);
    return text;
}
