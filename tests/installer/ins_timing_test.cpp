// labels: unit
#include "core/installer/ins_timing.h"

#include "core/sockets/UTL_http_timing.h"

#include <gtest/gtest.h>

// The install engine's reset also puts the HTTP client's time-outs back, so that a test that shortened
// either record leaves the defaults behind it.
TEST(InsTiming, ResetRestoresTheEngineAndTheHttpDefaults)
{
    g_ins_timing.penalty_box_ms_per_second = 1;
    g_ins_timing.stall_timeout_ms = 2;
    g_http_timing.connect_timeout_ms = 3;
    g_http_timing.http_stall_timeout_ms = 4;
    ins_timing_reset();
    EXPECT_EQ(g_ins_timing.penalty_box_ms_per_second.load(), 1000);
    EXPECT_EQ(g_ins_timing.stall_timeout_ms.load(), 60000);
    EXPECT_EQ(g_http_timing.connect_timeout_ms.load(), 60000);
    EXPECT_EQ(g_http_timing.http_stall_timeout_ms.load(), 30000);

    g_http_timing.connect_timeout_ms = 5;
    http_timing_reset();
    EXPECT_EQ(g_http_timing.connect_timeout_ms.load(), 60000);
}
