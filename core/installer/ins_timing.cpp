/*
 * Defines the process's one timing record and puts every field back to its default, copying each
 * value from a freshly built record.
 */
#include "core/installer/ins_timing.h"

#include "core/sockets/UTL_http_timing.h"

ins_timing g_ins_timing;

void ins_timing_reset()
{
    // A default-built record supplies the defaults, so they are written only in the header's
    // initialisers.
    const ins_timing defaults;
    g_ins_timing.transfers_per_server = defaults.transfers_per_server.load();
    g_ins_timing.penalty_box_ms_per_second = defaults.penalty_box_ms_per_second.load();
    g_ins_timing.stall_timeout_ms = defaults.stall_timeout_ms.load();
    http_timing_reset();
    g_ins_timing.checksum_readers = defaults.checksum_readers.load();
    g_ins_timing.writer_threads = defaults.writer_threads.load();
    g_ins_timing.stream_threshold_bytes = defaults.stream_threshold_bytes.load();
}
