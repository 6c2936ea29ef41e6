// labels: net
// The test servers that the HTTP tests start: nginx serving a folder, the fault-injecting server and the
// refused port. They are checked with a plain socket so that no client code of ours is involved.

#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>

namespace
{

using Clock = std::chrono::steady_clock;

// The result of one raw exchange. connected is false only when the connect failed. status stays 0
// when no status line arrived, as for a closed connection. Both timings start at the same moment,
// just before the send.
struct RawReply
{
    bool connected = false;
    bool timed_out = false;
    int status = 0;
    std::string head; // status line and headers, up to the blank line
    std::string body;
    double seconds_to_head = 0; // from sending the request to the end of the headers
    double seconds_to_end = 0;  // from sending the request to the end of the connection

    // Matches "\r\n<name>: " exactly and case-sensitively, so the status line never matches but
    // the first header does; returns "" when the header is absent. For a head ending in
    // "\r\nLocation: /a" there is no later "\r\n", so find gives npos and npos - start makes
    // substr run to the end, giving "/a".
    std::string header(const std::string& name) const
    {
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        if (at == std::string::npos)
            return "";
        const size_t start = at + key.size();
        return head.substr(start, head.find("\r\n", start) - start);
    }
    // Uses the same match as header(); it tells a missing header from an empty one, which the
    // Content-Length check needs.
    bool has_header(const std::string& name) const
    {
        return head.find("\r\n" + name + ": ") != std::string::npos;
    }
};

int connect_loopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        // close may overwrite errno, and callers such as the refused-port test read errno after a
        // -1.
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Uses the steady clock, so changes to the wall clock cannot skew the timings.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sends one request with "Connection: close" and reads until the server closes or `timeout_ms` passes.
RawReply raw_request(int port, const std::string& method, const std::string& target,
                     const std::string& extra_headers = "", const std::string& body = "",
                     int timeout_ms = 5000)
{
    RawReply reply;
    const int fd = connect_loopback(port);
    if (fd < 0)
        return reply;
    reply.connected = true;
    // Each line in extra_headers must end with its own "\r\n". Content-Length is added only for a
    // non-empty body, so a GET carries none.
    std::string request =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra_headers;
    if (!body.empty())
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    const Clock::time_point start = Clock::now();
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE. A short
    // send is recorded as a failure, but the reply is still read.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        ADD_FAILURE() << "short send";
    std::string received;
    for (;;)
    {
        pollfd waiting = {fd, POLLIN, 0};
        // The timeout covers the whole reply, not each read: with 300 ms allowed and 120 ms
        // already gone, poll waits at most 180 ms.
        const int left = timeout_ms - static_cast<int>(seconds_since(start) * 1000);
        // An expired budget and a poll error both count as a timeout, and whatever arrived so far
        // is still parsed below.
        if (left <= 0 || poll(&waiting, 1, left) <= 0)
        {
            reply.timed_out = true;
            break;
        }
        char buffer[65536];
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        // Zero is the server's orderly close and a negative value a read error such as a reset;
        // either one ends the reply with timed_out left false.
        if (got <= 0)
            break;
        received.append(buffer, static_cast<size_t>(got));
        // The zero check records the time only once, at the first read that completes the blank
        // line.
        if (reply.seconds_to_head == 0 && received.find("\r\n\r\n") != std::string::npos)
            reply.seconds_to_head = seconds_since(start);
    }
    reply.seconds_to_end = seconds_since(start);
    close(fd);
    const size_t end_of_head = received.find("\r\n\r\n");
    // Without a blank line, npos keeps the whole reply as head and the body stays empty.
    reply.head = received.substr(0, end_of_head);
    if (end_of_head != std::string::npos)
        reply.body = received.substr(end_of_head + 4);
    // status stays 0 when the head does not start with an HTTP/1.x status line.
    sscanf(reply.head.c_str(), "HTTP/1.%*d %d", &reply.status);
    return reply;
}

RawReply raw_get(int port, const std::string& target)
{
    return raw_request(port, "GET", target);
}

// ---------------------------------------------------------------------------------------------------------
// nginx

class NginxServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name contains a space, so the tests can check that the percent-encoded
        // "/rel%201/" reaches it.
        std::filesystem::create_directories(m_root + "rel 1/sub");
        ASSERT_TRUE(test_write_file(m_root + "rel 1/sub/payload.bin", fault_server_pattern(300000)));
        ASSERT_TRUE(test_write_file(m_root + "hello.txt", "hello\n"));
    }

    const test_temp_dir m_root{"www"};
};

