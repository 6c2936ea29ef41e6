#pragma once

#include <fstream>
#include <string>

// Global records of the platform shell. They exist from program start and live for the whole run;
// the main thread writes them, other threads only read the fields their owners document.

// The mouse as the current frame's event pass left it, in UI units of the current legacy window. Written
// by the frame step (core/ui/hl_frame.h), read by the legacy widgets; main thread only.
struct mnw_mouse
{
    float x = 0, y = 0;             // last known position
    int down = 0;                   // non-zero while the button is held
    float press_x = 0, press_y = 0; // where the latest press began
    int released = 0;               // non-zero when the button was released during this frame's event pass
};

// The shell state record. Only the fields that the runtime core, the engine and the legacy widgets read
// exist so far.
struct mnw_class
{
    std::string message_1, message_2, message_3, message_4;
    int lang = -1;                 // language index: -1 not chosen, 0 English, 1 French, ...
    char platform_tag[256] = {};   // "LIN_64bit" on a 64-bit build
    int is_64bit = 0;
    int page_size = 0;
    int dump_untran_strings = 0;   // record untranslated texts once each
    mnw_mouse mouse;
};

// The installer settings array: 1304 ints, all zero at start.
struct stg_class
{
    static constexpr int count = 1304;
    int cells[count] = {};
    int& operator[](int slot) { return cells[slot]; }
    const int& operator[](int slot) const { return cells[slot]; }
};

enum app_path_type
{
    app_path_exe = 1,    // the running executable itself
    app_path_folder = 2  // the folder holding it, ending in "/"
};

extern std::ofstream xer;        // the log file stream; writes while it is closed are lost
extern std::string app_path;     // application folder, absolute, ending in "/"; empty until start-up
extern int case_sensitive;       // non-zero: path resolution corrects letter case
extern mnw_class mnw;            // platform_tag, is_64bit and page_size are set before main runs
extern stg_class stg;

// Writes the running executable's path (form 1) or its folder (form 2, ending in "/") read from
// "/proc/<pid>/exe"; "./" with a warning on standard output when the link cannot be read.
// Always sets `case_sensitive` to 1.
void MACIBM_set_app_path(std::string* out, app_path_type form);

// Orderly shutdown; the caller exits the process afterwards. With save_prefs 1 the preferences would
// be saved first (skipped in scripted runs). Writes the log's remaining text and closes `xer`.
// Main thread; may block on the log lock.
void MACIBM_finishup(int save_prefs);

// Starts `path` as a child process with the argument vector `path`, then the entries of `args` up to
// its null entry (`args` may be null). Prints "Launched PID: %d\n" and returns true once the child
// exists, or prints "Fork fail: %d\n" with errno and returns false. Never waits for the child. When
// the child cannot execute `path` it prints "Execv error: %d\n" with errno and exits with status errno,
// without running this program's exit handlers.
bool WIN_launch_app(const char* path, char* const* args);

// Asks the main loop to end after the current frame; the program then shuts down normally. Any thread.
void WIN_quit_app();

// True once WIN_quit_app has been called. Any thread.
bool WIN_quit_requested();
