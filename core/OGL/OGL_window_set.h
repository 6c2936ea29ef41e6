#pragma once

#include "core/OGL/OGL_platform.h"

#include <string>

// The set of GL windows (`cons`, at most two, each with its window delegate and GL state record), the
// viewport and 2-D projection of a window rectangle, the pixel layout of the window against a 1024 x 768
// reference area, the end-of-frame buffer swap, and the making and removing of windows with the standard
// GL state every window starts with.
//
// The render layer does not link the window layer: the shell installs the window operations the set needs
// (OGL_window_hooks, OGL_platform.h) before the first window is made. Without them no window can be made and
// the operations on windows find none.
//
// Main thread only.

struct WIN_ogl_window;
struct WIN_ogl_context;
struct OGL_context;
struct nimbrel_window_delegate;

// Where and how large a new window is, from the monitor's size (0 or less when unknown), the requested
// size and the offset options. When the requested size did not fit, `refitted` is set, `log_line` holds
// the note for the log file and `windowed_width` x `windowed_height` is the size to remember as the
// windowed size.
struct OGL_window_place
{
    int x = 0, y = 0, width = 0, height = 0;
    int windowed_width = 0, windowed_height = 0;
    bool refitted = false;
    std::string log_line;
};

struct OGL_window_request
{
    int index = 0; // 0 or 1
    int monitor_width = 0, monitor_height = 0;
    int width = 0, height = 0;      // the requested (windowed) size
    int offset_x = 0, offset_y = 0; // "--monitor_offset_x" / "--monitor_offset_y"
    int full_screen = 0;
    int full_width = 0, full_height = 0; // 0 takes the monitor's
};

// The placement rule of window creation. A requested size larger than a known monitor is clamped to the
// monitor (a window never exceeds its screen); with an unknown monitor the size becomes 1024 x 768. In
// full screen the size is the full-screen size (the monitor's where 0). Pure.
OGL_window_place OGL_place_window(const OGL_window_request& request);

class cons_class
{
public:
    // Makes window i current: nothing when it is current already; otherwise resets the render state,
    // makes the window's GL context and state record current and loads the full-window 2-D projection.
    void switch_to(int i);
    // The number of windows that exist, 0 to 2.
    int get_num_cons() const;
    void set_vsync_all(int on);

    // Creates window i (0 or 1) with its delegate, its GL state record and the standard GL state; window 0
    // also detects the GL capabilities, which may raise alerts that end the program (the window is in the
    // set by then, so the shutdown finds it). 1 on success; 0, with nothing set up, when the window cannot
    // be created (the window layer has said why).
    int cons_make(int i);
    // 2: opens window 1 when it does not exist; 1: closes window 1 when it exists (after switching back to
    // window 0 when it is current). Anything else does nothing.
    void set_num_cons(int n);
    // Destroys window i with its delegate; window 1's state record too. Nothing when it does not exist.
    void cons_nuke(int i);
    // A GL context sharing objects with window 0, for a loader thread; null without window 0 or when none
    // can be made.
    WIN_ogl_context* cons_make_loader();

    int current = 0;
    WIN_ogl_window* windows[2] = {};
    nimbrel_window_delegate* delegates[2] = {};
    OGL_context* gl_states[2] = {};
    int want_second = 0; // the preferences ask for a second window
};

extern cons_class cons;

// Sets only the viewport: type 2 the whole window; type 3 the rectangle given in UI units; other types
// the rectangle in pixels.
void OGL_screensize(int type, float x1, float y1, float x2, float y2);

// Sets the viewport to the window rectangle (vx1, vy1)-(vx2, vy2) and loads an orthographic (type 2) or
// perspective (type 3) projection of (left, right, bottom, top, near, far) divided by `zoom`, and an
// identity modelview, which stays the current matrix. With `full_window` and type 2 the rectangle is the
// whole window and the box the legacy window state's UI bounds. Type 3 takes its sides per unit of near
// distance and its rectangle in UI units. `keep_aspect` scales bottom and top by the viewport's aspect.
void OGL_viewport(int type, float left, float vx1, float bottom, float vy1, float right, float vx2,
                  float near_z, float top, float vy2, float far_z, float zoom, int keep_aspect,
                  int full_window);

// Computes the window's pixel layout into the legacy window state (scale 1, bounds of the window in pixels,
// the offsets of the 1024 x 768 reference area) and, once a legacy window has opened, loads the
// full-window 2-D projection. The argument is ignored.
void OGL_pix_specs(int);

// Ends a frame: sets the frame-end colour, swaps the current window's buffers and adds the seconds the
// swap took to the frame clock's `swap_time`. Nothing without a current window.
void OGL_sbuff();

// The frame-end colour for a red-tint amount and a monochrome flag.
void OGL_frame_end_color(float red_shift, int mono_green, float out[4]);
