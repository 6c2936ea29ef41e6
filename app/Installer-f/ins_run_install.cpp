/*
 * Runs the wizard's install step. open() chooses the files and prepares the destination folder;
 * go() is then called every frame to advance install_files and fill the progress screen, pausing
 * for a disc change or a failure. A completed run writes the analytics preferences into a new copy
 * and reports its statistics. A failed or closed run kills the install, deletes the folder only if
 * this run made it (m_made_folder), and reports the statistics as unfinished. Across frames,
 * install_time_left turns a smoothed download rate into the time-left text.
 */
#include "app/Installer-f/ins_run_install.h"

#include "app/Installer-f/analytics_recorder.h"
#include "app/Installer-f/ins_texts.h"
#include "app/Installer-f/ins_wizard_failure.h"
#include "core/engine/ins_beneath.h"
#include "core/engine/ins_choose.h"
#include "core/engine/ins_disc.h"
#include "core/engine/ins_driver.h"
#include "core/engine/ins_folders.h"
#include "core/engine/ins_screens.h"
#include "core/files/FILE_header.h"
#include "core/files/FILE_ops.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_registry.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_clock.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

static const int ANALYTICS_PREFS_VERSION = 10;

any_run_install::any_run_install(wizard_collection* owner_wizard, int is_new_copy,
                                 const any_run_install_msgs& texts, ins_install_type type)
    : wizard_func(owner_wizard, "Install"), new_copy(is_new_copy), msgs(texts), install_type(type)
{
}

// The folder `dest_dir_path` already exists where a new copy was to be made: the pick step's own words.
static void folder_exists_alert()
{
    // One trailing slash is dropped so the path splits cleanly. For example, "/u/x/App/" gives the
    // name "App" and the parent folder_str("/u/x/"), with the parent keeping its slash.
    std::string folder = dest_dir_path;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    // A path without a slash is all name, with an empty parent.
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::string parent =
        slash == std::string::npos ? std::string() : folder_str(folder.substr(0, slash + 1));
    MACIBM_alert(
        UTL_string_sub(UTL_translate_string("The folder '%1:install name%' already exists inside the "
                                            "folder '%2:parent folder%'.\n\nPlease change the "
                                            "install name or destination."),
                       name, parent),
        "", "", "", alert_mode_warning);
}

wizard_func* any_run_install::open()
{
    // Every counter is reset so that reopening the step starts a fresh run; the time-left estimate
    // restarts too.
    fatal_errors = feed_index = done_index = started = waiting_for_disc = 0;
    m_made_folder = false;
    m_time_left = install_time_left();
    // When choose_files returns 0, the user goes back a step before anything is created.
    if (choose_files(dest_dir_path, 1) == 0)
        return owner->prev_for_step(this);
    if (new_copy != 0)
    {
        // Made here, exclusively, so that stopping the run deletes only what this run created.
        const err_code_t made = make_folder(dest_dir_path);
        // Only EEXIST stops the step here. Other make_folder errors fall through to make_dirs,
        // which then decides whether the run can go on.
        if (made == 0)
            m_made_folder = true;
        else if (made == err_make(ERR_CAT_ERRNO, EEXIST))
        {
            folder_exists_alert();
            return owner->prev_for_step(this);
        }
    }
    if (make_dirs(dest_dir_path) != 0)
    {
        // Removes the folder only when this run created it.
        delete_own_folder();
        return owner->prev_for_step(this);
    }
    UTL_register_nimbrel(dest_dir_path);
    // make_dirs runs again after delete_files, so the folders exist for the first frame of go().
    delete_files(dest_dir_path);
    make_dirs(dest_dir_path);
    return this;
}

static int disc_of_row(int row)
{
    // An out-of-range row counts as disc 0, so the prompt asks for disc 1.
    if (row < 0 || row >= static_cast<int>(sim_info.files.size()))
        return 0;
    return sim_info.files[static_cast<size_t>(row)].row().disc;
}

