#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"

#include <string>
#include <utility>
#include <vector>

// The run-install step: prepares the installation folder when it is entered, then drives the install
// engine's pipeline (core/engine/ins_driver.h) once a frame, shows its progress, waits for the
// next install disc, asks what to do when the engine fails and before the user leaves a running install, and
// reports the run to analytics when it ends. Main thread only; `go` never waits: the engine's threads do
// the work. The engine's questions go through core/engine/ins_screens.h.

// The English texts a wizard gives its run-install step, in this order; the step translates them as it
// uses them, so they follow a change of language.
struct any_run_install_msgs
{
    std::string cancel_question;      // the question asked before the user leaves a running install
    std::string cancel_label;         // its first button: leave the step
    std::string cancel_note;          // beside the first button
    std::string continue_label;       // its second button: stay
    std::string continue_note;        // beside the second button
    std::string title;                // screen title
    std::string disc_title;           // screen title while the next disc is awaited
    std::string error_intro;          // first paragraph of the failure question
    std::string error_options;        // last paragraph of the failure question
    std::string error_cancel_label;   // the failure question's first button: stop the install
    std::string error_cancel_note;    // beside it
    std::string error_continue_label; // its second button: go on
    std::string error_continue_note;  // beside it
};

// The time left of a run, from the pace at which its kilobytes are written: what the run achieves, which a
// server's transfer rate (counted only while it sends) overstates. The clock starts with the first
// kilobyte written, so connecting does not count; the pace is the kilobytes over the seconds since, each
// weighed down exponentially with its age, so a change of pace shows within seconds and one slow or
// fast second does not swing the figure. Main thread.
class install_time_left
{
public:
    // Takes the run's progress at `now_seconds` (the monotonic clock, UTL_monotonic_seconds) and returns
    // the seconds left to show: negative (no figure) until the pace has been measured for
    // TIME_LEFT_FIRST_SECONDS and over TIME_LEFT_FIRST_SHARE of the kilobytes, then at least 1 while the
    // run goes on (1 once every kilobyte is written: the install still finishes).
    float update(double now_seconds, float kb_done, float kb_total);

    static constexpr double TIME_LEFT_FIRST_SECONDS = 4;     // of measured pace before the first figure
    static constexpr float TIME_LEFT_FIRST_SHARE = 0.05f;    // of the kilobytes before the first figure
    static constexpr double TIME_LEFT_SAMPLE_SECONDS = 1;    // between two readings of the pace
    static constexpr double TIME_LEFT_SMOOTHING_SECONDS = 8; // the age at which a reading weighs 1/e

private:
    bool m_started = false;
    double m_start = 0, m_last = 0; // seconds: the first kilobyte written, the last reading
    float m_last_kb = 0;
    double m_kb = 0, m_seconds = 0; // the readings' kilobytes and seconds, weighed by their age
};

// The text under the progress bar of a network or disc run: the time left (from `time_left`, fed here with
// the run's progress at `now_seconds`), the servers' total rate and one line per server. Main thread.
std::string install_rates_text(const std::vector<std::pair<std::string, float>>& servers, float kb_done,
                               float kb_total, double now_seconds, install_time_left& time_left);

// The analytics preference file of a new copy, relative to the installation folder.
static const char* const ANALYTICS_PREFS_FILE = "Output/preferences/Nimbrel Analytics.prf";

class any_run_install : public wizard_func
{
public:
    // `new_copy` non-zero: the run makes a new copy (its folder is created by this run and deleted again
    // when the run is stopped; the analytics preference file is written at the end). `install_type` is
    // what analytics hears. The title is "Install".
    any_run_install(wizard_collection* owner, int new_copy, const any_run_install_msgs& msgs,
                    ins_install_type install_type);

    // Decides what to fetch and delete (asking about locally changed files), creates the folders (for a
    // new copy the installation folder itself, exclusively), deletes what the release no longer has and
    // registers the folder as an installed copy. Returns the step, or the owner's Back target when the
    // user cancelled, a folder could not be made, or a new copy's folder exists already (an alert says
    // so; such a folder is never installed into nor deleted).
    wizard_func* open() override;

    // Drives the engine one frame and fills the screen; returns the next step when the run is complete
    // or stopped after a failure, else the step itself.
    wizard_func* go(wizard_screen& screen) override;

    // Stops a run under way: the pipeline is torn down, a new copy's folder made by this run is deleted,
    // and the run is reported as incomplete.
    void close() override;

    // The leave question: 1 (leave) only for its first button; its second button and a question window
    // closed by other means keep the step.
    int check_can_close() override;

    // Reports the run: eleven statistics lines on standard output for a run that installed a file and
    // did not come from a disc, and the analytics "Ended Download" event in every case.
    void dump_stats(bool complete);

    int fatal_errors = 0;     // failures the engine reported in this run
    int feed_index = 0;       // the engine's next-file index
    int done_index = 0;       // the engine's finished-file index
    int started = 0;          // non-zero from the first install_files call to the run's end
    int waiting_for_disc = 0; // non-zero while the next disc is awaited
    const int new_copy;
    const any_run_install_msgs msgs;
    const ins_install_type install_type;

private:
    void fill_progress(wizard_screen& screen);
    wizard_func* go_disc_wait(wizard_screen& screen);
    wizard_func* run_complete();
    wizard_func* run_failed();
    void delete_own_folder();
    void take_error();

    // The installation folder was made by this run (only ever for a new copy); only then is it deleted.
    bool m_made_folder = false;
    install_time_left m_time_left;
};

// The failure question with the engine's current failure (install_failure_question): 1 stop, 0 go on, 3
// the question's window was closed by other means. The engine's own
// text of the failure goes to the log.
int UTIL_cancel_install(std::string error_intro, std::string error_options, std::string cancel_label,
                        std::string cancel_note, std::string continue_label, std::string continue_note);

// The failure question's text in the current language: `error_intro`, the failure of `code` named by its
// kind in a sentence of its own (failure_kind_sentence, ins_wizard_failure.h) and what the user can do:
// the kind's own advice (failure_question_advice) where it has one, else `error_options`. Any thread.
std::string install_failure_question(const std::string& error_intro, err_code_t code,
                                     const std::string& error_options);

// Writes the analytics preference file into the new copy at `dest_dir_path` (mode 0600): the header,
// "_send_analytics" 1 or 2 from the usage-data setting, and "_proxy_host" when a proxy host is set.
// The file replaces whatever is at its path (a link is replaced, never followed) and no folder on the way
// below the copy is walked through a link (beneath_replace_file). A file that cannot be written is
// logged and gets the file writer's alert (ouf_save_failed_alert). Returns whether it was written.
bool write_analytics_prefs_file();
