#pragma once

// The frame's hook table, and what a press, a release and the closing of a legacy window do through it.
// The window delegate (core/ui/hl_delegate.h) and the frame procedures (core/ui/hl_frame.h) both call
// these, so they sit below both. Main thread only.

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
