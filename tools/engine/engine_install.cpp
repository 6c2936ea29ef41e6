#include "tools/engine/engine_install.h"

#include "core/engine/ins_driver.h"
#include "core/engine/ins_screens.h"
#include "core/files/FILE_compress.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_string.h"
#include "tools/engine/engine_frame.h"

#include <cstdio>

namespace
{
// One run's state between frames.
struct install_run
{
    int feed_index = 0;
    int done_index = 0;
    int disc = -1;
    int fatal_errors = 0;
    err_code_t error_code = 0; // the last failure, kept as the wizard keeps it
    std::string error_text;
    std::string error_subject; // what it happened to, said in words by failure_detail
    int32_t error_kind = -1;
    bool first_file_seen = false;
};
} // namespace

static void dump_stats(const install_run& run, bool complete)
{
    dl_stats stats;
    install_get_download_stats(stats);
    install_print_stats(stats, complete, run.fatal_errors);
}

static int files_to_fetch()
{
    int count = 0;
    for (const file_history_struct& file : sim_info.files)
        count += file.row().fetch != 0;
    return count;
}

// Everything a user waits through before anything lands on the disk: reading the release, the checksum
// pass, the choice of files, the folders and the pipeline's start.
static void note_first_file(install_run& run)
{
    if (run.first_file_seen)
        return;
    dl_stats stats;
    install_get_download_stats(stats);
    if (stats.file_count == 0)
        return;
    run.first_file_seen = true;
    printf("Before the first file: %.3f s\n", engine_clock_seconds());
}

static void show_progress(int answer)
{
    std::vector<std::pair<std::string, float>> servers;
    float kb_done = 0, kb_total = 0;
    install_get_download_rates(servers, kb_done, kb_total);
    dl_stats stats;
    install_get_download_stats(stats);
    float rate = 0;
    for (const auto& server : servers)
        rate += server.second > 0 ? server.second : 0;
    std::string text = stl_printf("Installing: %d/%d files, %.0f/%.0f KB", stats.file_count, files_to_fetch(),
                                  static_cast<double>(kb_done), static_cast<double>(kb_total));
    if (!servers.empty())
        text += stl_printf(", %.0f KB/s", static_cast<double>(rate));
    if (answer == INS_RUN_ALL_PARKED)
        text += " (every server paused)";
    engine_progress(text);
}

// The question the run-install step asks after a failure; true when the answer stops the run.
static bool ask_to_stop(const std::string& failure)
{
    const std::string question = "An error occurred during installation:\n\n" + failure +
                                 ".\n\nYou can continue with the installation and attempt to repair the "
                                 "damaged files later, or you can cancel the installation.";
    return abort_alert(question, "Cancel", "the install.", "Continue", "the install.") != ABORT_SECOND;
}

// Answers false when the run must end.
static bool change_disc(const engine_options& options, install_run& run, std::string& error)
{
    const int wanted = sim_info.files[static_cast<size_t>(run.feed_index)].row().disc;
    if (wanted < 0 || static_cast<size_t>(wanted) >= options.discs.size())
    {
        error =
            stl_printf("The run needs install disc %d, but no --disc folder was given for it.", wanted + 1);
        return false;
    }
    sim_info.disc_path = options.discs[static_cast<size_t>(wanted)];
    run.disc = wanted;
    return true;
}

// One failure answer of install_files; false when the run stops.
static bool take_failure(install_run& run)
{
    ++run.fatal_errors;
    std::string message;
    install_files_get_error(message, false);
    install_files_get_error_subject(run.error_subject, run.error_kind);
    const bool stop = ask_to_stop(message);
    if (stop)
        install_files_kill();
    run.error_code = install_files_get_error(run.error_text, true);
    return !stop;
}

// The error text alone often cannot tell a user what went wrong ("Error 5:20001" for a payload that is
// no archive): say which step failed on which file.
static std::string failure_detail(const install_run& run)
{
    if (run.error_subject.empty())
        return std::string();
    switch (run.error_kind)
    {
    case INS_ERR_NET_READER:
        return " (downloading " + run.error_subject + ")";
    case INS_ERR_DISC_READER:
        return " (reading " + run.error_subject + " from the disc)";
    case INS_ERR_DECOMPRESSOR:
        if (zip_member_unsupported(run.error_code))
            return " (unpacking " + run.error_subject + ")";
        return " (the downloaded file is damaged or is not the file asked for: " + run.error_subject + ")";
    case INS_ERR_WRITER:
        return " (writing " + run.error_subject + ")";
    default:
        return " (" + run.error_subject + ")";
    }
}

static bool finish(const install_run& run, bool complete, std::string& error)
{
    engine_progress_end();
    dump_stats(run, complete);
    if (run.error_code == 0 && complete)
        return true;
    if (error.empty())
        error = (run.error_text.empty() ? error_str(run.error_code) : run.error_text) + failure_detail(run);
    return false;
}

bool engine_run_install(const engine_options& options, std::string& error)
{
    install_run run;
    run.disc = sim_info.data_src == INS_SRC_DVD ? 0 : -1;
    for (;;)
    {
        engine_frame();
        const int answer = install_files(options.dest, run.feed_index, run.disc, run.done_index);
        note_first_file(run);
        switch (answer)
        {
        case INS_RUN_DONE:
            return finish(run, true, error);
        case INS_RUN_NEXT_DISC:
            if (!change_disc(options, run, error))
            {
                install_files_kill();
                return finish(run, false, error);
            }
            continue;
        case INS_RUN_FAILED:
            if (!take_failure(run))
                return finish(run, false, error);
            continue;
        default:
            show_progress(answer);
            // The run's engine counts the results and feeds the readers by itself, as it does under the
            // window: a frame at most, and at once when the engine holds an answer.
            install_files_wait(ENGINE_FRAME_MS);
        }
    }
}
