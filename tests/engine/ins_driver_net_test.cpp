// labels: net
// The install driver over network readers on 127.0.0.1: servers that refuse every connection park in
// their penalty boxes (the driver answers 4 and keeps the tickets), a kill ends such a run at once, and a
// run through the CDN's URL stage fetches from the CDN host.
#include "core/engine/ins_cdn_stage.h"
#include "core/engine/ins_driver.h"

#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_timing.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/UTL_settings.h"
#include "tests/engine/driver_fixture.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_support.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

class InstallDriverNet : public testing::Test
{
protected:
    // The network readers report server failures through the main-thread run loop.
    static void SetUpTestSuite()
    {
        // libcurl's global init must run before any thread uses curl, so it is done once for the
        // suite rather than per test.
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_runloop_init();
    }

    void SetUp() override
    {
        nimbrel_log_start();
        ins_timing_reset();
        // The reset comes first, so this field is the only timing value that differs from the
        // defaults.
        g_ins_timing.penalty_box_ms_per_second = 20; // a first penalty of 10 s lasts 0.2 s
        // A fresh server list keeps servers added by one test out of the next.
        server_list = UTL_server_info_list();
        std::string ignored;
        // Taking the error with the clear flag set empties any error left by an earlier test
        // before this one reads it.
        install_files_get_error(ignored, true);
    }
    void TearDown() override
    {
        // The run is killed first so no reader is still going, then pending run-loop work is
        // drained before the release data and server list are cleared.
        install_files_kill();
        UTL_runloop_drain();
        sim_info.clear();
        server_list = UTL_server_info_list();
        ins_timing_reset();
        UTL_settings_reset();
        nimbrel_log_stop();
    }

    // The release of `release` fetched over the network: rows carry no disc.
    static void as_network_release(ins_data_src source)
    {
        // This changes every row in sim_info, so it must follow make_release, which fills those
        // rows.
        sim_info.data_src = source;
        for (file_history_struct& file : sim_info.files)
            file.row().disc = -1;
    }

    static void add_server(const std::string& host, const std::string& name)
    {
        // The name given here is what the download rates report for this server.
        server_list.servers.push_back({host, "/", name});
    }

    drv_release make_release()
    {
        drv_release release("net");
        release.add({"a.txt", "first", 0x40});
        // M/x and M/y share the folder M. The CDN test sees them fetched as one payload,
        // /rel/M.zip.
        release.add({"M/x", "x", 0xC0});
        release.add({"M/y", "y", 0xC0});
        EXPECT_TRUE(release.publish());
        // m_dest is set only here, so each test calls make_release before using it.
        m_dest = drv_make_dest(release);
        return release;
    }

    std::string m_dest; // the installation folder of the release that make_release made
};

