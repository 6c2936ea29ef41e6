// labels: net tsan
// The network reader stage against nginx and the fault-injecting server, both on 127.0.0.1: payloads,
// HTTP and network failures, stalls, refused bodies, addresses, several transfers in flight, the penalty
// box, cancel and the rate.

#include "core/engine/ins_net_reader.h"
#include "core/engine/ins_run.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_settings.h"
#include "tests/app/analytics_catcher.h"
#include "tests/engine/stage_test_support.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

namespace
{

testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new stage_environment);

using Clock = std::chrono::steady_clock;

const err_code_t k_corrupt = 0x70004E30;
// The stall time-out of the tests that wait for a stall. The others keep the engine's own minute: on a
// busy machine the fault server can take longer than a second to start a large answer.
const int STALL_MS = 1000;

// Calls process() on the test's own thread, so that a test sees the penalty it returns. The stage's worker
// meanwhile waits on its empty input queue.
class reader_probe : public ins_url_reader
{
public:
    using ins_url_reader::ins_url_reader;

    // `payload_kb` is what the request says of its whole payload (0: its row's size says it all).
    float fetch(const std::string& url, int32_t row, std::unique_ptr<ins_encoded_file>& out,
                double payload_kb = 0)
    {
        ins_req_file* request = new ins_req_file();
        request->url = url;
        request->rows = {row};
        request->payload_kb = payload_kb;
        ins_encoded_file* encoded = nullptr;
        const float penalty = process(request, encoded);
        out.reset(encoded);
        return penalty;
    }
};

ins_req_file* request_for(const std::string& url, int32_t row)
{
    ins_req_file* request = new ins_req_file();
    request->url = url;
    request->rows = {row};
    return request;
}

// The connections that the requests from `first` on arrived on.
std::set<int> connections_from(const std::vector<FaultRequest>& requests, size_t first)
{
    std::set<int> connections;
    for (size_t i = first; i < requests.size(); ++i)
        connections.insert(requests[i].connection);
    return connections;
}

// How long a test looks for something that must not happen.
const std::chrono::milliseconds QUIET_SPELL(300);

class net_reader : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_root = new test_temp_dir("www");
        std::filesystem::create_directories(*s_root + "demo/Resources");
        ASSERT_TRUE(test_write_file(*s_root + "demo/Resources/a.txt.zip", sample_text(50000)));
        ASSERT_TRUE(test_write_file(*s_root + "page.html", "<html><body>Down for maintenance</body></html>"));
        s_faults = new FaultServer(*s_root);
        ASSERT_TRUE(s_faults->start()) << s_faults->error();
        s_nginx = new NginxServer(*s_root);
        ASSERT_TRUE(s_nginx->start()) << s_nginx->error();
    }
    static void TearDownTestSuite()
    {
        delete s_faults;
        delete s_nginx;
        delete s_root;
    }
    void SetUp() override
    {
        sim_info.clear();
        g_ins_timing.penalty_box_ms_per_second = 1;
        xtim.elapsed = 0;
        UTL_runloop_drain();
        // Every request of these tests may bring up to 1 MB.
        row = add_row("Resources/a.txt", INS_PAYLOAD_ZIP, "", 1000);
    }
    void TearDown() override
    {
        ins_timing_reset();
        xtim.elapsed = 0;
        g_analytics = nullptr;
        UTL_runloop_drain();
        sim_info.clear();
    }

    // The record of a run into m_dest that starts now, with the timing the globals hold now; it lasts as
    // long as the test.
    ins_run& run_now()
    {
        m_runs.push_back(std::make_unique<ins_run>(ins_run_settings_from_globals(m_dest)));
        return *m_runs.back();
    }

    std::string m_dest; // the installation folder of the runs; none unless a test sets it

    static test_temp_dir* s_root;
    static FaultServer* s_faults;
    static NginxServer* s_nginx;
    std::vector<std::unique_ptr<ins_run>> m_runs;
    int32_t row = 0;
    UTL_atomic_fifo<ins_req_file*> in{8};
    UTL_atomic_fifo<ins_encoded_file*> out{8};
};

test_temp_dir* net_reader::s_root = nullptr;
FaultServer* net_reader::s_faults = nullptr;
NginxServer* net_reader::s_nginx = nullptr;

