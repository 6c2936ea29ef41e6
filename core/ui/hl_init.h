#pragma once

// The platform shell's global records and its start and end of the run. The records themselves, the
// log file stream `xer`, the program's own path and the launch of other programs live in the layers
// below (included here), so that those layers can use them without a link to the shell.
#include "core/files/FILE_app_path.h"
#include "core/files/FILE_launch.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_globals.h"
#include "external/WIN/WIN_app.h"

// Orderly shutdown; the caller exits the process afterwards. With save_prefs 1 the preferences would
// be saved first (skipped in scripted runs). Writes the log's remaining text and closes `xer`.
// Main thread; may block on the log lock.
void MACIBM_finishup(int save_prefs);

// Installs the shell's hooks for the layers below it (core/types/hl_shell.h): the alert box
// (MACIBM_alert_show_box, core/ui/alrt.h), MACIBM_finishup and WIN_quit_app, and the frame clock's hooks
// (MACIBM_install_clock_hooks, core/ui/hl_frame.h). Called first by
// MACIBM_init; main thread.
void MACIBM_install_shell_hooks();

// True once WIN_quit_app (external/WIN/WIN_app.h) has been called. Any thread.
bool WIN_quit_requested();
