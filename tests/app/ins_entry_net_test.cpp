// labels: net tsan
// The end of the program's analytics: a hit still in flight at quit gets its bounded wait and is then
// cancelled with its thread joined, so nothing is queued on the run loop once the thread layer has stopped
// it; a hit that has arrived lets the program end at once.
#include "app/Installer-f/ins_entry.h"

#include "app/Installer-f/analytics_recorder.h"
#include "core/sockets/PCSBSocket.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_wait.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

class EntryAnalyticsEnd : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_http_init();
    }
    void SetUp() override
    {
        UTL_runloop_init();
        ASSERT_TRUE(collector.start()) << collector.error();
        UTL_set_setting_text("_analytics_host", "127.0.0.1:" + std::to_string(collector.port()));
        UTL_clear_analytics_choice();
        stg[STG_SEND_ANALYTICS] = 1;
    }
    void TearDown() override
    {
        delete g_analytics;
        g_analytics = nullptr;
        PCSBSocket::SetShutdownHook(nullptr);
        UTL_settings_reset();
        UTL_clear_analytics_choice();
        stg[STG_SEND_ANALYTICS] = 0;
    }

    size_t posts() const
    {
        size_t count = 0;
        for (const FaultRequest& request : collector.requests())
            count += request.method == "POST" && request.target == "/collect" ? 1 : 0;
        return count;
    }

    // Seconds entry_end_analytics takes.
    static double timed_end()
    {
        const auto start = std::chrono::steady_clock::now();
        entry_end_analytics();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    FaultServer collector;
};

TEST_F(EntryAnalyticsEnd, AHitStillInFlightGetsTwoSecondsAndIsThenCancelled)
{
    ASSERT_TRUE(collector.set_rule("/collect", {"/stall/20/status/200"}));
    ins_analytics_startup();
    ASSERT_NE(g_analytics, nullptr);
    ASSERT_TRUE(g_analytics->request_in_flight());
    ASSERT_TRUE(test_eventually([this] { return posts() == 1; }));

    const double seconds = timed_end();
    EXPECT_GE(seconds, ANALYTICS_EXIT_WAIT_MS / 1000.0 - 0.05);
    EXPECT_LT(seconds, ANALYTICS_EXIT_WAIT_MS / 1000.0 + 3.0);
    EXPECT_FALSE(g_analytics->request_in_flight());

    // The thread layer stops the run loop; a completion arriving now would find no queue.
    UTL_runloop_shutdown();
    collector.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST_F(EntryAnalyticsEnd, AHitThatArrivedLetsTheProgramEndAtOnce)
{
    ASSERT_TRUE(collector.set_rule("/collect", {"/status/200"}));
    ins_analytics_startup();
    ASSERT_TRUE(test_eventually([this] { return posts() == 1; }));
    ASSERT_TRUE(test_eventually([] { return g_analytics->wait_for_request_in_flight(0); }));
    EXPECT_LT(timed_end(), 1.0);
    EXPECT_FALSE(g_analytics->request_in_flight());
    UTL_runloop_shutdown();
}

} // namespace