TEST_F(net_reader, PayloadFromADownloadServer)
{
    ins_run& run = run_now();
    ins_url_reader reader(run, &in, &out, s_nginx->url("/"));
    reader.start();
    ASSERT_TRUE(in.write(request_for("demo/Resources/a.txt.zip", row), -1));
    const std::unique_ptr<ins_encoded_file> encoded(take(out));
    ASSERT_NE(encoded, nullptr);
    EXPECT_EQ(encoded->err.code, 0) << error_str(encoded->err.code);
    EXPECT_EQ(text_of(encoded->data), sample_text(50000));
    EXPECT_EQ(encoded->url, s_nginx->url("/demo/Resources/a.txt.zip"));
    EXPECT_EQ(encoded->rows, std::vector<int32_t>{row});
    EXPECT_EQ(run.payload_budget.held(), 50000u);
    EXPECT_GT(reader.get_dl_rate_now(), 0.0f);
}

TEST_F(net_reader, AnswersThatAreNoPayload)
{
    struct answer
    {
        const char* path;
        err_code_t code;
        float penalty;
        bool keeps_data;
    };
    const answer cases[] = {
        {"/status/404", 0x20000194, 0, false},
        {"/status/500", 0x200001F4, 0, false},
        {"/redirect/2/status/404", 0x20000194, 0, false},
        {"/truncate/10/bytes/1000", 0x10000012, 10, false}, // cut short: the network failed, not the file
        {"/stall/10/bytes/100", 0x1000001C, 10, false},     // nothing for longer than the stall time-out
        {"/close", 0x10000034, 10, false},                  // empty reply
        {"/corrupt/bytes/1000", 0, 0, true},                // only the signature can tell
        {"/page.html", 0, 0, true},                         // an HTML page with status 200
        {"/redirect/3/bytes/100", 0, 0, true},
    };
    g_ins_timing.stall_timeout_ms = STALL_MS;
    for (const answer& one : cases)
    {
        reader_probe reader(run_now(), &in, &out, s_faults->url(""));
        reader.start();
        std::unique_ptr<ins_encoded_file> encoded;
        EXPECT_EQ(reader.fetch(one.path, row, encoded), one.penalty) << one.path;
        EXPECT_EQ(encoded->err.code, one.code) << one.path << ": " << error_str(encoded->err.code);
        EXPECT_EQ(encoded->data.empty(), !one.keeps_data) << one.path;
        EXPECT_EQ(encoded->rows, std::vector<int32_t>{row});
        // Every answer that is no payload names the address, with or without a code of its own.
        if (!one.keeps_data)
        {
            EXPECT_EQ(encoded->err.subject, s_faults->url(one.path)) << one.path;
            EXPECT_EQ(encoded->err.kind, INS_ERR_NET_READER);
        }
    }
}

TEST_F(net_reader, SlowButSteadyServerIsNeverAborted)
{
    g_ins_timing.stall_timeout_ms = STALL_MS;
    reader_probe reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    std::unique_ptr<ins_encoded_file> encoded;
    // 30 bytes, one every 100 ms: three seconds in all, never more than the stall time-out without data.
    EXPECT_EQ(reader.fetch("/drip/100/bytes/30", row, encoded), 0);
    EXPECT_EQ(encoded->err.code, 0);
    EXPECT_EQ(text_of(encoded->data), fault_server_pattern(30));
}

TEST_F(net_reader, BodyLargerThanExpectedIsRefused)
{
    sim_info.files[row].row().download_size = 0.5f; // 500 bytes expected
    for (const char* path : {"/bytes/300000", "/nolength/bytes/300000"})
    {
        reader_probe reader(run_now(), &in, &out, s_faults->url(""));
        reader.start();
        std::unique_ptr<ins_encoded_file> encoded;
        EXPECT_EQ(reader.fetch(path, row, encoded), 0) << path;
        EXPECT_EQ(encoded->err.code, k_corrupt) << path;
        EXPECT_TRUE(encoded->data.empty());
        EXPECT_EQ(encoded->data.capacity(), 0u) << "the memory is given back";
    }
    // Within the margin a payload a little larger than the manifest says still passes.
    reader_probe reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    std::unique_ptr<ins_encoded_file> encoded;
    reader.fetch("/bytes/520", row, encoded);
    EXPECT_EQ(encoded->err.code, 0);
}

