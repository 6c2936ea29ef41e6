#pragma once

#include <functional>

// One frame of the main loop: the pre-event procedure, one pass of the window layer over its events and
// watches (whose window delegates, core/ui/hl_delegate.h, turn input into the pointer and key state of
// `mnw`), then the post-event procedure. Main thread only; nothing here blocks.

// What the frame calls of parts that install themselves: the legacy UI's key bindings, menu bar,
// mouse-over help, focus ring and close boxes, and the texture code. A null slot is skipped (a query slot
// answers as its comment says), so a frame runs with none of them installed.
struct hl_frame_hooks
{
    void (*run_repeat_keys)();                                     // repeats held keys
    void (*handle_key)(int character, int virtual_key, int flags); // a key event for the key bindings
    int (*mbar_in_any_menu)(); // a menu is open and the pointer is over another menu's header; null: 0
    void (*mbar_select_an_item_click)();   // the menu bar takes a press and clears its pending pop-up
    void (*mbar_select_an_item_release)(); // the menu bar chooses the item under the pointer
    void (*mbar_draw_menu_bar)();
    void (*mbar_draw_menus)();             // the open menus, in every window
    void (*mouse_help_per_wind)();         // mouse-over help of the current window
    void (*begin_focus_ring)();            // starts the frame's keyboard focus ring
    int (*can_zap)();                      // the current legacy window closes by its close boxes; null: 0
    void (*zap_boxes)(int);                // removes the current window's hit boxes
    void (*swap_buffers)();                // swaps the window set's buffers (closing a window)
    void (*mov_per_frame)();               // the capture's frame step, which ends the frame with the swap
    void (*delete_some_texes)();           // deletes the GL textures that other threads released
    void (*load_language_sheet)(int lang); // the language picture sheet for `lang`
    int (*gl_window_count)();              // GL windows open; null: 1
    void (*set_window_size)(int window_index, int width, int height); // of window 0 or 1 of the set
    void (*live_resize)(int width, int height); // takes over a change of the window's size
};

// Installs `hooks`, which must live until replaced; null removes them. Main thread.
void MACIBM_set_frame_hooks(const hl_frame_hooks* hooks);

// The hooks in force; never null (an empty table when none are installed).
const hl_frame_hooks& MACIBM_frame_hooks();

// Fills the menu bar's slots of `hooks` with `mbar`'s operations (core/ui/legacy/mbar.h); a press also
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
// `mnw.released` and `mnw.key_hit`; makes the current legacy window 0 when it is none yet (-1), and starts
// it on the first call only. Returns 1.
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
// their own loop of these: the legacy widgets through their shell hooks (core/ui/legacy/legacy_shell.h),
// which this file installs, with MACIBM_close_win and the frame hooks' `can_zap`, when the program is loaded.
void MACIBM_event_proc_once();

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

// Menu and close-box handling of a press at the pointer (`mnw.mouse_x`, `mnw.mouse_y`): the menu bar takes
// it; then, when the current legacy window closes by its close boxes and the pointer is within 25 units of
// either side in its top 20 units, the window is closed (MACIBM_close_win). `button` is not used.
void MACIBM_handle_click(int button);

// Release handling: nothing when the release comes within 1 s of the button's press and within 3 units of
// `mnw.menu_click_x`, `mnw.menu_click_y` in both directions (so the quick click that opened a menu does not
// also choose from it); else the menu bar chooses the item under the pointer. A press of this same frame
// counts as made now.
void MACIBM_handle_release(int button);

// Closes the current legacy window: removes its hit boxes, swaps the buffers (OGL_sbuff), clears `return_hit`
// and `escape_hit` and starts legacy window 0.
void MACIBM_close_win();

// Mouse-over help for the current window, then the menu bar, then the menus.
void standard_gui();

// The modifier keys now (the window layer's answers).
bool has_shiftkey();
bool has_controlkey();
bool has_optionkey();
bool has_capslock();
