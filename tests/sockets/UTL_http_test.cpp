// labels: net
// The HTTP client against nginx and the fault-injecting server, both started on 127.0.0.1 by the test.

#include "core/sockets/UTL_http.h"

#include "core/files/FILE_paths.h"
#include "core/sockets/UTL_http_timing.h"
#include "core/thread/UTL_log.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_init.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_log.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The longest a test waits for a request that should end by itself.
const int REQUEST_WAIT_MS = 20000;
// The stall time-out of every request of this program, short so that stalls are quick to provoke.
const int STALL_MS = 1000;

// Runs once around the whole program. curl_global_init comes before UTL_http_init and before any
// request, and the stall time-out set here applies to every request started later. TearDown undoes
// this in reverse order.
class http_environment : public testing::Environment
{
public:
    void SetUp() override
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_http_init();
        nimbrel_log_start();
        g_http_timing.http_stall_timeout_ms = STALL_MS;
    }
    void TearDown() override
    {
        nimbrel_log_stop();
        curl_global_cleanup();
    }
};
// Registered during static initialisation; googletest takes ownership of the environment.
testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new http_environment);

// swap_data exchanges the request's body with the empty vector, so a second call on the same
// request gives back that empty vector.
std::string body_text(UTL_http_get_file& request)
{
    std::vector<char> body;
    request.swap_data(body);
    return std::string(body.begin(), body.end());
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Records each completion, and whether the request had ended when it was told.
class recording_subscriber : public UTL_http_subscriber
{
public:
    // calls is atomic because the request reports completion from its own thread.
    void request_complete() override { ++calls; }
    std::atomic<int> calls{0};
};

// Both servers run for the whole test program; nginx serves a small release folder.
class http_client : public testing::Test
{
protected:
    // Runs once for the whole fixture. It writes the files the servers offer (a 300000-byte
    // pattern, a path with spaces and a zip) and then starts both servers over that folder.
    static void SetUpTestSuite()
    {
        s_root = new test_temp_dir("www");
        std::filesystem::create_directories(*s_root + "dir with space");
        ASSERT_TRUE(test_write_file(*s_root + "plain.bin", fault_server_pattern(300000)));
        ASSERT_TRUE(test_write_file(*s_root + "dir with space/a b.txt", "spaced\n"));
        ASSERT_TRUE(test_write_zip(*s_root + "directory.txt.zip",
                                   {{"directory.txt", "I\n1000 version\n"}, {"readme.txt", "read me\n"}}));
        s_nginx = new NginxServer(*s_root);
        ASSERT_TRUE(s_nginx->start()) << s_nginx->error();
        s_fault = new FaultServer(*s_root);
        ASSERT_TRUE(s_fault->start()) << s_fault->error();
    }
    // The servers are deleted before the folder they serve.
    static void TearDownTestSuite()
    {
        delete s_fault;
        delete s_nginx;
        delete s_root;
    }
    // Some tests change stg[1298] and the proxy host, so each test starts with both reset.
    void SetUp() override
    {
        stg[1298] = 0;
        UTL_set_proxy_host("");
    }

    static test_temp_dir* s_root;
    static NginxServer* s_nginx;
    static FaultServer* s_fault;
};
test_temp_dir* http_client::s_root = nullptr;
NginxServer* http_client::s_nginx = nullptr;
FaultServer* http_client::s_fault = nullptr;

// ---- One request per case, the body kept in memory
// ---------------------------------------------------------

enum server_kind
{
    NGINX,
    FAULT,
    REFUSED
};

// error is the exact expected code, with 0 for success. pattern_bytes of -1 on a successful case
// means the spaced text file is expected instead.
struct request_case
{
    const char* name;
    server_kind server;
    const char* path;
    err_code_t error;  // 0: the request must succeed
    int pattern_bytes; // on success, the body is this much of the fault server's pattern; -1: not checked
};

// Ten redirects succeed and eleven fail, so the limit is ten. Redirects to file or ftp addresses
// must be refused. Pauses of 0.6 s and of 150 ms between bytes stay under the 1000 ms stall
// time-out, while a 10 s stall goes over it.
const request_case s_request_cases[] = {
    {"nginx_file", NGINX, "/plain.bin", 0, 300000},
    {"fault_bytes", FAULT, "/bytes/5000", 0, 5000},
    {"body_without_length", FAULT, "/nolength/bytes/3000", 0, 3000},
    {"path_with_spaces", NGINX, "/dir with space/a b.txt", 0, -1},
    {"not_found", NGINX, "/missing.bin", 0x20000194, -1},
    {"server_error", FAULT, "/status/500", 0x200001F4, -1},
    {"three_redirects", FAULT, "/redirect/3/bytes/100", 0, 100},
    {"ten_redirects", FAULT, "/redirect/10/bytes/100", 0, 100},
    {"eleven_redirects", FAULT, "/redirect/11/bytes/100", err_make(ERR_CAT_CURL, CURLE_TOO_MANY_REDIRECTS),
     -1},
    {"redirect_loop", FAULT, "/loop", err_make(ERR_CAT_CURL, CURLE_TOO_MANY_REDIRECTS), -1},
    {"redirect_to_file", FAULT, "/redirect-to/file/-/etc/passwd",
     err_make(ERR_CAT_CURL, CURLE_UNSUPPORTED_PROTOCOL), -1},
    {"redirect_to_ftp", FAULT, "/redirect-to/ftp/-/x", err_make(ERR_CAT_CURL, CURLE_UNSUPPORTED_PROTOCOL),
     -1},
    {"truncated", FAULT, "/truncate/100/bytes/1000", err_make(ERR_CAT_CURL, CURLE_PARTIAL_FILE), -1},
    {"closed_without_answer", FAULT, "/close", err_make(ERR_CAT_CURL, CURLE_GOT_NOTHING), -1},
    {"stall", FAULT, "/stall/10/bytes/100", err_make(ERR_CAT_CURL, CURLE_OPERATION_TIMEDOUT), -1},
    {"pause_below_the_limit", FAULT, "/stall/0.6/bytes/12", 0, 12},
    {"slow_but_alive", FAULT, "/drip/150/bytes/12", 0, 12},
    {"refused", REFUSED, "/bytes/10", err_make(ERR_CAT_CURL, CURLE_COULDNT_CONNECT), -1},
};

class http_request_case : public http_client, public testing::WithParamInterface<request_case>
{
};

// The log line of a failed request names the libcurl result or the HTTP status, and the address.
std::string failure_line(err_code_t error, const std::string& url)
{
    if (err_category(error) == ERR_CAT_HTTP)
        return "Download failed with http error: " + std::to_string(err_value(error)) + " for URL " + url;
    return "Download failed with error: " + std::to_string(err_value(error)) + " for URL " + url;
}

TEST_P(http_request_case, EndsWithTheRightStateErrorAndBody)
{
    const request_case& c = GetParam();
    // Made for every case so that REFUSED has a port no one accepts on; the other cases ignore it.
    RefusedPort refused;
    const std::string url = c.server == NGINX   ? s_nginx->url(c.path)
                            : c.server == FAULT ? s_fault->url(c.path)
                                                : refused.url(c.path);
    recording_subscriber subscriber;
    const Clock::time_point start = Clock::now();
    UTL_http_get_file request(url, nullptr, "", &subscriber);
    // block_until_done returns true only if the request ended within the wait.
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    const double seconds = seconds_since(start);

    EXPECT_EQ(request.get_error(), c.error);
    EXPECT_EQ(request.is_ok(), c.error == 0);
    EXPECT_TRUE(request.is_done());
    const std::string body = body_text(request);
    if (c.error == 0)
    {
        const std::string expected =
            c.pattern_bytes >= 0 ? fault_server_pattern(static_cast<size_t>(c.pattern_bytes)) : "spaced\n";
        EXPECT_EQ(body, expected);
    }
    if (c.error != 0)
    {
        // The log shows the URL after encoding, so a path with spaces appears with %20.
        std::string encoded = url;
        UTL_http_encode_url(encoded);
        EXPECT_NE(test_log_text().find(failure_line(c.error, encoded)), std::string::npos) << test_log_text();
    }
    // A stalled request must end after more than STALL_MS, and no more than three seconds after
    // that.
    if (c.error == err_make(ERR_CAT_CURL, CURLE_OPERATION_TIMEDOUT))
    {
        EXPECT_GT(seconds, STALL_MS / 1000.0);
        EXPECT_LT(seconds, STALL_MS / 1000.0 + 3);
    }
    // The subscriber runs after the semaphore; give it the moment it needs.
    test_eventually([&] { return subscriber.calls.load() != 0; }, 1000);
    EXPECT_EQ(subscriber.calls.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(cases, http_request_case, testing::ValuesIn(s_request_cases),
                         [](const testing::TestParamInfo<request_case>& param) { return param.param.name; });

// ---- Files, unzip, POST, headers
// ---------------------------------------------------------------------------

TEST_F(http_client, WritesTheBodyToTheDestination)
{
    // Without unzip, the body goes to the destination, whose name contains a space, and get_file
    // stays empty.
    const test_temp_dir folder("dest");
    const std::string destination = folder + "plain copy.bin";
    UTL_http_get_file request(s_nginx->url("/plain.bin"), destination, false, "", nullptr);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    ASSERT_TRUE(request.is_ok()) << request.get_error();
    EXPECT_EQ(test_read_file(destination), fault_server_pattern(300000));
    EXPECT_EQ(request.get_file(), "");
}

// A destination inside a folder that does not exist fails with an errno-category error. It logs a
// disk error and leaves no file behind.
TEST_F(http_client, ADestinationThatCannotBeWrittenFailsWithItsErrno)
{
    const test_temp_dir folder("dest");
    const std::string destination = folder + "no such folder/plain.bin";
    UTL_http_get_file request(s_nginx->url("/plain.bin"), destination, false, "", nullptr);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    EXPECT_FALSE(request.is_ok());
    EXPECT_EQ(err_category(request.get_error()), ERR_CAT_ERRNO);
    EXPECT_NE(test_log_text().find("Disk error: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

// With unzip set, the archive is downloaded to the OS temporary folder, extracted there and then
// deleted. get_file names the extracted directory.txt, and the downloaded bytes also stay in
// memory.
TEST_F(http_client, UnzipsTheDownloadIntoTheTemporaryFolder)
{
    std::string temp;
    get_OS_abs_path(os_dir_temp, temp);
    ASSERT_FALSE(temp.empty());
    UTL_http_get_file request(s_nginx->url("/directory.txt.zip"), temp + "directory.txt.zip", true, "",
                              nullptr);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    ASSERT_TRUE(request.is_ok()) << request.get_error();
    EXPECT_EQ(request.get_file(), "directory.txt");
    EXPECT_EQ(test_read_file(temp + "directory.txt"), "I\n1000 version\n");
    EXPECT_EQ(test_read_file(temp + "readme.txt"), "read me\n");
    EXPECT_FALSE(std::filesystem::exists(temp + "directory.txt.zip"));
    // The zip bytes stay with the request.
    EXPECT_EQ(body_text(request), test_read_file(*s_root + "directory.txt.zip"));
}

// A body that is not a zip fails with a zip-category error, and get_file then names the downloaded
// file.
TEST_F(http_client, ABodyThatIsNoArchiveFailsTheUnzipDownload)
{
    const test_temp_dir folder("unzip");
    UTL_http_get_file request(s_nginx->url("/plain.bin"), folder + "directory.txt.zip", true, "", nullptr);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    EXPECT_FALSE(request.is_ok());
    EXPECT_EQ(err_category(request.get_error()), ERR_CAT_ZIP);
    EXPECT_EQ(request.get_file(), "directory.txt.zip");
    EXPECT_NE(test_log_text().find("Decompression error: "), std::string::npos);
}

struct post_case
{
    const char* name;
    const char* body; // null: no body pointer
    const char* content_type;
    const char* method;
};

// Empty and null bodies both fall back to GET, and no content type is sent with them.
const post_case s_post_cases[] = {
    {"json_body", "{\"event\":\"start\"}", "application/json", "POST"},
    {"form_body", "v=1&t=event&ec=a%20b", "application/x-www-form-urlencoded", "POST"},
    {"empty_body", "", "application/json", "GET"},
    {"null_body", nullptr, "application/json", "GET"},
};

class http_post_case : public http_client, public testing::WithParamInterface<post_case>
{
};

TEST_P(http_post_case, SendsTheBodyWithItsContentTypeOrFallsBackToGet)
{
    const post_case& c = GetParam();
    // Putting the case name in the query keeps each case's request apart in the fault server's
    // shared log.
    const std::string path = std::string("/bytes/7?case=") + c.name;
    const std::string body = c.body ? c.body : "";
    UTL_http_get_file request(s_fault->url(path), c.body ? &body : nullptr, "", nullptr, c.content_type);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    ASSERT_TRUE(request.is_ok()) << request.get_error();
    EXPECT_EQ(body_text(request), fault_server_pattern(7));

    bool seen = false;
    for (const FaultRequest& logged : s_fault->requests())
    {
        if (logged.target != path)
            continue;
        seen = true;
        EXPECT_EQ(logged.method, c.method);
        EXPECT_EQ(logged.body, body);
        EXPECT_EQ(logged.content_type, body.empty() ? "" : c.content_type);
    }
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(cases, http_post_case, testing::ValuesIn(s_post_cases),
                         [](const testing::TestParamInfo<post_case>& param) { return param.param.name; });

// For stg[1298] set to 0 and then 1, every kind of request must send the same user agent. Its
// suffix follows that value, and it ends with the platform tag.
TEST_F(http_client, EveryRequestCarriesTheUserAgent)
{
    const std::string body = "{}";
    for (int beta = 0; beta < 2; ++beta)
    {
        stg[1298] = beta;
        const size_t before = s_fault->requests().size();
        const test_temp_dir agent("agent");
        {
            UTL_http_get_file get(s_fault->url("/redirect/2/bytes/5"), nullptr, "", nullptr);
            UTL_http_get_file post(s_fault->url("/bytes/5"), &body, "", nullptr);
            UTL_http_get_file to_file(s_fault->url("/bytes/5"), agent + "x.bin", false, "", nullptr);
            ASSERT_TRUE(get.block_until_done(REQUEST_WAIT_MS) && post.block_until_done(REQUEST_WAIT_MS) &&
                        to_file.block_until_done(REQUEST_WAIT_MS));
            EXPECT_TRUE(get.is_ok() && post.is_ok() && to_file.is_ok());
        }
        const std::string expected =
            std::string("Nimbrel Demo Installer 3.34r1") + (beta ? "-beta-" : "-final-") + mnw.platform_tag;
        const std::vector<FaultRequest> logged = s_fault->requests();
        // Three hops of the redirected GET, the POST and the download to a file.
        ASSERT_EQ(logged.size() - before, 5u);
        for (size_t i = before; i < logged.size(); ++i)
            EXPECT_EQ(logged[i].user_agent, expected) << logged[i].target;
    }
    // The platform tag follows the pointer size of the build.
    EXPECT_EQ(std::string(mnw.platform_tag), sizeof(void*) == 8 ? "LIN_64bit" : "LIN_32bit");
}

// The host in the URL is never resolved. With the proxy pointed at the fault server, that server
// receives the full URL as the request target. The proxy is cleared as soon as the request ends,
// before any assertion can return.
TEST_F(http_client, GoesThroughTheProxyThatWasSetWhenItStarted)
{
    UTL_set_proxy_host("127.0.0.1:" + std::to_string(s_fault->port()));
    UTL_http_get_file request("http://download.nimbrel.example/bytes/9?via=proxy", nullptr, "", nullptr);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    UTL_set_proxy_host("");
    ASSERT_TRUE(request.is_ok()) << request.get_error();
    EXPECT_EQ(body_text(request), fault_server_pattern(9));
    bool seen = false;
    for (const FaultRequest& logged : s_fault->requests())
        seen = seen || logged.target == "http://download.nimbrel.example/bytes/9?via=proxy";
    EXPECT_TRUE(seen);
}

// ---- Progress, rate, cancel
// ----------------------------------------------------------------------------------

TEST_F(http_client, ReportsProgressWhileTheBodyArrivesAndTheRateAtTheEnd)
{
    // 40 bytes, one every 25 ms: about a second.
    UTL_http_get_file request(s_fault->url("/drip/25/bytes/40"), nullptr, "", nullptr);
    // The rate is 0 before any data has arrived.
    EXPECT_EQ(request.get_dl_rate(), 0.0f);
    std::set<int> seen;
    const Clock::time_point start = Clock::now();
    test_eventually(
        [&]
        {
            // Progress is a percentage, and -1 while the length is unknown; each distinct whole
            // value is recorded.
            seen.insert(static_cast<int>(request.get_progress()));
            return request.is_done();
        },
        REQUEST_WAIT_MS);
    const double seconds = seconds_since(start);
    ASSERT_TRUE(request.is_ok()) << request.get_error();
    EXPECT_EQ(request.get_progress(), 100.0f);
    // A std::set is ordered, so its first value is the lowest, and -1 must have been seen before
    // the length was known.
    EXPECT_EQ(*seen.begin(), -1);
    int between = 0;
    for (const int percent : seen)
        between += percent > 0 && percent < 100;
    // At least three distinct values strictly between 0 and 100 show that progress moved while the
    // body arrived.
    EXPECT_GE(between, 3);
    // 40 bytes over at least 40 x 25 ms.
    EXPECT_GT(request.get_dl_rate(), 40.0f / static_cast<float>(seconds) * 0.5f);
    // 40 bytes spread over at least one second caps the rate at 40 per second, plus 10 percent
    // slack.
    EXPECT_LE(request.get_dl_rate(), 40.0f / 1.0f * 1.1f);
}

TEST_F(http_client, ProgressStaysUnknownWithoutAnnouncedLength)
{
    // Without an announced length, progress stays -1 during and after the transfer; the loop polls
    // every 5 ms.
    UTL_http_get_file request(s_fault->url("/nolength/drip/10/bytes/30"), nullptr, "", nullptr);
    bool only_unknown = true;
    while (!request.block_until_done(5))
        only_unknown = only_unknown && request.get_progress() == -1.0f;
    ASSERT_TRUE(request.is_ok()) << request.get_error();
    EXPECT_TRUE(only_unknown);
    EXPECT_EQ(request.get_progress(), -1.0f);
}

TEST_F(http_client, DeletingARunningRequestCancelsAndJoinsIt)
{
    // The stall time-out is raised to a minute so that only cancellation can end this request.
    const int saved = g_http_timing.http_stall_timeout_ms;
    g_http_timing.http_stall_timeout_ms = 60000;
    recording_subscriber subscriber;
    const size_t before = s_fault->requests().size();
    auto request = std::make_unique<UTL_http_get_file>(s_fault->url("/stall/30/bytes/100?cancel"), nullptr,
                                                       "", &subscriber);
    // Under way: the server has the request and stalls on it.
    ASSERT_TRUE(test_eventually([&] { return s_fault->requests().size() > before; }));
    EXPECT_FALSE(request->is_done());
    const Clock::time_point start = Clock::now();
    // Destroying the request cancels it and joins its thread. This must take under three seconds
    // even though the server stalls for thirty.
    request.reset();
    EXPECT_LT(seconds_since(start), 3.0);
    // The thread has ended inside the destructor, so its completion has been told already.
    EXPECT_EQ(subscriber.calls.load(), 1);
    // The cancelled request logs a failure line like any other failed request.
    EXPECT_NE(test_log_text().find("Download failed with error: 28 for URL " +
                                   s_fault->url("/stall/30/bytes/100?cancel")),
              std::string::npos);
    g_http_timing.http_stall_timeout_ms = saved;
}

TEST_F(http_client, BlockUntilDoneStaysTrueOnceTheRequestHasEnded)
{
    // This request stalls for two seconds, so waits of 0 and 50 ms both return before it ends.
    UTL_http_get_file running(s_fault->url("/stall/2/bytes/1"), nullptr, "", nullptr);
    EXPECT_FALSE(running.block_until_done(0));
    EXPECT_FALSE(running.block_until_done(50));
    UTL_http_get_file request(s_fault->url("/bytes/3"), nullptr, "", nullptr);
    // -1 waits without a limit; once the request has ended, every later wait returns true at once.
    ASSERT_TRUE(request.block_until_done(-1));
    EXPECT_TRUE(request.block_until_done(0));
    EXPECT_TRUE(request.block_until_done(0));
    // swap_data hands back whatever the caller gave last.
    std::vector<char> mine = {'x'};
    request.swap_data(mine);
    EXPECT_EQ(std::string(mine.begin(), mine.end()), fault_server_pattern(3));
    std::vector<char> back;
    request.swap_data(back);
    EXPECT_EQ(back, std::vector<char>{'x'});
}

// ---- Limits and classification
// -----------------------------------------------------------------------------

TEST_F(http_client, RefusesABodyLargerThanAllowed)
{
    // With a 500-byte limit, a larger body is refused whether or not its length was announced. The
    // error does not count as a network failure, and at most 500 bytes are kept.
    const char* paths[] = {"/bytes/1000", "/nolength/bytes/1000"};
    for (const char* path : paths)
    {
        UTL_http_get_file request(s_fault->url(path), nullptr, "", nullptr, "application/json", 500);
        ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
        EXPECT_EQ(request.get_error(), err_make(ERR_CAT_CURL, CURLE_FILESIZE_EXCEEDED)) << path;
        EXPECT_FALSE(UTL_http_is_error_bad_net(request.get_error()));
        std::vector<char> body;
        request.swap_data(body);
        EXPECT_LE(body.size(), 500u);
    }
    // Exactly 500 bytes is accepted, so the limit is inclusive.
    UTL_http_get_file exact(s_fault->url("/bytes/500"), nullptr, "", nullptr, "application/json", 500);
    ASSERT_TRUE(exact.block_until_done(REQUEST_WAIT_MS));
    EXPECT_TRUE(exact.is_ok()) << exact.get_error();
}

TEST_F(http_client, AnAnswerWithoutStatusIsANetworkFailure)
{
    // A local file has no HTTP status: the request fails, with a code that is not 0.
    const test_temp_dir folder("nostatus");
    const std::string path = folder + "x.txt";
    ASSERT_TRUE(test_write_file(path, "x"));
    UTL_http_get_file request("file://" + path, nullptr, "", nullptr);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    EXPECT_FALSE(request.is_ok());
    // The HTTP category keeps the whole code nonzero even though its value is 0.
    EXPECT_EQ(request.get_error(), err_make(ERR_CAT_HTTP, 0));
    EXPECT_NE(request.get_error(), 0);
    EXPECT_TRUE(UTL_http_is_error_bad_net(request.get_error()));
}

TEST(http_bad_net, ClassifiesNetworkFailures)
{
    const int bad_net[] = {5, 6, 7, 18, 28, 52, 55, 56};
    for (const int value : bad_net)
        EXPECT_TRUE(UTL_http_is_error_bad_net(err_make(ERR_CAT_CURL, value))) << value;
    EXPECT_TRUE(UTL_http_is_error_bad_net(err_make(ERR_CAT_HTTP, 0)));

    // An HTTP 28 and an errno 7 are not network failures, so the category decides, not just the
    // value.
    const err_code_t other[] = {0,
                                err_make(ERR_CAT_CURL, 35),
                                err_make(ERR_CAT_CURL, 47),
                                err_make(ERR_CAT_CURL, 63),
                                err_make(ERR_CAT_HTTP, 404),
                                err_make(ERR_CAT_HTTP, 28),
                                err_make(ERR_CAT_ERRNO, 7),
                                err_make(ERR_CAT_ZIP, 20001)};
    for (const err_code_t code : other)
        EXPECT_FALSE(UTL_http_is_error_bad_net(code)) << std::hex << code;
}

TEST(http_encode_url, EncodesWhatCannotStandInAnAddress)
{
    // Spaces, CR and LF, bytes above 127 and characters not allowed in an address become %XX in
    // uppercase hex. Reserved characters, unreserved marks and an existing %20 stay as they are,
    // so nothing is encoded twice.
    const std::pair<std::string, std::string> cases[] = {
        {"http://h/a b/c d.zip", "http://h/a%20b/c%20d.zip"},
        {"http://h/x?q=1&r=a%20b#f", "http://h/x?q=1&r=a%20b#f"},
        {"http://h:80/~user/-._", "http://h:80/~user/-._"},
        {"http://h/a\r\nHost: evil", "http://h/a%0D%0AHost:%20evil"},
        {"http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},
        {"http://h/<\"{|}\\^`>", "http://h/%3C%22%7B%7C%7D%5C%5E%60%3E"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        std::string url = c.first;
        UTL_http_encode_url(url);
        EXPECT_EQ(url, c.second);
    }
}

// ---- The certificate file -------------------------------------------------------------------------------

TEST_F(http_client, CopiesTheCertificateIntoThePrivateFolderForTheRequestOnly)
{
    // The certificate is copied into the temporary folder under a ca_cert_ prefix for the request;
    // no such copy may remain once it ends.
    const test_temp_dir folder("cert");
    const std::string cert = folder + "ca.pem";
    ASSERT_TRUE(test_write_file(cert, "-----BEGIN CERTIFICATE-----\nAA==\n-----END CERTIFICATE-----\n"));
    std::string temp;
    get_OS_abs_path(os_dir_temp, temp);
    UTL_http_get_file request(s_fault->url("/bytes/4"), nullptr, cert, nullptr);
    ASSERT_TRUE(request.block_until_done(REQUEST_WAIT_MS));
    EXPECT_TRUE(request.is_ok()) << request.get_error();
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        EXPECT_EQ(entry.path().filename().string().find("ca_cert_"), std::string::npos) << entry.path();
}

class telling_subscriber : public UTL_http_subscriber
{
public:
    // Prints to stderr so the death test can check that completion is reported before the alert.
    void request_complete() override { fprintf(stderr, "request ended\n"); }
};

// No server here: the death test's child runs the fixture again, and a server it started would outlive it.
TEST(http_cert, AMissingCertificateEndsTheRequestThenRaisesTheAssertion)
{
    // In the child, a missing certificate must end the request and tell the subscriber before the
    // alert naming the failed check appears. The child must exit with code 1, and the sleep keeps
    // it from returning normally first.
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder([](const alert_record& alert)
                                      { fprintf(stderr, "alert %s\n", alert.line2.c_str()); });
            telling_subscriber subscriber;
            // The request never gets as far as connecting.
            UTL_http_get_file request("http://127.0.0.1:9/x", nullptr, test_home_dir() + "missing.pem",
                                      &subscriber);
            request.block_until_done(REQUEST_WAIT_MS);
            UTL_sleep(REQUEST_WAIT_MS);
        },
        testing::ExitedWithCode(1), "request ended\nalert cert.exists\\(\\)");
}

} // namespace