wizard_func* any_run_install::go_disc_wait(wizard_screen& screen)
{
    screen.title = wizard_translated(msgs.disc_title);
    char number[16];
    snprintf(number, sizeof(number), "%d", disc_of_row(want_file_disk) + 1);
    screen.text =
        UTL_string_sub(UTL_translate_string("Please insert DVD number %1:disk number%, then wait a few "
                                            "moments for the DVD to be recognized by your computer."),
                       number);
    // new_dvd is cleared whether or not the check passes, so a failed check waits for the next
    // disc event. A passing check lets the next go() resume install_files.
    if (mnw.new_dvd != 0)
    {
        mnw.new_dvd = 0;
        if (UTIL_verify_disk() != 0)
            waiting_for_disc = 0;
    }
    return this;
}

wizard_func* any_run_install::go(wizard_screen& screen)
{
    screen.title = wizard_translated(msgs.title);
    screen.back = owner->prev_for_step(this);
    screen.next = WIZARD_NONE;
    // While a started run waits for a disc, install_files is not called at all.
    if (started != 0 && waiting_for_disc != 0)
        return go_disc_wait(screen);

    started = 1;
    switch (install_files(dest_dir_path, feed_index, current_disk, done_index))
    {
    case INS_RUN_DONE:
        return run_complete();
    case INS_RUN_NEXT_DISC:
        // feed_index is the row install_files wants next; it is kept so the prompt can name that
        // row's disc.
        want_file_disk = feed_index;
        waiting_for_disc = 1;
        // The known disc is ejected once and its path forgotten, so the same disc is not ejected
        // again.
        if (!sim_info.disc_path.empty())
        {
            eject_dvd(sim_info.disc_path);
            sim_info.disc_path.clear();
        }
        return this;
    case INS_RUN_FAILED:
        return run_failed();
    default:
        fill_progress(screen);
        return this;
    }
}

// The copy is the release's, links included: the file goes in beside whatever is at its path, never
// through it, so a link shipped there cannot carry the settings (a proxy password too) to another file.
bool write_analytics_prefs_file()
{
    std::string text = ouf_text_header(ANALYTICS_PREFS_VERSION, OUF_NO_COPYRIGHT);
    // The setting is written as 2 when on and 1 when off.
    text += "_send_analytics " + std::to_string(stg[STG_SEND_ANALYTICS] != 0 ? 2 : 1) + "\n";
    std::string proxy;
    UTL_get_proxy_host(proxy);
    // The proxy line is left out when no proxy host is set.
    if (!proxy.empty())
        text += "_proxy_host " + proxy + "\n";
    // Mode 0600 limits the file, which may carry proxy settings, to its owner.
    const err_code_t code = beneath_replace_file(dest_dir_path, ANALYTICS_PREFS_FILE, text, 0600);
    if (code == 0)
        return true;
    nimbrel_log_write(3, "INS", "Writing %s%s failed: %s", dest_dir_path.c_str(), ANALYTICS_PREFS_FILE,
                      error_str(code).c_str());
    // The failure is logged and shown to the user. run_complete ignores the false result, and the
    // install still counts as complete.
    ouf_save_failed_alert(dest_dir_path + ANALYTICS_PREFS_FILE);
    return false;
}

wizard_func* any_run_install::run_complete()
{
    // Clearing started and m_made_folder means a later close() neither kills the finished install
    // nor deletes its folder.
    started = 0;
    m_made_folder = false;
    if (new_copy != 0)
        write_analytics_prefs_file();
    dump_stats(true);
    return owner->next_for_step(this);
}

void any_run_install::take_error()
{
    std::string text;
    owner->error_code = install_files_get_error(text, true);
    owner->error_text = text;
}

wizard_func* any_run_install::run_failed()
{
    // Every failure shown to the user is counted, including those after which the user goes on;
    // the count goes into the statistics.
    ++fatal_errors;
    const int stop = UTIL_cancel_install(
        wizard_translated(msgs.error_intro), wizard_translated(msgs.error_options),
        wizard_translated(msgs.error_cancel_label), wizard_translated(msgs.error_cancel_note),
        wizard_translated(msgs.error_continue_label), wizard_translated(msgs.error_continue_note));
    // An answer of 0 keeps the step. The error is stored for the wizard, and the next go() calls
    // install_files again from the same indices.
    if (stop == 0)
    {
        take_error();
        return this;
    }
    started = 0;
    // The install is killed before its folder is deleted, so the folder is removed only after the
    // run has stopped.
    install_files_kill();
    delete_own_folder();
    take_error();
    dump_stats(false);
    return owner->next_for_step(this);
}