// A request for some files of a folder archive says what the manifest gives the whole archive: the body may
// be as large as that, not more, however small its own rows are.
TEST_F(net_reader, TheWholePayloadsSizeBoundsTheBody)
{
    sim_info.files[row].row().download_size = 0.5f; // the row asked for: 500 bytes
    struct body_case
    {
        const char* path;
        double payload_kb;
        size_t bytes; // of the body taken; 0: refused
    };
    const body_case cases[] = {
        {"/bytes/300000", 300, 300000},          // the whole archive, as the manifest says
        {"/nolength/bytes/300000", 300, 300000}, // the same without an announced length
        {"/bytes/2000000", 300, 0},              // far beyond the whole archive
        {"/nolength/bytes/2000000", 300, 0},
        {"/bytes/300000", 0, 0}, // a request that says nothing: its row's size counts
    };
    for (const body_case& one : cases)
    {
        reader_probe reader(run_now(), &in, &out, s_faults->url(""));
        reader.start();
        std::unique_ptr<ins_encoded_file> encoded;
        reader.fetch(one.path, row, encoded, one.payload_kb);
        EXPECT_EQ(encoded->err.code, one.bytes != 0 ? 0 : k_corrupt) << one.path;
        EXPECT_EQ(encoded->data.size(), one.bytes) << one.path;
        if (one.bytes == 0)
        {
            EXPECT_EQ(encoded->data.capacity(), 0u) << "the memory is given back: " << one.path;
        }
    }
}

// A payload whose manifest size passes the stream threshold is received into an unnamed file in the
// installation folder: nothing of it in memory or in the payload budget, no name left in the folder. A
// failed transfer keeps no file; a folder that cannot take the file fails as the disk writer would.
TEST_F(net_reader, APayloadAboveTheThresholdIsReceivedIntoAFile)
{
    const test_temp_dir dest("dest");
    m_dest = dest;
    g_ins_timing.stream_threshold_bytes = 100000;
    struct answer
    {
        const char* path;
        err_code_t code;
        size_t size; // of the file received; 0: no file
    };
    const answer cases[] = {
        {"/bytes/300000", 0, 300000},
        {"/truncate/1000/bytes/300000", 0x10000012, 0}, // cut short: the network failed
        {"/bytes/2000000", k_corrupt, 0},               // beyond the manifest's size and its margin
    };
    for (const answer& one : cases)
    {
        ins_run& run = run_now();
        reader_probe reader(run, &in, &out, s_faults->url(""));
        reader.start();
        std::unique_ptr<ins_encoded_file> encoded;
        reader.fetch(one.path, row, encoded);
        EXPECT_EQ(encoded->err.code, one.code) << one.path;
        EXPECT_TRUE(encoded->data.empty()) << one.path;
        EXPECT_EQ(run.payload_budget.held(), 0u) << one.path;
        EXPECT_EQ(encoded->file.get() >= 0, one.size != 0) << one.path;
        if (one.size != 0)
        {
            ASSERT_EQ(encoded->file_size, one.size);
            std::string received(one.size, '\0');
            ASSERT_EQ(pread(encoded->file.get(), &received[0], one.size, 0), static_cast<ssize_t>(one.size));
            EXPECT_TRUE(received == fault_server_pattern(one.size)) << one.path;
        }
        std::vector<std::string> names;
        ASSERT_TRUE(test_folder_names(dest, names, true));
        EXPECT_TRUE(names.empty()) << one.path << ": " << names[0];
    }

    m_dest = dest + "missing/";
    reader_probe reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    std::unique_ptr<ins_encoded_file> encoded;
    reader.fetch("/bytes/300000", row, encoded);
    EXPECT_EQ(encoded->err.code, 0x40000002);
    EXPECT_EQ(encoded->err.kind, INS_ERR_WRITER);
    EXPECT_EQ(encoded->err.subject, dest + "missing/Resources/a.txt");
}

TEST_F(net_reader, AddressesAreBuiltFromTheBaseAndEncoded)
{
    struct address_case
    {
        std::string base;
        std::string url;
        std::string target; // as the server saw it
    };
    const address_case cases[] = {
        {s_faults->url("/my files/"), "Resources/a b#c%.txt", "/my%20files/Resources/a%20b%23c%25.txt"},
        {s_faults->url("/base/"), "ht", "/base/ht"},
        {"http://nowhere.invalid/", "HTTP://127.0.0.1:" + std::to_string(s_faults->port()) + "/x y",
         "/x%20y"},
    };
    for (const address_case& one : cases)
    {
        reader_probe reader(run_now(), &in, &out, one.base);
        reader.start();
        const size_t before = s_faults->requests().size();
        std::unique_ptr<ins_encoded_file> encoded;
        reader.fetch(one.url, row, encoded);
        const std::vector<FaultRequest> requests = s_faults->requests();
        ASSERT_EQ(requests.size(), before + 1) << one.url;
        EXPECT_EQ(requests.back().target, one.target);
        EXPECT_EQ(encoded->err.code, 0x20000194); // none of these files exist
    }
}

