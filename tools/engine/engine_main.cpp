// The headless driver of the install engine: runs the wizard's install, update and checksum roads from
// the command line, without a window. A development tool; see engine_help_text() for its use and output.
#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_screens.h"
#include "core/engine/utils.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_timing.h"
#include "core/sockets/UTL_http.h"
#include "core/sockets/UTL_http_timing.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "tools/engine/engine_frame.h"
#include "tools/engine/engine_install.h"
#include "tools/engine/engine_options.h"
#include "tools/engine/engine_start.h"
#include "tools/engine/engine_steps.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

// The log keeps its blocks until the process ends, so that a thread still finishing can log safely;
// this tells the leak checker of sanitizer builds that the retention is deliberate.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:nimbrel_log_start\n";
}

// Nobody answers an alert here: it is shown on standard error, and a fatal one ends the run with a
// failure status (the shell's own box would end it with 0 after the user had seen it).
static void print_alert(const alert_record& record)
{
    fprintf(stderr, "Alert:");
    for (const std::string* line : {&record.line1, &record.line2, &record.line3, &record.line4})
        if (!line->empty())
            fprintf(stderr, " %s", line->c_str());
    fputc('\n', stderr);
    fflush(stderr);
    if (record.mode != alert_mode_fatal && record.mode != alert_mode_assert)
        return;
    printf("Result: failed: %s\n", record.line1.c_str());
    fflush(stdout);
    engine_shutdown(0);
    _exit(1);
}

// The options hold at most a day, which fits an int of milliseconds with room to spare.
static int milliseconds(double seconds)
{
    static_assert(ENGINE_MAX_WAIT_SECONDS * 1000.0 < INT_MAX, "the longest wait fits the engine's fields");
    return static_cast<int>(std::lround(std::min(seconds, ENGINE_MAX_WAIT_SECONDS) * 1000.0));
}

static void apply_options(const engine_options& options)
{
    if (options.stall_seconds >= 0)
    {
        g_ins_timing.stall_timeout_ms = milliseconds(options.stall_seconds);
        g_http_timing.http_stall_timeout_ms = milliseconds(options.stall_seconds);
    }
    if (options.penalty_seconds >= 0)
        g_ins_timing.penalty_box_ms_per_second = milliseconds(options.penalty_seconds);
    if (options.connect_seconds >= 0)
        g_http_timing.connect_timeout_ms = milliseconds(options.connect_seconds);
    if (options.stream_bytes >= 0)
        g_ins_timing.stream_threshold_bytes = static_cast<uint64_t>(options.stream_bytes);
    if (options.transfers_per_server > 0)
        g_ins_timing.transfers_per_server = options.transfers_per_server;
    if (options.writer_threads > 0)
        g_ins_timing.writer_threads = options.writer_threads;
    if (!options.lookup.empty())
        UTL_set_setting_text("_lookup_host", options.lookup);
    stg[0] = options.os;
    dest_dir_path = options.dest;
}

static const char* const ROW_STATES[] = {"skipped", "ok", "missing", "differs"};

static int row_state(const file_version_struct& row)
{
    if (row.sig_have.empty())
        return 0;
    if (row.installed)
        return 1;
    return row.sig_have == "NONE" ? 2 : 3;
}

static void print_checksum_rows()
{
    int counts[4] = {};
    for (const file_history_struct& file : sim_info.files)
    {
        const int state = row_state(file.row());
        ++counts[state];
        printf("%s %s\n", ROW_STATES[state], file.row().path.c_str());
    }
    printf("Checked: %d ok: %d missing: %d differs: %d\n", counts[1] + counts[2] + counts[3], counts[1],
           counts[2], counts[3]);
}

static bool run_checksum(const engine_options& options, std::string& error)
{
    if (!engine_read_manifest_file(options, error) || !engine_checksum(options, error))
        return false;
    print_checksum_rows();
    return true;
}

static bool run_install(const engine_options& options, bool& up_to_date, std::string& error)
{
    const bool from_disc = !options.discs.empty();
    if (!(from_disc ? engine_read_disc_release(options, error) : engine_read_network_release(options, error)))
        return false;
    if (!engine_checksum(options, error))
        return false;
    engine_count_work(up_to_date);
    if (up_to_date && options.command == engine_command::update)
        return true;
    up_to_date = false;
    return engine_prepare_run(error) && engine_run_install(options, error);
}

static int run_command(const engine_options& options)
{
    std::string error;
    bool up_to_date = false;
    const bool ok = options.command == engine_command::checksum ? run_checksum(options, error)
                                                                : run_install(options, up_to_date, error);
    engine_progress_end();
    if (!ok)
    {
        printf("Result: failed: %s\n", error.c_str());
        fprintf(stderr, "nimbrel-engine: %s\n", error.c_str());
        return 1;
    }
    printf("Result: %s\n", up_to_date ? "up to date" : "complete");
    return 0;
}

int main(int argc, char** argv)
{
    engine_clock_start();
    if (engine_wants_help(argc, argv))
    {
        fputs(engine_help_text(), stdout);
        return 0;
    }
    engine_options options;
    const std::string problem = engine_parse_options(argc, argv, options);
    if (!problem.empty())
    {
        fprintf(stderr, "nimbrel-engine: %s (see --help)\n", problem.c_str());
        return 2;
    }
    engine_start(argc, argv);
    MACIBM_alert_set_recorder(print_alert);
    curl_global_init(CURL_GLOBAL_ALL);
    UTL_http_init();
    installer_init_temp_path();
    apply_options(options);
    ins_scripted_screens screens;
    screens.set_abort_fallback(options.continue_on_failure ? ABORT_SECOND : ABORT_FIRST);
    screens.set_select_fallback(options.local_change_answer);
    ins_set_screens(&screens);
    engine_frame_start();

    const int status = run_command(options);
    fflush(stdout);
    ins_set_screens(nullptr);
    engine_shutdown(1);
    curl_global_cleanup();
    return status;
}
