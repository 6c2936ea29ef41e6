#include "core/ui/hl_init.h"

#include "core/GUI/GUI_dispatcher.h"

#include "core/sockets/PCSBSocket.h"
#include "core/thread/THREAD_layer.h"

#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_paths.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_cmdline.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/hl_shell.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_display.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_prefs.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/keys.h"
#include "core/legacy_widgets/mbar.h"
#include "core/legacy_widgets/wins.h"
#include "external/WIN/WIN_window.h"

#include <csignal>

// ---- Shutdown ----

// The streams and the fixed textures hold GL objects of the first window's context: they go while it is
// current, before the window set closes, so that nothing of them is left for the process's exit to
// release after the context and the driver have gone.
static void release_window_objects()
{
    if (MACIBM_main_window() == nullptr)
        return;
    g_draw_context.kill();
    g_vbo.kill();
    for (int ref = 1; ref < TMAN_FIRST_DYNAMIC_REF; ++ref)
        tman.unload_texture(ref);
}

void MACIBM_finishup(int flag)
{
    if (flag)
    {
        if (!UTL_cmdline::no_alerts())
            pref.save_prefs();
        THREAD_shutdown();
    }
    MACIBM_setres(0);
    release_window_objects();
    MACIBM_close_windows();
    WIN_release_keyboard();
    PCSBSocket::ShutdownNetworking();
    nimbrel_dump_log_to_disk();
    {
        UTL_log_lock lock;
        xer.close();
    }
    remove_os_temp_dir();
}

// The disc's version file names the languages of the release on it; its default language is loaded
// and announced whatever it is.
static void change_language_for_disc(int lang)
{
    MACIBM_change_language(lang, LANG_TABLES_LOADED);
}

void IBM_turnoff() {}

// ---- Fatal signals ----

static const int s_fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM, SIGINT, SIGHUP};

// The log's text is all a user can send about a crash. Writing it from the handler is a last act before
// the process dies; it never waits for the log's lock, which the interrupted code may hold. A request to
// end (not a crash, whose files may help to explain it) also takes along the temporaries of the files
// being replaced (an installed copy's among them) and the private temporary folder, since no shutdown
// will run.
static void flush_log_and_die(int signal_number)
{
    nimbrel_log_flush_if_free();
    if (signal_number == SIGTERM || signal_number == SIGINT || signal_number == SIGHUP)
    {
        FILE_remove_replacements_in_signal();
        remove_os_temp_dir_in_signal();
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void MACIBM_flush_log_on_fatal_signals()
{
    struct sigaction action = {};
    action.sa_handler = flush_log_and_die;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal_number : s_fatal_signals)
        sigaction(signal_number, &action, nullptr);
}

static void mouse_help_of_open_window()
{
    help.mouse_help_per_wind(wins.open_win);
}

static void repeat_held_keys()
{
    keys.run_repeat_keys();
}

static void route_key(int character, int virtual_key, int flags)
{
    keys.handle_key(character, virtual_key, flags);
}

static void zap_boxes(int pressed)
{
    BTN_zap_boxes(pressed);
}

hl_frame_hooks MACIBM_shell_frame_hooks()
{
    hl_frame_hooks hooks{};
    hooks.mouse_help_per_wind = mouse_help_of_open_window;
    hooks.can_zap = can_zap;
    hooks.run_repeat_keys = repeat_held_keys;
    hooks.handle_key = route_key;
    hooks.begin_focus_ring = BTN_begin_focus_ring;
    hooks.zap_boxes = zap_boxes;
    // The frame routes presses and releases through the menu table and draws its open menu or pop-up.
    mbar_fill_frame_hooks(hooks);
    return hooks;
}

void MACIBM_install_shell_hooks()
{
    static const hl_shell_hooks s_shell{MACIBM_alert_show_box, MACIBM_finishup, WIN_quit_app};
    hl_set_shell_hooks(&s_shell);
    UTL_lang_set_change_hook(change_language_for_disc);
    static const hl_frame_hooks s_frame = MACIBM_shell_frame_hooks();
    MACIBM_set_frame_hooks(&s_frame);
    MACIBM_install_widget_hooks();
    help.toolkit_cursor_adjust = gui_event_dispatcher::event_cursor_adjust;
    help.toolkit_help_tip = gui_event_dispatcher::event_help_tip;
    // The menu table starts with its 1520 free slots.
    mbar.mbar_nuke_menus(1);
    MACIBM_install_clock_hooks();
}

// ---- The main loop ----

bool WIN_quit_requested()
{
    return WIN_is_app_done();
}
