#pragma once

#include "core/types/UTL_alert_record.h"

// What the layers below the platform shell ask of it. The shell installs its hooks at start-up
// (MACIBM_init, core/ui/hl_startup.h); until then, and in programs that never start the shell, the
// defaults described below stand in.
struct hl_shell_hooks
{
    // Shows the alert box for `record` and returns once it is answered.
    void (*show_alert)(const alert_record& record);
    // The orderly shutdown (MACIBM_finishup, core/ui/hl_init.h); the caller exits the process afterwards.
    void (*finishup)(int save_prefs);
    // Asks the main loop to end (WIN_quit_app).
    void (*quit_app)();
};

// Installs `hooks`, which must live until they are replaced; null puts the defaults back. Any thread.
void hl_set_shell_hooks(const hl_shell_hooks* hooks);

// Shows the box of an alert on the alerting thread. Default: the box's lines (MACIBM_alert_box_lines)
// on standard error.
void hl_shell_show_alert(const alert_record& record);

// Shuts down before the caller exits. Default: the log ring's text is written to `xer` and `xer` is
// closed; `save_prefs` is not used.
void hl_shell_finishup(int save_prefs);

// Asks the main loop to end. Default: nothing, as no main loop runs before the shell starts.
void hl_shell_quit_app();