TEST_F(InstallDriverNet, ServersThatRefuseEveryConnectionAreParkedUntilTheRunIsKilled)
{
    RefusedPort first, second;
    ASSERT_NE(first.port(), 0);
    ASSERT_NE(second.port(), 0);
    const drv_release release = make_release();
    as_network_release(INS_SRC_NET);
    add_server("127.0.0.1:" + std::to_string(first.port()), "first");
    add_server("127.0.0.1:" + std::to_string(second.port()), "second");
    int feed = 0, done = 0;
    // With both servers refusing, every server is parked. The call answers INS_RUN_ALL_PARKED
    // instead of failing, and the tickets stay with the driver.
    ASSERT_EQ(drv_run(m_dest, feed, -1, done, true), INS_RUN_ALL_PARKED);
    std::string message;
    const err_code_t code = install_files_get_error(message, false);
    EXPECT_EQ(err_category(code), ERR_CAT_CURL);
    EXPECT_EQ(message, error_str(code));

    std::vector<std::pair<std::string, float>> rates;
    float kb_done = -1, kb_total = -1;
    install_get_download_rates(rates, kb_done, kb_total);
    // There is one rate per server, in the order they were added.
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0].first, "first");
    EXPECT_EQ(rates[1].first, "second");
    EXPECT_EQ(kb_done, 0.0f);
    // The total is 5 + 1 + 1 = 7 bytes ("first", "x", "y"), divided by 1000, which gives 0.007 KB.
    // Nothing has arrived yet, so done is 0.
    EXPECT_NEAR(kb_total, 0.007f, 1e-6);

    const auto before = std::chrono::steady_clock::now();
    // The kill must end the parked run without waiting out the servers' penalties.
    EXPECT_EQ(install_files_kill(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    dl_stats stats;
    install_get_download_stats(stats);
    // The refused connections count as retries. No file arrived, yet the rates must come out as
    // numbers, not NaN.
    EXPECT_GE(stats.retry_count, 1);
    EXPECT_EQ(stats.file_count, 0);
    EXPECT_FALSE(std::isnan(stats.download_rate_kbps));
    EXPECT_FALSE(std::isnan(stats.download_rate_deviation_kbps));
    rates.clear();
    install_get_download_rates(rates, kb_done, kb_total);
    // Once killed, the run reports no servers.
    EXPECT_TRUE(rates.empty());
}

TEST_F(InstallDriverNet, AParkedServerLeavesItsTicketsToTheOthers)
{
    drv_release release = make_release();
    NginxServer nginx(release.disc_root(0));
    ASSERT_TRUE(nginx.start()) << nginx.error();
    RefusedPort refused;
    as_network_release(INS_SRC_NET);
    add_server("127.0.0.1:" + std::to_string(refused.port()), "refused");
    add_server("127.0.0.1:" + std::to_string(nginx.port()), "good");
    int feed = 0, done = 0;
    // The refused server is parked, and the good server takes its tickets, so the run completes.
    ASSERT_EQ(drv_run(m_dest, feed, -1, done), INS_RUN_DONE);
    EXPECT_EQ(test_read_file(m_dest + "M/y"), "y");
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_count, 3);
    // There are two tickets, one for the a.txt payload and one for the M archive, plus one more
    // for each retry.
    EXPECT_EQ(stats.file_chunk_count, 2 + stats.retry_count);
    EXPECT_GT(stats.download_rate_kbps, 0.0f);
}

TEST_F(InstallDriverNet, ACdnRunFetchesEveryPayloadFromTheCdnHost)
{
    drv_release release = make_release();
    FaultServer cdn(release.disc_root(0));
    ASSERT_TRUE(cdn.start()) << cdn.error();
    // One payload keeps the run going for half a second, so that it is still up after the first call.
    ASSERT_TRUE(cdn.set_rule("/rel/M.zip", {"/stall/0.5/rel/M.zip"}));
    const std::string host = "127.0.0.1:" + std::to_string(cdn.port());
    // This points the CDN URL stage at the local server. as_network_release then selects
    // INS_SRC_CDN.
    UTL_set_setting_text("_cdn_host", host);
    as_network_release(INS_SRC_CDN);
    int feed = 0, done = 0;
    // The stalled M.zip keeps the run busy, so the first call cannot already end it.
    ASSERT_EQ(install_files(m_dest, feed, -1, done), INS_RUN_BUSY);
    std::vector<std::pair<std::string, float>> rates;
    float kb_done = 0, kb_total = 0;
    install_get_download_rates(rates, kb_done, kb_total);
    ASSERT_EQ(rates.size(), 1u);
    // A CDN run has a single reader, reported under the host string rather than a server name.
    EXPECT_EQ(rates[0].first, host);
    ASSERT_EQ(drv_run(m_dest, feed, -1, done), INS_RUN_DONE);
    EXPECT_EQ(test_read_file(m_dest + "a.txt"), "first");
    EXPECT_EQ(test_read_file(m_dest + "M/y"), "y");
    std::vector<std::string> targets;
    for (const FaultRequest& request : cdn.requests())
        targets.push_back(request.target);
    // M.zip appearing among the CDN's requests shows the archive came from the CDN host.
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/rel/M.zip"), targets.end());
}

} // namespace
