// labels: net
// nimbrel-engine against servers that fail: a server that stops answering or cuts every body short is
// parked while the others finish the run; transfers of one server that fail together park it once; a body
// cut short is the server's network failure, fetched again after its pause, and a server that restarts
// in the middle of the run, cutting every transfer short, is waited out; a run whose only server resets
// every connection, from the start or after a while, fails once that server has had every pause of its
// penalties; a list whose first eight servers fail installs from the ones after them, and fails only once
// every server has given up; corrupt, HTML and incomplete payloads are bad downloads, retried and then
// failed with a clear error, also when the file is large enough to go straight to disk; a full disk fails
// with the system's message, and the log names the file.
#include "tests/app/e2e_fixture.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/server_process.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string TARGET = "/demo-1/Resources/data/big.bin.zip";

class E2eFaults : public E2eTest
{
protected:
    void prepare() override
    {
        test_put_file(m_tree, "README.txt", "Nimbrel demo\n");
        test_put_file(m_tree, "Resources/data/big.bin", e2e_random_bytes(200000, 1));
        for (int i = 0; i < 12; ++i)
            test_put_file(m_tree, "Resources/text/" + std::to_string(i) + ".txt", e2e_text_bytes(3000, i),
                          0644);
        test_put_link(m_tree, "Resources/latest.txt", "text/0.txt");
    }
};

// ---- A failing server is parked ----------------------------------------------------------------------

struct parked_case
{
    const char* name;
    const char* reply; // what the fault server answers every payload with; empty: connections refused
};

void PrintTo(const parked_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eParkedServer : public E2eFaults, public testing::WithParamInterface<parked_case>
{
};

TEST_P(E2eParkedServer, TheOtherServerFinishesTheRun)
{
    const parked_case& c = GetParam();
    // The good server answers each payload after a short pause, so that it cannot take every ticket
    // before the failing server's reader has asked for one, however the threads are scheduled.
    FaultServer good(m_web);
    ASSERT_TRUE(good.start()) << good.error();
    FaultServer bad(m_web);
    RefusedPort refused;
    int bad_port = refused.port();
    if (*c.reply)
    {
        ASSERT_TRUE(bad.start()) << bad.error();
        bad_port = bad.port();
    }
    ASSERT_NE(bad_port, 0);
    // The failing server comes second: the manifest is read from the first.
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(good.port()), host(bad_port)}));
    const std::vector<std::string> payloads = e2e_payload_paths(m_web, "demo-1");
    for (const std::string& path : payloads)
    {
        ASSERT_TRUE(good.set_rule(path, {"/stall/0.15" + path, path}));
        if (*c.reply)
        {
            ASSERT_TRUE(bad.set_rule(path, {c.reply + path}));
        }
    }

    const test_temp_dir parked("parked");
    const std::string dest = parked + "copy/";
    const e2e_run run = engine({"install", "--lookup=" + host(good.port()), "--dest=" + dest,
                                "--stall_seconds=1", "--penalty_seconds=0.05"});
    ASSERT_EQ(run.status, 0) << run.output << engine_log();
    EXPECT_EQ(e2e_result_line(run.output), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, 022);

    // The failing server took at least one ticket and was sent to the penalty box for it; the good one
    // delivered every payload.
    const std::string log = engine_log();
    EXPECT_NE(log.find("Server http://" + host(bad_port) + "/ hit error"), std::string::npos) << log;
    EXPECT_NE(log.find("will time out for"), std::string::npos) << log;
    std::vector<std::string> asked_good;
    for (const FaultRequest& request : good.requests())
        asked_good.push_back(request.target);
    const std::vector<std::string> served = e2e_payload_requests(asked_good, "/demo-1/");
    EXPECT_EQ(std::set<std::string>(served.begin(), served.end()),
              std::set<std::string>(payloads.begin(), payloads.end()));
    if (*c.reply)
    {
        // Parked means left alone: the penalties (0.5 s, then 3.5 s) leave room for few attempts.
        std::vector<std::string> tried;
        for (const FaultRequest& request : bad.requests())
            tried.push_back(request.target);
        EXPECT_LE(e2e_payload_requests(tried, "/demo-1/").size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, E2eParkedServer,
                         testing::Values(parked_case{"ClosesTheConnection", "/close"},
                                         parked_case{"CutsEveryBodyShort", "/truncate/100"},
                                         parked_case{"Stalls", "/stall/30"},
                                         parked_case{"RefusesConnections", ""}),
                         [](const testing::TestParamInfo<parked_case>& p) { return p.param.name; });

// ---- Several transfers of one server fail together ----------------------------------------------------

// The only server has earned several transfers in flight when four of them stall together: that is one
// outage, so the server is parked once, with one error, and every stalled payload comes at its second try.
TEST_F(E2eFaults, TransfersThatFailTogetherParkTheServerOnce)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    std::vector<std::string> stalled;
    for (int i = 6; i < 10; ++i)
    {
        stalled.push_back("/demo-1/Resources/text/" + std::to_string(i) + ".txt.zip");
        ASSERT_TRUE(server.set_rule(stalled.back(), {"/stall/30" + stalled.back(), stalled.back()}));
    }

    const test_temp_dir once("once");
    const std::string dest = once + "copy/";
    const e2e_run run = engine({"install", "--lookup=" + host(server.port()), "--dest=" + dest,
                                "--stall_seconds=1", "--penalty_seconds=0.05"});
    ASSERT_EQ(run.status, 0) << run.output << engine_log();
    EXPECT_EQ(e2e_result_line(run.output), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, 022);
    EXPECT_NE(run.output.find("Retries: 4\n"), std::string::npos) << run.output;
    for (const std::string& path : stalled)
        EXPECT_EQ(e2e_fault_hits(server, path), 2u) << path;
    const std::string log = engine_log();
    const std::string penalty = "Server http://" + host(server.port()) + "/ hit error";
    const size_t first = log.find(penalty);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(penalty, first + 1), std::string::npos) << log;
}