void any_run_install::delete_own_folder()
{
    if (!m_made_folder)
        return;
    m_made_folder = false;
    const err_code_t code = recursive_delete_folder(dest_dir_path);
    if (code != 0)
        nimbrel_log_write(3, "INS", "Recursive delete on %s failed: %s", dest_dir_path.c_str(),
                          error_str(code).c_str());
}

void any_run_install::close()
{
    // Only a run still started is torn down. run_complete and a stopped run_failed have already
    // cleared started, so their statistics are not sent twice.
    if (started != 0)
    {
        install_files_kill();
        delete_own_folder();
        dump_stats(false);
    }
    started = 0;
}

int any_run_install::check_can_close()
{
    const int answer =
        abort_alert(wizard_translated(msgs.cancel_question), wizard_translated(msgs.cancel_label),
                    wizard_translated(msgs.cancel_note), wizard_translated(msgs.continue_label),
                    wizard_translated(msgs.continue_note));
    // Only the first button (ABORT_FIRST) lets the step close.
    return answer == ABORT_FIRST ? 1 : 0;
}

// The wizard's options speak of damaged files to repair later; after a failure that damaged nothing, or
// where going on cannot help, the kind's own advice takes their place.
std::string install_failure_question(const std::string& error_intro, err_code_t code,
                                     const std::string& error_options)
{
    // The wizard's error_options fill the third paragraph only when no advice exists for `code`;
    // otherwise the advice replaces them.
    const std::string advice = failure_question_advice(code);
    return UTL_string_sub(UTL_translate_string("%1:general error%\n\n%2:specific error%.\n\n%3:options%"),
                          error_intro, failure_kind_sentence(code), advice.empty() ? error_options : advice);
}

// The engine's own text ("Error 2:500", a system message in English) tells the user nothing they can act
// on: the question names the failure's kind, and the text goes to the log for support.
int UTIL_cancel_install(std::string error_intro, std::string error_options, std::string cancel_label,
                        std::string cancel_note, std::string continue_label, std::string continue_note)
{
    std::string specific;
    const err_code_t code = install_files_get_error(specific, false);
    // The category and value of the code are logged beside the engine's text so support can match
    // them.
    nimbrel_log_write(3, "INS", "Asking whether to stop the installation after: %s (error %u:%d)",
                      specific.c_str(), err_category(code), static_cast<int>(err_value(code)));
    return abort_alert(install_failure_question(error_intro, code, error_options), cancel_label, cancel_note,
                       continue_label, continue_note);
}

void any_run_install::dump_stats(bool complete)
{
    dl_stats stats;
    install_get_download_stats(stats);
    install_print_stats(stats, complete, fatal_errors);
    g_analytics->finished_download(stats, sim_info, complete, fatal_errors, install_type);
}

// ---- Progress screen ----

static std::string server_line(const std::pair<std::string, float>& server)
{
    // A positive rate means downloading, a negative one a server that cannot be used, and zero a
    // server not yet heard from.
    if (server.second > 0)
        return UTL_string_sub(UTL_translate_string("\n\nDownloading at %1:rate% from %2:server%."),
                              rate_str(server.second), server.first);
    if (server.second < 0)
        return UTL_string_sub(UTL_translate_string("\n\nUnable to download from server %1:server%."),
                              server.first);
    return UTL_string_sub(UTL_translate_string("\n\nContacting %1:server%."), server.first);
}