TEST_F(NginxServerTest, ServesFilesWholeAndRefusesWhatIsNotThere)
{
    NginxServer server(m_root);
    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.url("/x"), "http://127.0.0.1:" + std::to_string(server.port()) + "/x");

    const RawReply payload = raw_get(server.port(), "/rel%201/sub/payload.bin");
    EXPECT_EQ(payload.status, 200);
    EXPECT_EQ(payload.header("Content-Length"), "300000");
    // Compares with == inside EXPECT_TRUE, so a mismatch reports only the comparison and not
    // 300000 bytes of body.
    EXPECT_TRUE(payload.body == fault_server_pattern(300000));

    const RawReply text = raw_get(server.port(), "/hello.txt");
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.body, "hello\n");

    EXPECT_EQ(raw_get(server.port(), "/missing.zip").status, 404);
    EXPECT_EQ(raw_get(server.port(), "/rel%201/").status, 404) << "folders are not listed";
    // The access log line must show the still-encoded target, the status and the 300000 bytes
    // sent.
    EXPECT_NE(server.access_log().find("GET /rel%201/sub/payload.bin HTTP/1.1\" 200 300000"),
              std::string::npos)
        << server.access_log();
}

TEST_F(NginxServerTest, InstancesGetTheirOwnPortsAndStopInTheirDestructor)
{
    int first_port = 0;
    {
        NginxServer first(m_root);
        NginxServer second(m_root);
        ASSERT_TRUE(first.start()) << first.error();
        ASSERT_TRUE(second.start()) << second.error();
        EXPECT_NE(first.port(), second.port());
        // Each instance has its own prefix as well as its own port, so two servers can run side by
        // side on the same root.
        EXPECT_NE(first.prefix(), second.prefix());
        EXPECT_EQ(raw_get(second.port(), "/hello.txt").status, 200);
        first_port = first.port();
    }
    // Both destructors have run at the end of the block, so the first port must no longer accept
    // connections.
    EXPECT_FALSE(test_port_answers(first_port));
}

TEST_F(NginxServerTest, KeepsAConnectionOpenForSeveralRequests)
{
    NginxServer server(m_root);
    ASSERT_TRUE(server.start()) << server.error();
    // Sends two pipelined requests on one connection. The first leaves it open and the second asks
    // the server to close, so the recv loop ends after the second reply.
    const int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    const std::string one = "GET /hello.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string two = "GET /hello.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(send(fd, one.data(), one.size(), MSG_NOSIGNAL), static_cast<ssize_t>(one.size()));
    ASSERT_EQ(send(fd, two.data(), two.size(), MSG_NOSIGNAL), static_cast<ssize_t>(two.size()));
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
        received.append(buffer, static_cast<size_t>(got));
    close(fd);
    size_t replies = 0;
    // Searching again from at + 1 moves past each match, so two replies count as 2.
    for (size_t at = received.find("HTTP/1.1 200"); at != std::string::npos;
         at = received.find("HTTP/1.1 200", at + 1))
        ++replies;
    EXPECT_EQ(replies, 2u) << received;
}

// ---------------------------------------------------------------------------------------------------------
// Fault server

