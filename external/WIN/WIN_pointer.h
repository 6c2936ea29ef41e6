#pragma once

// Translation of X pointer events into the window delegate's mouse calls, over the plain values of the event
// (the button number and the window coordinates). Stateless; any thread.

enum class WIN_pointer_kind
{
    none,  // the event makes no call
    down,  // mouse_down(x, y, right)
    up,    // mouse_up(x, y, right)
    move,  // mouse_move(x, y)
    wheel, // mouse_wheel(x, y, axis, delta)
};

// The call an event makes. x and y are the event's window coordinates, passed on unchanged.
struct WIN_pointer_call
{
    WIN_pointer_kind kind = WIN_pointer_kind::none;
    int x = 0;
    int y = 0;
    int right = 0; // 1 for button 3, else 0
    int axis = 0;  // always 0: the vertical wheel
    int delta = 0; // +1 for button 4, -1 for button 5
};

// A press of buttons 1 and 2 is the primary button, 3 the secondary, 4 and 5 a wheel step; the horizontal
// wheel (6 and 7) and higher buttons make no call. A release of buttons 1 to 3 is a button release; wheel
// releases make no call.
WIN_pointer_call WIN_translate_button(bool is_press, unsigned button, int x, int y);

WIN_pointer_call WIN_translate_motion(int x, int y);
