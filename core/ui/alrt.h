#pragma once

// The alert as the shell and the code above it use it. The entry point, the record, the worker-alert
// handler and the test recorder live at the bottom (core/types/UTL_alert.h) so that every layer can
// raise an alert; the shell adds its box here (installed by MACIBM_install_shell_hooks, hl_init.h).
#include "core/types/UTL_alert.h"

// The shell's alert box. Nothing is drawn until the window layer exists: the box is then what the entry
// point already does, the log and the recorder. Alerting thread.
void MACIBM_alert_show_box(const alert_record& record);
