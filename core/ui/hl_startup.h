#pragma once

#include "core/ui/hl_window.h"

#include <string>

// What MACIBM_start brings up: the program's whole start-up, or the shell's first window alone for tools,
// tests and benchmarks that draw in it.
struct hl_startup_desc
{
    // The program's own start-up around the window, every step MACIBM_init lists, from the command line
    // `argc` and `argv`. Without it the command line, the log, the thread layer, the render settings, the
    // tables, the pictures, legacy window -1, the language, networking, the preferences and the key
    // bindings are all left alone.
    bool program = true;
    int argc = 0;
    const char* const* argv = nullptr;
    // The windowed size the first window is made at (wins.x_res_wind and wins.y_res_wind).
    int width = MAIN_WINDOW_WIDTH;
    int height = MAIN_WINDOW_HEIGHT;
    // The texture manager (tman_class::TEX_init); the program always starts it, and adds the texture code's
    // frame hooks (MACIBM_install_texture_hooks), which load and release pictures between frames.
    bool textures = true;
};

// Brings the shell up as `desc` says, in the program's order: installs the shell's hooks for the layers
// below it (MACIBM_install_shell_hooks) and sends the texture manager's start-up lines to the start-up
// progress frame (MACIBM_show_init); with `program`, the command line, the log and the thread layer;
// sets the windowed size; opens the display (none: "cannot open display" on standard error, shutdown,
// status 1) and the first window with its GL capability detection, then sizes the shared buffers
// (OGL_init_shared_buffers, core/OGL/OGL_shared_buffers.h); starts the texture manager when asked; with
// `program`, the rest of MACIBM_init. False, with nothing after the display done, when the first window
// cannot be made; the program instead ends with the fatal graphics alert. Main thread: with `program`
// once, before any other thread exists; without it once for each first window, which OGL_kill_shared_buffers
// and MACIBM_close_windows take down again.
bool MACIBM_start(const hl_startup_desc& desc);

// Brings the platform up before the first frame, in this order: installs the shell's hooks for the layers
// below it (MACIBM_install_shell_hooks); parses the command line into `cmdline` (the immediate-exit options
// print and end the process here, with status 0); reads the program's own path, sets `case_sensitive` and
// leaves `app_path` empty; starts the log and the memory reserve (skipped when running as crash reporter);
// stores the page size; opens the log file `xer` on "Nimbrel Installer Log.txt" in the home folder or on
// the path of "--log_path" (one that cannot be opened falls back to the private temporary folder, with a
// warning on standard error) and flushes the log on fatal signals; writes the header, the machine
// description, the folder line and the option list (a proxy's user name and password shown as "***");
// starts the thread layer; sets the windowed size to 800 by 600 and the default language; opens the
// display (none: "cannot open display" on standard error, shutdown, status 1) and the first window with
// its GL capability detection (none: the fatal graphics alert, printed on standard output and standard
// error), the streaming buffer and the draw context; starts the render settings, the texture manager
// (tman_class::TEX_init) and the texture code's frame hooks (MACIBM_install_texture_hooks); makes the
// thread pool's workers (a crash reporter first switches threaded GL loading off); fills the random and
// trigonometric tables; loads the world map (texture 470), the background (471) and the product's banner
// (472), then decodes the interface sheet into the image buffer, takes its colours and makes it texture 451
// (a missing built-in picture is a fatal alert, printed on standard output and standard error, status 2);
// starts legacy window -1, sets up the viewport again and sets `ogl_inited`, from which on alerts show in
// their box; a crash reporter shows the crash-report window with the values of "--report_crash" and
// "--dump_file" (nothing on this platform); settles the language (asking
// with the language-choice box when none is known); starts networking (a warning alert when it cannot),
// libcurl and the HTTP layer, the statistics, remote commands and profiler; and activates the language
// (MACIBM_setupforlang). Main thread, once, before any other thread exists. It is MACIBM_start with the
// program's description (`program` set, 800 by 600 pixels).
void MACIBM_init(int argc, const char* const* argv);

// The value part of one "/proc/cpuinfo" line of the form name, colon, value: the text after the first ":"
// with all white space (blanks, tabs, the line end) removed at both ends; empty without a ":".
std::string get_value_from_linux_cpuinfo(std::string line);

// Fills `mnw.cpu_text` with "<model> - Speed: <band> GHz - Cores: <n>": the model cut one character before
// its first "@" and without "(R)" and "(TM)", the 400 MHz band that `mhz` falls in ("3.2-3.6") and the
// processor count (UTL_count_processors). Main thread, at start-up.
void set_mnw_cpu(std::string model, int mhz);

// Sets `mnw.ram_class` from the installed memory: the first class whose bound `megabytes` does not exceed
// (1024 MB: 1, 2048: 2, 3072: 3, 4096: 4, 6144: 6, 8192: 8, 16384: 16, 32768: 32, 65536: 64, 131072: 128);
// above 131072 MB the class stays as it was. Main thread.
void set_mnw_ram(int megabytes);

// Copies the lines of the processor description `cpuinfo_path` that begin with "processor", "model name"
// or "cpu MHz" to the log file and describes the processor in `mnw` (set_mnw_cpu), then copies the
// "MemTotal" lines of `meminfo_path`. A file that cannot be opened gives "Unable to read CPU information."
// or "Unable to read mem information." in the log instead. Main thread, at start-up.
void MACIBM_read_machine_info(const char* cpuinfo_path, const char* meminfo_path);

// Fills `randrat` from the C library generator seeded with 1 (the same table on every run), then seeds the
// generator from the clock and discards up to 999 draws; fills `lookup_sin` and `lookup_cos` for each whole
// degree 0 to 360. Main thread, at start-up.
void MACIBM_fill_lookup_tables();

// Decodes the interface sheet at `path` (a built-in or disk PNG) as RGBA into `scratch_array`, sets
// `scratch_dx` and `scratch_dy` to its size and takes colour-table entries 43 to 47 and 49 to 56 from its
// pixels (each channel / 255), then entry 48 as the mean of 44 and 47. False, with the colour table
// untouched, when the file cannot be read or decoded (start-up then raises its fatal alert). Main thread.
bool MACIBM_take_interface_colours(const std::string& path);

// The language picture sheet of language `lang`: "RESOURCE:elements_English.png" for 0 and for any index
// without a sheet of its own, else French (1), German (2), Russian (3), Italian (4) or Spanish (5).
std::string MACIBM_language_sheet_path(int lang);

// Loads (or reloads in place) the language picture sheet of `lang` at texture 452. A sheet that cannot be
// loaded ends the program with the texture's fatal alert. Main thread, after the texture manager's start.
void MACIBM_load_language_sheet(int lang);

// Adds the texture code's frame hooks to the shell's (MACIBM_shell_frame_hooks, core/ui/hl_init.h): the
// deletion of the GL textures other threads released (TEX_obj::delete_some_texes) and the load of the
// language picture sheet after a language change (MACIBM_load_language_sheet). Called by start-up once the
// texture manager has started, so a run without a window never loads pictures; main thread.
void MACIBM_install_texture_hooks();

// One start-up progress frame: nothing until the first legacy window has been started (`plot_init_lights`);
// then clears the background, draws the start-up box (BTN_frame2 kind 18) with the web-site host, and the
// progress bar (BTN_frame1 kinds 5 and 6) filled to `progress` or, when it is null, to the number of earlier
// calls / 100, clamped to 0.02 to 1, and swaps the buffers. The label is not drawn. Main thread.
void MACIBM_show_init(const std::string& label, float* progress);
