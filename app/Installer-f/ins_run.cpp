/*
 * Builds a run's settings from the installer's globals as they stand when called: destination
 * folder, timing values and download host. Each ins_run keeps its own copy.
 */
#include "app/Installer-f/ins_run.h"

#include "app/Installer-f/ins_cdn_stage.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_timing.h"

#include <algorithm>

ins_run_settings ins_run_settings_from_globals()
{
    ins_run_settings settings;
    settings.dest_dir = dest_dir_path;
    settings.penalty_box_ms_per_second = g_ins_timing.penalty_box_ms_per_second.load();
    settings.stall_timeout_ms = g_ins_timing.stall_timeout_ms.load();
    settings.connect_timeout_ms = g_ins_timing.connect_timeout_ms.load();
    // A configured count of 0 or less becomes 1, and a count above INS_MAX_TRANSFERS_PER_SERVER
    // becomes that maximum.
    settings.transfers_per_server =
        std::clamp(g_ins_timing.transfers_per_server.load(), 1, INS_MAX_TRANSFERS_PER_SERVER);
    settings.cdn_host = ins_cdn_host();
    return settings;
}

ins_run::ins_run(const ins_run_settings& run_settings) : settings(run_settings) {}
