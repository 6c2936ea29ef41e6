#include "core/ui/alrt.h"

void MACIBM_alert_show_box(const alert_record& /*record*/) {}
