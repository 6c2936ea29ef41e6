#pragma once

#include "core/types/UTL_alert_record.h"

#include <functional>
#include <string>

// The one user-facing message box, as every layer raises it. The entry point lives at the bottom so that
// any layer can call it; what belongs to the platform shell (showing the box, the shutdown) goes through
// the hooks of core/types/hl_shell.h, which the shell installs at start-up.
// Shows an alert. Callable from any thread. The texts are already translated. In a scripted run
// ("--fps_test", "--qa_script" or "--script") the lines go to the log at level 3 with tag "SYS" and
// modes 2 and 3 exit with status 1 at once. Otherwise the log is flushed, the box's lines go to the log
// (not for mode 0) and the log is flushed again, the recorder below receives the record and the shell
// shows the box (hl_shell_show_alert: before the shell starts, the box's lines on standard error). Mode 1
// returns; mode 2 shuts down (hl_shell_finishup(0), hl_shell_quit_app) and exits with status
// ALERT_FATAL_EXIT_STATUS; mode 3 shuts down and exits with status 1. Mode 0 returns. An alert raised while
// one is being handled prints its lines on standard output and standard error, is logged, shuts down and
// exits with status 1.
void __MACIBM_alert(int unused, const std::string& line1, const std::string& line2, const std::string& line3,
                    const std::string& line4, MACIBM_alert_mode_t mode, const char* source, int line);

#define MACIBM_alert(l1, l2, l3, l4, mode)                                                                   \
    __MACIBM_alert(0, (l1), (l2), (l3), (l4), (mode), __FILE__, __LINE__)

// Seam for the thread layer: when set, every alert is first offered to `handler` on the alerting
// thread. It returns true when it took the record over (an alert raised on a worker thread while the
// thread layer runs; for modes 2 and 3 it ends that thread itself) and the alert then returns at
// once; false lets the alert go on as described above. Null removes the handler.
void MACIBM_set_worker_alert_handler(bool (*handler)(const alert_record&));

// Test seam: every alert that reaches the box is handed to `recorder` (on the alerting thread, under
// a lock) before the box is shown and before the mode's effect. An empty function removes the recorder.
void MACIBM_alert_set_recorder(std::function<void(const alert_record&)> recorder);
