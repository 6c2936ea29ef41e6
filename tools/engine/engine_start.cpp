/*
 * Brings the shared core up and down for the windowless engine. engine_start installs shell hooks
 * that print alert boxes to standard output and error, opens the log, starts the threads, picks
 * the language, starts networking and sets up statistics, remote commands and the profiler.
 * engine_shutdown optionally stops the threads, then shuts down networking, flushes and closes the
 * log and removes the temporary folder. engine_shutdown is also handed to the shell hooks.
 */
#include "tools/engine/engine_start.h"

#include "core/files/FILE_log_open.h"
#include "core/files/FILE_paths.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/memory/UTL_stat.h"
#include "core/sockets/PCSBSocket.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_shell.h"

#include <cstdio>
#include <string>

// Nothing can show a box here: the installer's own text for that case.
static void print_alert_box(const alert_record& record)
{
    const std::string text = record.line1 + "\n" + record.line2 + "\n" + record.line3 + "\n" + record.line4;
    printf("Nimbrel-System Error:\n%s\nSorry.\n", text.c_str());
    fflush(stdout);
    fprintf(stderr, "%s\n", text.c_str());
    fflush(stderr);
}

static void quit_nothing() {}

// A language the program offers, else the only one, else English.
static void start_language()
{
    // If the default language is not offered, fall back to English. Non-English loads its
    // translation, and English clears any loaded one.
    mnw.lang = UTL_lang_offered(UTL_get_default_language());
    if (mnw.lang == LANG_NONE)
        mnw.lang = LANG_ENGLISH;
    if (mnw.lang != LANG_ENGLISH)
        UTL_translate_load(mnw.lang);
    else
        UTL_translate_clear();
}

void engine_start(int argc, const char* const* argv)
{
    // The hooks are static because hl_set_shell_hooks takes their address, which must stay valid
    // after engine_start returns.
    static const hl_shell_hooks s_hooks{print_alert_box, engine_shutdown, quit_nothing};
    hl_set_shell_hooks(&s_hooks);
    FILE_remove_temp_dir_on_end_signals();
    // The engine's options have no crash-reporter mode, so the log file is always open.
    FILE_start_log(argc, argv);
    FILE_write_log_header();
    THREAD_init();
    THREAD_make_workers();
    start_language();
    if (!PCSBSocket::StartupNetworking())
        MACIBM_alert("I could not initialize network services.",
                     "You can still fly, but you will not be able to use multiplayer or other network "
                     "features.",
                     "", "", alert_mode_warning);
    UTL_stat::init_stats();
    UTL_remote_cmd::init_remote_cmds();
    UTL_profiler_init();
}

void engine_shutdown(int stop_threads)
{
    // A zero value skips THREAD_shutdown. main's fatal-alert path passes 0 before it calls _exit.
    if (stop_threads)
        THREAD_shutdown();
    PCSBSocket::ShutdownNetworking();
    nimbrel_dump_log_to_disk();
    {
        // xer is closed while the log lock is held, and the lock is released at the end of the
        // block before the temporary folder is removed.
        UTL_log_lock lock;
        xer.close();
    }
    remove_os_temp_dir();
}