float install_time_left::update(double now_seconds, float kb_done, float kb_total)
{
    // A finished download, a zero total or a NaN returns 1 before any state changes.
    if (!(kb_done < kb_total))
        return 1;
    if (!m_started)
    {
        // Timing starts at the first call with bytes done, so time spent connecting is not
        // counted.
        if (!(kb_done > 0))
            return -1;
        m_started = true;
        m_start = m_last = now_seconds;
        m_last_kb = kb_done;
    }
    const double elapsed = now_seconds - m_last;
    // Both totals decay by exp(-elapsed / TIME_LEFT_SMOOTHING_SECONDS) before the new interval is
    // added, so older intervals weigh less. When elapsed equals the smoothing time, about 0.37 of
    // the past is kept.
    if (elapsed >= TIME_LEFT_SAMPLE_SECONDS)
    {
        const double kept = std::exp(-elapsed / TIME_LEFT_SMOOTHING_SECONDS);
        m_kb = m_kb * kept + (kb_done - m_last_kb);
        m_seconds = m_seconds * kept + elapsed;
        m_last = now_seconds;
        m_last_kb = kb_done;
    }
    // No estimate (-1) is given until TIME_LEFT_FIRST_SECONDS have passed, TIME_LEFT_FIRST_SHARE
    // of the total is done, and a positive rate has been sampled.
    if (now_seconds - m_start < TIME_LEFT_FIRST_SECONDS || kb_done < TIME_LEFT_FIRST_SHARE * kb_total ||
        !(m_kb > 0) || !(m_seconds > 0))
        return -1;
    // Example: 600 KB left at a smoothed 100 KB per 5 s gives 30 s. Anything under 1 s shows as 1.
    const double left = (kb_total - kb_done) * m_seconds / m_kb;
    return static_cast<float>(std::max(left, 1.0));
}

std::string install_rates_text(const std::vector<std::pair<std::string, float>>& servers, float kb_done,
                               float kb_total, double now_seconds, install_time_left& time_left)
{
    // The estimator is updated even on a disc install, before the early return, so its clock keeps
    // every frame.
    const float seconds_left = time_left.update(now_seconds, kb_done, kb_total);
    if (servers.empty())
        return UTL_translate_string("Installing files from DVD.");
    float total_rate = 0;
    bool all_parked = true;
    for (const auto& server : servers)
    {
        // Negative (parked) servers add nothing and do not count as active; servers at 0 do count.
        if (server.second >= 0)
        {
            total_rate += server.second;
            all_parked = false;
        }
    }
    // The server count includes parked servers.
    const int count = static_cast<int>(servers.size());
    std::string text;
    if (all_parked)
        text =
            UTL_translate_string("Unable to download. Please check your internet connection.\nThe installer "
                                 "will try to download again shortly.\nPress the Back button to cancel "
                                 "installation.\n");
    else if (seconds_left < 0)
        text =
            UTL_string_sub(UTL_translate_plural(count,
                                                "Downloading from %1:number% download server. The time left "
                                                "shows once the download rate is known.",
                                                "Downloading from %1:number% download servers. The time "
                                                "left shows once the download rate is known."),
                           std::to_string(count));
    else
        text =
            UTL_string_sub(UTL_translate_plural(
                               count,
                               "About %1:time% left in the install, downloading at %2:rate% from %3:number% "
                               "download server.",
                               "About %1:time% left in the install, downloading at %2:rate% from %3:number% "
                               "download servers."),
                           get_time_str_one_unit(seconds_left), rate_str(total_rate), std::to_string(count));
    for (const auto& server : servers)
        text += server_line(server);
    return text;
}

void any_run_install::fill_progress(wizard_screen& screen)
{
    const int file_count = static_cast<int>(sim_info.files.size());
    // When no byte totals are known, the current row's progress_start stands; a positive download
    // total replaces it with the byte share.
    if (done_index < 0)
        screen.progress = 0;
    else if (done_index >= file_count)
        screen.progress = 1;
    else
        screen.progress = sim_info.files[static_cast<size_t>(done_index)].row().progress_start;

    std::vector<std::pair<std::string, float>> servers;
    float kb_done = 0, kb_total = 0;
    install_get_download_rates(servers, kb_done, kb_total);
    if (kb_total > 0)
        screen.progress = kb_done / kb_total;

    // An index before the first row or past the last shows the finishing caption.
    if (done_index >= 0 && done_index < file_count)
        screen.progress_caption = UTL_string_sub(UTL_translate_string("Installing: %1:file%"),
                                                 sim_info.files[static_cast<size_t>(done_index)].row().path);
    else
        screen.progress_caption = UTL_translate_string("Finishing up...");
    // The monotonic clock keeps the time-left estimate steady if the wall clock is changed.
    screen.text = install_rates_text(servers, kb_done, kb_total, UTL_monotonic_seconds(), m_time_left);
}
