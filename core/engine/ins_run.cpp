/*
 * Builds the settings a run copies once at its start from the engine's globals, and keeps the
 * failure report that later runs receive; ins_run only stores that copy, so globals changed
 * afterwards never reach it.
 */
#include "core/engine/ins_run.h"

#include "core/engine/ins_cdn_stage.h"
#include "core/engine/ins_stage_common.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_timing.h"
#include "core/sockets/UTL_http_timing.h"
#include "core/types/UTL_settings.h"

#include <algorithm>

static const int s_writer_threads_max = 64;

static ins_failure_report s_failure_report = nullptr;

void ins_set_failure_report(ins_failure_report report)
{
    s_failure_report = report;
}

ins_run_settings ins_run_settings_from_globals()
{
    ins_run_settings settings;
    settings.dest_dir = dest_dir_path;
    settings.penalty_box_ms_per_second = g_ins_timing.penalty_box_ms_per_second.load();
    settings.stall_timeout_ms = g_ins_timing.stall_timeout_ms.load();
    settings.connect_timeout_ms = g_http_timing.connect_timeout_ms.load();
    settings.checksum_readers = g_ins_timing.checksum_readers.load();
    const int writers = g_ins_timing.writer_threads.load();
    // A positive setting is capped at 64 (100 gives 64), while zero or less falls back to
    // ins_stage_worker_count, so the result stays within 1 to 64.
    settings.writer_threads =
        writers > 0 ? std::min(writers, s_writer_threads_max) : ins_stage_worker_count();
    const int transfers = g_ins_timing.transfers_per_server.load();
    // Zero or less takes UTL_transfers_per_server(), and either value is then clamped, so a 0 from
    // both still yields 1.
    settings.transfers_per_server =
        std::clamp(transfers > 0 ? transfers : UTL_transfers_per_server(), 1, INS_MAX_TRANSFERS_PER_SERVER);
    settings.cdn_host = ins_cdn_host();
    settings.stream_threshold = g_ins_timing.stream_threshold_bytes.load();
    settings.report_failure = s_failure_report;
    return settings;
}

ins_run::ins_run(const ins_run_settings& run_settings) : settings(run_settings) {}