// ---- No server is left that answers -----------------------------------------------------------------

struct gone_case
{
    const char* name;
    const char* reply; // put before each payload's path: the fault server's answer to it
};

void PrintTo(const gone_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eNoServerLeft : public E2eFaults, public testing::WithParamInterface<gone_case>
{
};

// The server keeps resetting: it is retried after each pause of its penalties (here a hundredth of their
// length: 0.1 s, 0.7 s, 1.3 s, 1.9 s, 2.5 s), and its sixth failure in a row, with no answer since the
// first, ends the run with the network's error, well before the engine's minute.
TEST_P(E2eNoServerLeft, TheRunFailsOnceTheServerHasHadEveryPause)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    for (const std::string& path : e2e_payload_paths(m_web, "demo-1"))
        ASSERT_TRUE(server.set_rule(path, {GetParam().reply + path}));

    const test_temp_dir gone("gone");
    const std::string dest = gone + "copy/";
    const auto start = std::chrono::steady_clock::now();
    const e2e_run run =
        e2e_engine({"install", "--lookup=" + host(server.port()), "--dest=" + dest, "--penalty_seconds=0.01"},
                   {m_home, 022, std::string()}, 60);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string result = e2e_result_line(run.output);
    EXPECT_EQ(result.rfind("Result: failed: ", 0), 0u) << run.output;
    EXPECT_NE(result.find("(downloading http://" + host(server.port()) + "/demo-1/"), std::string::npos)
        << result;
    EXPECT_LT(took, std::chrono::seconds(30));
    const std::string log = engine_log();
    EXPECT_NE(log.find("Error count is now 6."), std::string::npos) << log;
    EXPECT_EQ(log.find("Error count is now 7."), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Resets, E2eNoServerLeft,
                         testing::Values(gone_case{"EveryConnection", "/reset"},
                                         gone_case{"AfterTenRequests", "/reset-after/10"}),
                         [](const testing::TestParamInfo<gone_case>& p) { return p.param.name; });

// ---- Servers past the eighth ----------------------------------------------------------------------------

struct later_case
{
    const char* name;
    bool later_work; // servers 9 to 12 serve the payloads; otherwise they refuse every connection
};

void PrintTo(const later_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eLaterServers : public E2eFaults, public testing::WithParamInterface<later_case>
{
};

// The list names 12 servers. The first serves the server list and the manifest but resets every payload's
// connection; the next seven refuse every connection. A run has readers for the first eight only; each
// whose server gives up (after the server's whole ladder of pauses, here a hundredth of their length)
// moves on to a server of the list that no reader has tried. Working servers 9 to 12 then carry the run;
// when they fail too, the run fails with the network's error once every listed server has given up.
TEST_P(E2eLaterServers, ReadersMoveOnToTheServersAfterTheEighth)
{
    FaultServer first(m_web);
    ASSERT_TRUE(first.start()) << first.error();
    RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    FaultServer later(m_web);
    ASSERT_TRUE(later.start()) << later.error();
    std::vector<std::string> hosts{host(first.port())};
    hosts.resize(8, host(refused.port()));
    hosts.resize(12, GetParam().later_work ? host(later.port()) : host(refused.port()));
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, hosts));
    const std::vector<std::string> payloads = e2e_payload_paths(m_web, "demo-1");
    for (const std::string& path : payloads)
        ASSERT_TRUE(first.set_rule(path, {"/reset" + path}));

    const test_temp_dir later_dir("later");
    const std::string dest = later_dir + "copy/";
    const e2e_run run =
        e2e_engine({"install", "--lookup=" + host(first.port()), "--dest=" + dest, "--penalty_seconds=0.01"},
                   {m_home, 022, std::string()}, 80);
    const std::string log = engine_log();
    const std::string result = e2e_result_line(run.output);
    if (GetParam().later_work)
    {
        ASSERT_EQ(run.status, 0) << run.output << log;
        EXPECT_EQ(result, "Result: complete");
        e2e_expect_same_tree(m_tree, dest, 022);
        std::vector<std::string> asked;
        for (const FaultRequest& request : later.requests())
            asked.push_back(request.target);
        const std::vector<std::string> served = e2e_payload_requests(asked, "/demo-1/");
        EXPECT_EQ(std::set<std::string>(served.begin(), served.end()),
                  std::set<std::string>(payloads.begin(), payloads.end()));
        EXPECT_NE(log.find("moves on to server http://" + host(later.port()) + "/"), std::string::npos)
            << log;
        return;
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(result.rfind("Result: failed: ", 0), 0u) << run.output;
    // Every reader moved on once (eight readers, four servers left) and the later servers gave up too.
    size_t moves = 0;
    for (size_t at = log.find("its reader moves on to server"); at != std::string::npos;
         at = log.find("its reader moves on to server", at + 1))
        ++moves;
    EXPECT_EQ(moves, 4u) << log;
    EXPECT_NE(log.find("Halting: no download server is left that answers."), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Lists, E2eLaterServers,
                         testing::Values(later_case{"LaterServersWork", true},
                                         later_case{"EveryServerFails", false}),
                         [](const testing::TestParamInfo<later_case>& p) { return p.param.name; });

// ---- Bad downloads are retried, then fail ------------------------------------------------------------

struct bad_case
{
    const char* name;
    std::string (*reply)(const std::string& path); // the bad answer for a payload's request path
    bool streamed = false; // big.bin is above the stream threshold: received into a file, unpacked to disk
};

void PrintTo(const bad_case& c, std::ostream* out)
{
    *out << c.name;
}

std::string corrupt(const std::string& path)
{
    return "/corrupt" + path;
}
std::string truncated(const std::string& path)
{
    return "/truncate/100" + path;
}
std::string html_page(const std::string&)
{
    return "/page.html";
}
std::string missing_member(const std::string& path)
{
    return "/other" + path;
}

class E2eBadDownload : public E2eFaults, public testing::WithParamInterface<bad_case>
{
protected:
    void SetUp() override
    {
        E2eFaults::SetUp();
        if (HasFatalFailure())
            return;
        m_server = std::make_unique<FaultServer>(m_web);
        ASSERT_TRUE(m_server->start()) << m_server->error();
        ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
        ASSERT_TRUE(test_write_file(m_web + "page.html",
                                    "<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>"
                                    "<body><p>We will be back soon.</p></body></html>\n"));
        // An archive of the right name that lacks the requested member.
        fs::create_directories(m_web + "other/demo-1/Resources/data");
        ASSERT_TRUE(test_write_zip(m_web + "other" + TARGET, {{"other.bin", "not the file asked for"}}));
        m_dest = m_bad + "copy/";
    }

    e2e_run install()
    {
        std::vector<std::string> args{"install", "--lookup=" + host(m_server->port()), "--dest=" + m_dest,
                                      "--penalty_seconds=0.05"};
        if (GetParam().streamed)
            args.push_back("--stream_bytes=65536");
        return engine(args);
    }

    std::unique_ptr<FaultServer> m_server;
    test_temp_dir m_bad{"bad"};
    std::string m_dest;
};

TEST_P(E2eBadDownload, OneBadAnswerIsRetriedAndTheRunCompletes)
{
    ASSERT_TRUE(m_server->set_rule(TARGET, {GetParam().reply(TARGET), TARGET}));
    const e2e_run run = install();
    ASSERT_EQ(run.status, 0) << run.output << engine_log();
    EXPECT_EQ(e2e_result_line(run.output), "Result: complete");
    EXPECT_NE(run.output.find("Retries: 1\n"), std::string::npos) << run.output;
    EXPECT_EQ(e2e_fault_hits(*m_server, TARGET), 2u);
    EXPECT_NE(engine_log().find("We will retry the file to see if we can get a clean download."),
              std::string::npos);
    e2e_expect_same_tree(m_tree, m_dest, 022);
}

TEST_P(E2eBadDownload, AnswersThatStayBadFailTheRunAfterFiveRetries)
{
    ASSERT_TRUE(m_server->set_rule(TARGET, {GetParam().reply(TARGET)}));
    const e2e_run run = install();
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string result = e2e_result_line(run.output);
    EXPECT_EQ(result.rfind("Result: failed: ", 0), 0u) << run.output;
    // Says what went wrong and with which file, whatever the error code's own text.
    EXPECT_NE(result.find("the downloaded file is damaged or is not the file asked for: "), std::string::npos)
        << result;
    EXPECT_NE(result.find("Resources/data/big.bin"), std::string::npos) << result;
    EXPECT_EQ(e2e_fault_hits(*m_server, TARGET), 6u);
    EXPECT_NE(engine_log().find("Halting on our 5 bad DL of"), std::string::npos) << engine_log();
    EXPECT_FALSE(fs::exists(m_dest + "Resources/data/big.bin"));
    std::vector<std::string> left;
    ASSERT_TRUE(test_folder_names(m_dest + "Resources/data/", left, true));
    EXPECT_TRUE(left.empty()) << "left behind: " << left[0];
}

INSTANTIATE_TEST_SUITE_P(Answers, E2eBadDownload,
                         testing::Values(bad_case{"Corrupt", corrupt}, bad_case{"HtmlPage", html_page},
                                         bad_case{"MissingMember", missing_member},
                                         bad_case{"CorruptStreamed", corrupt, true}),
                         [](const testing::TestParamInfo<bad_case>& p) { return p.param.name; });

// ---- Bodies cut short ----------------------------------------------------------------------------------

// A body that ends before the length its answer announced says nothing of the file: the server is paused
// as for any network failure and the payload fetched again, without counting as a bad download. Once held
// in memory, once received into a file.
class E2eCutShort : public E2eFaults, public testing::WithParamInterface<bool>
{
};

TEST_P(E2eCutShort, ABodyCutShortIsFetchedAgainAfterTheServersPause)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    ASSERT_TRUE(server.set_rule(TARGET, {truncated(TARGET), TARGET}));
    const test_temp_dir cut("cut");
    const std::string dest = cut + "copy/";
    std::vector<std::string> args{"install", "--lookup=" + host(server.port()), "--dest=" + dest,
                                  "--penalty_seconds=0.05"};
    if (GetParam())
        args.push_back("--stream_bytes=65536");
    const e2e_run run = engine(args);
    ASSERT_EQ(run.status, 0) << run.output << engine_log();
    EXPECT_EQ(e2e_result_line(run.output), "Result: complete");
    EXPECT_NE(run.output.find("Retries: 1\n"), std::string::npos) << run.output;
    EXPECT_EQ(e2e_fault_hits(server, TARGET), 2u);
    const std::string log = engine_log();
    EXPECT_NE(log.find("Server http://" + host(server.port()) + "/ hit error"), std::string::npos) << log;
    EXPECT_EQ(log.find("We will retry the file to see if we can get a clean download."), std::string::npos)
        << log;
    e2e_expect_same_tree(m_tree, dest, 022);
}

INSTANTIATE_TEST_SUITE_P(Bodies, E2eCutShort, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p)
                         { return p.param ? "Streamed" : "InMemory"; });

