#include "app/Installer-f/analytics_recorder.h"
#include "core/engine/utils.h"
#include "app/Installer-f/ins_entry.h"
#include "app/Installer-f/ins_wizard_demo.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "app/Installer-f/ins_wizard_update.h"
#include "core/files/FILE_paths.h"
#include "core/thread/UTL_log.h"
#include "core/types/hl_constants.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_shell.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_prefs.h"
#include "core/ui/hl_startup.h"

#include <unistd.h>

#include <cstdio>
#include <string>

// The log keeps its blocks until the process ends, so that a thread still finishing can log safely;
// this tells the leak checker of sanitizer builds that the retention is deliberate.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:nimbrel_log_start\n";
}

int main(int argc, char** argv)
{
    entry_relaunch_from_disc();
    std::string app_folder;
    get_OS_abs_path(os_dir_this_app, app_folder);
    if (chdir(app_folder.c_str()) != 0)
        fprintf(stderr, "Cannot change to the application folder %s.\n", app_folder.c_str());
    MACIBM_init(argc, argv);
    // Every shutdown, the simulator's start and a fatal alert included, first ends the analytics.
    static const hl_shell_hooks shell_hooks{MACIBM_alert_show_box, entry_finishup, WIN_quit_app};
    hl_set_shell_hooks(&shell_hooks);
    entry_folder_report();
    installer_init_temp_path();
    entry_init_settings();
    launch_app_name = entry_launch_app_name(mnw.is_64bit);
    pref.IO_set(pref_installer, 0, false, false);
    entry_read_path_argument(argc, argv);
    nimbrel_log_write(1, "SYS", "%s started.", installer_title);

    // The wizard, the recorder and the steps live until the process ends.
    net_update_install_maker(wizard_installer_kit());
    demo_install_wizard* wizard = new demo_install_wizard(nullptr, wizard_installer_kit());
    ins_analytics_startup();
    entry_use_window_screens();
    entry_start_wizard(*wizard);
    MACIBM_set_frame_proc(APP_update);
    MACIBM_run_main_loop();
    entry_finishup(1);
    return 0;
}
