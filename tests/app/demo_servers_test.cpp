// labels: net
// The local demo's servers as ./run.sh starts them (tools/demo/demo_servers.sh): the demo release and the
// lookup pages served by nginx on 127.0.0.1, the analytics collector logging each hit, a next release
// published over the first, and both servers gone after stop.
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

namespace
{

// Status 0 with an empty body stands for no HTTP answer: the connection failed, or the reply did
// not start with an HTTP/1.x status line.
struct http_reply
{
    int status = 0;
    std::string body;
};

// One HTTP/1.0 request to 127.0.0.1:`port`, read to the end.
http_reply http_request(int port, const std::string& method, const std::string& path,
                        const std::string& body = "")
{
    http_reply reply;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A socket that could not be made or a refused connection returns status 0 rather than failing
    // the test; the descriptor is closed only if it was opened.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        if (fd >= 0)
            close(fd);
        return reply;
    }
    // HTTP/1.0 makes the server close the connection after its answer, so the read loop below ends
    // at end of stream without parsing Content-Length.
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    // Form headers go only with a body; "v=1&t=event&ea=Ended%20Download" is 31 bytes, giving
    // "Content-Length: 31".
    if (!body.empty())
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    // One write must carry the whole request; a short write is recorded as a failure, but the
    // reply is still read.
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    // Reads until the server closes (read returns 0) or an error (-1).
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(got));
    close(fd);
    const size_t head_end = answer.find("\r\n\r\n");
    // The status is the three characters after the 9-character version, so "HTTP/1.1 404 Not
    // Found" gives 404.
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0 && answer.compare(0, 9, "HTTP/1.0 ") != 0)
        return reply;
    reply.status = std::stoi(answer.substr(9, 3));
    // The body is everything after the first blank line; without one it stays empty.
    if (head_end != std::string::npos)
        reply.body = answer.substr(head_end + 4);
    return reply;
}

class DemoServers : public testing::Test
{
protected:
    // Runs after every test, even one ended early by a failed ASSERT, so no server started by it
    // keeps running.
    void TearDown() override { run("stop"); }

    int run(const std::string& command, const std::string& extra = "")
    {
        // The script gets the command, then the work folder, then the optional extra argument;
        // PYTHON tells it which interpreter to use. Its output lands in `output` for failure
        // messages.
        std::vector<std::string> argv = {"env",   "PYTHON=" + test_python(),
                                         "bash",  test_source_dir() + "/tools/demo/demo_servers.sh",
                                         command, work.path()};
        if (!extra.empty())
            argv.push_back(extra);
        return test_run_program(argv, &output);
    }

    // KEY=VALUE lines of demo.env.
    std::map<std::string, std::string> environment() const
    {
        std::map<std::string, std::string> values;
        std::istringstream lines(test_read_file(work + "demo.env"));
        for (std::string line; std::getline(lines, line);)
            if (line.find('=') != std::string::npos)
                values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        return values;
    }

    static int port_of(const std::string& host)
    {
        EXPECT_EQ(host.compare(0, 10, "127.0.0.1:"), 0) << host;
        return host.size() > 10 ? std::stoi(host.substr(10)) : 0;
    }

    test_temp_dir work{"demo"};
    std::string output;
};