// ---- A server that restarts ----------------------------------------------------------------------------

class E2eServerRestart : public E2eTest
{
protected:
    void prepare() override
    {
        for (int i = 0; i < FILES; ++i)
            test_put_file(m_tree, text_path(i), e2e_text_bytes(3000, static_cast<unsigned>(i)), 0644);
    }

    static std::string text_path(int i)
    {
        const std::string number = std::to_string(100 + i);
        return "Resources/text/" + number + ".txt";
    }

    static const int FILES = 60;
    static const int QUICK = 20; // payloads answered at once, so that the server earns transfers in flight
};

// The only server answers the first payloads at once, so that it earns many transfers in flight; it is
// stopped while the later ones have their headers but not their bodies, stays down for a moment, and comes
// back. Every transfer in flight was cut short at once: that is one outage of the server, waited out
// with its pauses, and every payload comes at its next try; before, each cut body was a damaged download
// and the sixth ended the run.
TEST_F(E2eServerRestart, AnOutageThatCutsEveryTransferShortIsWaitedOut)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    std::vector<std::string> held;
    for (int i = QUICK; i < FILES; ++i)
    {
        held.push_back("/demo-1/" + text_path(i) + ".zip");
        ASSERT_TRUE(server.set_rule(held.back(), {"/stall/30" + held.back()}));
    }

    const test_temp_dir restart("restart");
    const std::string dest = restart + "copy/";
    const std::string out_path = restart + "output.txt";
    const pid_t pid = e2e_start_engine(
        {"install", "--lookup=" + host(server.port()), "--dest=" + dest, "--penalty_seconds=0.05"},
        {m_home, 022, std::string()}, out_path);
    ASSERT_GT(pid, 0);
    const auto held_asked = [&]
    {
        size_t asked = 0;
        for (const std::string& path : held)
            asked += e2e_fault_hits(server, path);
        return asked;
    };
    const bool in_flight = test_eventually([&] { return held_asked() >= 8; }, 30000);
    const size_t cut = held_asked();
    server.stop();
    // Down for a moment: the retries meet refused connections.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const std::string& path : held)
        ASSERT_TRUE(server.set_rule(path, {}));
    ASSERT_TRUE(server.start()) << server.error();

    const int status = e2e_wait_engine(pid, in_flight ? 90 : 1);
    const std::string output = test_read_file(out_path);
    ASSERT_TRUE(in_flight) << "transfers held by the server: " << held_asked() << "\n" << output;
    ASSERT_EQ(status, 0) << "cut short: " << cut << "\n" << output << engine_log();
    EXPECT_EQ(e2e_result_line(output), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, 022);
    const std::string log = engine_log();
    EXPECT_NE(log.find("will time out for"), std::string::npos) << log;
    EXPECT_EQ(log.find("We will retry the file to see if we can get a clean download."), std::string::npos)
        << log;
}