TEST_F(net_reader, OneConnectionServesEveryTransfer)
{
    reader_probe reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    const size_t before = s_faults->requests().size();
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<ins_encoded_file> encoded;
        reader.fetch("/bytes/1000", row, encoded);
        EXPECT_EQ(encoded->err.code, 0);
    }
    const std::vector<FaultRequest> requests = s_faults->requests();
    ASSERT_EQ(requests.size(), before + 3);
    EXPECT_EQ(requests[before].connection, requests[before + 2].connection);
}

// ---- Several transfers in flight ----

class net_reader_in_flight : public net_reader
{
protected:
    void SetUp() override
    {
        net_reader::SetUp();
        g_ins_timing.transfers_per_server = 4;
    }

    // Quick answers, one after the other, until the reader's server has earned `wanted` transfers in
    // flight. Each answer that comes about as quickly as the best one earns one more; on a busy machine
    // some answers come late and earn nothing (or give some back), so the count of answers is not fixed.
    void earn_transfers(const ins_url_reader& reader, int wanted)
    {
        for (int answers = 0; reader.transfers_earned() < wanted; ++answers)
        {
            ASSERT_LT(answers, 50 * wanted) << "earned " << reader.transfers_earned() << " of " << wanted;
            ASSERT_TRUE(in.write(request_for("/bytes/10", row), -1));
            const std::unique_ptr<ins_encoded_file> answered(take(out));
            ASSERT_NE(answered, nullptr);
            ASSERT_EQ(answered->err.code, 0);
        }
    }

    void expect_no_result()
    {
        ins_encoded_file* result = nullptr;
        EXPECT_FALSE(out.read(result, 0));
        delete result;
    }
};

TEST_F(net_reader_in_flight, TransfersRunAtOnceOverKeptConnectionsAndACancelEndsThemAll)
{
    g_ins_timing.stall_timeout_ms = 60000;
    ins_url_reader reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    const size_t before = s_faults->requests().size();
    ASSERT_NO_FATAL_FAILURE(earn_transfers(reader, 4));
    const size_t earned = s_faults->requests().size();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(in.write(request_for("/stall/30/bytes/" + std::to_string(100 + i), row), -1));
    ASSERT_TRUE(test_eventually([&] { return s_faults->requests().size() >= earned + 4; }));
    std::this_thread::sleep_for(QUIET_SPELL);
    const std::vector<FaultRequest> requests = s_faults->requests();
    EXPECT_EQ(requests.size(), earned + 4) << "the fifth waits for a free transfer";
    // Four open at once on four connections; the answers before left theirs open for them.
    EXPECT_EQ(connections_from(requests, before).size(), 4u);
    EXPECT_EQ(connections_from(requests, earned).size(), 4u);
    expect_no_result();

    const Clock::time_point start = Clock::now();
    reader.cancel();
    for (int i = 0; i < 5; ++i)
    {
        const std::unique_ptr<ins_encoded_file> stopped(take(out));
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->err.code, INS_ERR_CANCELLED);
        EXPECT_TRUE(stopped->data.empty());
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(s_faults->requests().size(), earned + 4) << "no transfer after the cancel";
}

TEST_F(net_reader_in_flight, AServerThatHasNotAnsweredYetHasOneRequestOpen)
{
    g_ins_timing.stall_timeout_ms = 60000;
    ins_url_reader reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    const size_t before = s_faults->requests().size();
    ASSERT_TRUE(in.write(request_for("/stall/30/bytes/100", row), -1));
    ASSERT_TRUE(in.write(request_for("/stall/30/bytes/101", row), -1));
    ASSERT_TRUE(test_eventually([&] { return s_faults->requests().size() > before; }));
    std::this_thread::sleep_for(QUIET_SPELL);
    EXPECT_EQ(s_faults->requests().size(), before + 1);
    reader.cancel();
    for (int i = 0; i < 2; ++i)
    {
        const std::unique_ptr<ins_encoded_file> stopped(take(out));
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->err.code, INS_ERR_CANCELLED);
    }
}

