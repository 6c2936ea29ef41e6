#pragma once

#include "external/WIN/WIN_keys.h"

#include <cstdint>

// One window-system event as plain values, and its dispatch to the window delegate, the modifier state and
// the quit request. The X11 platform reads each X event into this form; the null platform's events are
// posted by tests. Main thread only.

enum class WIN_event_type
{
    key_press,
    key_release,
    button_press,
    button_release,
    motion,
    visibility,    // the window's visibility changed
    configure,     // size or position changed
    close_request, // the window manager's close box (WM_DELETE_WINDOW)
    ignored,       // structure notices the layer does not use
    unknown,       // any other event: a message names its type number
};

struct WIN_event
{
    WIN_event_type type = WIN_event_type::ignored;
    unsigned long window = 0; // the platform window id the event belongs to
    int native_type = 0;      // the window system's type number, for the message on an unknown event

    // Keys: the keycode's keysyms at index 0 and 1, whether the index-0 keysym has a name, the modifier
    // state mask and, for a key-down, the input method's look-up.
    uint32_t keysym0 = 0;
    uint32_t keysym1 = 0;
    bool keysym_has_name = true;
    uint32_t state = 0;
    WIN_im_lookup im;

    // Pointer: the button number and the window coordinates. Configure: the new size.
    unsigned button = 0;
    int x = 0, y = 0;
    int width = 0, height = 0;
};

// Handles one event: finds its window (WIN_find_window), then key events go through the modifier
// routing and the key translation to key_press_down / key_press_up, pointer events to the mouse calls,
// visibility to repaint, a configure to resized (not once the quit flag is set, and not re-entered), a
// close request to WIN_quit_app. Key events of windows without a delegate still update the modifier
// state.
void WIN_dispatch_event(const WIN_event& event);

struct WIN_ogl_window_delegate;

// A key event of a window with a delegate, once the modifier routing let it through: translates it with the
// process's key memory (WIN_translate_key_event) and calls the delegate's key_press_down or key_press_up
// with the character, the virtual key and the flags; the modifier and lock keys call nothing.
void process_key_for_delegate(const WIN_key_event& key, WIN_ogl_window_delegate& delegate);

// The null platform's event queue: the next event pass dispatches every posted event in order.
void WIN_null_post_event(const WIN_event& event);
