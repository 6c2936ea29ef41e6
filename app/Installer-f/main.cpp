#include "app/Installer-f/utils.h"
#include "core/thread/UTL_log.h"
#include "core/types/hl_constants.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_prefs.h"
#include "core/ui/hl_startup.h"

// The log keeps its blocks until the process ends, so that a thread still finishing can log safely;
// this tells the leak checker of sanitizer builds that the retention is deliberate.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:nimbrel_log_start\n";
}

int main(int argc, char** argv)
{
    MACIBM_init(argc, argv);
    pref.IO_set(pref_installer, 0, false, false);
    installer_init_temp_path();
    nimbrel_log_write(1, "SYS", "%s started.", installer_title);
    MACIBM_run_main_loop();
    MACIBM_finishup(1);
    return 0;
}
