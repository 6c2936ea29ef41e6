// labels: net tsan
// The polled server-list download against a lookup endpoint on 127.0.0.1: what each kind of answer gives,
// and what a call after a finished download does.
#include "core/installer/UTL_installer.h"

#include "core/sockets/UTL_http.h"
#include "core/types/UTL_settings.h"
#include "tests/installer/installer_test_support.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const char* const kListPath = "/_lookup_10_/server_list_10.txt";
const char* const kGoodList = "I\n1000 version\nSERVERS\nDEMO demo-7\nSERVER 127.0.0.1:1\n/a/\nOne\n"
                              "SERVER dl.example\n/b/\nTwo\nENDOFLIST\n";
const char* const kOtherList = "I\n1000 version\nSERVERS\nDEMO demo-8\nSERVER other.example\n/c/\nThree\n";

class http_environment : public testing::Environment
{
public:
    void SetUp() override
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_http_init();
    }
    void TearDown() override { curl_global_cleanup(); }
};
testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new http_environment);

std::string servers_of(const UTL_server_info_list& list)
{
    std::string out;
    for (const UTL_server_info& server : list.servers)
        out += "{" + server.host + "|" + server.path + "|" + server.name + "}";
    return out;
}

// Calls UTL_download_server_list until it gives something but 2; that result (2 when it never did).
// `calls` counts the calls made.
int poll_download(UTL_server_info_list& list, int* calls = nullptr)
{
    int result = INS_DOWNLOAD_RUNNING;
    int made = 0;
    test_eventually(
        [&]
        {
            ++made;
            result = UTL_download_server_list(list);
            return result != INS_DOWNLOAD_RUNNING;
        });
    if (calls)
        *calls = made;
    return result;
}

// A lookup endpoint whose files lie under lists/; rules say which of them (or which fault) answers the
// server list's path.
class ServerListDownload : public testing::Test
{
protected:
    void SetUp() override
    {
        test_put_file(m_web.path(), "lists/good.txt", kGoodList);
        test_put_file(m_web.path(), "lists/other.txt", kOtherList);
        test_put_file(m_web.path(), "lists/newer.txt", "I\n1001 version\nSERVERS\nSERVER x\n/\nx\n");
        test_put_file(m_web.path(), "lists/page.html",
                      test_read_file(installer_fixture_dir("server_list") + "html_page.txt"));
        ASSERT_TRUE(m_server.start()) << m_server.error();
        UTL_set_setting_text("_lookup_host", "127.0.0.1:" + std::to_string(m_server.port()));
    }
    void TearDown() override { UTL_settings_reset(); }

    const test_temp_dir m_web{"lookup"};
    FaultServer m_server{m_web.path()};
};

struct DownloadCase
{
    const char* name;
    const char* reply; // what answers the list's path; null: the lookup host refuses connections
    int result;
    const char* servers;                 // the list's servers afterwards
    const char* size_limit = "67108864"; // the setting "_list_size_limit"
};

void PrintTo(const DownloadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ServerListDownloadResults : public ServerListDownload, public testing::WithParamInterface<DownloadCase>
{
};

// The list starts with a server and a version of its own, so that what a result leaves of it shows.
TEST_P(ServerListDownloadResults, GivesTheResultOfTheDownloadOrOfTheReader)
{
    const DownloadCase& c = GetParam();
    RefusedPort refused;
    if (c.reply)
    {
        ASSERT_TRUE(m_server.set_rule(kListPath, {c.reply}));
    }
    else
    {
        ASSERT_GT(refused.port(), 0);
        UTL_set_setting_text("_lookup_host", "127.0.0.1:" + std::to_string(refused.port()));
    }
    UTL_set_setting_text("_list_size_limit", c.size_limit);
    UTL_server_info_list list;
    list.version = 1000;
    list.servers.push_back({"before.example", "/old/", "Before"});

    EXPECT_EQ(poll_download(list), c.result);
    EXPECT_EQ(servers_of(list), c.servers);
    EXPECT_EQ(list.version, c.result == INS_READ_OK || c.result == INS_DOWNLOAD_FAILED ? 1000 : 0);

    const std::vector<FaultRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), c.reply ? 1u : 0u);
    if (c.reply)
    {
        EXPECT_EQ(requests[0].target, kListPath);
    }
    if (c.result == INS_READ_OK)
    {
        EXPECT_EQ(test_read_file(UTL_server_list_file_path()), kGoodList);
    }
}

const DownloadCase kDownloadCases[] = {
    {"served_list", "/lists/good.txt", INS_READ_OK, "{127.0.0.1:1|/a/|One}{dl.example|/b/|Two}"},
    {"html_page_answered_with_200", "/lists/page.html", INS_READ_NOT_VALID, ""},
    {"newer_list", "/lists/newer.txt", INS_READ_TOO_NEW, ""},
    {"not_found", "/status/404", INS_DOWNLOAD_FAILED, "{before.example|/old/|Before}"},
    {"closed_without_answer", "/close", INS_DOWNLOAD_FAILED, "{before.example|/old/|Before}"},
    {"connection_refused", nullptr, INS_DOWNLOAD_FAILED, "{before.example|/old/|Before}"},
    {"list_larger_than_the_size_limit", "/lists/good.txt", INS_DOWNLOAD_FAILED,
     "{before.example|/old/|Before}", "40"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerListDownloadResults, testing::ValuesIn(kDownloadCases),
                         [](const testing::TestParamInfo<DownloadCase>& param) { return param.param.name; });

// Polling a running download asks the server nothing more; each call after a result starts a download of
// its own, so a failure can be retried and a changed list is seen.
TEST_F(ServerListDownload, EachCallAfterAResultDownloadsAfresh)
{
    ASSERT_TRUE(
        m_server.set_rule(kListPath, {"/status/503", "/stall/0.5/lists/good.txt", "/lists/other.txt"}));
    UTL_server_info_list list;

    EXPECT_EQ(poll_download(list), INS_DOWNLOAD_FAILED);
    EXPECT_EQ(m_server.requests().size(), 1u);

    int calls = 0;
    EXPECT_EQ(poll_download(list, &calls), INS_READ_OK);
    EXPECT_GT(calls, 1) << "the stalled answer was polled while it ran";
    EXPECT_EQ(m_server.requests().size(), 2u) << "one request however often it was polled";
    EXPECT_EQ(servers_of(list), "{127.0.0.1:1|/a/|One}{dl.example|/b/|Two}");

    EXPECT_EQ(poll_download(list), INS_READ_OK);
    EXPECT_EQ(m_server.requests().size(), 3u);
    EXPECT_EQ(servers_of(list), "{other.example|/c/|Three}");
    EXPECT_EQ(list.demo_dir, "demo-8");
}

} // namespace