// Transfers in flight together that all fail are one outage: the server is parked once, with one error,
// before the first failure is passed on, and none of its transfers starts until the pause ends. So with a
// cap of 4 and with the default cap, all of it earned.
class net_reader_outage : public net_reader_in_flight, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        net_reader_in_flight::SetUp();
        g_ins_timing.transfers_per_server = GetParam();
    }
};

TEST_P(net_reader_outage, AFailureParksTheWholeServerOnce)
{
    g_ins_timing.penalty_box_ms_per_second = 1000; // real seconds: 10 s for a first failure
    // Every stalled transfer must be started before the first one is given up, or the late ones would be a
    // second outage after the pause: on a loaded machine, under the sanitizers, starting 32 takes a while.
    g_ins_timing.stall_timeout_ms = 5 * STALL_MS;
    analytics_catcher recorder;
    g_analytics = &recorder;
    ins_run& run = run_now();
    const int cap = run.settings.transfers_per_server;
    ASSERT_EQ(cap, GetParam() > 0 ? GetParam() : UTL_TRANSFERS_PER_SERVER_DEFAULT);
    ins_url_reader reader(run, &in, &out, s_faults->url(""));
    reader.start();
    ASSERT_NO_FATAL_FAILURE(earn_transfers(reader, cap));
    EXPECT_EQ(reader.peak_in_flight(), 1) << "one answer after the other";
    const size_t in_flight = s_faults->requests().size() + static_cast<size_t>(cap);
    for (int i = 0; i < cap; ++i)
        ASSERT_TRUE(in.write(request_for("/stall/30/bytes/" + std::to_string(100 + i), row), -1));
    for (int i = 0; i < cap; ++i)
    {
        const std::unique_ptr<ins_encoded_file> stalled(take(out));
        ASSERT_NE(stalled, nullptr);
        EXPECT_EQ(stalled->err.code, 0x1000001C);
        EXPECT_TRUE(reader.is_in_penalty_box_now());
    }
    EXPECT_EQ(reader.peak_in_flight(), cap) << "every transfer it earned was in flight at once";
    EXPECT_EQ(s_faults->requests().size(), in_flight);
    EXPECT_EQ(UTL_runloop_drain(), 1) << "one failure reported";
    EXPECT_EQ(recorder.hits.size(), 1u);

    ASSERT_TRUE(in.write(request_for("/bytes/10", row), -1));
    std::this_thread::sleep_for(QUIET_SPELL);
    EXPECT_EQ(s_faults->requests().size(), in_flight) << "nothing starts during the pause";
    expect_no_result();
    EXPECT_TRUE(reader.is_in_penalty_box_now());

    reader.cancel();
    EXPECT_FALSE(reader.is_in_penalty_box_now());
    const std::unique_ptr<ins_encoded_file> later(take(out));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->err.code, INS_ERR_CANCELLED);
    EXPECT_EQ(s_faults->requests().size(), in_flight);
}