// An intact archive packed with a method the engine does not unpack would come back the same from every
// download: the run fails at once and says what the archive is, not that it was damaged.
TEST_F(E2eFaults, AnArchivePackedAnotherWayFailsAtOnceAndSaysWhy)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    const std::string packed = m_web + "packed" + TARGET;
    fs::create_directories(fs::path(packed).parent_path());
    ASSERT_EQ(test_run_program({test_python(), "-c",
                                "import sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_BZIP2) as out:\n"
                                "    out.write(sys.argv[2], 'big.bin')\n",
                                packed, m_tree + "Resources/data/big.bin"}),
              0);
    ASSERT_TRUE(server.set_rule(TARGET, {"/packed" + TARGET}));
    const std::string dest = m_web + "copy/";
    const e2e_run run = engine({"install", "--lookup=" + host(server.port()), "--dest=" + dest});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string result = e2e_result_line(run.output);
    EXPECT_EQ(result, "Result: failed: The downloaded archive is packed with a method that this installer "
                      "cannot unpack (unpacking http://" +
                          host(server.port()) + TARGET + ")")
        << run.output;
    EXPECT_NE(run.output.find("Retries: 0\n"), std::string::npos) << run.output;
    EXPECT_EQ(e2e_fault_hits(server, TARGET), 1u);
    EXPECT_FALSE(fs::exists(dest + "Resources/data/big.bin"));
}

