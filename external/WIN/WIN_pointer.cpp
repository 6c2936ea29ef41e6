/*
 * Turns an X button number with a press or release flag, or a motion, into a single
 * WIN_pointer_call. located fills in the kind and the coordinates, and the press and release
 * helpers choose the kind and then set right or delta on the result. A button outside the handled
 * ranges returns the default call, whose kind is none.
 */
#include "external/WIN/WIN_pointer.h"

#include <X11/X.h>

// The range and equality tests below use these constants as plain numbers, so they depend on this
// numbering.
static_assert(Button1 == 1 && Button3 == 3 && Button4 == 4 && Button5 == 5, "the core protocol's buttons");

namespace
{

WIN_pointer_call located(WIN_pointer_kind kind, int x, int y)
{
    WIN_pointer_call call;
    call.kind = kind;
    call.x = x;
    call.y = y;
    return call;
}

WIN_pointer_call button_press(unsigned button, int x, int y)
{
    WIN_pointer_call call;
    if (button == Button4 || button == Button5)
    {
        call = located(WIN_pointer_kind::wheel, x, y);
        // Example: button 5 at (10, 20) gives a wheel call at (10, 20) with delta -1 and axis 0.
        call.delta = button == Button4 ? 1 : -1;
    }
    else if (button >= Button1 && button <= Button3)
    {
        call = located(WIN_pointer_kind::down, x, y);
        // Button 2 lands here with right 0, the same call as button 1.
        call.right = button == Button3 ? 1 : 0;
    }
    return call;
}

WIN_pointer_call button_release(unsigned button, int x, int y)
{
    WIN_pointer_call call;
    if (button >= Button1 && button <= Button3)
    {
        call = located(WIN_pointer_kind::up, x, y);
        call.right = button == Button3 ? 1 : 0;
    }
    return call;
}

} // namespace

WIN_pointer_call WIN_translate_button(bool is_press, unsigned button, int x, int y)
{
    return is_press ? button_press(button, x, y) : button_release(button, x, y);
}

WIN_pointer_call WIN_translate_motion(int x, int y)
{
    return located(WIN_pointer_kind::move, x, y);
}