TEST_F(DemoServers, ServeTheDemoReleaseTheLookupPagesAndCollectHits)
{
    // Asserted, so demo.env is never read when start failed.
    ASSERT_EQ(run("start"), 0) << output;
    const std::map<std::string, std::string> env = environment();
    const int lookup = port_of(env.at("LOOKUP_HOST"));
    const int analytics = port_of(env.at("ANALYTICS_HOST"));
    EXPECT_EQ(env.at("RELEASE_DIR"), "demo_10_local");

    const http_reply list = http_request(lookup, "GET", "/_lookup_10_/server_list_10.txt");
    EXPECT_EQ(list.status, 200);
    // Each pattern starts with "\n", so it only matches whole lines that are not the list's first.
    EXPECT_NE(list.body.find("\nDEMO demo_10_local\nDEMO_VERSION 1\n"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("\nSERVER " + env.at("LOOKUP_HOST") + "\n/\n"), std::string::npos) << list.body;
    for (const char* page :
         {"installer_support_330", "buy_now_330", "installer_about_analytics", "new_demo_installer_330"})
    {
        const http_reply reply = http_request(lookup, "GET", std::string("/_lookup_10_/") + page + ".html");
        EXPECT_EQ(reply.status, 200) << page;
        EXPECT_NE(reply.body.find(page), std::string::npos) << page;
    }
    const http_reply manifest = http_request(lookup, "GET", "/demo_10_local/directory.txt.zip");
    EXPECT_EQ(manifest.status, 200);
    // "PK" opens every zip archive's local header.
    EXPECT_EQ(manifest.body.compare(0, 2, "PK"), 0);
    EXPECT_EQ(http_request(lookup, "GET", "/demo_10_local/Nimbrel-x86_64.zip").status, 200);
    // A path that climbs out of the web root must be answered 400, not with demo.env from the work
    // folder.
    EXPECT_EQ(http_request(lookup, "GET", "/../demo.env").status, 400);
    EXPECT_EQ(http_request(lookup, "GET", "/no-such-page.html").status, 404);

    // The release holds an installed copy's folders, a few hundred files and the stand-in simulator.
    std::vector<std::string> top;
    ASSERT_TRUE(test_folder_names(work + "tree", top));
    EXPECT_EQ(
        top, (std::vector<std::string>{"Airfoils", "Instructions", "Nimbrel-x86_64", "Output", "Resources"}));
    std::vector<std::string> airfoils;
    ASSERT_TRUE(test_folder_names(work + "tree/Airfoils", airfoils));
    EXPECT_GE(airfoils.size(), 50u);
    struct stat simulator = {};
    ASSERT_EQ(stat((work + "tree/Nimbrel-x86_64").c_str(), &simulator), 0);
    // All three execute bits (owner, group, other) must be set.
    EXPECT_EQ(simulator.st_mode & 0111, 0111u);

    const http_reply hit = http_request(analytics, "POST", "/collect", "v=1&t=event&ea=Ended%20Download");
    EXPECT_EQ(hit.status, 200);
    // The collector logs one line per hit: method, path, then the form fields with %20 decoded to
    // a space.
    EXPECT_EQ(test_read_file(work + "analytics.log"), "POST /collect v=1 t=event ea=Ended Download\n");
}

TEST_F(DemoServers, ANextReleaseReplacesTheFirstAndStopEndsBothServers)
{
    ASSERT_EQ(run("start"), 0) << output;
    const std::map<std::string, std::string> env = environment();
    const int lookup = port_of(env.at("LOOKUP_HOST"));
    const int analytics = port_of(env.at("ANALYTICS_HOST"));
    // Kept to show below that publishing release 2 changed the served manifest.
    const std::string first = http_request(lookup, "GET", "/demo_10_local/directory.txt.zip").body;

    ASSERT_EQ(run("publish", "2"), 0) << output;
    const http_reply list = http_request(lookup, "GET", "/_lookup_10_/server_list_10.txt");
    EXPECT_NE(list.body.find("\nDEMO_VERSION 2\n"), std::string::npos) << list.body;
    const std::string second = http_request(lookup, "GET", "/demo_10_local/directory.txt.zip").body;
    EXPECT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(http_request(lookup, "GET", "/demo_10_local/Instructions/whats_new_2.txt.zip").status, 200);

    ASSERT_EQ(run("stop"), 0) << output;
    // Both ports must be silent after stop; TearDown then runs stop a second time.
    EXPECT_FALSE(test_port_answers(lookup));
    EXPECT_FALSE(test_port_answers(analytics));
}

// A work folder that does not exist is refused before anything starts or is written, whatever the command.
TEST_F(DemoServers, AMissingWorkFolderIsRefused)
{
    // Lies inside the work folder, so after each command the work folder must still be empty.
    const std::string missing = work + "missing";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"start"}, {"publish", "2"}, {"stop"}})
    {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> argv = {"bash", test_source_dir() + "/tools/demo/demo_servers.sh",
                                         command[0], missing};
        // Appends the command's own arguments after the folder, so {"publish", "2"} runs "publish
        // <missing> 2".
        argv.insert(argv.end(), command.begin() + 1, command.end());
        std::string said;
        EXPECT_NE(test_run_program(argv, &said), 0);
        EXPECT_NE(said.find("no work folder " + missing), std::string::npos) << said;
        std::vector<std::string> names;
        ASSERT_TRUE(test_folder_names(work.path(), names, true));
        EXPECT_TRUE(names.empty()) << names.front();
    }
}

} // namespace
