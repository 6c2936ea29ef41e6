#pragma once

// Keeps the screen saver and display power saving from starting while the program runs, by three means:
// a background thread that resets the X server's screen saver and asks a running XScreenSaver daemon
// ("xscreensaver-command") to deactivate, round after round; and an inhibition request on the session
// bus, to the GNOME session manager or else to the freedesktop screen-saver service, through the bus
// library loaded at run time (WIN_dynlib.h). The X method uses the display the window layer opened
// (WIN_initialize). Calls come from the main thread; the bus requests block it until they are answered.
// The thread can run once per process: after WIN_enable_screensaver it is never started again. Messages
// go to standard output.

// The thread's parameters.
struct xscr_data
{
    void* display = nullptr;       // the X display to reset, or null
    int interval = -1;             // seconds between two rounds; -1 until computed
    bool use_xscreensaver = false; // an XScreenSaver daemon answers
};

// What the X server and the XScreenSaver daemon answered when asked; the input of WIN_screensaver_decide.
struct WIN_screensaver_facts
{
    bool xscreensaver = false;  // "xscreensaver-command -version" exited with status 0
    bool saver_query_ok = true; // the X screen saver's settings were read
    int saver_timeout = 0;      // its time-out in seconds (0: off)
    bool dpms_query_ok = false; // the DPMS state was read
    bool dpms_enabled = false;
    bool dpms_timeouts_ok = false; // the three DPMS time-outs were read
    int standby = 0, suspend = 0, off = 0;
};

// The halving rule: for a time-out `timeout` > 0 the candidate is timeout / 2 when timeout > 2, else 1;
// answers the candidate when `interval` is unset (negative) or larger, else `interval`. A time-out of 0 or
// less leaves `interval` as it is.
int WIN_screensaver_halve(int interval, int timeout);

// Decides from `facts` what the thread would do, printing the preparation's lines in order ("XscreenSaver
// found!\n", "Can't open display!\n", the screen saver's and DPMS's lines). The interval is half the
// shortest time-out, at least 1 s, and at most 30 s when XScreenSaver answers or the DPMS time-outs could
// not be read. `display` is the window layer's display, null when none is open; it is kept in `*data`
// when the screen saver or DPMS is active.
// Answers true when the thread should start: there is a display to reset or an XScreenSaver daemon, and a
// positive interval.
bool WIN_screensaver_decide(const WIN_screensaver_facts& facts, void* display, xscr_data* data);

// Starts every method that works and answers true when the thread started or a bus request took effect.
// A bus request that took effect holds while the connection stays open, until WIN_enable_screensaver.
bool inhibit_screensaver();

// The same without an answer.
void WIN_disable_screensaver();

// Stops the thread (it wakes at once, however long its interval) and waits for it to end, then releases
// the bus connection and unloads the bus library. Does nothing that was not started.
void WIN_enable_screensaver();
