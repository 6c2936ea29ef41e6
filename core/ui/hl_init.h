#pragma once

// The platform shell's global records and its start and end of the run. The records themselves, the
// log file stream `xer`, the program's own path and the launch of other programs live in the layers
// below (included here), so that those layers can use them without a link to the shell.
#include "core/files/FILE_app_path.h"
#include "core/files/FILE_launch.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_language.h"
#include "external/WIN/WIN_app.h"

// Orderly shutdown; the caller exits the process afterwards. With `flag` 1 it first writes the installer
// preference file (pref_class::save_prefs), unless alerts are off for a scripted run
// (UTL_cmdline::no_alerts), and stops the thread layer (THREAD_shutdown) in every case. Then, with either
// flag: leaves full screen (MACIBM_setres(0)); while the first window's GL context still exists, releases
// the streaming buffer and the draw context (g_vbo, g_draw_context) and unloads the fixed textures (refs 1
// to 505) of the texture manager; destroys the windows (MACIBM_close_windows), releases the keyboard, stops
// networking, writes the log's remaining text, closes `xer` (a failed close leaves the stream's fail state
// set, nothing more) and removes the private temporary folder. Every step is safe before the display or the
// window exists (the relaunch from a disc shuts down before start-up). Main thread; may block on the log
// lock.
void MACIBM_finishup(int flag);

// Does nothing.
void IBM_turnoff();

// Flushes the log (nimbrel_log_flush_if_free) when the program dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM, SIGINT, SIGHUP) and, for SIGTERM, SIGINT and SIGHUP, removes
// the temporaries of the files being replaced (FILE_remove_replacements_in_signal, core/files/FILE_fd.h)
// and the private temporary folder (remove_os_temp_dir_in_signal, core/files/FILE_paths.h), then lets the
// signal end the program as it would have. Called by start-up once the log is open; main thread.
void MACIBM_flush_log_on_fatal_signals();

// Installs the shell's hooks for the layers below it (core/types/hl_shell.h): the alert box
// (MACIBM_alert_show_box, core/ui/alrt.h), MACIBM_finishup and WIN_quit_app; the change of language that a
// disc's narrowing of the offered languages asks for (UTL_lang_set_change_hook, core/files/UTL_lang.h:
// MACIBM_change_language with LANG_TABLES_LOADED); the legacy widgets' hooks (MACIBM_install_widget_hooks,
// core/ui/hl_frame.h); the frame's hooks of the legacy windows
// (core/ui/hl_frame.h: the mouse-over help of the open window, core/legacy_widgets/help.h, and whether it closes
// by its close boxes, `can_zap` in core/legacy_widgets/wins.h) and of the menu bar (core/legacy_widgets/mbar.h), with
// the menu table emptied into its free slots; the frame clock's hooks (MACIBM_install_clock_hooks).
// Called first by MACIBM_init; main thread.
void MACIBM_install_shell_hooks();

// The frame's hooks that MACIBM_install_shell_hooks installs, for start-up to add to (core/ui/hl_startup.h).
struct hl_frame_hooks;
hl_frame_hooks MACIBM_shell_frame_hooks();

// True once WIN_quit_app (external/WIN/WIN_app.h) has been called. Any thread.
bool WIN_quit_requested();
