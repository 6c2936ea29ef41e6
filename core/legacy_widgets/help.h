#pragma once

#include <string>

// The mouse-over help and the pointer shape. Widgets under the pointer assign their help text to
// `help.frame_text` while they draw (the last assignment in a frame wins); once a frame, after the widgets,
// `mouse_help_per_wind` shows the text chosen after one second of rest in a box beside the pointer (a GUI
// toolkit widget's help text first, then the legacy one) and applies the frame's pointer kind
// (`mnw.cursor_kind`, which a toolkit widget under the pointer may choose unless a menu is open): 0 and 1
// the system pointer (1 owned by another party), 2 none, 3 and above a shape drawn from the interface
// sheet. Main thread only.

// Marks a help text not chosen yet: nine line feeds (a help text equal to it is never shown).
extern const std::string k_undef_msg;

class help_class
{
public:
    // Called once a frame outside the modal windows 991 to 1006, and by `wins_class::start_win` with the
    // id of the window it opens (which in the modal range resets the pointer kind to 0 first).
    void mouse_help_per_wind(int window_id);

    // The GUI toolkit's answers for the pointer (it lies above the legacy UI; the shell installs them at
    // start-up). Each takes the pointer in window pixels, y from the bottom, and answers 0 when a toolkit
    // widget decided, with its choice in *cursor or *tip; otherwise 1 and the value is left alone.
    int (*toolkit_cursor_adjust)(float x, float y, int* cursor) = nullptr;
    int (*toolkit_help_tip)(float x, float y, std::string* tip) = nullptr;

    std::string frame_text;               // offered this frame by the widget under the pointer
    std::string shown_text = k_undef_msg; // the text on show, or the marker while the pointer is active
};

extern help_class help;

// The shell's pointer (`mnw`, UI units relative to the current legacy window, or, over the second window of
// a set of two (`wins.mouse_gl_window`), continuing to the right of the first window) in pixels of the
// window it is over, y from the bottom edge: the space of the GUI toolkit's events.
void help_pointer_in_window_pixels(float* x, float* y);