// After an outage the server is suspect: one request open until it answers again, however much it had
// earned before; answering again, it earns its transfers back.
TEST_P(net_reader_outage, AfterAnOutageTheServerHasOneRequestUntilItAnswers)
{
    g_ins_timing.stall_timeout_ms = 60000;
    ins_run& run = run_now(); // 1 ms per second of penalty: a 10 ms pause
    const int cap = run.settings.transfers_per_server;
    ins_url_reader reader(run, &in, &out, s_faults->url(""));
    reader.start();
    ASSERT_NO_FATAL_FAILURE(earn_transfers(reader, cap));
    ASSERT_TRUE(in.write(request_for("/close", row), -1));
    const std::unique_ptr<ins_encoded_file> failed(take(out));
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(UTL_http_is_error_bad_net(failed->err.code)) << std::hex << failed->err.code;
    EXPECT_EQ(reader.transfers_earned(), 1);
    ASSERT_TRUE(test_eventually([&] { return !reader.is_in_penalty_box_now(); }));

    const size_t before = s_faults->requests().size();
    ASSERT_TRUE(in.write(request_for("/stall/1/bytes/10", row), -1));
    ASSERT_TRUE(in.write(request_for("/bytes/11", row), -1));
    ASSERT_TRUE(test_eventually([&] { return s_faults->requests().size() > before; }));
    std::this_thread::sleep_for(QUIET_SPELL);
    EXPECT_EQ(s_faults->requests().size(), before + 1) << "one request while the server is suspect";
    for (int i = 0; i < 2; ++i)
    {
        const std::unique_ptr<ins_encoded_file> answered(take(out));
        ASSERT_NE(answered, nullptr);
        EXPECT_EQ(answered->err.code, 0);
    }

    ASSERT_NO_FATAL_FAILURE(earn_transfers(reader, 2));
    const size_t earned = s_faults->requests().size();
    ASSERT_TRUE(in.write(request_for("/stall/30/bytes/200", row), -1));
    ASSERT_TRUE(in.write(request_for("/stall/30/bytes/201", row), -1));
    ASSERT_TRUE(test_eventually([&] { return s_faults->requests().size() >= earned + 2; }))
        << "two open at once again";
    reader.cancel();
    for (int i = 0; i < 2; ++i)
    {
        const std::unique_ptr<ins_encoded_file> stopped(take(out));
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->err.code, INS_ERR_CANCELLED);
    }
}

// 0: the setting's default cap.
INSTANTIATE_TEST_SUITE_P(Caps, net_reader_outage, testing::Values(4, 0),
                         [](const testing::TestParamInfo<int>& p) {
                             return p.param > 0 ? "Cap" + std::to_string(p.param) : std::string("DefaultCap");
                         });

TEST_F(net_reader, PenaltiesGrowWithFailuresAndAreForgottenAfterAQuietSpell)
{
    analytics_catcher recorder;
    g_analytics = &recorder;
    RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    reader_probe reader(run_now(), &in, &out, refused.url("/"));
    reader.start();
    const float expected[] = {10, 70, 130, 190, 250, 310, 310};
    for (float penalty : expected)
    {
        std::unique_ptr<ins_encoded_file> encoded;
        EXPECT_EQ(reader.fetch("x.zip", row, encoded), penalty);
        EXPECT_EQ(encoded->err.code, 0x10000007);
    }
    // A success in between changes nothing; more than 300 s after the last pause ended, counting restarts.
    std::unique_ptr<ins_encoded_file> encoded;
    EXPECT_EQ(reader.fetch(s_faults->url("/bytes/10"), row, encoded), 0);
    EXPECT_EQ(encoded->err.code, 0);
    EXPECT_EQ(reader.fetch("x.zip", row, encoded), 310);
    xtim.elapsed = 310 + 301;
    EXPECT_EQ(reader.fetch("x.zip", row, encoded), 10);
    xtim.elapsed = 310 + 301 + 20;
    EXPECT_EQ(reader.fetch("x.zip", row, encoded), 70);

    // Every failure reaches analytics through the main thread.
    EXPECT_EQ(UTL_runloop_drain(), 10);
    ASSERT_EQ(recorder.hits.size(), 10u);
    EXPECT_NE(recorder.hits[0].find("&exd=Download%20server%20failure%3A%20"), std::string::npos);
    EXPECT_NE(recorder.hits[0].find(analytics_form_encode(refused.url("/"))), std::string::npos);
    EXPECT_NE(recorder.hits[0].find("&exf=0"), std::string::npos); // not fatal
}

TEST_F(net_reader, FailedTransfersCountInTheStatistics)
{
    reader_probe reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    std::unique_ptr<ins_encoded_file> encoded;
    reader.fetch("/truncate/20000/bytes/100000", row, encoded);
    EXPECT_TRUE(encoded->data.empty());
    EXPECT_EQ(reader.get_rate_stats().n, 1.0f);
    EXPECT_GT(reader.get_dl_rate_now(), 0.0f);
}

