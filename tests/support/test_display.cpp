#include "tests/support/test_display.h"

#include <X11/Xlib.h>

#include <cstdlib>

static const char k_how[] = "a window test needs an X server with GLX (./test.sh starts its own X server, "
                            "Xvfb, for the window tests; "
                            "to run one by hand, start Xvfb and point DISPLAY at it)";

bool test_display_missing(std::string* why)
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
    {
        *why = std::string("DISPLAY is not set: ") + k_how;
        return true;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
    {
        *why = "cannot open the X display DISPLAY=" + std::string(name) + ": " + k_how;
        return true;
    }
    // Kept open for the whole run: closing the server's only connection would make an X server that resets
    // when its last client leaves refuse the test's own connection while it resets. Between test programs
    // the server still resets, so no program sees what the one before it left behind.
    static Display* s_kept_open = display;
    (void)s_kept_open;
    return false;
}
