// labels: net
// The network reader fetching a small release from nginx on 127.0.0.1, once over HTTPS with HTTP/2 on
// offer and once over plain HTTP, read back from the server's log of connections: over TLS the payloads
// come as streams of one connection, several at once; over plain HTTP as HTTP/1.1 requests, as before.

#include "core/engine/ins_net_reader.h"
#include "core/engine/ins_run.h"
#include "core/thread/qtim.h"
#include "tests/engine/stage_test_support.h"
#include "tests/support/nginx_server.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace
{

testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new stage_environment);

const int FILE_COUNT = 24;
const int CAP = 8;

// One line of the server's log of connections (NginxServer::connection_log).
struct logged_request
{
    int connection = 0;
    int place = 0; // among the connection's requests, from 1
    std::string protocol;
    std::string target;
};

std::vector<logged_request> requests_below(const std::string& log, const std::string& folder)
{
    std::vector<logged_request> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        logged_request one;
        std::string method;
        fields >> one.connection >> one.place >> one.protocol >> method >> one.target;
        if (one.target.rfind(folder, 0) == 0)
            found.push_back(one);
    }
    return found;
}

// A small release of FILE_COUNT payloads served by nginx, over HTTPS when `tls`.
class release_server : public testing::Test
{
protected:
    void start_server(bool tls)
    {
        sim_info.clear();
        xtim.elapsed = 0;
        g_ins_timing.penalty_box_ms_per_second = 1;
        g_ins_timing.transfers_per_server = CAP;
        UTL_runloop_drain();
        std::filesystem::create_directories(m_root + "rel/Resources");
        for (int i = 0; i < FILE_COUNT; ++i)
        {
            const std::string name = "Resources/file" + std::to_string(i) + ".bin";
            // Sizes and contents differ, so a payload handed to the wrong request shows.
            const std::string bytes =
                sample_text(20000 + 1733 * static_cast<size_t>(i), static_cast<char>('a' + i % 7));
            ASSERT_TRUE(test_write_file(m_root + "rel/" + name + ".zip", bytes));
            m_files.push_back({name + ".zip", bytes});
            m_rows.push_back(add_row(name, INS_PAYLOAD_ZIP, "", 1000));
        }
        if (tls)
        {
            ASSERT_TRUE(m_server.use_tls()) << m_server.error();
        }
        ASSERT_TRUE(m_server.start()) << m_server.error();
    }
    void TearDown() override
    {
        ins_timing_reset();
        xtim.elapsed = 0;
        UTL_runloop_drain();
        sim_info.clear();
    }

    void ask_for(int file)
    {
        ins_req_file* request = new ins_req_file();
        request->url = m_files[file].first;
        request->rows = {m_rows[file]};
        ASSERT_TRUE(m_in.write(request, -1));
    }

    test_temp_dir m_root{"www"};
    NginxServer m_server{m_root.path()};
    std::vector<std::pair<std::string, std::string>> m_files; // request path below "/rel/", bytes
    std::vector<int32_t> m_rows;
    UTL_atomic_fifo<ins_req_file*> m_in{FILE_COUNT};
    UTL_atomic_fifo<ins_encoded_file*> m_out{FILE_COUNT};
};

struct protocol_case
{
    const char* name;
    bool tls;
    const char* protocol; // as the server logs it
};

class net_reader_protocol : public release_server, public testing::WithParamInterface<protocol_case>
{
protected:
    void SetUp() override
    {
        // Over plain HTTP the larger half of the answers take over a second each (the server lets a second's
        // worth go at once), so the requests started while earlier ones are still open need connections of
        // their own however slowly a busy machine hands the reader its requests.
        if (!GetParam().tls)
            m_server.limit_rate(40000);
        ASSERT_NO_FATAL_FAILURE(start_server(GetParam().tls));
    }
};

TEST_P(net_reader_protocol, AReleaseComesOverTheProtocolTheServerNegotiates)
{
    // The server's certificate is among those the run trusts.
    ins_run_settings settings = ins_run_settings_from_globals(std::string());
    settings.ca_file = m_server.certificate();
    ins_run run(settings);
    int peak = 0;
    {
        ins_url_reader reader(run, &m_in, &m_out, m_server.url("/rel/"));
        reader.start();
        for (int i = 0; i < FILE_COUNT; ++i)
            ASSERT_NO_FATAL_FAILURE(ask_for(i));
        std::map<std::string, std::string> received;
        for (int i = 0; i < FILE_COUNT; ++i)
        {
            const std::unique_ptr<ins_encoded_file> encoded(take(m_out));
            ASSERT_NE(encoded, nullptr);
            ASSERT_EQ(encoded->err.code, 0) << error_str(encoded->err.code) << " " << encoded->err.subject;
            received[encoded->url] = text_of(encoded->data);
            run.payload_budget.release(encoded->data.size());
        }
        for (const auto& [path, bytes] : m_files)
            EXPECT_TRUE(received[m_server.url("/rel/" + path)] == bytes) << path;
        peak = reader.peak_in_flight();
    }
    // Quick answers earn the server more transfers than one: several requests were open at once.
    EXPECT_GE(peak, 2);

    std::vector<logged_request> logged;
    ASSERT_TRUE(test_eventually(
        [&]
        {
            logged = requests_below(m_server.connection_log(), "/rel/");
            return logged.size() >= static_cast<size_t>(FILE_COUNT);
        }))
        << m_server.connection_log();
    ASSERT_EQ(logged.size(), static_cast<size_t>(FILE_COUNT)) << m_server.connection_log();
    std::set<int> connections;
    for (const logged_request& one : logged)
    {
        EXPECT_EQ(one.protocol, GetParam().protocol) << one.target;
        connections.insert(one.connection);
    }
    if (GetParam().tls)
    {
        // Every request, those in flight together too, was a stream of the one connection.
        EXPECT_EQ(connections.size(), 1u) << m_server.connection_log();
    }
    else
    {
        // HTTP/1.1 carries one request at a time: the requests open at once had connections of their own,
        // kept for the following ones, never more than the reader's transfers.
        EXPECT_GE(connections.size(), 2u) << m_server.connection_log();
        EXPECT_LE(connections.size(), static_cast<size_t>(CAP)) << m_server.connection_log();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, net_reader_protocol,
                         testing::Values(protocol_case{"Https", true, "HTTP/2.0"},
                                         protocol_case{"PlainHttp", false, "HTTP/1.1"}),
                         [](const testing::TestParamInfo<protocol_case>& p)
                         { return std::string(p.param.name); });

// The certificate is checked: with only libcurl's own certificates trusted, nothing comes from the server.
class net_reader_tls : public release_server
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_server(true)); }
};

TEST_F(net_reader_tls, AServerWhoseCertificateIsNotTrustedGivesNothing)
{
    ins_run run(ins_run_settings_from_globals(std::string()));
    {
        ins_url_reader reader(run, &m_in, &m_out, m_server.url("/rel/"));
        reader.start();
        ASSERT_NO_FATAL_FAILURE(ask_for(0));
        const std::unique_ptr<ins_encoded_file> encoded(take(m_out));
        ASSERT_NE(encoded, nullptr);
        EXPECT_EQ(encoded->err.code, err_make(ERR_CAT_CURL, CURLE_PEER_FAILED_VERIFICATION))
            << error_str(encoded->err.code);
        EXPECT_TRUE(encoded->data.empty());
        EXPECT_EQ(encoded->err.subject, m_server.url("/rel/" + m_files[0].first));
    }
    EXPECT_TRUE(requests_below(m_server.connection_log(), "/").empty()) << m_server.connection_log();
}

} // namespace