class FaultServerTest : public testing::Test
{
protected:
    // One server serves every test of a suite, so request counts and rules left by one test are
    // seen by the next. FaultServerPaths inherits these hooks.
    static void SetUpTestSuite()
    {
        s_root = new test_temp_dir("faultroot");
        std::filesystem::create_directories(*s_root + "rel 1");
        test_write_file(*s_root + "rel 1/file.bin", fault_server_pattern(1000));
        // The "/..%2fsecret.txt" row expects 404 even though this file exists.
        test_write_file(test_home_dir() + "secret.txt", "secret");
        s_server = new FaultServer(*s_root);
        // A failed start is stored as a message rather than asserted here, so that every test then
        // fails with it in SetUp.
        if (!s_server->start())
            s_start_error = new std::string(s_server->error());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_root;
        delete s_start_error;
        s_server = nullptr;
        s_root = nullptr;
        s_start_error = nullptr;
    }
    // gtest streams the message only when the assertion fails, so *s_start_error is read only when
    // it has been set.
    void SetUp() override { ASSERT_EQ(s_start_error, nullptr) << *s_start_error; }

    static int port() { return s_server->port(); }

    static FaultServer* s_server;
    static test_temp_dir* s_root;
    static std::string* s_start_error;
};

FaultServer* FaultServerTest::s_server = nullptr;
test_temp_dir* FaultServerTest::s_root = nullptr;
std::string* FaultServerTest::s_start_error = nullptr;

// One row of the path table. A value of -2 for announced or body_size skips that check, because
// the test checks only announced >= -1 and body_size >= 0.
struct FaultCase
{
    const char* target;
    int status;           // 0: no reply at all
    const char* location; // expected Location header; "" for none, "@" stands for "127.0.0.1:<port>"
    long announced;       // expected Content-Length; -1 for none
    long body_size;       // bytes received after the headers
    int pattern_size;     // the body is the first body_size bytes of this pattern (-1: not checked)
    long changed_byte;    // the one byte of the pattern that differs (-1: none)
};

// Each row drives one instance of AnswerAsTheirPathSays. "/truncate/10/bytes/1000" announces 1000
// bytes but sends only the first 10 of the 1000-byte pattern. "/corrupt/bytes/1000" sends all 1000
// with byte 500 inverted. "/close" gives status 0 and no body.
const FaultCase k_fault_cases[] = {
    {"/status/404", 404, "", 14, 14, -1, -1},
    {"/status/500", 500, "", -2, -2, -1, -1},
    {"/status/503/anything", 503, "", -2, -2, -1, -1},
    {"/bytes/1000", 200, "", 1000, 1000, 1000, -1},
    {"/bytes/0", 200, "", 0, 0, 0, -1},
    {"/rel%201/file.bin?query=1", 200, "", 1000, 1000, 1000, -1},
    {"/corrupt/bytes/1000", 200, "", 1000, 1000, 1000, 500},
    {"/truncate/10/bytes/1000", 200, "", 1000, 10, 1000, -1},
    {"/nolength/bytes/300", 200, "", -1, 300, 300, -1},
    {"/close", 0, "", -1, 0, -1, -1},
    {"/redirect/2/bytes/5", 302, "/redirect/1/bytes/5", -2, -2, -1, -1},
    {"/redirect/0/bytes/5", 200, "", 5, 5, 5, -1},
    {"/loop/a", 302, "/loop/a", -2, -2, -1, -1},
    {"/redirect-to/ftp/-/x/y", 302, "ftp://@/x/y", -2, -2, -1, -1},
    {"/redirect-to/file/-/etc/passwd", 302, "file:///etc/passwd", -2, -2, -1, -1},
    {"/redirect-to/http/127.0.0.1:9/z", 302, "http://127.0.0.1:9/z", -2, -2, -1, -1},
    {"/missing.bin", 404, "", -2, -2, -1, -1},
    {"/..%2fsecret.txt", 404, "", -2, -2, -1, -1},
    {"/status/notanumber", 400, "", -2, -2, -1, -1},
};

// gtest finds this overload through the argument type and prints a failing row by its target.
void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.target;
}

