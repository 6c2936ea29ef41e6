/*
 * Reports the default screen's size, depth and modes through the X display connection and the
 * RandR extension. It also records the screen's mode on the first successful mode request. The
 * four file statics hold that recorded mode, and a width of 0 means nothing is recorded yet. No
 * function here changes the screen's mode.
 */
#include "external/WIN/WIN_monitor.h"

#include "external/WIN/WIN_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// The X11 platform's display connection (WIN_x11.cpp); null on the null platform and before it opens.
extern Display* dpy;

static int original_width = 0;
static int original_height = 0;
static int original_bpp = 0;
static int original_hz = 0;

// Without a display this returns false before any X call. Otherwise both the extension query and
// the version query must succeed.
static bool have_randr()
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return dpy != nullptr && XRRQueryExtension(dpy, &event_base, &error_base) &&
           XRRQueryVersion(dpy, &major, &minor);
}

int UTL_count_monitors()
{
    return 1;
}

void UTL_get_all_monitor_modes(int, void (*callback)(int width, int height, int depth, int refresh))
{
    if (!have_randr())
        return;
    // The configuration is only checked for null and then freed; the sizes and rates are read by
    // screen number.
    XRRScreenConfiguration* config = XRRGetScreenInfo(dpy, DefaultRootWindow(dpy));
    if (config == nullptr)
        return;
    int size_count = 0;
    XRRScreenSize* sizes = XRRSizes(dpy, DefaultScreen(dpy), &size_count);
    for (int s = 0; s < size_count; ++s)
    {
        int rate_count = 0;
        short* rates = XRRRates(dpy, DefaultScreen(dpy), s, &rate_count);
        // Every rate of every size is reported: two sizes with three rates each give six calls.
        for (int r = 0; r < rate_count; ++r)
            callback(sizes[s].width, sizes[s].height, 32, rates[r]);
    }
    XRRFreeScreenConfigInfo(config);
}

int UTL_set_monitor_res(int, int, int, int, int)
{
    if (!have_randr())
        return 0;
    XRRScreenConfiguration* config = XRRGetScreenInfo(dpy, DefaultRootWindow(dpy));
    if (config == nullptr)
        return 0;
    // Only the first successful call records the mode; later calls leave the starting mode as it
    // was.
    if (original_width == 0)
    {
        original_hz = XRRConfigCurrentRate(config);
        original_width = DisplayWidth(dpy, DefaultScreen(dpy));
        original_height = DisplayHeight(dpy, DefaultScreen(dpy));
        original_bpp = DefaultDepth(dpy, DefaultScreen(dpy));
    }
    XRRFreeScreenConfigInfo(config);
    return 1;
}

void UTL_restore_monitor_res(int monitor)
{
    // UTL_set_monitor_res records nothing new here because the width is already set, so this only
    // returns 1 or 0.
    if (original_width != 0 && original_height != 0)
        UTL_set_monitor_res(monitor, original_width, original_height, original_bpp, original_hz);
}

void UTL_get_monitor_res(int, int* x, int* y, int* width, int* height, int* depth, int*)
{
    if (x != nullptr)
        *x = 0;
    if (y != nullptr)
        *y = 0;
    // Without a display the size comes from WIN_get_screen_size; if that fails, the width, height
    // and depth stay as they were.
    if (dpy == nullptr)
    {
        // The null platform's screen.
        int w = 0, h = 0;
        if (WIN_get_screen_size(&w, &h))
        {
            if (width != nullptr)
                *width = w;
            if (height != nullptr)
                *height = h;
            if (depth != nullptr)
                *depth = 24;
        }
        return;
    }
    if (width != nullptr)
        *width = DisplayWidth(dpy, DefaultScreen(dpy));
    if (height != nullptr)
        *height = DisplayHeight(dpy, DefaultScreen(dpy));
    if (depth != nullptr)
        *depth = DefaultDepth(dpy, DefaultScreen(dpy));
}

// Unlike UTL_get_monitor_res, every pointer is written unconditionally, so none may be null.
void UTL_get_original_monitor_res(int* width, int* height, int* depth, int* refresh)
{
    *width = original_width;
    *height = original_height;
    *depth = original_bpp;
    *refresh = original_hz;
}
