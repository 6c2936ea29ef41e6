#pragma once

// The alert as the shell and the code above it use it. The entry point, the record, the worker-alert
// handler and the test recorder live at the bottom (core/types/UTL_alert.h) so that every layer can
// raise an alert; the shell adds its box here (installed by MACIBM_install_shell_hooks, hl_init.h).
#include "core/types/UTL_alert.h"

#include <string>

// The shell's alert box; the entry point has already logged the box (flushing the log) and handed the
// record to the test recorder. Main thread.
// - Before start-up has finished its GL set-up (`ogl_inited` 0) no window can show it: the four lines,
//   joined by line ends, go to the window layer's last-resort alert on standard output
//   (WIN_standard_alert) and to standard error.
// - Four empty lines show nothing.
// - Otherwise it first undoes what the drawing that raised it may have left: discards 30 pending GL
//   errors, resets the blend set-up (OGL_nrml_colors), binds the window's framebuffer when the calling
//   thread's GL state record has another bound (and records that), blends with source alpha and one minus
//   source alpha, turns colour writes on and scissoring off and fills polygons on both faces.
//   Then it opens legacy window 994 (WIN_ALERT) and runs whole frames (MACIBM_event_proc_once) until
//   the box is acknowledged: its button is pressed, Return is pressed (`return_hit`) or, except for the
//   language choice (mode 0), Escape (`escape_hit`), or the quit flag is set (the window was closed); both
//   flags are cleared then. Modes 0 and 1 then start
//   the legacy window that was current before again (the pointer where it is now) and return; modes 2 and 3
//   return with window 994 still open, and the entry point shuts down.
//   Mode 0 offers a radio button per available language showing `mnw.lang`, a press on one changing the
//   language with the tables kept (MACIBM_change_language, core/ui/hl_language.h), and the button "Accept";
//   modes 1 to 3 show the lines and the button "Understood" (a line 4 of the form "[ label ]" names the
//   button instead; a line 4 with an "http://" address adds a "Learn More" button that acknowledges and
//   opens the address when it is on a configured host, core/files/FILE_page_host.h); mode 3 also shows the
//   source location.
void MACIBM_alert_show_box(const alert_record& record);

// One frame's drawing of the box and its answer: true when the box is acknowledged in this frame. Draws
// into the current legacy window (the box, 994). Main thread.
bool MACIBM_alert_draw_frame(const alert_record& record);

// The save-changes question for the document `name`: legacy window 995 shows "Save changes to <name>
// first?" with the buttons "Save" (answer 1), "Don't Save" (2) and, when `can_cancel` is set, "Cancel" (3),
// running whole frames (MACIBM_event_proc_once) until one is chosen; Escape answers 3 when `can_cancel` is
// set. An answer starts legacy window 0 first. When another window has become current meanwhile, or the
// program is asked to quit, the answer is 3. Main thread.
int MACIBM_nuke_alert(std::string name, int can_cancel);

// The per-frame watcher that turns failed texture loads and memory shortage into warning alerts. It has no
// data of its own; the program has the one instance `alrt`.
class alrt_class
{
public:
    // Only while legacy window 0 is current: reports the worker threads' pending errors at warning level;
    // shows one warning for each failed scenery, aircraft or installation texture report and mutes that
    // report; and shows the low-memory warning whenever the memory reserve's panic state differs from the
    // one seen in the frame before. Main thread, once a frame.
    void alrt_per_frame();
};

extern alrt_class alrt;
