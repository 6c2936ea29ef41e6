#include "core/installer/ins_timing.h"

ins_timing g_ins_timing;

void ins_timing_reset()
{
    const ins_timing defaults;
    g_ins_timing.transfers_per_server = defaults.transfers_per_server.load();
    g_ins_timing.penalty_box_ms_per_second = defaults.penalty_box_ms_per_second.load();
    g_ins_timing.connect_timeout_ms = defaults.connect_timeout_ms.load();
    g_ins_timing.stall_timeout_ms = defaults.stall_timeout_ms.load();
    g_ins_timing.http_stall_timeout_ms = defaults.http_stall_timeout_ms.load();
}
