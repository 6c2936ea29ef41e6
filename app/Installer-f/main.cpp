#include "core/thread/UTL_log.h"
#include "core/types/hl_constants.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_startup.h"

int main(int argc, char** argv)
{
    MACIBM_init(argc, argv);
    nimbrel_log_write(1, "SYS", "%s started.", installer_title);
    MACIBM_finishup(0);
    return 0;
}
