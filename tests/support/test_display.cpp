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
    // Closed at once: a connection kept to the end of the run lets the leak checker trip over the GL
    // driver's thread-local blocks at exit. The X server of ./test.sh runs with -noreset, so closing what
    // may be its only connection never makes it refuse the test's own while it resets.
    XCloseDisplay(display);
    return false;
}
