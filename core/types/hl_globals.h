#pragma once

#include <string>

// Global records of the platform shell that the layers below it read. They live here, at the bottom, so
// that those layers need no link to the shell (core/ui/hl_init.h shows them with the shell's functions).
// They exist from program start and live for the whole run; the main thread writes them, other threads
// only read the fields their owners document.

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
    int lang = -1;               // language index: -1 not chosen, 0 English, 1 French, ...
    char platform_tag[256] = {}; // "LIN_64bit" on a 64-bit build
    int is_64bit = 0;
    int page_size = 0;
    int dump_untran_strings = 0; // record untranslated texts once each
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

extern std::string app_path; // application folder, absolute, ending in "/"; empty until start-up
extern int case_sensitive;   // non-zero: path resolution corrects letter case
extern mnw_class mnw;        // platform_tag, is_64bit and page_size are set before main runs
extern stg_class stg;
