#pragma once
// A stand-in for the desktop toolkit's shared library, built as a module of its own that exports the 17
// entry points the choosers look up (core/ui/win_choosers.h). It shows nothing: each entry point records
// its call and answers from the script the test sets. A test loads the module by its path and reaches
// this state through the exported function fake_gtk_state_of.
#include <set>
#include <string>
#include <vector>

struct fake_gtk_script
{
    int init_failures = 0;        // so many gtk_init_check calls answer false before the rest answer true
    bool init_sets_locale = true; // gtk_init_check sets the process locale to "C.UTF-8", as the toolkit does
    bool no_dialog = false;       // gtk_file_chooser_dialog_new answers null
    int response = -3;            // what gtk_dialog_run answers
    bool has_filename = true;     // gtk_file_chooser_get_filename answers `filename`, else null
    std::string filename;
    std::vector<std::string> filenames; // gtk_file_chooser_get_filenames' list (empty: a null list)
    bool utf8_fails = false;            // g_filename_to_utf8 answers null
    bool set_filename_fails = false;
    bool no_label = false;
    int pending_events = 2; // gtk_events_pending answers true so many times in a row, then false
};

struct fake_gtk_state
{
    fake_gtk_script script;
    std::vector<std::string> calls;    // one line per call: the name, then its arguments
    std::set<const void*> outstanding; // memory handed out and not yet released with g_free
    int lists_outstanding = 0;         // lists handed out and not yet released with g_slist_free
    std::string utf8_prefix = "utf8:"; // g_filename_to_utf8 answers the name behind this prefix
    // What the dialog's words were looked up under: "<LANGUAGE or (unset)> <LC_MESSAGES>", taken when a
    // dialog is made and when it runs.
    std::vector<std::string> languages_seen;

    // Back to a fresh script with nothing recorded; what is still outstanding is forgotten.
    void reset() { *this = fake_gtk_state(); }
};

extern "C" fake_gtk_state* fake_gtk_state_of();