TEST(net_reader_rate, RateOfTheLatestTransfers)
{
    UTL_atomic_fifo<ins_req_file*> in(2);
    UTL_atomic_fifo<ins_encoded_file*> out(2);
    ins_run run(ins_run_settings_from_globals(std::string()));
    ins_url_reader reader(run, &in, &out, "http://127.0.0.1/");
    reader.start();
    EXPECT_EQ(reader.get_dl_rate_now(), 0.0f);
    reader.record_transfer(1.0, 1000000);
    reader.record_transfer(1.0, 3000000);
    EXPECT_FLOAT_EQ(reader.get_dl_rate_now(), 2000.0f);
    EXPECT_FLOAT_EQ(reader.get_rate_stats().n, 2.0f);
    EXPECT_FLOAT_EQ(reader.get_rate_stats().mean, 2000.0f);
    EXPECT_FLOAT_EQ(reader.get_rate_stats().m2, 2000000.0f);
    // Only the last 20 samples count: after 25 transfers at 500 KB/s the early ones are gone.
    for (int i = 0; i < 25; ++i)
        reader.record_transfer(1.0, 500000);
    EXPECT_FLOAT_EQ(reader.get_dl_rate_now(), 500.0f);
}

TEST_F(net_reader, CancelEndsATransferAndAnswersEveryLaterRequest)
{
    g_ins_timing.stall_timeout_ms = 60000;
    ins_url_reader reader(run_now(), &in, &out, s_faults->url(""));
    reader.start();
    const size_t before = s_faults->requests().size();
    ASSERT_TRUE(in.write(request_for("/stall/30/bytes/100", row), -1));
    ASSERT_TRUE(test_eventually([&] { return s_faults->requests().size() > before; }));
    const Clock::time_point start = Clock::now();
    reader.cancel();
    const std::unique_ptr<ins_encoded_file> stopped(take(out));
    ASSERT_NE(stopped, nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(stopped->err.code, INS_ERR_CANCELLED);
    EXPECT_FALSE(reader.is_in_penalty_box_now());

    ASSERT_TRUE(in.write(request_for("/bytes/100", row), -1));
    const std::unique_ptr<ins_encoded_file> later(take(out));
    EXPECT_EQ(later->err.code, INS_ERR_CANCELLED);
    EXPECT_EQ(later->err.subject, s_faults->url("/bytes/100"));
    EXPECT_EQ(s_faults->requests().size(), before + 1); // no transfer after the cancel
}

TEST_F(net_reader, CancelWakesAParkedReader)
{
    g_ins_timing.penalty_box_ms_per_second = 1000; // real seconds: 10 s for a first failure
    RefusedPort refused;
    ins_url_reader reader(run_now(), &in, &out, refused.url("/"));
    reader.start();
    ASSERT_TRUE(in.write(request_for("x.zip", row), -1));
    const std::unique_ptr<ins_encoded_file> failed(take(out));
    EXPECT_EQ(failed->err.code, 0x10000007); // the result comes before the pause
    ASSERT_TRUE(test_eventually([&] { return reader.is_in_penalty_box_now(); }));
    const Clock::time_point start = Clock::now();
    reader.cancel();
    EXPECT_FALSE(reader.is_in_penalty_box_now());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// A run keeps the timing the globals held when it started: two runs at once pause each as long as its own
// record says, and a change of the globals reaches neither.
TEST_F(net_reader, EachRunKeepsTheTimingItStartedWith)
{
    RefusedPort refused;
    ins_run& short_pauses = run_now();             // 1 ms per second of penalty: 10 ms for a first failure
    g_ins_timing.penalty_box_ms_per_second = 1000; // real seconds: 10 s for a first failure
    ins_run& long_pauses = run_now();
    UTL_atomic_fifo<ins_req_file*> slow_in{8};
    UTL_atomic_fifo<ins_encoded_file*> slow_out{8};
    ins_url_reader quick(short_pauses, &in, &out, refused.url("/"));
    ins_url_reader slow(long_pauses, &slow_in, &slow_out, refused.url("/"));
    quick.start();
    slow.start();
    g_ins_timing.penalty_box_ms_per_second = 1;

    ASSERT_TRUE(slow_in.write(request_for("x.zip", row), -1));
    const std::unique_ptr<ins_encoded_file> slow_failed(take(slow_out));
    EXPECT_EQ(slow_failed->err.code, 0x10000007);
    ASSERT_TRUE(test_eventually([&] { return slow.is_in_penalty_box_now(); }));
    const Clock::time_point start = Clock::now();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ASSERT_TRUE(in.write(request_for("x.zip", row), -1));
        const std::unique_ptr<ins_encoded_file> failed(take(out));
        EXPECT_EQ(failed->err.code, 0x10000007);
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "the quick reader's pauses are short";
    EXPECT_TRUE(slow.is_in_penalty_box_now()) << "the slow reader's pause is still on";
    slow.cancel();
}

} // namespace
