// labels: unit tsan
// The analytics recorder and the server-failure beacon that reaches it from other threads through the
// main-thread run loop.

#include "app/Installer-f/analytics.h"
#include "app/Installer-f/ins_net_reader.h"
#include "core/thread/UTL_runloop.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

class analytics : public testing::Test
{
protected:
    static void SetUpTestSuite() { UTL_runloop_init(); }
    static void TearDownTestSuite() { UTL_runloop_shutdown(); }
    void TearDown() override { g_analytics = nullptr; }
};

TEST_F(analytics, ExceptionTextNamesKindPlaceAndMessage)
{
    google_analytics_desktop recorder("UA-00000000-1", false);
    recorder.log_runtime_exception("X", "", "go", "steps", 12, false);
    recorder.log_runtime_exception("Disk", "full", "write", "ins_writer.cpp", 7, true);
    ASSERT_EQ(recorder.queued_hits().size(), 2u);
    EXPECT_EQ(recorder.queued_hits()[0].hit_type, "exception");
    EXPECT_EQ(recorder.queued_hits()[0].description, "X: go (steps:12)");
    EXPECT_FALSE(recorder.queued_hits()[0].fatal);
    EXPECT_EQ(recorder.queued_hits()[1].description, "Disk: write (ins_writer.cpp:7) --- full");
    EXPECT_TRUE(recorder.queued_hits()[1].fatal);
}

TEST_F(analytics, BeaconFromAWorkerIsRecordedOnTheMainThread)
{
    google_analytics_desktop recorder("UA-00000000-1", false);
    g_analytics = &recorder;
    std::thread worker(
        []
        { __thread_safe_send_analytics_exception("Server failure", "no route", "reader", "net.cpp", 42); });
    worker.join();
    EXPECT_TRUE(recorder.queued_hits().empty()); // nothing happens off the main thread
    EXPECT_EQ(UTL_runloop_drain(), 1);
    ASSERT_EQ(recorder.queued_hits().size(), 1u);
    EXPECT_EQ(recorder.queued_hits()[0].description, "Server failure: reader (net.cpp:42) --- no route");
    EXPECT_FALSE(recorder.queued_hits()[0].fatal);
}

TEST_F(analytics, BeaconWithoutARecorderDoesNothing)
{
    __thread_safe_send_analytics_exception("Server failure", "no route", "reader", "net.cpp", 42);
    EXPECT_EQ(UTL_runloop_drain(), 1); // runs, finds no recorder and frees itself
}

} // namespace