// ---- No server list ------------------------------------------------------------------------------------

TEST_F(E2eFaults, ALookupHostWithoutAServerListFailsBeforeMakingAnything)
{
    NginxServer server(m_web); // an empty web root: the server list is not found
    ASSERT_TRUE(server.start()) << server.error();
    const test_temp_dir nolist("nolist");
    const std::string dest = nolist + "copy/";
    const e2e_run run = engine({"install", "--lookup=" + host(server.port()), "--dest=" + dest});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(e2e_result_line(run.output).rfind("Result: failed: ", 0), 0u) << run.output;
    EXPECT_FALSE(fs::exists(dest));
}

// ---- A full disk ---------------------------------------------------------------------------------------

// Once with big.bin held in memory, once above the stream threshold: its payload then goes into a file
// in the installation folder, which the full disk refuses first.
class E2eFullDisk : public E2eFaults, public testing::WithParamInterface<bool>
{
protected:
    void TearDown() override
    {
        if (!m_mount.empty())
            umount2(m_mount.c_str(), MNT_DETACH);
    }

    test_temp_dir m_disk{"disk"}; // removed after TearDown has unmounted it
    std::string m_mount;
};

TEST_P(E2eFullDisk, FailsWithAnErrorNamingTheFile)
{
    const std::string& disk = m_disk;
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << strerror(errno)
                     << "): mounting needs root or CAP_SYS_ADMIN";
    m_mount = disk;
    test_put_file(m_tree, "Resources/data/big.bin", e2e_random_bytes(2000000, 9));
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    // big.bin's payload comes a second after it was asked for: the small files fetched before it are on the
    // disk by then however busy the machine is, so the full disk refuses big.bin first.
    const std::string big = "/demo-1/Resources/data/big.bin.zip";
    ASSERT_TRUE(server.set_rule(big, {"/stall/1" + big}));

    const std::string dest = disk + "copy/";
    // One transfer and one writer at a time: big.bin then fills the disk while no other file is on its way to
    // it, so the first failure is big.bin's and not that of a small file written beside it.
    std::vector<std::string> args{"install", "--lookup=" + host(server.port()), "--dest=" + dest,
                                  "--transfers_per_server=1", "--writer_threads=1"};
    if (GetParam())
        args.push_back("--stream_bytes=65536");
    const e2e_run run = engine(args);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_GE(e2e_fault_hits(server, big), 1u) << "big.bin's payload was asked for by that path";
    const std::string result = e2e_result_line(run.output);
    EXPECT_NE(result.find("No space left on device"), std::string::npos) << run.output;
    EXPECT_NE(result.find("(writing " + dest + "Resources/data/big.bin)"), std::string::npos) << result;
    const std::string log = engine_log();
    const size_t line = log.find("Error processing " + dest + "Resources/data/big.bin");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find("No space left on device", line), std::string::npos) << log;
    // Nothing half-written at the file's place, and the small files made it.
    EXPECT_FALSE(fs::exists(dest + "Resources/data/big.bin"));
    std::vector<std::string> left;
    ASSERT_TRUE(test_folder_names(dest + "Resources/data/", left, true));
    EXPECT_TRUE(left.empty()) << "left behind: " << left[0];
    EXPECT_EQ(test_read_file(dest + "README.txt"), "Nimbrel demo\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, E2eFullDisk, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p)
                         { return p.param ? "Streamed" : "InMemory"; });

} // namespace