// Takes the shared server and the suite hooks from FaultServerTest, plus one FaultCase per
// instance.
class FaultServerPaths : public FaultServerTest, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(FaultServerPaths, AnswerAsTheirPathSays)
{
    const FaultCase& c = GetParam();
    const RawReply reply = raw_get(port(), c.target);
    ASSERT_TRUE(reply.connected);
    EXPECT_FALSE(reply.timed_out);
    EXPECT_EQ(reply.status, c.status) << reply.head;
    std::string location = c.location;
    if (location.find('@') != std::string::npos)
        location.replace(location.find('@'), 1, "127.0.0.1:" + std::to_string(port()));
    // An empty expected location also checks that no Location header came, since header() returns
    // "" for a missing header.
    EXPECT_EQ(reply.header("Location"), location);
    if (c.announced >= -1)
    {
        // A missing Content-Length reads as -1, which matches the rows that expect none.
        EXPECT_EQ(reply.has_header("Content-Length") ? std::stol(reply.header("Content-Length")) : -1,
                  c.announced);
    }
    if (c.body_size >= 0)
    {
        EXPECT_EQ(static_cast<long>(reply.body.size()), c.body_size);
    }
    if (c.pattern_size >= 0)
    {
        // The expected body is cut to what actually arrived, so a truncated reply is compared with
        // the start of the pattern. body_size above checks the length.
        std::string expected =
            fault_server_pattern(static_cast<size_t>(c.pattern_size)).substr(0, reply.body.size());
        if (c.changed_byte >= 0)
        {
            ASSERT_LT(static_cast<size_t>(c.changed_byte), expected.size());
            // Inverting every bit produces the one differing byte, for example byte 500 in the
            // "/corrupt" row.
            expected[static_cast<size_t>(c.changed_byte)] = static_cast<char>(~expected[c.changed_byte]);
        }
        EXPECT_TRUE(reply.body == expected);
    }
}

// Creates one test per row of k_fault_cases, under the prefix Table.
INSTANTIATE_TEST_SUITE_P(Table, FaultServerPaths, testing::ValuesIn(k_fault_cases));

TEST_F(FaultServerTest, StallsAfterTheHeadersAndDripsSlowly)
{
    // The expectations read the path's 0.6 as a pause in seconds between headers and body: the
    // headers arrive within 0.5 s, and the whole reply no sooner than 0.6 s.
    const RawReply stalled = raw_get(port(), "/stall/0.6/bytes/3");
    EXPECT_EQ(stalled.status, 200);
    EXPECT_EQ(stalled.body, fault_server_pattern(3));
    EXPECT_LT(stalled.seconds_to_head, 0.5);
    EXPECT_GE(stalled.seconds_to_end, 0.6);

    const RawReply dripped = raw_get(port(), "/drip/100/bytes/4");
    EXPECT_EQ(dripped.body, fault_server_pattern(4));
    // Four bytes at the path's 100 must take at least 0.4 s, that is 4 × 100 ms.
    EXPECT_GE(dripped.seconds_to_end, 0.4);

    // A 300 ms budget against a 30 s stall times out after the headers, so the status is parsed
    // but the body stays empty.
    const RawReply cut = raw_request(port(), "GET", "/stall/30/bytes/3", "", "", 300);
    EXPECT_TRUE(cut.timed_out);
    EXPECT_EQ(cut.status, 200) << "headers come before the stall";
    EXPECT_TRUE(cut.body.empty());
}

// Sends a request for `target` and reads to the end: true when the server reset the connection instead of
// answering or closing it in order.
bool reset_by_server(int port, const std::string& target)
{
    const int fd = connect_loopback(port);
    if (fd < 0)
        return false;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    pollfd waiting = {fd, POLLIN, 0};
    char buffer[4096];
    ssize_t got = 0;
    int error = 0;
    // Reads until poll times out, the server closes (recv gives 0) or recv fails. errno is read
    // straight afterwards, and only a failed recv with ECONNRESET counts. An orderly close leaves
    // got at 0.
    while (poll(&waiting, 1, 5000) > 0 && (got = recv(fd, buffer, sizeof(buffer), 0)) > 0)
    {
    }
    error = errno;
    close(fd);
    return got < 0 && error == ECONNRESET;
}

