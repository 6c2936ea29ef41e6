#pragma once

#include "core/ui/hl_frame_hooks.h"

#include <functional>

// One frame of the main loop: the pre-event procedure, one pass of the window layer over its events and
// watches (whose window delegates, core/ui/hl_delegate.h, turn input into the pointer and key state of
// `mnw`), then the post-event procedure. Main thread only; nothing here blocks.

// Fills the menu bar's slots of `hooks` with `mbar`'s operations (core/legacy_widgets/mbar.h); a press also
// clears `popup_owner` after the menu bar has seen it.
void mbar_fill_frame_hooks(hl_frame_hooks& hooks);

// Installs the frame clock's hooks (core/thread/qtim.h): the focus drop on a press (BTN_unfocus_any), the
// pulse of the highlight colours 93 to 98 and the caret blink in the colour table, the window layer's
// double-click interval, and the number of GL windows of the window set (`cons`). Called by
// MACIBM_install_shell_hooks; main thread.
void MACIBM_install_clock_hooks();

// The highlight colours and caret blink level of the frame's pulse level `v`.
void MACIBM_pulse_colours(float v);

// Records that the picture sheet of language `lang` is loaded, so that the frame reloads it only after a
// change of language. Main thread.
void MACIBM_note_language_sheet(int lang);

// Sets the application's per-frame procedure (the wizard driver); an empty function removes it.
void MACIBM_set_frame_proc(std::function<void()> proc);

// Start of every frame: clears `return_hit`, `escape_hit`, `delete_hit`, both entries of `mnw.clicked` and
// `mnw.released` and `mnw.key_hit`; starts the current legacy window on the first call, and starts window 0
// whenever the current one is none (-1), which a modal box answered before the first frame of the main loop
// (the language choice) leaves behind; runs the interaction recorder's frame step (core/ui/hl_recorder.h).
// Returns 1.
int MACIBM_pre_event_proc();

// End of every frame, in this order: applies the queued input (MACIBM_queue_mouse_event); clears
// `mnw.cursor_kind`; updates the frame clock (`xtim`); repeats held keys; when a menu is open and the
// pointer is over another menu's header, handles a click there (MACIBM_handle_click); starts the focus ring;
// unless the current legacy window is 991 to 1006: the application's per-frame procedure and then, when the
// window (read again) is still outside 991 to 1006, the mouse-over help and the menu bar; draws the open
// menus; ends the frame (`qtim.mov_per_frame`: the capture's step with the frame's one buffer swap); reports
// the error records of other threads (THREAD_check_exception); unless the alert box (994) is current, runs up
// to ten tasks of the main-thread run loop (which must have been made, UTL_runloop_init); deletes the
// textures other threads released; and loads the language picture sheet when `mnw.lang` changed since the
// last load (always on the first frame).
void MACIBM_post_event_proc();

// One whole frame: WIN_event_loop_once(MACIBM_pre_event_proc, MACIBM_post_event_proc). Modal windows run
// their own loop of these: the legacy widgets through their shell hooks (core/legacy_widgets/legacy_shell.h).
void MACIBM_event_proc_once();

// Installs the legacy widgets' shell hooks: this file's whole frame for their modal loops, and for the key
// bindings the frame hooks' `can_zap` and MACIBM_close_win. Called by MACIBM_install_shell_hooks, and by
// programs that run the widgets without starting the shell. Main thread.
void MACIBM_install_widget_hooks();

// Runs frames until the quit flag is set (WIN_run_app); the frame that sets it completes.
void MACIBM_run_main_loop();

// Input from outside the window layer (the headless engine driver, tests): a press or release of the
// primary button at (x, y) in UI units of the current legacy window, handled like the window delegate's at
// the end of the next frame's event pass, in the order queued.
enum mouse_event_kind
{
    MOUSE_EVENT_DOWN,
    MOUSE_EVENT_UP
};
void MACIBM_queue_mouse_event(mouse_event_kind kind, float x, float y);

// Mouse-over help for the current window, then the menu bar, then the menus.
void standard_gui();

// The modifier keys now (the window layer's answers).
bool has_shiftkey();
bool has_controlkey();
bool has_optionkey();
bool has_capslock();
