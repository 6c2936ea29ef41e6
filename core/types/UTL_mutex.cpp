#include "core/types/UTL_mutex.h"

#include "core/types/UTL_alert.h"
#include "core/types/UTL_string.h"

void UTL_mutex_os_check(int err, const char* title)
{
    if (err == 0)
        return;
    __MACIBM_alert(0, title, stl_printf("err=%f", static_cast<double>(err)), "", "", alert_mode_assert,
                   "source_code/core/types/UTL_mutex", __LINE__);
}
