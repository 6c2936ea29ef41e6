#pragma once
// The shell's real window for the toolkit's window tests, and the small helpers those tests share.
//
// Contract:
// - `gallery_window_open` does nothing and returns false when no X server is named (DISPLAY unset), or when
//   the first window cannot be made. Otherwise it starts the run loop, brings the shell's first window up
//   at the size asked for with the vertex buffer, the draw context and (unless told not to) the texture
//   manager (MACIBM_start without the program's own steps), starts the main window, installs the frame
//   procedure asked for (if any) and (unless told not to) loads the legacy interface sheet the shell draws
//   its pointer shapes from. A
//   window opened without textures starts no texture manager, and its close hands none back.
//   Call it once per test suite, from SetUpTestSuite.
// - `gallery_window_close` undoes what a successful open did, in the reverse order: it removes the frame
//   procedure, hands the toolkit's interface pictures back after a frame without fetches (when asked), hands
//   back every texture the window's screens load, kills the draw context and the vertex buffer, closes the
//   windows and stops the run loop. It does nothing after an open that failed or never ran.
// - `gallery_one_frame` pumps the shell's event loop once; when the window was opened without a frame
//   procedure (and not told otherwise) it also lays the pushed screens out and draws them, as a frame
//   procedure would.
// - `gallery_frames_for` runs frames for at least `ms` milliseconds, resting 5 ms between them;
//   `gallery_frames_until` runs frames until `condition` holds, within the test wait's time-out.
// - `gallery_capturing_frame` is a frame procedure for `frame_proc`: it lays the pushed screens out and
//   draws them, and when `gallery_capture_frame` has asked, reads the frame back before it is shown;
//   `gallery_capture_frame` returns once a frame has (false when none did within the test wait's time-out),
//   and `gallery_captured_at` gives that frame's RGBA pixel at (x, y), y up.
// - `gallery_read_png` reads a PNG file as RGBA rows from the bottom, so that (x, y) count with y up;
//   `gallery_sheet_path` names a committed interface sheet under the source tree (NIM_SOURCE_DIR);
//   `gallery_shows_texel` tells whether a shown pixel is the texel blended over the window's black.
#include <functional>
#include <string>
#include <vector>

struct gallery_window_options
{
    int width = 800;
    int height = 600;
    void (*frame_proc)() = nullptr; // nullptr: `gallery_one_frame` lays out and draws itself
    bool draw_each_frame = true;    // without a frame procedure, whether `gallery_one_frame` draws
    bool textures = true;           // start the texture manager
    bool interface_sheet = true;    // load the legacy interface sheet for the shell's pointer shapes
    bool purge_interface = true;    // hand the toolkit's interface pictures back on close
    bool purge_textures = false;    // purge the manager's unreferenced textures on close
};

bool gallery_window_open(const gallery_window_options& options = {});
void gallery_window_close();

void gallery_one_frame();
void gallery_frames_for(int ms);
bool gallery_frames_until(const std::function<bool()>& condition);

void gallery_capturing_frame();
bool gallery_capture_frame();
const unsigned char* gallery_captured_at(int x, int y);

// An RGBA picture with rows from the bottom, so that (x, y) are pixels with y up.
struct gallery_rgba_picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool gallery_read_png(const std::string& path, gallery_rgba_picture& out);
std::string gallery_sheet_path(const std::string& name);
bool gallery_shows_texel(const unsigned char* shown, const unsigned char* texel);