// "/reset-after/<n>" counts every request the server has received, those of the other tests too.
TEST_F(FaultServerTest, ResetsAtOnceOrOnceItHasHadItsRequests)
{
    EXPECT_TRUE(reset_by_server(port(), "/reset"));
    // Zero earlier requests are required, so the reset comes on this very request.
    EXPECT_TRUE(reset_by_server(port(), "/reset-after/0/bytes/3"));
    EXPECT_FALSE(reset_by_server(port(), "/close")) << "an orderly close is no reset";
    // A million is more than the suite's tests send, so this request is answered normally.
    const RawReply answered = raw_get(port(), "/reset-after/1000000/bytes/3");
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(answered.body, fault_server_pattern(3));
}

TEST_F(FaultServerTest, RulesChangeAPathHitByHit)
{
    // Each hit on the path is served as the next target in the list, and once the list is used up
    // the last one repeats.
    ASSERT_TRUE(s_server->set_rule("/rel%201/flaky.bin", {"/status/503", "/truncate/3/bytes/9", "/bytes/9"}));
    EXPECT_EQ(raw_get(port(), "/rel%201/flaky.bin").status, 503);
    EXPECT_EQ(raw_get(port(), "/rel%201/flaky.bin").body.size(), 3u);
    EXPECT_EQ(raw_get(port(), "/rel%201/flaky.bin").body, fault_server_pattern(9));
    EXPECT_EQ(raw_get(port(), "/rel%201/flaky.bin").body, fault_server_pattern(9))
        << "the last reply repeats";

    // The server is shared, so this override would reach later tests; the empty list below removes
    // it and the file is served from disk again.
    ASSERT_TRUE(s_server->set_rule("/rel%201/file.bin", {"/close"}));
    EXPECT_EQ(raw_get(port(), "/rel%201/file.bin").status, 0);
    ASSERT_TRUE(s_server->set_rule("/rel%201/file.bin", {}));
    EXPECT_EQ(raw_get(port(), "/rel%201/file.bin").status, 200);
}

TEST_F(FaultServerTest, LogsEveryRequestWithItsAgentTypeAndBody)
{
    // The server's log also holds the requests of earlier tests, so only the entries after before
    // are checked.
    const size_t before = s_server->requests().size();
    // The body mixes JSON, a tab, a newline, a backslash and a control byte, and its length is
    // given explicitly; the log must keep it byte for byte.
    const std::string body = std::string("{\"a\":1}\tline\nnext\\ \x01\xff", 20);
    raw_request(port(), "POST", "/status/200/post?x=1%20",
                "User-Agent: Test Agent/1.0\r\nContent-Type: application/json\r\n", body);
    raw_request(port(), "GET", "/bytes/1", "", "");
    const std::vector<FaultRequest> requests = s_server->requests();
    ASSERT_EQ(requests.size(), before + 2);
    const FaultRequest& post = requests[before];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/status/200/post?x=1%20");
    EXPECT_EQ(post.user_agent, "Test Agent/1.0");
    EXPECT_EQ(post.content_type, "application/json");
    EXPECT_EQ(post.body, body);
    const FaultRequest& get = requests[before + 1];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.user_agent, "");
    EXPECT_EQ(get.body, "");
    // Each raw_request opens its own connection, so the two log entries must carry different
    // connections.
    EXPECT_NE(get.connection, post.connection);
}

TEST(RefusedPortTest, RefusesEveryConnection)
{
    RefusedPort refused;
    ASSERT_GT(refused.port(), 0);
    // errno still holds the connect error, because connect_loopback restores it after close.
    EXPECT_EQ(connect_loopback(refused.port()), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

} // namespace
