#pragma once

#include "app/Installer-f/ins_wizard.h"

#include <string>

// The pieces of the program's start-up (app/Installer-f/main.cpp), in the order it runs them. Main thread,
// once, at start; nothing here runs a frame.

// The name prefix of the private folder a disc relaunch copies the program into; mkdtemp completes it.
static const char* const ENTRY_RELAUNCH_PREFIX = "nimbrel-disc-";

// The folder temporary folders are made under: $TMPDIR when set and not empty, else "/tmp"; no trailing "/".
std::string entry_temp_base();

// True when `path` is `folder` or lies below it, compared component by component ("/media/dvd" holds
// "/media/dvd/x" but not "/media/dvd2/x"). Repeated and trailing "/" do not count; an empty folder holds
// nothing.
bool entry_path_is_beneath(const std::string& path, const std::string& folder);

// True when the program at `exe_path` is a relaunch copy: it lies directly in a folder named
// ENTRY_RELAUNCH_PREFIX + six characters directly under `temp_base`.
bool entry_is_relaunch_copy(const std::string& exe_path, const std::string& temp_base);

// Whether the program at `exe_path` moves itself off the disc whose root is `disc_root` (empty: no disc):
// only when it lies on that disc and is not already a relaunch copy.
bool entry_should_relaunch(const std::string& exe_path, const std::string& disc_root,
                           const std::string& temp_base);

// Copies the program at `exe_path` into a new private folder (mode 0700) made with mkdtemp under
// `temp_base` and returns the copy's path; on any failure removes what it made and returns "".
std::string entry_copy_for_relaunch(const std::string& exe_path, const std::string& temp_base);

// Looks for an install disc and, when the program runs from it, starts a copy from a private temporary
// folder (launch_app, preferences not saved); does not return when the copy started. Returns when there is
// no disc, the program is not on it or is a copy already, or the copy could not be made or started (said on
// standard error): the program then runs from where it is.
void entry_relaunch_from_disc();

// Writes the folder report to the log stream: the application, desktop, default-application, temporary
// and per-user folders, one line each, then an empty line; flushes the stream.
void entry_folder_report();

// Empties the manifest and sets the settings the installer starts with: chosen server 0, the selection's
// sizes 0, target system Linux (3) unless "--os" names another ("ALL" 0, "APL" 1, "IBM" 2, "LIN" 3, exactly).
void entry_init_settings();

// The simulator's executable name: "Nimbrel-x86_64" for a 64-bit shell, else "Nimbrel-i386".
std::string entry_launch_app_name(int is_64bit);

// Reads the raw "-path" argument (only as the first argument, one dash) into `cmd_line_path`, `go_scenery`,
// the betas-wanted setting (stg slot 1298) and `launch_app_name`: an "SCN" prefix, then a "BTA" prefix,
// then the executable's name when the rest does not end with "/".
void entry_read_path_argument(int argc, const char* const* argv);

// From now on the engine's two questions (ins_screens.h) are asked by the legacy screens in the program's
// window instead of being answered by the scripted default, which cancels or stays without asking. The
// screens live until the process ends.
void entry_use_window_screens();

// Opens `step` and every step its open() hands on to, until one accepts; returns that step.
wizard_func* entry_open_chain(wizard_func* step);

// Makes the wizard's first step current (`g_wizard`), fills `all_nimbrelsystems` from the registry of
// installed copies and opens the first step. From then on the registry lists only the folders that are
// installed copies (folder_is_a_sim, with `launch_app_name` as it is set by then).
void entry_start_wizard(wizard_collection& wizard);

// The end of the program's analytics, before the shell shuts down: the hit in flight gets its bounded wait
// (ins_analytics_exit_wait), then the client is shut down, which cancels a hit still under way, so that no
// completion is queued on the run loop after the thread layer has stopped it. The recorder itself stays.
// Main thread.
void entry_end_analytics();

// MACIBM_finishup after entry_end_analytics: the shutdown of a normal quit, of the start of the simulator
// and of a fatal alert. Main thread.
void entry_finishup(int save_prefs);
