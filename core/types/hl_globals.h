#pragma once

#include <string>

// Global records of the platform shell. They live here, at the bottom, so that the layers below the shell
// read them without a link to it (core/ui/hl_init.h shows them with the shell's functions). All of them
// exist from program start to exit and are reached by name.
//
// Threads: everything here is read and written on the main thread only, with two exceptions that the
// fields say: the HTTP layer's request threads read `mnw.platform_tag` and `stg[1298]`, which only change
// before any request starts, and the translation code reads `mnw.dump_untran_strings`, set before the
// first translation.

// The shell state record: the machine description, the language, and the pointer, button and key state of
// the current frame. Every field starts at zero and every text empty unless its comment says otherwise.
// The two-entry arrays are indexed by button: 0 the primary button (X buttons 1 and 2), 1 the secondary
// button (X button 3). Positions are in UI units relative to the current legacy window, y upwards.
struct mnw_class
{
    // Title of the current legacy window, in English: the window's fill translates it at every frame; written
    // by legacy window start (core/legacy_widgets/wins.h).
    std::string win_title;
    // Installer message strings 1 to 4, kept in the installer preference file under "_message_1" to
    // "_message_4".
    std::string message_1, message_2, message_3, message_4;
    std::string spare_text[5]; // not used by this program

    // Pointer position; written by the window delegates.
    float mouse_x = 0, mouse_y = 0;
    // Pointer position of the click that opened the current menu or pop-up list.
    float menu_click_x = 0, menu_click_y = 0;
    // Button pressed in this frame. Cleared at the start of every frame; a widget or menu that takes the
    // click sets it to 0 for the rest of the frame.
    int clicked[2] = {};
    int quick_click[2] = {};  // released in this frame within 0.25 s of its press
    int double_click[2] = {}; // pressed in this frame within the double-click time of the previous press
    int released[2] = {};     // released in this frame; cleared at the start of every frame
    int held[2] = {};         // the button is down
    int held_quarter[2] = {}; // down for more than 0.25 s
    int held_second[2] = {};  // down for more than 1 s
    float press_time[2] = {}; // frame-clock time of the last press
    // Frame-clock time of the last press or pointer movement of more than 0.5 units.
    float activity_time = 0;
    // Wheel steps not yet consumed (positive up); legacy window start sets 0.
    int wheel_clicks = 0;

    int key_hit = 0;   // a key went down in this frame; cleared at the start of every frame
    int last_char = 0; // last ASCII character (1 to 127) typed; other keys leave it unchanged
    int key_held = 0;  // a key is down (1 after a key-down, 0 after a key-up)

    // Language index (`lang_index_t`, core/files/UTL_lang.h): -1 not chosen, 0 English, 1 French, 2 German,
    // 3 Russian, 4 Italian, 5 Spanish, 6 Portuguese, 7 Japanese. 0 before start-up, which sets -1 and then
    // the default language; after start-up only MACIBM_change_language (core/ui/hl_init.h) writes it.
    int lang = 0;
    // Pointer shape requested in this frame (0 the arrow); cleared at the start of the post-event step.
    int cursor_kind = 0;
    int new_dvd = 0; // the mount table changed since the flag was last cleared
    int new_joy = 0; // the input-device folder changed

    char platform_tag[256] = {}; // "LIN_64bit" on a 64-bit build; set before main runs
    char cpu_text[256] = {};     // "<model> - Speed: <GHz> GHz - Cores: <n>"; set by start-up
    int ram_class = 0;           // installed memory in GB; nothing in this installer fills it, so 0
    int is_64bit = 0;            // set before main runs
    int page_size = 0;           // the system page size in bytes; set before main runs
    int keylist_up = 1;          // carried by the screen-resolution preference file only
    int dump_untran_strings = 0; // write each untranslated text once to the untranslated-strings file
    int prefs_found = 0;         // carried by the screen-resolution preference file only

    // Pointer position of the last press; a legacy button acts when press and release both hit it.
    float press_x[2] = {}, press_y[2] = {};
};

// The installer settings array: 1304 ints, all zero at start, addressed by slot number. The installer
// application and the install engine name and fill the slots (core/engine/ins_filter.h).
struct stg_class
{
    static constexpr int count = 1304;
    int cells[count] = {};
    int& operator[](int slot) { return cells[slot]; }
    const int& operator[](int slot) const { return cells[slot]; }
};

// Bytes of the image-decoding buffer that `scratch_array` points at.
static constexpr int SCRATCH_ARRAY_BYTES = 16 * 1024 * 1024;

// Application folder prefix for relative paths; empty, and left empty by start-up, so that every path is
// taken relative to the current folder.
extern std::string app_path;
extern int case_sensitive; // 1: the file system is case-sensitive (starts at 1)
extern mnw_class mnw;
extern stg_class stg;

// The image-decoding buffer: SCRATCH_ARRAY_BYTES bytes on a 16-byte boundary, usable from program start.
extern unsigned char* scratch_array;
extern int scratch_dx, scratch_dy; // width and height in pixels of the image last decoded into it

// Sine and cosine of each whole degree 0 to 360, and fixed pseudo-random fractions in [0, 0.9999); zero
// until start-up fills them.
extern float lookup_sin[361];
extern float lookup_cos[361];
extern float randrat[100000];

// Return (or Enter), Escape, and Backspace or Delete went down in this frame. Set by the key bindings;
// cleared at the start of every frame and by whoever consumes them.
extern int return_hit, escape_hit, delete_hit;

// Start-up progress frames may be drawn; set when a legacy window is started.
extern int plot_init_lights;
// Start-up's GL set-up is complete; set once by start-up.
extern int ogl_inited;
// The far corner of the last legacy sub-window frame drawn (its right and top edges plus 10 units).
extern float wx, wy;
