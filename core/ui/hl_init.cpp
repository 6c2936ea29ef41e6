#include "core/ui/hl_init.h"

#include "core/sockets/PCSBSocket.h"
#include "core/thread/THREAD_layer.h"

#include "core/files/FILE_paths.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/hl_shell.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_frame.h"

// ---- Shutdown ----

void MACIBM_finishup(int save_prefs)
{
    // Preferences are saved here once they exist; a scripted run never saves them.
    if (save_prefs)
        THREAD_shutdown();
    PCSBSocket::ShutdownNetworking();
    nimbrel_dump_log_to_disk();
    remove_os_temp_dir();
    UTL_log_lock lock;
    xer.close();
}

void MACIBM_install_shell_hooks()
{
    static const hl_shell_hooks s_shell{MACIBM_alert_show_box, MACIBM_finishup, WIN_quit_app};
    hl_set_shell_hooks(&s_shell);
    MACIBM_install_clock_hooks();
}

// ---- The main loop ----

bool WIN_quit_requested()
{
    return WIN_is_app_done();
}
